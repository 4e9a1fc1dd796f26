// The rule of the text fields: what a text becomes in the field and at the
// commit, and that every road into a QLineEdit obeys it.
#include "base/SingleLineInput.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Reads up to the first NUL, so a text that contains one has to be built with an explicit length
// instead, as the NulIsDropped case and kHostile are.
QString u(const char16_t* text) {
    return QString::fromUtf16(text);
}

// ---- The rule itself --------------------------------------------------------

struct RuleCase {
    const char* name;
    QString typed;
    QString inField;
    std::string committed;  // Windows-1251 bytes
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages
// instead of a dump of the struct.
void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.name;
}

class Rule : public ::testing::TestWithParam<RuleCase> {};

// The commit is checked from the raw text and from the field's text, because the two must agree:
// "\r\n\tx" stands in the field as " \tx", and both commit as "x".
TEST_P(Rule, KeepsOneLineInTheFieldAndNoLeadingBlanksAtTheCommit) {
    const RuleCase& c = GetParam();
    EXPECT_EQ(singleLineCp1251(c.typed), c.inField);
    EXPECT_EQ(committedLine(c.typed), c.committed);
    EXPECT_EQ(committedLine(c.inField), c.committed) << "the field's text commits the same";
}

// CR LF counts as one break only in that order; LF CR gives two spaces. A break turns into a space
// before leading blanks are dropped, which is why a leading break vanishes at the commit.
// Replacement works by character, not by UTF-16 unit: the emoji is a surrogate pair yet yields one
// question mark, and so does half a pair standing alone.
INSTANTIATE_TEST_SUITE_P(
    Table, Rule,
    ::testing::Values(
        RuleCase{"CrLfIsOneSpace", u(u"a\r\nb"), u(u"a b"), "a b"},
        RuleCase{"LoneCrAndLoneLfAreOneSpaceEach", u(u"a\rb\nc"), u(u"a b c"), "a b c"},
        RuleCase{"LfCrIsTwoBreaks", u(u"a\n\rb"), u(u"a  b"), "a  b"},
        RuleCase{"NulIsDropped", QString::fromUtf16(u"a\0b\0", 4), u(u"ab"), "ab"},
        RuleCase{"LeadingBlanksStayInTheFieldAndGoAtTheCommit", u(u" \t \tШкола"), u(u" \t \tШкола"),
                 "\xD8\xEA\xEE\xEB\xE0"},
        RuleCase{"ALeadingBreakGoesAtTheCommit", u(u"\r\n\tx"), u(u" \tx"), "x"},
        RuleCase{"TrailingSpacesAndInnerTabsStay", u(u"a\t b  "), u(u"a\t b  "), "a\t b  "},
        RuleCase{"OnlyBlanksCommitEmpty", u(u" \t\r\n "), u(u" \t  "), ""},
        RuleCase{"OutsideTheCodePageIsAQuestionMark", u(u"Ё中😀€"), u(u"Ё??€"), "\xA8??\x88"},
        RuleCase{"ALoneSurrogateIsAQuestionMark", QString(QChar(0xD800)) + u'x', u(u"?x"), "?x"},
        RuleCase{"ParagraphSeparatorsAreNotInTheCodePage", u(u"a\u2028b\u2029"), u(u"a?b?"), "a?b?"},
        RuleCase{"TheUnassignedByte98Survives", u(u"\u0098"), u(u"\u0098"), "\x98"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Roads into a field -----------------------------------------------------

class Field : public ::testing::Test {
protected:
    // The rule is installed before any text goes in. The field is shown, active and focused, so
    // that keys and clicks reach it as they would a user's. It starts with "pre" and the caret
    // behind it with nothing selected, so a test can tell text that was added from text that
    // replaced the old.
    void SetUp() override {
        keepSingleLineCp1251(&field);
        field.resize(300, 24);
        field.show();
        // A fatal failure here makes GoogleTest skip the test body, so no test runs against a
        // field that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));
        field.activateWindow();
        field.setFocus();
        field.setText("pre");
        field.end(false);
    }
    // Every text the field ever reported holds no line break and no NUL.
    void expectNoBrokenTextReported(const QSignalSpy& spy) {
        // A field that took the raw text first and cleaned it afterwards would end up correct but
        // fail here, because the raw text was reported on the way. The new text is the signal's
        // first argument.
        for (const QList<QVariant>& signal : spy) {
            const QString text = signal.at(0).toString();
            EXPECT_FALSE(text.contains(u'\r') || text.contains(u'\n') || text.contains(QChar(0)))
                << text.toStdString();
        }
    }

    QLineEdit field;
};

// The length is given because of the NUL inside: 12 UTF-16 units, the emoji taking two. It holds a
// CR LF pair, a lone LF, a lone CR at the end, a tab and a character outside the code page.
const QString kHostile = QString::fromUtf16(u"a\r\nb\0c\n\tx😀\r", 12);
// What the rule leaves of kHostile: each of the three breaks is a space, the NUL is gone, the tab
// stays and the emoji is a question mark. That makes 9 characters.
const QString kKept = u(u"a bc \tx? ");

struct RoadCase {
    const char* name;
    // Gets the field as SetUp left it and the raw text, and must leave "pre" followed by the
    // cleaned text.
    std::function<void(QLineEdit&, const QString&)> bringIn;
};

void PrintTo(const RoadCase& c, std::ostream* os) {
    *os << c.name;
}

// WithParamInterface rather than TestWithParam, since Field already derives from Test and a second
// Test base would make the class ambiguous.
class Road : public Field, public ::testing::WithParamInterface<RoadCase> {};

// Goes through the real clipboard and a key press, so the field's own key handling is what gets
// tested.
void paste(QLineEdit& field, const QString& text, const QKeyCombination& key) {
    QApplication::clipboard()->setText(text);
    QTest::keyClick(&field, key.key(), key.keyboardModifiers());
}

TEST_P(Road, BringsInOneLineWithTheCaretAfterIt) {
    // Created after SetUp, so the "pre" set there is not among the recorded changes.
    QSignalSpy changes(&field, &QLineEdit::textChanged);
    GetParam().bringIn(field, kHostile);
    EXPECT_EQ(field.text(), "pre" + kKept);
    EXPECT_EQ(field.cursorPosition(), field.text().size());
    expectNoBrokenTextReported(changes);
}

INSTANTIATE_TEST_SUITE_P(
    Roads, Road,
    ::testing::Values(
        RoadCase{"CtrlV", [](QLineEdit& f, const QString& t) { paste(f, t, Qt::ControlModifier | Qt::Key_V); }},
        RoadCase{"ShiftIns", [](QLineEdit& f, const QString& t) { paste(f, t, Qt::ShiftModifier | Qt::Key_Insert); }},
        RoadCase{"TheContextMenusPaste",
                 [](QLineEdit& f, const QString& t) {
                     // The clipboard is filled before the menu is made: QLineEdit decides at
                     // creation whether Paste is enabled, and triggering a disabled action does
                     // nothing.
                     QApplication::clipboard()->setText(t);
                     // The caller owns the menu that createStandardContextMenu returns.
                     std::unique_ptr<QMenu> menu(f.createStandardContextMenu());
                     QAction* pasteItem = nullptr;
                     // In whatever language another test has left Qt's texts.
                     const QString pasteText = QCoreApplication::translate("QLineEdit", "&Paste");
                     // Compared by its beginning, because the item's text may carry the key
                     // combination after the caption.
                     for (QAction* a : menu->actions())
                         if (a->text().startsWith(pasteText))
                             pasteItem = a;
                     // A failed ASSERT leaves only this lambda; the checks in the test body still
                     // run.
                     ASSERT_TRUE(pasteItem);
                     pasteItem->trigger();
                 }},
        RoadCase{"PasteSlot",
                 [](QLineEdit& f, const QString& t) {
                     QApplication::clipboard()->setText(t);
                     f.paste();
                 }},
        RoadCase{"Insert", [](QLineEdit& f, const QString& t) { f.insert(t); }},
        RoadCase{"SetText", [](QLineEdit& f, const QString& t) { f.setText("pre" + t); }},
        RoadCase{"Drop",
                 [](QLineEdit& f, const QString& t) {
                     // The events keep only a pointer to the data, so it has to outlive all three
                     // of them.
                     QMimeData data;
                     data.setText(t);
                     // Near the right edge, beyond the end of the short text, so the drop lands
                     // behind "pre".
                     const QPoint at(f.width() - 5, f.height() / 2);
                     // Enter, move and drop are sent in the order of a real drag.
                     QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                     QApplication::sendEvent(&f, &enter);
                     ASSERT_TRUE(enter.isAccepted());
                     QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                     QApplication::sendEvent(&f, &move);
                     QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                     QApplication::sendEvent(&f, &drop);
                     ASSERT_TRUE(drop.isAccepted());
                 }},
        RoadCase{"InputMethodCommit",
                 [](QLineEdit& f, const QString& t) {
                     // An input method delivers its text in this event, without any key press or
                     // clipboard.
                     QInputMethodEvent commit;
                     commit.setCommitString(t);
                     QApplication::sendEvent(&f, &commit);
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Field, AMiddleClickPastesTheX11SelectionAsOneLine) {
    QClipboard* clipboard = QApplication::clipboard();
    if (!clipboard->supportsSelection())
        GTEST_SKIP() << "no selection on this platform (run on xcb)";
    QSignalSpy changes(&field, &QLineEdit::textChanged);
    clipboard->setText(kHostile, QClipboard::Selection);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clipboard->text(QClipboard::Selection) == kHostile; }));
    // The click also sets where the text goes in; past the end of the text, that is behind "pre".
    const QPoint end(field.width() - 5, field.height() / 2);
    QTest::mouseClick(&field, Qt::MiddleButton, Qt::NoModifier, end);
    EXPECT_EQ(field.text(), "pre" + kKept);
    expectNoBrokenTextReported(changes);
}

TEST_F(Field, TypedKeysKeepLeadingBlanksAndUndoStillWorks) {
    field.clear();
    QTest::keyClicks(&field, "  ab");
    EXPECT_EQ(field.text(), "  ab");
    QTest::keyClick(&field, Qt::Key_Z, Qt::ControlModifier);
    // Only a difference is asked for, which leaves open how much of the typing one undo takes
    // back.
    EXPECT_NE(field.text(), "  ab") << "typing that the rule leaves alone can be undone";
}

// A rewritten edit stays in the field's undo history like any other: the
// paste is one step, the typing before it another.
struct UndoCase {
    const char* name;
    // Runs on a field that holds "ab" with the caret at its end.
    std::function<void(QLineEdit&)> rewrittenEdit;
    QString afterEdit;
    int caret;  // after what came in
};

void PrintTo(const UndoCase& c, std::ostream* os) {
    *os << c.name;
}

class UndoAfterRewrite : public Field, public ::testing::WithParamInterface<UndoCase> {};

// The first undo must return to "ab" exactly: one that stopped at the raw text, or took the typing
// along, would fail. Two redos are needed because two steps were undone; the first brings back
// "ab", the second the edit.
TEST_P(UndoAfterRewrite, TakesBackTheEditAndThenTheTypingBeforeIt) {
    field.clear();
    QTest::keyClicks(&field, "ab");
    GetParam().rewrittenEdit(field);
    // Fatal, since the undo checks mean nothing if the edit itself came out wrong.
    ASSERT_EQ(field.text(), GetParam().afterEdit);
    EXPECT_EQ(field.cursorPosition(), GetParam().caret);
    QTest::keyClick(&field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field.text(), "ab");
    field.undo();  // the context menu's "Отменить"
    EXPECT_EQ(field.text(), "");
    field.redo();
    field.redo();
    EXPECT_EQ(field.text(), GetParam().afterEdit);
}

// Where kHostile comes in behind "ab", the caret ends at 2 + 9 = 11.
INSTANTIATE_TEST_SUITE_P(
    Edits, UndoAfterRewrite,
    ::testing::Values(
        UndoCase{"CtrlV", [](QLineEdit& f) { paste(f, kHostile, Qt::ControlModifier | Qt::Key_V); }, "ab" + kKept, 11},
        UndoCase{"PasteOverASelection",
                 [](QLineEdit& f) {
                     // Selects the "a", which "x y" then replaces, leaving the caret at 3 before
                     // the "b". The undo has to bring the "a" back in the same step.
                     f.setSelection(0, 1);
                     paste(f, u(u"x\r\ny"), Qt::ControlModifier | Qt::Key_V);
                 },
                 u(u"x yb"), 3},
        UndoCase{"TheMenusPaste",
                 [](QLineEdit& f) {
                     QApplication::clipboard()->setText(kHostile);
                     f.paste();
                 },
                 "ab" + kKept, 11},
        UndoCase{"Drop",
                 [](QLineEdit& f) {
                     QMimeData data;
                     data.setText(kHostile);
                     // Past the end of the text again, so that the drop lands behind "ab".
                     const QPoint at(f.width() - 5, f.height() / 2);
                     QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                     QApplication::sendEvent(&f, &enter);
                     QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                     QApplication::sendEvent(&f, &move);
                     QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                     QApplication::sendEvent(&f, &drop);
                 },
                 "ab" + kKept, 11}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Field, ATypedCharacterOutsideTheCodePageIsUndoneWithTheTypingAroundIt) {
    field.clear();
    QTest::keyClicks(&field, "ab");
    // Built by hand with key code 0, so the field has only the event's text to go by.
    QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, u(u"中"));
    QApplication::sendEvent(&field, &typed);
    QTest::keyClicks(&field, "c");
    EXPECT_EQ(field.text(), "ab?c");
    EXPECT_EQ(field.cursorPosition(), 4);
    // One undo empties the field: swapping the character for a question mark must not split the
    // run of typing into several steps.
    QTest::keyClick(&field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field.text(), "");
}

TEST_F(Field, HoldsTextsFarPastQLineEditsDefaultLimit) {
    // QLineEdit stops at 32767 characters by default. The letter is in the code page, so the rule
    // leaves it as it is.
    const QString longText(100'000, u'ж');
    field.setText(longText);
    EXPECT_EQ(field.text().size(), longText.size());
    field.clear();
    // The paste makes 100,000 + 1 + 100,000 characters, the break between the halves becoming one
    // space.
    QApplication::clipboard()->setText(longText + "\r\n" + longText);
    QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field.text(), longText + ' ' + longText);
}

}  // namespace
