// The entry dialog driven with real keys and clicks.
#include "base/ProgramFont.h"
#include "list/MemorySphereList.h"
#include "list/Tzapros.h"
#include "tests/support/ModalBoxes.h"
#include "tests/support/UserInput.h"
#include "ui_Tzapros.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Each test gets a new owner window, an in-memory list and a dialog that appends to that list.
// Keys are sent without naming a widget, so a test must call open() first and keep track of where
// the focus is; clicks name their button through ui.
class EntryDialog : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before any widget exists, because the layout test measures captions in this font
        // against fixed widths.
        QApplication::setFont(programFont());
        owner.setGeometry(300, 200, 341, 412);
        owner.show();
        // The owner has to be on screen before the dialog is shown, since the dialog takes its
        // first position and its activation relative to it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
        dialog = new Tzapros(list, &owner);
        ui = dialog->form();
    }

    // Also used to show the dialog again after it was hidden or lost the focus. It returns once
    // the dialog is active and its field has the focus; keys sent earlier could land in another
    // widget.
    void open() {
        dialog->showEntry();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == dialog && QApplication::focusWidget() == ui->zstring; }));
    }

    static void type(const QString& text) { input::type(text); }
    static void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) { input::press(key, mods); }

    // Copies the rows in list order, so one comparison checks their number, order and bytes.
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        for (int i = 0; i < list.count(); ++i)
            out.push_back(list.rowText(i));
        return out;
    }

    QWidget owner;
    MemorySphereList list;
    Tzapros* dialog = nullptr;  // owned by `owner`
    Ui::Tzapros* ui = nullptr;
};

// The loop never clicks into the field. If Apply left the old text there, the second row would be
// "AB"; if it left the focus on the button, "B" would not reach the field at all.
TEST_F(EntryDialog, ApplyAppendsEachEntryInTurnAndStaysOpen) {
    open();
    for (const char* entry : {"A", "B", "C"}) {
        type(entry);
        QTest::mouseClick(ui->Button1, Qt::LeftButton);
    }
    EXPECT_EQ(rows(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(ui->zstring->text().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), ui->zstring);
}

// An empty entry counts as a row: the list must hold one empty string, not stay empty.
TEST_F(EntryDialog, OkWithEmptyFieldAppendsEmptyRowAndHides) {
    open();
    QTest::mouseClick(ui->OKBtn, Qt::LeftButton);
    EXPECT_EQ(rows(), (std::vector<std::string>{""}));
    EXPECT_FALSE(dialog->isVisible());
}

// Blanks here are spaces and tabs. The field holds " \tschool \t " until Apply, which stores
// "school \t "; the second entry "  school " is stored as "school ", though it nearly repeats the
// first.
TEST_F(EntryDialog, LeadingBlanksGoAtTheCommitTrailingBlanksAndRepeatsStay) {
    open();
    type(" ");
    ui->zstring->insert("\t");  // a TAB comes only by a paste
    type("school ");
    ui->zstring->insert("\t");
    type(" ");
    EXPECT_EQ(ui->zstring->text(), " \tschool \t ") << "nothing is dropped while typing";
    QTest::mouseClick(ui->Button1, Qt::LeftButton);
    type("  school ");
    QTest::mouseClick(ui->OKBtn, Qt::LeftButton);
    EXPECT_EQ(rows(), (std::vector<std::string>{"school \t ", "school "}));
}

// The three ways out run on the same dialog object, so what the field shows after each open() is
// what the previous way out left in it.
TEST_F(EntryDialog, CancelAndEscDiscardTheTextButTheCloseBoxKeepsIt) {
    open();
    type("one");
    QTest::mouseClick(ui->CancelBtn, Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    open();
    EXPECT_EQ(ui->zstring->text(), "");

    type("two");
    press(Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    open();
    EXPECT_EQ(ui->zstring->text(), "");

    type("three");
    dialog->close();  // the close box
    EXPECT_FALSE(dialog->isVisible());
    open();
    EXPECT_EQ(ui->zstring->text(), "three");
    // Checked once at the end, which covers all three ways out because the list is never cleared
    // in between.
    EXPECT_TRUE(list.count() == 0) << "nothing may be appended";
}

TEST_F(EntryDialog, APasteOfAnyLengthIsEnteredWholeAsOneLine) {
    open();
    // Longer than the 32767 characters a QLineEdit accepts by default, so a field left at that
    // limit would cut the paste.
    const QString longLine(40'000, u'ж');
    QApplication::clipboard()->setText(" \t" + longLine + "\r\n\t" + QChar(0) + "конец\n");
    press(Qt::Key_V, Qt::ControlModifier);
    // In order: the leading space and tab, the long run, one space for the CR LF pair, the tab,
    // the five letters, and one space for the last line feed. The NUL adds nothing.
    EXPECT_EQ(ui->zstring->text().size(), 2 + 40'000 + 1 + 1 + 5 + 1);
    QTest::mouseClick(ui->Button1, Qt::LeftButton);
    // The row loses the leading space and tab but keeps the blanks inside and at the end. \xE6 is
    // the code page 1251 byte of the repeated letter.
    EXPECT_EQ(rows(), (std::vector<std::string>{std::string(40'000, '\xE6') + " \t\xEA\xEE\xED\xE5\xF6 "}));
}

// The line break in the paste is turned into a space, and that rewriting must not clear the undo
// history or add a step of its own: the first Ctrl+Z takes away "a b" whole, the second the typed
// word.
TEST_F(EntryDialog, CtrlZUndoesARewrittenPasteAndThenTheTypingBeforeIt) {
    open();
    type(QString::fromUtf8("Школа"));
    QApplication::clipboard()->setText("a\r\nb");
    press(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(ui->zstring->text(), QString::fromUtf8("Школаa b"));
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ui->zstring->text(), QString::fromUtf8("Школа"));
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ui->zstring->text(), "");
}

// Return in the field must neither commit nor close, which holds only while no button is the
// default one. Once a button has the focus, Enter on the keypad clicks it.
TEST_F(EntryDialog, EnterInTheFieldDoesNothingButPressesTheFocusedButton) {
    open();
    type("x");
    press(Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(list.count(), 0);
    press(Qt::Key_Tab);  // to "OK"
    ASSERT_EQ(QApplication::focusWidget(), ui->OKBtn);
    press(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(rows(), (std::vector<std::string>{"x"}));
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(EntryDialog, SpacePressesTheFocusedButton) {
    open();
    type("y");
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);  // field -> OK -> Отмена -> Применить
    ASSERT_EQ(QApplication::focusWidget(), ui->Button1);
    press(Qt::Key_Space);
    EXPECT_EQ(rows(), (std::vector<std::string>{"y"}));
    EXPECT_TRUE(dialog->isVisible());
}

// The forward walk ends back on the field, which is where the backward walk has to start.
TEST_F(EntryDialog, TabOrderIsFieldOkCancelApply) {
    open();
    const std::vector<QWidget*> forward{ui->OKBtn, ui->CancelBtn, ui->Button1, ui->zstring};
    for (QWidget* expected : forward) {
        press(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), expected) << expected->objectName().toStdString();
    }
    const std::vector<QWidget*> backward{ui->Button1, ui->CancelBtn, ui->OKBtn, ui->zstring};
    for (QWidget* expected : backward) {
        press(Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), expected) << expected->objectName().toStdString();
    }
}

TEST_F(EntryDialog, TabIntoTheFieldSelectsItsText) {
    open();
    type("kept text");
    // Leaves the field backwards and comes back with Tab, because the selection is made on
    // entering by keyboard. A click only places the cursor and drops the selection.
    press(Qt::Key_Tab, Qt::ShiftModifier);
    press(Qt::Key_Tab);
    EXPECT_EQ(ui->zstring->selectedText(), "kept text");
    QTest::mouseClick(ui->zstring, Qt::LeftButton, Qt::NoModifier, QPoint(3, 10));
    EXPECT_FALSE(ui->zstring->hasSelectedText());
}

TEST_F(EntryDialog, ShowingAgainWhileOpenKeepsTextAndFocusesField) {
    open();
    type("half");
    owner.activateWindow();
    // Without this wait open() could find the dialog still active from before and pass without
    // testing the return of the focus.
    ASSERT_TRUE(input::waitActive(&owner));
    open();
    EXPECT_EQ(ui->zstring->text(), "half");
    EXPECT_EQ(QApplication::focusWidget(), ui->zstring);
}

TEST_F(EntryDialog, FirstShownCentredOnTheOwnerThenWhereItWasLeft) {
    open();
    const QRect o = owner.frameGeometry();
    const QRect d = dialog->frameGeometry();
    // Frames are compared, not client areas, and the halves round down. If the frames added
    // nothing, the dialog would be at left 300 + (341 - 233) / 2 = 354 and top 200 + (412 - 93) /
    // 2 = 359.
    EXPECT_EQ(d.left(), o.left() + (o.width() - d.width()) / 2);
    EXPECT_EQ(d.top(), o.top() + (o.height() - d.height()) / 2);

    dialog->move(40, 50);
    // Read back instead of assuming (40, 50), as the window system may adjust a move. The owner is
    // then moved too, so centring a second time would give another position.
    const QPoint left = dialog->pos();
    QTest::mouseClick(ui->CancelBtn, Qt::LeftButton);
    owner.move(500, 400);
    open();
    EXPECT_EQ(dialog->pos(), left);
}

TEST_F(EntryDialog, CharactersOutsideTheCodePageBecomeQuestionMarksAsTyped) {
    open();
    // Only the first letter exists in code page 1251, as byte \xC6. The other two are replaced in
    // the field already, so the user sees what will be stored.
    type(QString::fromUtf8("Жα中"));
    EXPECT_EQ(ui->zstring->text(), QString::fromUtf8("Ж??"));
    QTest::mouseClick(ui->OKBtn, Qt::LeftButton);
    EXPECT_EQ(rows(), (std::vector<std::string>{"\xC6??"}));
}

TEST_F(EntryDialog, AFullListShowsTheErrorAndKeepsTheEntry) {
    list.setCapacity(1);
    open();
    type("first");
    QTest::mouseClick(ui->Button1, Qt::LeftButton);
    type("second");
    // Has to exist before the click, which brings up the error box.
    ModalBoxes boxes;
    QTest::mouseClick(ui->OKBtn, Qt::LeftButton);
    const SeenBox box = boxes.only();
    EXPECT_EQ(box.title, QString::fromUtf8("Пересмотр"));
    EXPECT_EQ(box.text, "Unable to insert a line.");
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    // A refused OK leaves everything as it was: the text can be used again, the dialog stays open
    // and the list keeps its single row.
    EXPECT_EQ(ui->zstring->text(), "second");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(rows(), (std::vector<std::string>{"first"}));
}

TEST_F(EntryDialog, LayoutMatchesTheForm) {
    // One widget of the form with its place in the dialog, in pixels, and its caption in UTF-8.
    struct Place {
        QWidget* w;
        QRect rect;
        const char* caption;
    };
    const Place places[] = {
        {ui->Label1, {8, 9, 81, 13}, "Введите запись"},
        {ui->zstring, {8, 27, 217, 21}, ""},
        {ui->OKBtn, {6, 59, 67, 25}, "OK"},
        {ui->Button1, {80, 59, 73, 25}, "Применить"},
        {ui->CancelBtn, {160, 59, 65, 25}, "Отмена"},
    };
    open();
    EXPECT_EQ(dialog->size(), QSize(233, 93));
    EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("Ввод"));
    EXPECT_TRUE(dialog->windowFlags() & Qt::Tool);
    // The casts choose the checks: the label and the buttons have their captions compared and
    // measured, while the field matches neither cast and has only its geometry checked.
    for (const Place& p : places) {
        EXPECT_EQ(p.w->geometry(), p.rect) << p.w->objectName().toStdString();
        if (auto* l = qobject_cast<QLabel*>(p.w)) {
            EXPECT_EQ(l->text(), QString::fromUtf8(p.caption));
            EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->width()) << p.caption;
        }
        if (auto* b = qobject_cast<QPushButton*>(p.w)) {
            EXPECT_EQ(b->text(), QString::fromUtf8(p.caption));
            EXPECT_FALSE(b->isDefault() || b->autoDefault()) << "no button may be the default one";
            // The caption must fit its button.
            EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()) + 8, b->width()) << p.caption;
        }
    }
}

}  // namespace
