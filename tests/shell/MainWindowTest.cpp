// The program's window set and main window, driven as a user would.
#include "base/Messages.h"
#include "base/Stage.h"
#include "help/TForm3.h"
#include "help/TForm4.h"
#include "list/ListBoxSphereList.h"
#include "list/Tzapros.h"
#include "shell/TForm1.h"
#include "shell/WindowSet.h"
#include "tests/support/ModalBoxes.h"
#include "tests/support/RunningProgram.h"
#include "ui_TForm1.h"
#include "ui_Tzapros.h"

#include <QApplication>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextDocument>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using input::focus;
using input::press;

// Fixture for tests that drive the live windows with synthetic mouse and key events, then read the
// outcome back from the global window pointers and from ui. The base SetUp has to run first,
// because Form1 is dereferenced straight after it. The helpers build on each other: enterRows
// calls openEntryDialog, types and returns to the main window, and rows() turns the resulting list
// into one string to compare.
class Program : public RunningProgram {
protected:
    void SetUp() override {
        RunningProgram::SetUp();
        ui = Form1->form();
    }

    // Brackets mark where each row starts and ends, so order, count and content are checked in one
    // comparison: rows A and B give "[A][B]", an empty list gives an empty string.
    static std::string rows() {
        std::string out;
        for (int i = 0; i < Form1->sphereList().count(); ++i)
            out += "[" + Form1->sphereList().rowText(i) + "]";
        return out;
    }
    // Waits for the focus as well as the activation, because callers type into focus() straight
    // away and the keys would otherwise land in another widget. It also works when the dialog is
    // already visible behind another window.
    void openEntryDialog() {
        QTest::mouseClick(ui->Button3, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([] {
            return QApplication::activeWindow() == zapros && focus() == zapros->form()->zstring;
        }));
    }
    // The dialog stays open between texts, and focus() is looked up anew for each one, so Button1
    // has to leave the keyboard in an empty field. For {"A", "B"} the steps are: type A, click,
    // type B, click, then CancelBtn.
    void enterRows(std::initializer_list<const char*> texts) {
        openEntryDialog();
        for (const char* t : texts) {
            QTest::keyClicks(focus(), t);
            QTest::mouseClick(zapros->form()->Button1, Qt::LeftButton);
        }
        QTest::mouseClick(zapros->form()->CancelBtn, Qt::LeftButton);
        // Without this wait, the next key press of a test could still go to the dialog.
        ASSERT_TRUE(input::waitActive(Form1));
    }
    // The row counts from 0 and must exist and be scrolled into view. visualItemRect answers in
    // viewport coordinates, which is why the click goes to the viewport and not to the list widget
    // around it.
    void clickRow(int row) {
        QListWidget* list = ui->list1;
        const QRect r = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    }

    Ui::TForm1* ui = nullptr;
};

TEST_F(Program, StartsWithTheListPageOnlyAndFocusOnNext) {
    EXPECT_EQ(stage, 1);
    EXPECT_EQ(Form1->windowTitle(), "Taldrin v1.0");
    EXPECT_EQ(Form1->centralWidget()->size(), QSize(341, 412));
    // The menu bar sits outside the central widget, so its height, which depends on the style, is
    // added to the 412 of the client area.
    EXPECT_EQ(Form1->size(), QSize(341, 412 + Form1->menuBar()->height()));
    EXPECT_FALSE(Form1->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(Form1->minimumSize(), Form1->maximumSize()) << "fixed size";
    EXPECT_TRUE(ui->page1->isVisible());
    EXPECT_FALSE(ui->page2->isVisible());
    EXPECT_FALSE(zapros->isVisible());
    EXPECT_FALSE(Form3->isVisible());
    EXPECT_FALSE(Form4->isVisible());
    EXPECT_EQ(focus(), ui->next);
    const QRect desk = QGuiApplication::primaryScreen()->virtualGeometry();
    const QRect outer = Form1->frameGeometry();
    // Centring uses the frame, title bar included, and integer division: a 341 wide frame on an
    // 800 wide desktop starts at 459 / 2 = 229. The max keeps a window larger than the desktop at
    // 0 rather than at a negative position.
    EXPECT_EQ(outer.left(), std::max(0, (desk.width() - outer.width()) / 2));
    EXPECT_EQ(outer.top(), std::max(0, (desk.height() - outer.height()) / 2));
}

TEST_F(Program, ListPageLayoutAndCaptionsFit) {
    struct Place {
        QWidget* w;
        QRect rect;  // in the client area
        const char* caption;
    };
    // A null caption marks a widget that has no button text to check.
    const Place places[] = {
        {ui->page1, {8, 8, 329, 401}, nullptr},
        {ui->list1, {16, 16, 193, 353}, nullptr},
        {ui->RichEdit1, {216, 16, 105, 201}, nullptr},
        {ui->Button3, {216, 232, 105, 25}, "Добавить"},
        {ui->Button4, {216, 264, 105, 25}, "Удалить"},
        {ui->Button5, {216, 296, 49, 25}, "Вверх"},
        {ui->Button6, {272, 296, 49, 25}, "Вниз"},
        {ui->exit, {16, 376, 75, 25}, "Выход"},
        {ui->next, {248, 376, 75, 25}, "Далее >>"},
    };
    for (const Place& p : places) {
        // mapTo adds up the offsets of all parents in between, so controls nested in page1 are
        // compared in the same coordinates as page1 itself.
        const QRect r(p.w->mapTo(Form1->centralWidget(), QPoint(0, 0)), p.w->size());
        EXPECT_EQ(r, p.rect) << p.w->objectName().toStdString();
        if (p.caption) {
            // The cast is unchecked; it holds because the entries with a caption are all push
            // buttons. Give a caption to nothing else.
            auto* b = static_cast<QPushButton*>(p.w);
            EXPECT_EQ(b->text(), QString::fromUtf8(p.caption));
            // Eight pixels are kept free for the button's edges: a 49 wide button has room for 41
            // pixels of text.
            EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()) + 8, b->width()) << p.caption;
        }
    }
    const QStringList text = ui->RichEdit1->toPlainText().split('\n');
    ASSERT_EQ(text.size(), 15);
    EXPECT_EQ(text.first(), QString::fromUtf8("На первом этапе"));
    EXPECT_EQ(text.last(), QString::fromUtf8("порядке)."));
    for (int line : {2, 3, 4, 6, 7, 9, 10, 11, 12, 14})
        EXPECT_TRUE(text[line - 1].endsWith(' ')) << "line " << line;
    EXPECT_TRUE(ui->RichEdit1->isReadOnly());
    // Every line of the explanation fits on one line of the area, and all of them fit its height.
    EXPECT_EQ(ui->RichEdit1->document()->lineCount(), 15);
    // A scroll range of 0 means that nothing is left below the visible part.
    EXPECT_EQ(ui->RichEdit1->verticalScrollBar()->maximum(), 0);
}

TEST_F(Program, TabWalksTheListPageInItsOrder) {
    // The walk starts from next, which has the focus at start, so the first Tab already wraps
    // round to exit and the eighth comes back to next.
    const std::vector<QWidget*> order{ui->exit,    ui->Button3,   ui->Button4, ui->Button5,
                                      ui->Button6, ui->RichEdit1, ui->list1,   ui->next};
    for (QWidget* w : order) {
        press(Qt::Key_Tab);
        EXPECT_EQ(focus(), w) << w->objectName().toStdString();
    }
    // The focus is on the last entry by now, so the way back begins one before it, at list1, and
    // ends at exit after seven steps.
    for (auto it = order.rbegin() + 1; it != order.rend(); ++it) {
        press(Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_EQ(focus(), *it) << (*it)->objectName().toStdString();
    }
}

TEST_F(Program, MenusCarryTheirItemsAndKeys) {
    struct Item {
        QAction* action;
        const char* text;
        const char* keys;
    };
    const Item items[] = {{ui->N3, "Открыть", "Ctrl+O"},         {ui->N4, "Сохранить", "Ctrl+S"},
                          {ui->N5, "Выход", "Ctrl+X"},           {ui->N6, "О Перепросмотре", "Ctrl+R"},
                          {ui->N7, "О Программе", "Ctrl+A"}};
    EXPECT_EQ(ui->N1->title(), QString::fromUtf8("Файл"));
    EXPECT_EQ(ui->N2->title(), QString::fromUtf8("Помощь"));
    // List equality covers the order too, and an extra entry such as a separator would make it
    // fail.
    EXPECT_EQ(ui->N1->actions(), (QList<QAction*>{ui->N3, ui->N4, ui->N5}));
    EXPECT_EQ(ui->N2->actions(), (QList<QAction*>{ui->N6, ui->N7}));
    for (const Item& i : items) {
        EXPECT_EQ(i.action->text(), QString::fromUtf8(i.text));
        // toString() without an argument gives the portable form, so the expected keys do not
        // depend on the system's language.
        EXPECT_EQ(i.action->shortcut().toString(), i.keys);
        EXPECT_TRUE(i.action->isEnabled());
    }
}

TEST_F(Program, RowsEnteredAreDeletedAndMovedByTheButtons) {
    enterRows({"A", "B", "C", "D"});
    ASSERT_EQ(rows(), "[A][B][C][D]");
    // Row 3 is D. Three clicks take it from 3 to 2, 1 and 0, which works only if the selection
    // travels with the moved row.
    clickRow(3);
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(ui->Button5, Qt::LeftButton);
    EXPECT_EQ(rows(), "[D][A][B][C]");
    EXPECT_EQ(Form1->sphereList().selectedIndex(), 0);
    // One step down takes D from 0 to 1, still selected, so the delete that follows removes D and
    // not A.
    QTest::mouseClick(ui->Button6, Qt::LeftButton);
    EXPECT_EQ(rows(), "[A][D][B][C]");
    QTest::mouseClick(ui->Button4, Qt::LeftButton);
    EXPECT_EQ(rows(), "[A][B][C]");
    EXPECT_EQ(Form1->sphereList().selectedIndex(), -1);
    // With nothing selected (-1) the delete button must leave the list alone.
    QTest::mouseClick(ui->Button4, Qt::LeftButton);
    EXPECT_EQ(rows(), "[A][B][C]");
}

TEST_F(Program, DelInTheListDeletesNothingAndArrowsMoveTheSelection) {
    enterRows({"A", "B"});
    clickRow(0);
    ASSERT_EQ(focus(), ui->list1);
    // The focus is in the list and row 0 is selected, so a Delete key that was handled would take
    // away A.
    press(Qt::Key_Delete);
    EXPECT_EQ(rows(), "[A][B]");
    press(Qt::Key_Down);
    EXPECT_EQ(Form1->sphereList().selectedIndex(), 1);
}

TEST_F(Program, EnterAndSpacePressTheFocusedButton) {
    // From next, the first Tab reaches exit and the second Button3.
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);  // "Добавить"
    ASSERT_EQ(focus(), ui->Button3);
    press(Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([] { return zapros->isVisible(); }));
    QTest::mouseClick(zapros->form()->CancelBtn, Qt::LeftButton);
    EXPECT_TRUE(input::waitActive(Form1));
    EXPECT_EQ(focus(), ui->Button3) << "focus comes back where it was, not to "
                                    << (focus() ? focus()->objectName().toStdString() : "nothing");
    // No Tab is pressed in between: Space reaches Button3 only because the focus came back to it.
    press(Qt::Key_Space);
    EXPECT_TRUE(QTest::qWaitFor([] { return zapros->isVisible(); }));
}

TEST_F(Program, AppendingKeepsTheSelectedRow) {
    enterRows({"A", "B"});
    clickRow(1);
    // The new row goes in below B, so index 1 still means B; a jump to the appended row would give
    // 2.
    enterRows({"C"});
    EXPECT_EQ(Form1->sphereList().selectedIndex(), 1);
}

TEST_F(Program, MenuKeysWinOverTheEntryField) {
    openEntryDialog();
    QTest::keyClicks(focus(), "text");
    press(Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([] { return Form3->isVisible(); }));
    EXPECT_FALSE(zapros->form()->zstring->hasSelectedText()) << "Ctrl+A must not select the text";
    // Form3 has taken the activation, so the dialog is brought back before the next key. The typed
    // text was never entered as a row and stays in the field, which the last comparison relies on.
    openEntryDialog();
    press(Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([] { return Form4->isVisible(); }));
    openEntryDialog();
    // With everything selected, a cut would empty the field; with no selection it would change
    // nothing and the check would prove nothing.
    zapros->form()->zstring->selectAll();
    press(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(zapros->form()->zstring->text(), "text") << "Ctrl+X must not cut";
    EXPECT_FALSE(Form1->isVisible()) << "Ctrl+X closes the main window";
}

TEST_F(Program, CtrlXInTheEntryFieldEndsTheProgramWithCodeZero) {
    openEntryDialog();
    // The zero timer fires once exec() is running. A quit requested before the loop starts would
    // be lost, and exec() would then wait for another one.
    QTimer::singleShot(0, [] { QTest::keyClick(focus(), Qt::Key_X, Qt::ControlModifier); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(Form1->isVisible());
}

TEST_F(Program, EveryRoadThatClosesTheMainWindowEndsTheProgram) {
    // The window's form is passed in when the road is taken, so the lambdas need no captures.
    struct Road {
        const char* name;
        std::function<void(Ui::TForm1*)> take;
    };
    const Road roads[] = {
        {"ExitButton", [](Ui::TForm1* u) { QTest::mouseClick(u->exit, Qt::LeftButton); }},
        {"FileExit", [](Ui::TForm1* u) { u->N5->trigger(); }},
        {"CloseBox", [](Ui::TForm1*) { Form1->close(); }},
        {"CtrlX", [](Ui::TForm1*) { QTest::keyClick(focus(), Qt::Key_X, Qt::ControlModifier); }},
    };
    for (const Road& road : roads) {
        // The previous road has closed the window. It must be visible and active again, or the
        // Ctrl+X road would have no focused widget to send its key to.
        if (!Form1->isVisible()) {
            Form1->show();
            ASSERT_TRUE(input::waitActive(Form1));
        }
        QTimer::singleShot(0, [&] { road.take(ui); });
        // If a road does not end the loop, this timer does so after 3 seconds with code 7, which
        // fails the comparison with 0 instead of hanging the run. Being local, it is gone before
        // the next road starts.
        QTimer failsafe;
        failsafe.setSingleShot(true);
        QObject::connect(&failsafe, &QTimer::timeout, [] { QApplication::exit(7); });
        failsafe.start(3000);
        EXPECT_EQ(QApplication::exec(), 0) << road.name;
        EXPECT_FALSE(Form1->isVisible()) << road.name;
    }
}

TEST_F(Program, MenuKeysDoNothingWhileAMessageIsOpen) {
    bool stillOpen = false;
    // showInformation returns only when the box is answered, so the keys have to come from a timer
    // set beforehand. If no box is found the lambda leaves early and stillOpen remains false,
    // which fails the test as well.
    QTimer::singleShot(50, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        // Taken before Escape, while the box is still open; afterwards it would say nothing about
        // keys pressed under a box.
        stillOpen = Form1->isVisible() && !Form3->isVisible();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    showInformation(QStringLiteral("Note"));
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(Form1->isVisible());
}

TEST_F(Program, FileCommandsInTheListStageOnlyExplain) {
    for (QAction* a : {ui->N3, ui->N4}) {
        // Made anew for each command and before the trigger, so that each box is matched to its
        // own command.
        ModalBoxes boxes;
        a->trigger();
        const SeenBox box = boxes.only();
        EXPECT_EQ(box.title, QString::fromUtf8("Пересмотр"));
        EXPECT_EQ(box.text, QString::fromUtf8("Вы можете воспользоваться этой функции после нажатия кнопки ДАЛЕЕ"));
        EXPECT_EQ(box.icon, QMessageBox::NoIcon);
    }
}

TEST_F(Program, HelpWindowsOpenOnceAndLeaveTheMainWindowUsable) {
    ui->N6->trigger();
    ui->N7->trigger();
    EXPECT_TRUE(Form3->isVisible());
    EXPECT_TRUE(Form4->isVisible());
    const QPoint where = Form4->pos();
    ui->N6->trigger();  // already visible: nothing changes
    EXPECT_EQ(Form4->pos(), where);
    Form1->activateWindow();
    ASSERT_TRUE(input::waitActive(Form1));
    // Entering a row needs a click on the main window's own button, which would be blocked if a
    // help window were modal.
    enterRows({"still usable"});
    EXPECT_EQ(rows(), "[still usable]");
}

// A message box that comes while a help window is worked in belongs to that
// window (the platform keeps it above it), has the keyboard, and gives the
// activation back to the help window when it is answered (Windows does;
// the offscreen platform has no window manager to do it).
TEST_F(Program, AMessageBoxOverAHelpWindowBelongsToItAndHandsBack) {
    ui->N6->trigger();
    QWidget* help = Form4;
    help->activateWindow();
    ASSERT_TRUE(input::waitActive(help));
    QWidget* owner = nullptr;
    bool boxActive = false;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }));
        QWidget* box = QApplication::activeModalWidget();
        // The direct parent may be a control inside the help window, so the comparison uses its
        // top-level window. A box without a parent leaves owner null and fails below.
        owner = box->parentWidget() ? box->parentWidget()->window() : nullptr;
        boxActive = QTest::qWaitFor([box] { return QApplication::activeWindow() == box; });
        QTest::keyClick(box, Qt::Key_Return);
    });
    showInformation(QStringLiteral("Note"));
    EXPECT_EQ(owner, help) << "the box belongs to another window";
    EXPECT_TRUE(boxActive) << "the box did not get the keyboard";
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    EXPECT_TRUE(input::waitActive(help)) << "active after the box: "
                                         << (QApplication::activeWindow()
                                                 ? QApplication::activeWindow()->metaObject()->className()
                                                 : "none");
}

TEST_F(Program, MinimisingTakesTheOtherWindowsAlong) {
    openEntryDialog();
    ui->N6->trigger();
    Form1->showMinimized();
    EXPECT_TRUE(QTest::qWaitFor([] { return !zapros->isVisible() && !Form4->isVisible(); }));
    Form1->showNormal();
    EXPECT_TRUE(QTest::qWaitFor([] { return zapros->isVisible() && Form4->isVisible(); }));
    // Form3 was never opened, so restoring must bring back the windows that were open before and
    // no others.
    EXPECT_FALSE(Form3->isVisible());
}

}  // namespace
