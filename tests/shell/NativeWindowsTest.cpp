// Each window of the program is one native window: its controls are drawn
// into it, never given native windows of their own. On Wayland a native
// child is a subsurface of its own, which compositors were seen to leave
// unpainted or to frame a second time. Every road that shows a window,
// dialog or box must leave the windows that way.
#include "base/ErrorHandler.h"
#include "help/TForm3.h"
#include "help/TForm4.h"
#include "list/Tzapros.h"
#include "shell/TForm1.h"
#include "shell/WindowSet.h"
#include "tests/support/FileDialogDriver.h"
#include "tests/support/ModalBoxes.h"
#include "tests/support/RunningProgram.h"
#include "ui_TForm1.h"
#include "ui_Tzapros.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace {

// The controls (not the windows) below `window` that have a native window.
std::string nativeChildren(const QWidget* window) {
    std::string out;
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        if (w->isWindow())
            continue;
        if (w->testAttribute(Qt::WA_NativeWindow) || w->internalWinId() || w->windowHandle())
            out += std::string(w->metaObject()->className()) + " \"" + w->objectName().toStdString() + "\" ";
    }
    return out;
}

void openEntryDialog() {
    QTest::mouseClick(Form1->form()->Button3, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeWindow() == zapros; }));
}

void menuKey(Qt::Key key) {
    QTest::keyClick(QApplication::activeWindow(), key, Qt::ControlModifier);
}

struct Road {
    const char* name;
    std::function<void()> go;
};

void PrintTo(const Road& r, std::ostream* out) {
    *out << r.name;
}

class NativeWindows : public RunningProgram, public ::testing::WithParamInterface<Road> {};

TEST_P(NativeWindows, EveryWindowIsOneNativeWindowAfterTheRoad) {
    ModalBoxes boxes;
    ASSERT_NO_FATAL_FAILURE(GetParam().go());
    ASSERT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }));
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_EQ(nativeChildren(window), "") << window->metaObject()->className();
}

const Road roads[] = {
    {"EntryDialogShownAndHidden",
     [] {
         openEntryDialog();
         QTest::mouseClick(zapros->form()->CancelBtn, Qt::LeftButton);
         ASSERT_TRUE(input::waitActive(Form1));
         openEntryDialog();
     }},
    {"InformationFromTheMainWindow", [] { menuKey(Qt::Key_O); }},
    {"InformationFromTheEntryDialog",
     [] {
         openEntryDialog();
         menuKey(Qt::Key_S);
     }},
    {"ErrorFromTheEntryDialog",
     [] {
         openEntryDialog();
         guarded([] { throw std::runtime_error("Unable to insert a line"); })();
     }},
    {"HelpWindows",
     [] {
         menuKey(Qt::Key_R);
         ASSERT_TRUE(input::waitActive(Form4));
         menuKey(Qt::Key_A);
         ASSERT_TRUE(input::waitActive(Form3));
     }},
#ifndef Q_OS_WIN  // Windows' own file dialogs are no windows of Qt's
    {"FileDialogsOnTheTreePage",
     [] {
         QTest::mouseClick(Form1->form()->next, Qt::LeftButton);
         for (const Qt::Key key : {Qt::Key_S, Qt::Key_O}) {
             whenFileDialogOpens([](QFileDialog& dialog) { dialog.reject(); });
             menuKey(key);
             // The offscreen platform gives no activation back by itself.
             ASSERT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }));
             Form1->activateWindow();
             ASSERT_TRUE(input::waitActive(Form1));
         }
     }},
#endif
};

INSTANTIATE_TEST_SUITE_P(Shell, NativeWindows, ::testing::ValuesIn(roads),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
