// The program's windows under a real window manager on an X server: frames,
// placement by outer size, minimising, stacking, activation after a modal
// box, the close box and Alt+F4, two monitors. Run by run-under-wm.sh.
#include "base/Stage.h"
// The forms first, for the build to find them in this file.
#include "ui_TForm1.h"
#include "ui_Tzapros.h"
#include "tests/x11/WindowsFixture.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QScreen>
#include <QTimer>

#include <stdexcept>

namespace {

using namespace x11test;
using x11::WmState;

TEST_F(Windows, MainWindowIsCentredOnTheDesktopByItsOuterSize) {
    ASSERT_TRUE(eventually([] { return framed(Form1); }));
    const auto centred = [] {
        return Form1->frameGeometry().topLeft() == centredTopLeft(desktopRect(), Form1->frameGeometry().size());
    };
    EXPECT_TRUE(eventually(centred)) << rect(Form1->frameGeometry());
    EXPECT_TRUE(holdsFor(centred)) << rect(Form1->frameGeometry());
    EXPECT_FALSE(x11::icon(Form1).isEmpty()) << "the main window shows the application icon";
}

TEST_F(Windows, PassageGivesTheOuterSize369x564AtRow0) {
    const int left = Form1->frameGeometry().left();
    QTest::mouseClick(ui->next, Qt::LeftButton);
    EXPECT_TRUE(eventually([&] { return Form1->frameGeometry() == QRect(left, 0, 369, 564); }))
        << rect(Form1->frameGeometry());
}

TEST_F(Windows, EntryDialogIsFirstCentredOnTheMainWindowByOuterSizes) {
    openEntryDialog();
    const auto centred = [] {
        return zapros->frameGeometry().topLeft() ==
               centredTopLeft(Form1->frameGeometry(), zapros->frameGeometry().size());
    };
    EXPECT_TRUE(eventually(centred)) << rect(zapros->frameGeometry()) << " over " << rect(Form1->frameGeometry());
}

TEST_F(Windows, InformationMessageIsCentredOnTheScreenByItsOuterSize) {
    const QRect screen = Form1->screen()->geometry();
    BoxAnswerer answer;
    answer.placedWhere = [&](QWidget* box) {
        return box->frameGeometry().topLeft() == centredTopLeft(screen, box->frameGeometry().size());
    };
    menuKey(Qt::Key_O);
    ASSERT_TRUE(eventually([&] { return answer.answered && !QApplication::activeModalWidget(); }));
    EXPECT_EQ(answer.outer.topLeft(), centredTopLeft(screen, answer.outer.size())) << rect(answer.outer);
}

// A window that the user (or a pager) moves the moment it is on the screen
// stays where it was moved: the program places a window once.
bool movedAtOnceStays(QWidget* window, QPoint moved) {
    if (!eventually([window] { return x11::wmState(window) == WmState::Normal && window->windowHandle()->isExposed(); }))
        return false;
    x11::moveByManager(window, moved.x(), moved.y());
    const auto there = [&] { return window->frameGeometry().topLeft() == moved; };
    return eventually(there) && holdsFor(there, 2500);
}

TEST_F(Windows, AMoveRightAfterAppearingIsKept) {
    for (int showing = 1; showing <= 2; ++showing) {
        menuKey(Qt::Key_R);
        const QPoint moved(600 - 10 * showing, 600 - 10 * showing);
        EXPECT_TRUE(movedAtOnceStays(Form4, moved)) << "help window, showing " << showing << ": "
                                                    << rect(Form4->frameGeometry());
        Form4->hide();
        ASSERT_TRUE(input::waitActive(Form1));
    }
    // The entry dialog at its first showing, centred on the main window.
    ASSERT_TRUE(x11::clickOnServer(ui->Button3));
    EXPECT_TRUE(movedAtOnceStays(zapros, QPoint(50, 60))) << "entry dialog: " << rect(zapros->frameGeometry());
}

// The file dialogs fit the screen's work area with their buttons, also
// where a large scale leaves little room (run at QT_SCALE_FACTOR=2 too).
TEST_F(Windows, FileDialogsFitTheWorkArea) {
    QTest::mouseClick(ui->next, Qt::LeftButton);
    ASSERT_EQ(stage, 2);
    const QRect area = Form1->screen()->availableGeometry();
    for (const Qt::Key key : {Qt::Key_S, Qt::Key_O}) {
        QRect outer, buttons;
        // Looked at from inside the dialog's own event loop, once it is on
        // the screen; then closed.
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->windowHandle()->isExposed() || !framed(dialog))
                return;
            outer = dialog->frameGeometry();
            auto* box = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            buttons = QRect(box->mapToGlobal(QPoint(0, 0)), box->size());
            dialog->reject();
        });
        look.start(50);
        menuKey(key);
        ASSERT_TRUE(eventually([&] { return outer.isValid() && !QApplication::activeModalWidget(); }));
        EXPECT_TRUE(area.contains(outer)) << "dialog " << rect(outer) << " in the work area " << rect(area);
        EXPECT_TRUE(area.contains(buttons)) << "buttons " << rect(buttons) << " in the work area " << rect(area);
        ASSERT_TRUE(input::waitActive(Form1));
    }
}

TEST_F(Windows, SecondaryWindowsShowNoIconAndHelpWindowsBelongToNoOtherWindow) {
    openEntryDialog();
    menuKey(Qt::Key_R);
    menuKey(Qt::Key_A);
    for (QWidget* w : {static_cast<QWidget*>(Form3), static_cast<QWidget*>(Form4)})
        ASSERT_TRUE(eventually([w] { return shownNormal(w); })) << w->metaObject()->className();
    const QList<unsigned> applicationIcon = x11::icon(Form1);
    ASSERT_FALSE(applicationIcon.isEmpty());
    for (QWidget* w : {static_cast<QWidget*>(zapros), static_cast<QWidget*>(Form3), static_cast<QWidget*>(Form4)}) {
        EXPECT_TRUE(w->windowIcon().pixmap(32).isNull()) << w->metaObject()->className();
        // What the window manager shows: no icon, or at most its own default.
        EXPECT_NE(x11::icon(w), applicationIcon) << w->metaObject()->className();
    }
    // Transient windows stay above what they belong to; the main window
    // must be able to cover a help window.
    EXPECT_EQ(x11::transientFor(Form3), 0u);
    EXPECT_EQ(x11::transientFor(Form4), 0u);
}

// Which windows are open beside the main window when it is minimised.
struct OpenWindows {
    const char* name;
    bool entry, aboutProgram, aboutPractice;
};

class MinimiseWith : public Windows, public ::testing::WithParamInterface<OpenWindows> {};

TEST_P(MinimiseWith, TheProgramComesBackWholeAndStays) {
    const OpenWindows& open = GetParam();
    QList<QWidget*> others;
    if (open.aboutProgram) {
        menuKey(Qt::Key_A);
        others.append(Form3);
    }
    if (open.aboutPractice) {
        menuKey(Qt::Key_R);
        others.append(Form4);
    }
    if (open.entry) {
        openEntryDialog();
        others.append(zapros);
    }
    for (QWidget* w : others)
        ASSERT_TRUE(eventually([w] { return shownNormal(w); }));

    x11::iconify(Form1);
    EXPECT_TRUE(eventually([&] {
        if (x11::wmState(Form1) != WmState::Iconic)
            return false;
        for (QWidget* w : others)
            if (w->isVisible())
                return false;
        return true;
    })) << "the other windows go with the main window";

    x11::activateFromTaskBar(Form1);
    const auto whole = [&] {
        if (!shownNormal(Form1))
            return false;
        for (QWidget* w : others)
            if (!shownNormal(w))
                return false;
        return true;
    };
    ASSERT_TRUE(eventually(whole)) << "restored with every window that was open";
    EXPECT_TRUE(holdsFor(whole)) << "and it stays restored";
}

INSTANTIATE_TEST_SUITE_P(Windows, MinimiseWith,
                         ::testing::Values(OpenWindows{"MainWindowAlone", false, false, false},
                                           OpenWindows{"EntryDialog", true, false, false},
                                           OpenWindows{"AboutProgram", false, true, false},
                                           OpenWindows{"AboutPractice", false, false, true},
                                           OpenWindows{"AllOfThem", true, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Windows, MinimisingTheEntryDialogNeverLeavesTheProgramStuck) {
    openEntryDialog();
    x11::iconify(zapros);  // where the manager offers a minimise button anyway
    // Either the dialog comes straight back, or the manager took the whole
    // program down with it.
    const auto dialogBack = [] { return shownNormal(Form1) && shownNormal(zapros); };
    const auto programDown = [] { return x11::wmState(Form1) == WmState::Iconic && !zapros->isVisible(); };
    ASSERT_TRUE(eventually([&] { return x11::wmState(zapros) != WmState::Normal || !zapros->isVisible(); }));
    ASSERT_TRUE(eventually([&] { return dialogBack() || programDown(); }));
    if (programDown())
        x11::activateFromTaskBar(Form1);
    ASSERT_TRUE(eventually(dialogBack)) << "main window " << int(x11::wmState(Form1)) << ", dialog "
                                        << int(x11::wmState(zapros)) << (zapros->isVisible() ? " visible" : " hidden")
                                        << (zapros->isMinimized() ? " minimised" : "");
    EXPECT_TRUE(holdsFor(dialogBack));
}

struct HelpWindow {
    const char* name;
    Qt::Key key;
    QWidget* (*window)();
};

class MinimisedHelpWindow : public Windows, public ::testing::WithParamInterface<HelpWindow> {};

TEST_P(MinimisedHelpWindow, ComesBackThroughItsMenuKey) {
    menuKey(GetParam().key);
    QWidget* help = GetParam().window();
    ASSERT_TRUE(eventually([help] { return shownNormal(help) && QApplication::activeWindow() == help; }));
    x11::iconify(help);  // where the manager offers a minimise button anyway
    ASSERT_TRUE(eventually([help] { return x11::wmState(help) == WmState::Iconic; }));
    activate(Form1);
    menuKey(GetParam().key);
    EXPECT_TRUE(eventually([help] { return shownNormal(help) && QApplication::activeWindow() == help; }));
}

const HelpWindow helpWindows[] = {
    {"AboutProgram", Qt::Key_A, [] { return static_cast<QWidget*>(Form3); }},
    {"AboutPractice", Qt::Key_R, [] { return static_cast<QWidget*>(Form4); }},
};

INSTANTIATE_TEST_SUITE_P(Windows, MinimisedHelpWindow, ::testing::ValuesIn(helpWindows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Windows, EntryDialogStaysInFrontOfEveryWindowOfTheProgram) {
    openEntryDialog();
    menuKey(Qt::Key_R);
    ASSERT_TRUE(input::waitActive(Form4));
    EXPECT_TRUE(eventually([] { return x11::isAbove(zapros, Form4); }))
        << "above the active help window; bottom to top: " << stackingText();
    menuKey(Qt::Key_A);
    ASSERT_TRUE(input::waitActive(Form3));
    EXPECT_TRUE(eventually([] { return x11::isAbove(zapros, Form3); }));
    activate(Form1);
    EXPECT_TRUE(eventually([] { return x11::isAbove(zapros, Form1); }))
        << "above the active main window; bottom to top: " << stackingText();
}

TEST_F(Windows, TheMainWindowCoversTheHelpWindows) {
    menuKey(Qt::Key_R);
    ASSERT_TRUE(input::waitActive(Form4));
    menuKey(Qt::Key_A);
    ASSERT_TRUE(input::waitActive(Form3));
    activate(Form1);
    EXPECT_TRUE(eventually([] { return x11::isAbove(Form1, Form3) && x11::isAbove(Form1, Form4); }))
        << "neither help window is kept on top";
}

// A modal box opened from a window gives the activation back to it.
struct ModalRoad {
    const char* name;
    std::function<QWidget*(Windows*)> from;  // makes a window active, returns it
    std::function<void()> open;              // opens the box
};

class AfterAModalBox : public Windows, public ::testing::WithParamInterface<ModalRoad> {
public:
    void openDialog() { openEntryDialog(); }
};

TEST_P(AfterAModalBox, TheWindowActiveBeforeIsActiveAgain) {
    QWidget* before = GetParam().from(this);
    ASSERT_TRUE(input::waitActive(before));
    BoxAnswerer answer;
    GetParam().open();
    ASSERT_TRUE(answer.answered);
    EXPECT_TRUE(eventually([before] { return QApplication::activeWindow() == before; }))
        << "active: " << activeWindowName();
    // The user's next keys reach that window.
    if (before == zapros) {
        input::type(QStringLiteral("x"));
        EXPECT_EQ(zapros->form()->zstring->text(), "x");
    }
}

QWidget* fromEntryDialog(Windows* t) {
    static_cast<AfterAModalBox*>(t)->openDialog();
    return zapros;
}
// Lets GoogleTest name the rows of the tables.
void PrintTo(const ModalRoad& r, std::ostream* out) { *out << r.name; }
void PrintTo(const OpenWindows& r, std::ostream* out) { *out << r.name; }
void PrintTo(const HelpWindow& r, std::ostream* out) { *out << r.name; }

QWidget* fromAboutPractice(Windows*) {
    QTest::keyClick(QApplication::activeWindow(), Qt::Key_R, Qt::ControlModifier);
    return Form4;
}
QWidget* fromMainWindow(Windows*) {
    return Form1;
}
void fileOpenKey() {
    // Refused in the list stage with an information message.
    QTest::keyClick(QApplication::activeWindow(), Qt::Key_O, Qt::ControlModifier);
}
void fileSaveKey() {
    QTest::keyClick(QApplication::activeWindow(), Qt::Key_S, Qt::ControlModifier);
}
void aFailure() {
    guarded([] { throw std::runtime_error("Unable to insert a line"); })();
}

const ModalRoad modalRoads[] = {
    {"InformationFromTheEntryDialog", fromEntryDialog, fileOpenKey},
    {"InformationFromAHelpWindow", fromAboutPractice, fileSaveKey},
    {"InformationFromTheMainWindow", fromMainWindow, fileOpenKey},
    {"ErrorFromTheEntryDialog", fromEntryDialog, aFailure},
    {"ErrorFromTheMainWindow", fromMainWindow, aFailure},
};

INSTANTIATE_TEST_SUITE_P(Windows, AfterAModalBox, ::testing::ValuesIn(modalRoads),
                         [](const auto& info) { return std::string(info.param.name); });

// The roads that close a window through the window manager.
struct CloseRoad {
    const char* name;
    std::function<void(QWidget*)> close;
};

void PrintTo(const CloseRoad& r, std::ostream* out) {
    *out << r.name;
}

class ClosedByTheManager : public Windows, public ::testing::WithParamInterface<CloseRoad> {};

TEST_P(ClosedByTheManager, SecondaryWindowsHideAndTheMainWindowEndsTheProgram) {
    const auto& road = GetParam();
    ASSERT_NO_FATAL_FAILURE(openEntryDialog());
    input::type(QStringLiteral("kept"));
    road.close(zapros);
    ASSERT_TRUE(eventually([] { return !zapros->isVisible(); })) << "entry dialog";
    EXPECT_TRUE(input::waitActive(Form1));
    ASSERT_TRUE(x11::clickOnServer(ui->Button3));
    ASSERT_TRUE(input::waitActive(zapros));
    EXPECT_EQ(zapros->form()->zstring->text(), "kept") << "closing through the frame keeps the text";

    for (const HelpWindow& h : helpWindows) {
        menuKey(h.key);
        QWidget* help = h.window();
        ASSERT_TRUE(input::waitActive(help)) << h.name;
        road.close(help);
        EXPECT_TRUE(eventually([help] { return !help->isVisible(); })) << h.name;
        EXPECT_TRUE(eventually([] { return QApplication::activeWindow() != nullptr; }))
            << h.name << ": another window of the program becomes active";
        menuKey(h.key);
        // Shown and active, as the user sees it before going on.
        EXPECT_TRUE(eventually([help] { return shownNormal(help) && QApplication::activeWindow() == help; }))
            << h.name << " shows again";
    }

    activate(Form1);
    ASSERT_TRUE(zapros->isVisible());
    QTimer::singleShot(0, [&] { road.close(Form1); });
    QTimer failsafe;
    failsafe.setSingleShot(true);
    QObject::connect(&failsafe, &QTimer::timeout, [] { QApplication::exit(7); });
    failsafe.start(5000);
    EXPECT_EQ(QApplication::exec(), 0) << "the main window ends the program";
    EXPECT_FALSE(zapros->isVisible());
    EXPECT_FALSE(Form3->isVisible());
    EXPECT_FALSE(Form4->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Windows, ClosedByTheManager,
                         ::testing::Values(CloseRoad{"CloseBox", [](QWidget* w) { x11::closeBox(w); }},
                                           CloseRoad{"AltF4",
                                                     [](QWidget* w) {
                                                         ASSERT_TRUE(input::waitActive(w));
                                                         ASSERT_TRUE(x11::pressKeysOnServer("alt+F4"));
                                                     }}),
                         [](const auto& info) { return std::string(info.param.name); });

// Run only on a desktop of two monitors side by side.
class TwoMonitors : public Windows {
protected:
    void SetUp() override {
        Windows::SetUp();
        ASSERT_EQ(QGuiApplication::screens().size(), 2) << "run with two monitors";
        left = QGuiApplication::screens().at(0)->geometry();
        right = QGuiApplication::screens().at(1)->geometry();
        if (left.x() > right.x())
            std::swap(left, right);
    }
    void mainWindowTo(QPoint where) {
        // The user puts the main window there and works in it: a click into
        // its empty list. Some managers move a window that the program moved
        // back to where it was when it is clicked; the program moves it once
        // more, until both the place and the activation hold.
        // The click also brings the pointer to that monitor, as the user's
        // hand on the mouse is there (xfwm4 keeps a window it maps on the
        // pointer's monitor).
        const auto there = [&] { return Form1->frameGeometry().topLeft() == where; };
        placeOuterAt(Form1, where);
        bool clicked = false;
        ASSERT_TRUE(eventually(
            [&] {
                if (!there()) {
                    placeOuterAt(Form1, where);
                    return false;
                }
                if (!clicked || QApplication::activeWindow() != Form1) {
                    clicked = x11::clickOnServer(ui->list1);
                    return false;
                }
                return holdsFor([&] { return there() && QApplication::activeWindow() == Form1; }, 300);
            },
            15000))
            << rect(Form1->frameGeometry());
    }
    QRect left, right;
};

TEST_F(TwoMonitors, MainWindowIsCentredOnTheWholeDesktop) {
    EXPECT_TRUE(eventually([&] {
        return Form1->frameGeometry().topLeft() == centredTopLeft(left.united(right), Form1->frameGeometry().size());
    })) << rect(Form1->frameGeometry());
}

TEST_F(TwoMonitors, AHelpWindowComesToTheActiveWindowsMonitorKeepingItsOffset) {
    mainWindowTo(right.topLeft() + QPoint(300, 100));
    menuKey(Qt::Key_R);
    ASSERT_TRUE(input::waitActive(Form4));
    EXPECT_TRUE(eventually([&] { return Form4->frameGeometry().topLeft() == right.topLeft() + QPoint(191, 114); }))
        << rect(Form4->frameGeometry());
}

TEST_F(TwoMonitors, AHelpWindowComesToTheMonitorHoldingMostOfTheActiveWindow) {
    // The main window's left edge lies a little past the seam, on the left
    // monitor; nearly all of it is on the right one.
    mainWindowTo(QPoint(right.left() - 20, 100));
    menuKey(Qt::Key_R);
    ASSERT_TRUE(input::waitActive(Form4));
    EXPECT_TRUE(eventually([&] { return Form4->frameGeometry().topLeft() == right.topLeft() + QPoint(191, 114); }))
        << rect(Form4->frameGeometry());
}

TEST_F(TwoMonitors, AHelpWindowIsPushedBackInsideTheMonitor) {
    menuKey(Qt::Key_A);
    ASSERT_TRUE(input::waitActive(Form3));
    // Dragged near the left monitor's bottom-right corner, then closed.
    const QPoint dragged(right.width() - 40, right.height() - 30);
    Form3->move(dragged);
    ASSERT_TRUE(eventually([&] { return Form3->frameGeometry().topLeft() == dragged; }));
    Form3->hide();
    mainWindowTo(right.topLeft() + QPoint(300, 100));
    menuKey(Qt::Key_A);
    ASSERT_TRUE(input::waitActive(Form3));
    const auto inside = [&] {
        const QRect outer = Form3->frameGeometry();
        return outer.topLeft() == right.bottomRight() - QPoint(outer.width(), outer.height()) + QPoint(1, 1);
    };
    EXPECT_TRUE(eventually(inside)) << rect(Form3->frameGeometry());
}

TEST_F(TwoMonitors, TheInformationMessageIsCentredOnTheActiveWindowsMonitor) {
    mainWindowTo(right.topLeft() + QPoint(300, 100));
    BoxAnswerer answer;
    answer.placedWhere = [&](QWidget* box) {
        return box->frameGeometry().topLeft() == centredTopLeft(right, box->frameGeometry().size());
    };
    menuKey(Qt::Key_O);
    ASSERT_TRUE(eventually([&] { return answer.answered && !QApplication::activeModalWidget(); }));
    EXPECT_EQ(answer.outer.topLeft(), centredTopLeft(right, answer.outer.size())) << rect(answer.outer);
}

}  // namespace
