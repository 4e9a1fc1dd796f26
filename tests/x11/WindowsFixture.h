#pragma once
// What the window tests on a real X server share: waiting for the window
// manager, the program's windows as the manager stacks them, answering
// message boxes as a user does, and the fixture that starts the program.
#include "base/ErrorHandler.h"
#include "base/ProgramWide.h"
#include "base/WindowPlacement.h"
#include "help/AppIcon.h"
#include "help/TForm3.h"
#include "help/TForm4.h"
#include "list/Tzapros.h"
#include "shell/TForm1.h"
#include "shell/WindowSet.h"
#include "tests/support/UserInput.h"
#include "tests/support/X11Windows.h"
#include "ui_TForm1.h"
#include "ui_Tzapros.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace x11test {

using x11::WmState;

template <class Condition>
inline bool eventually(Condition condition, int ms = 5000) {
    return QTest::qWaitFor(condition, ms);
}

// True when `condition` holds all through `ms` (a window manager that undoes
// a restore does so within a few round trips).
template <class Condition>
inline bool holdsFor(Condition condition, int ms = 600) {
    return !QTest::qWaitFor([&] { return !condition(); }, ms);
}

inline bool framed(const QWidget* w) {
    return w->frameGeometry().size() != w->geometry().size();
}

inline std::string rect(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

// The class of the program's active window, for failure messages.
inline const char* activeWindowName() {
    return QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none";
}

// The program's windows in the manager's stacking order, bottom first.
inline std::string stackingText() {
    std::string out;
    for (unsigned id : x11::stacking()) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isWindow() && w->internalWinId() == id)
                out += std::string(w->metaObject()->className()) + " ";
    }
    return out;
}

inline bool shownNormal(const QWidget* w) {
    return w->isVisible() && !w->isMinimized() && x11::wmState(w) == WmState::Normal;
}

// Answers the next message box with Enter once it is the active window, as
// a user would, and remembers where its frame stood.
class BoxAnswerer : public QObject {
public:
    BoxAnswerer() {
        connect(&timer_, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || QApplication::activeWindow() != box || !framed(box))
                return;
            if (placedWhere && !placedWhere(box) && ++waits_ < 200)
                return;  // give the box the time to take its place
            outer = box->frameGeometry();
            answered = true;
            // Through the server, so that the manager sees the user's time.
            x11::pressKeysOnServer(QStringLiteral("Return"));
        });
        timer_.start(10);
    }
    std::function<bool(QWidget*)> placedWhere;
    QRect outer;
    bool answered = false;

private:
    QTimer timer_;
    int waits_ = 0;
};

class Windows : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run this suite through run-under-wm.sh";
        ASSERT_FALSE(x11::windowManagerName().isEmpty()) << "no window manager runs";
        setUpProgramWide();
        QApplication::setWindowIcon(applicationIcon());
        createWindowSet();
        ui = Form1->form();
        Form1->showCentred();
        // A manager that has only just started may take a while to hand out
        // the first focus.
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeWindow() == Form1; }, 15000));
    }
    void TearDown() override { destroyWindowSet(); }

    static void activate(QWidget* w) {
        x11::activateFromTaskBar(w);
        ASSERT_TRUE(input::waitActive(w))
            << w->metaObject()->className() << " not active; active: "
            << activeWindowName();
    }
    void openEntryDialog() {
        // The user's click on "Добавить" activates the main window first.
        if (QApplication::activeWindow() != Form1)
            activate(Form1);
        ASSERT_TRUE(x11::clickOnServer(ui->Button3));
        ASSERT_TRUE(eventually([] {
            return QApplication::activeWindow() == zapros && framed(zapros) &&
                   input::focus() == zapros->form()->zstring;
        })) << "entry dialog " << (zapros->isVisible() ? "shown" : "not shown") << ", framed " << framed(zapros)
            << "; active: "
            << activeWindowName();
    }
    // A menu key pressed in the active window, wherever its focus is.
    // Through the server, as the user types it: the manager sees the user's
    // time and lets the window that the key shows take the focus.
    static void menuKey(Qt::Key key) {
        ASSERT_NE(QApplication::activeWindow(), nullptr) << "no window of the program is active";
        ASSERT_TRUE(x11::pressKeysOnServer(QStringLiteral("ctrl+") + QChar(key).toLower()));
    }

    Ui::TForm1* ui = nullptr;
};

}  // namespace x11test
