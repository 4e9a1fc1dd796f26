#pragma once
// The entry dialog "Ввод": a small tool window whose text becomes a new
// last row of the sphere list. Not modal; it lives for the whole run.

#include <QWidget>
#include <memory>

namespace Ui {
class Tzapros;
}
class SphereList;

class Tzapros : public QWidget {
public:
    /// `owner` is the main window: the dialog is first centred on it, goes
    /// with it when it is minimised and is destroyed with it.
    Tzapros(SphereList& target, QWidget* owner);
    ~Tzapros() override;

    /// "Добавить": shows the dialog (where it was last, centred on the main
    /// window the first time) and puts the focus into the field.
    void showEntry();

    void OKBtnClick();
    void Button1Click();
    void CancelBtnClick();

    Ui::Tzapros* form() const { return ui.get(); }

    void setVisible(bool visible) override;

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    /// Appends the field's text as committed (one line, no leading blanks);
    /// the field is emptied only on success.
    void enterText();

    std::unique_ptr<Ui::Tzapros> ui;
    SphereList& target_;
    QWidget* owner_;
    bool placed_ = false;
};
