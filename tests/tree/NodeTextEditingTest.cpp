// Node texts through the in-place editor of the running program: what a
// paste, a long text and a failure to store do to the tree and to the file.
#include "outline/Cp1251.h"
#include "shell/TForm1.h"
#include "shell/WindowSet.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ModalBoxes.h"
#include "tests/support/RunningProgram.h"
#include "tests/tree/ScriptedDialogs.h"
#include "tests/tree/TreeShape.h"
#include "tree/RecollectionModel.h"
#include "tree/RecollectionView.h"
#include "tree/TreeStage.h"
#include "ui_TForm1.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

using input::focus;
using input::press;
using input::type;

// Drives the main window as a user would, with clicks and keys, while file dialogs are answered
// from `script`. A test opens an editor with renameRoot(), ends it with a key or a click, then
// checks the tree, or the bytes that save() returns.
class NodeTextEditing : public RunningProgram {
protected:
    void SetUp() override {
        // Has to come first, as the lines after it already work on Form1.
        RunningProgram::SetUp();
        // The dialogs are installed once with `script`; open() and save() fill in its answers
        // later, just before the command that asks for them.
        Form1->treeStage().setFileDialogs(std::make_unique<ScriptedDialogs>(script));
        ASSERT_TRUE(dir.isValid());
        QTest::mouseClick(Form1->form()->next, Qt::LeftButton);
    }
    RecollectionTree& tree() { return Form1->treeStage().tree(); }
    RecollectionView* view() { return Form1->form()->tree; }
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    // The answer must be in place before openFile(), which asks for the path. Unlike save(), this
    // takes the whole path, extension included.
    void open(const QString& file) {
        script.answers = {file};
        Form1->treeStage().openFile();
    }
    // The answer carries no extension, but the bytes are read from the name with ".rep" added:
    // save("pasted") reads pasted.rep. So each call also relies on the program adding the
    // extension to a bare name.
    QByteArray save(const char* name) {
        script.answers = {path(name)};
        Form1->treeStage().saveFile();
        return fileBytes(path(name) + ".rep");
    }
    // Selects the root `row` with a click on its label and opens its editor with F2.
    QLineEdit* renameRoot(int row) {
        const QModelIndex index = Form1->treeStage().model().index(row, 0);
        const QRect label = view()->labelRect(index);
        const QPoint start(label.left() + 8, label.center().y());  // a long label runs past the edge
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, start);
        press(Qt::Key_F2);
        // The wait's own result is dropped because a null `editor` already says that it timed out.
        // A line edit focused elsewhere in the window does not count either: only a child of the
        // tree's viewport is returned. Callers must check for null.
        QLineEdit* editor = nullptr;
        (void)QTest::qWaitFor([&] { return (editor = qobject_cast<QLineEdit*>(focus())) != nullptr; });
        return editor && editor->parentWidget() == view()->viewport() ? editor : nullptr;
    }
    // No editor left, and the window's focus back in the tree.
    bool editorClosed() {
        // Both conditions are polled because the view may delete a closed editor only when the
        // event loop runs again, so a check right after the key could still find it.
        return QTest::qWaitFor([&] {
            return Form1->focusWidget() == view() && view()->viewport()->findChildren<QLineEdit*>().isEmpty();
        });
    }

    ScriptedDialogs::Script script;
    QTemporaryDir dir;
};

// ---- Pasted texts ---------------------------------------------------------------

struct PasteCase {
    // Becomes the last part of the test's name through the generator below, so it must be unique
    // in the list and hold only characters that googletest allows there.
    const char* name;
    QString pasted;
    const char* saved;  // UTF-8 of the file's second line, CR LF included
};

// Googletest finds this by the argument's type, so it has to stay in the namespace of PasteCase.
// Without it a failure would print the struct as raw bytes.
void PrintTo(const PasteCase& c, std::ostream* os) {
    *os << c.name;
}

// Adds only the parameter interface, since the fixture already brings in googletest's Test;
// TestWithParam would bring in a second one.
class PastedText : public NodeTextEditing, public ::testing::WithParamInterface<PasteCase> {};

TEST_P(PastedText, IsSavedAsOneLineAndOpensBackTheSame) {
    const PasteCase& c = GetParam();
    press(Qt::Key_Insert);
    press(Qt::Key_Insert);
    // Row 1 is renamed and row 0 keeps its default text, which is why the expected file starts
    // with an untouched line.
    QLineEdit* editor = renameRoot(1);
    ASSERT_TRUE(editor);
    QApplication::clipboard()->setText(c.pasted);
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(editorClosed());

    const QByteArray expected = QByteArray(shape::cp("НОВЫЙ\r\n").c_str()) + shape::cp(c.saved).c_str();
    EXPECT_EQ(save("pasted"), expected);
    // The round trip shows that nothing in the stored text is taken for structure: a line break
    // left in it would come back as an extra node, and a leading tab could not be told from
    // indentation.
    open(path("pasted.rep"));
    EXPECT_EQ(tree().count(), 2u) << "one node per line";
    EXPECT_EQ(save("again"), expected);
}

// CR LF counts as one break and gives one space, as a lone CR or LF does. Blanks are then dropped
// at the start only: inner tabs and trailing spaces stay. So "\r\n\n\r" turns into three spaces,
// all of them leading, and leaves an empty text, which still takes a line of its own. In the NUL
// case the length 9 is 2 letters, the NUL, 5 letters and the literal's closing NUL, so two NULs
// are pasted and both must go.
INSTANTIATE_TEST_SUITE_P(
    Texts, PastedText,
    ::testing::Values(PasteCase{"LineBreaksBecomeSpaces", "Двор\r\n\t\tСад\nДом\rКот",
                                "Двор \t\tСад Дом Кот\r\n"},
                      PasteCase{"NulIsDropped", QString::fromUtf16(u"до\0после", 9), "допосле\r\n"},
                      PasteCase{"LeadingBlanksGo", " \t \tШкола  ", "Школа  \r\n"},
                      PasteCase{"ALeadingLineBreakGoes", "\r\n\tШкола", "Школа\r\n"},
                      PasteCase{"OnlyBreaksLeaveAnEmptyText", "\r\n\n\r", "\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NodeTextEditing, CtrlZUndoesARewrittenPasteAndThenTheTypingBeforeIt) {
    press(Qt::Key_Insert);
    QLineEdit* editor = renameRoot(0);
    ASSERT_TRUE(editor);
    const QString original = editor->text();
    // Drops the selection as well as moving the cursor; typing into a freshly opened editor
    // replaces the whole text, as the rename test below relies on.
    editor->end(false);
    type("ab");
    QApplication::clipboard()->setText("x\r\ny");
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(editor->text(), original + "abx y");
    // One undo has to take back the whole paste, clean-up of the line break included, and stop at
    // the typed "ab"; the second takes back both letters together.
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor->text(), original + "ab");
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor->text(), original);
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(editorClosed());
}

// ---- Texts past QLineEdit's default limit of 32,767 -------------------------------

struct LongTextCase {
    const char* name;
    // Ends the editing in the way under test. The editor is passed in for the key presses; the
    // click case needs only the view.
    std::function<void(QLineEdit*)> commit;
    std::string added;  // what the commit appends to the text
};

void PrintTo(const LongTextCase& c, std::ostream* os) {
    *os << c.name;
}

class LongText : public NodeTextEditing, public ::testing::WithParamInterface<LongTextCase> {};

TEST_P(LongText, IsNeitherCutByTheEditorNorStoredWhenUnchanged) {
    const LongTextCase& c = GetParam();
    // One byte per character in the file's code page, so 40,000 bytes must show up as 40,000
    // characters in the editor, above the 32,767 limit.
    const std::string text(40'000, '\xE6');  // "ж"
    const QByteArray file = QByteArray::fromStdString(text + "\r\nx\r\n");
    {
        // The inner scope closes the file, and so flushes it, before the program opens it.
        QFile f(path("long.rep"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(file);
    }
    open(path("long.rep"));
    QLineEdit* editor = renameRoot(0);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->text().size(), 40'000);

    // Set up after the editor is open, so that it counts only what the commit itself changes.
    QSignalSpy changes(&Form1->treeStage().model(), &QAbstractItemModel::dataChanged);
    c.commit(editor);
    // Waits only for the editor to go, not for focus in the tree as editorClosed() does.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view()->viewport()->findChildren<QLineEdit*>().isEmpty(); }));
    EXPECT_EQ(tree().text(tree().firstRoot()), text + c.added);
    EXPECT_EQ(changes.size(), c.added.empty() ? 0 : 1) << "a commit that changes nothing stores nothing";
    if (c.added.empty()) {
        EXPECT_EQ(save("same"), file);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Commits, LongText,
    ::testing::Values(LongTextCase{"Enter", [](QLineEdit* e) { QTest::keyClick(e, Qt::Key_Return); }, ""},
                      LongTextCase{"AClickOnAnotherNode",
                                   [](QLineEdit*) {
                                       RecollectionView* v = Form1->form()->tree;
                                       const QModelIndex other = Form1->treeStage().model().index(1, 0);
                                       QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::NoModifier,
                                                         v->labelRect(other).center());
                                       // Proves that the click reached the other node and did not
                                       // merely close the editor.
                                       EXPECT_EQ(v->selectedNode(), v->model()->index(1, 0).internalId());
                                   },
                                   ""},
                      LongTextCase{"TabAway", [](QLineEdit* e) { QTest::keyClick(e, Qt::Key_Tab); }, ""},
                      LongTextCase{"TypedAtTheEndThenEnter",
                                   [](QLineEdit* e) {
                                       e->end(false);
                                       type(e, "!");
                                       QTest::keyClick(e, Qt::Key_Return);
                                   },
                                   "!"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- A rename that cannot be stored ---------------------------------------------

TEST_F(NodeTextEditing, ARenameThatCannotBeStoredClosesTheEditorShowsTheErrorAndTheNextOneWorks) {
    press(Qt::Key_Insert);
    press(Qt::Key_Insert);
    // Memory for texts runs out: not one byte more.
    tree().setTextCapacity(2 * shape::cp("НОВЫЙ").size());

    QLineEdit* editor = renameRoot(0);
    ASSERT_TRUE(editor);
    // These 22 characters, one byte each, replace a text of 5 while the tree may hold only 10
    // bytes for both nodes, so storing them must fail.
    type(editor, "Институт имени Баумана");
    {
        // Has to exist before Enter is pressed, since the error box comes up in answer to that
        // key.
        ModalBoxes boxes;
        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.seen().isEmpty(); }));
        EXPECT_EQ(boxes.only().text, "Unable to insert an item.");
        EXPECT_EQ(boxes.only().icon, QMessageBox::Critical);
    }
    EXPECT_TRUE(editorClosed());
    // The failed rename must leave the old text whole, neither emptied nor cut to what fits.
    EXPECT_EQ(shape::of(tree()), "НОВЫЙ\nНОВЫЙ\n");
    // The offscreen platform has no window manager to hand the activation
    // back after the box; the user's click does it.
    Form1->activateWindow();
    ASSERT_TRUE(input::waitActive(Form1));

    // Esc and Enter close the editors that follow, and a rename that fits is stored.
    editor = renameRoot(1);
    ASSERT_TRUE(editor);
    type(editor, "Сад");
    QTest::keyClick(editor, Qt::Key_Escape);
    ASSERT_TRUE(editorClosed());
    EXPECT_EQ(shape::of(tree()), "НОВЫЙ\nНОВЫЙ\n");

    // Lifts the limit, so the last rename shows that the earlier failure left nothing behind that
    // blocks storing.
    tree().setTextCapacity(std::numeric_limits<std::size_t>::max());
    editor = renameRoot(0);
    ASSERT_TRUE(editor);
    type(editor, "Двор");
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(editorClosed());
    EXPECT_EQ(shape::of(tree()), "Двор\nНОВЫЙ\n");
}

}  // namespace

// ---- An editor whose text cannot be had ----------------------------------------

// Stands for memory running out while the view asks for a node's text to
// edit: the model then gives no value, as RecollectionModel::data does.
class TextlessModel : public RecollectionModel {
public:
    using RecollectionModel::RecollectionModel;
    // Only the edit role is withheld; every other role, the label's text among them, is answered
    // as usual, so the node can still be shown and selected.
    QVariant data(const QModelIndex& index, int role) const override {
        return role == Qt::EditRole ? QVariant() : RecollectionModel::data(index, role);
    }
};

TEST(EditorWithoutText, ClosesItselfAndStoresNothing) {
    // Tree, model and view are declared in this order so that they are destroyed in reverse, each
    // before the one it refers to.
    RecollectionTree tree;
    tree.appendRoot(shape::cp("Школа"));
    TextlessModel model(tree);
    RecollectionView view;
    view.setModel(&model);
    view.resize(300, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.activateWindow();
    view.setFocus();
    view.selectNode(tree.firstRoot());

    // Watches from before the editor opens, so a change made by opening it would be counted too.
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    ASSERT_TRUE(view.editNode(tree.firstRoot()));
    auto* editor = qobject_cast<QLineEdit*>(view.indexWidget(model.indexOf(tree.firstRoot())));
    ASSERT_TRUE(editor);
    // The editor had no text to start from, so a commit taken at its word could overwrite "Школа"
    // with an empty text; the checks below rule that out.
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.indexWidget(model.indexOf(tree.firstRoot())); }));
    EXPECT_EQ(shape::of(tree), "Школа\n");
    EXPECT_EQ(changes.size(), 0);

    // Ready for the next edit.
    EXPECT_TRUE(view.editNode(tree.firstRoot()));
}
