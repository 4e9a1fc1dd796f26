// The main menu's keys while a popup menu is open: like a native menu
// loop, the popup has the keyboard and the main menu's keys do nothing.
#include "shell/TForm1.h"
#include "shell/WindowSet.h"
#include "tests/support/RunningProgram.h"
#include "tests/tree/ScriptedDialogs.h"
#include "tree/RecollectionView.h"
#include "tree/TreeStage.h"
#include "ui_TForm1.h"

#include <QMenu>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

class PopupMenu : public RunningProgram {
protected:
    void SetUp() override {
        RunningProgram::SetUp();
        Form1->treeStage().setFileDialogs(std::make_unique<ScriptedDialogs>(script));
        QTest::mouseClick(Form1->form()->next, Qt::LeftButton);
    }
    QMenu& menu() { return Form1->treeStage().contextMenu(); }
    // Keys as the window system delivers them: to the active window,
    // from where an open popup takes them.
    void pressInWindow(Qt::Key key, Qt::KeyboardModifiers mods) {
        QTest::keyClick(Form1->windowHandle(), key, mods);
    }
    ScriptedDialogs::Script script;
};

TEST_F(PopupMenu, TheMainMenusKeysDoNothingWhileTheTreesMenuIsOpen) {
    QTest::keyClick(Form1->form()->tree, Qt::Key_Menu);
    ASSERT_TRUE(QTest::qWaitFor([this] { return menu().isVisible(); }));

    pressInWindow(Qt::Key_O, Qt::ControlModifier);
    pressInWindow(Qt::Key_S, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_TRUE(script.offered.isEmpty()) << script.offered.join(' ').toStdString();
    EXPECT_TRUE(menu().isVisible());

    pressInWindow(Qt::Key_Escape, Qt::NoModifier);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !menu().isVisible(); }));
    pressInWindow(Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(script.offered.size(), 1) << "Ctrl+O after the menu closed";
}

}  // namespace
