#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class TForm3;
}

/// The about-the-program window "О программе": a picture, one sentence on
/// what the program is for, and three credit lines. A small tool window of
/// fixed size. It is created once, hidden, and shown and hidden again any
/// number of times: "Закрыть", the close box and Alt+F4 only hide it, and it
/// comes back where it was. Not always on top, not modal; Esc does nothing.
class TForm3 : public QWidget {
    Q_OBJECT

public:
    explicit TForm3(QWidget* parent = nullptr);
    ~TForm3() override;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Button1Click();
    void applyColours();

    std::unique_ptr<Ui::TForm3> ui;
};
