#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class TForm4;
}

/// The about-the-practice window "О пересмотре": a long read-only text of
/// excerpts about the practice, with a "Закрыть" button. A fixed-size dialog
/// frame with a close box only. It is created once, hidden, and shown and
/// hidden again any number of times, keeping its place, scroll position and
/// selection: "Закрыть", the close box and Alt+F4 only hide it. Not always on
/// top, not modal; Esc does nothing.
class TForm4 : public QWidget {
    Q_OBJECT

public:
    explicit TForm4(QWidget* parent = nullptr);
    ~TForm4() override;

private:
    void Button1Click();

    std::unique_ptr<Ui::TForm4> ui;
};
