#pragma once
// The main window: its frame and menus, the list page and the tree page.
// It wires events to handlers; the logic lives in list/ and tree/.

#include <QMainWindow>
#include <QPointer>
#include <memory>

namespace Ui {
class TForm1;
}
class ListBoxSphereList;
class TreeStage;

class TForm1 : public QMainWindow {
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    /// The sphere list of the list page; the entry dialog appends to it.
    ListBoxSphereList& sphereList();
    TreeStage& treeStage();
    Ui::TForm1* form() const { return ui.get(); }

    // Frame and menus.
    void FormCreate();
    void exitClick();
    void Button1Click();
    void N5Click();
    void N6Click();
    void N7Click();

    // List page.
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();

    // Passage and tree page.
    void nextClick();
    void FillTree();
    void N3Click();
    void N4Click();
    void N12Click();
    void N9Click();
    void N11Click();
    void N10Click();

    /// Centres the window on the desktop at its first showing.
    void showCentred();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void setUpTreePage();  // defined with the tree page's handlers

    std::unique_ptr<Ui::TForm1> ui;
    std::unique_ptr<ListBoxSphereList> list_;
    std::unique_ptr<TreeStage> treeStage_;
    // The windows shown when the program was minimised, most recently
    // active first.
    QList<QPointer<QWidget>> shownBeforeMinimise_;
};
