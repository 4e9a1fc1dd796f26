// The tree page driven as a user drives it: the passage from the list, the
// context menu and its keys, in-place editing, and the file commands with
// real files; only the file dialogs' choice is scripted.
#include "base/Stage.h"
#include "list/ListBoxSphereList.h"
#include "outline/Cp1251.h"
#include "shell/TForm1.h"
#include "shell/WindowSet.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ModalBoxes.h"
#include "tests/tree/OnTreePage.h"
#include "tests/tree/ScriptedDialogs.h"
#include "tests/tree/TreeShape.h"
#include "tree/RecollectionModel.h"
#include "tree/RecollectionView.h"
#include "tree/TreeStage.h"
#include "ui_TForm1.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

#include <vector>

namespace {

using input::focus;
using input::press;
using input::type;

// Drives the main window through its widgets with simulated clicks and keys, then checks the
// tree's text, the view's geometry and pixels, the message boxes and the saved bytes. Most tests
// begin with passWith, which fills the sphere list and clicks on to the tree page; the steps after
// it depend on which widget has the focus, so tests often check that first. Menu tests go through
// rightClickAt and chooseFromMenu, and editing tests through waitForEditor. File tests put an
// answer into script before pressing the shortcut that opens a dialog.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// gtest makes a new fixture object for each test, so the script and the temporary folder start
// empty every time.
class TreePage : public OnTreePage {
protected:
    // The base SetUp has to run first, as the lines after it already use Form1. A failed ASSERT in
    // SetUp keeps the test body from running.
    void SetUp() override {
        OnTreePage::SetUp();
        ui = Form1->form();
        // The page owns the dialogs, but they work from the fixture's script: tests change its
        // answers later and read what was offered.
        Form1->treeStage().setFileDialogs(std::make_unique<ScriptedDialogs>(script));
        ASSERT_TRUE(dir.isValid());
    }
    // Rows of the sphere list, then "Далее >>".
    void passWith(std::vector<const char*> rows) {
        for (const char* r : rows)
            Form1->sphereList().append(shape::cp(r));
        QTest::mouseClick(ui->next, Qt::LeftButton);
    }
    // The label must be on screen, so a node under a collapsed parent fails here. The ASSERT
    // leaves only this helper, and the calling test goes on after the recorded failure.
    void clickLabel(const char* path) {
        const QRect label = view()->labelRect(indexOf(path));
        ASSERT_FALSE(label.isEmpty()) << path << " not shown";
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, label.center());
    }
    // A right click as the window system delivers it, context-menu event included.
    void rightClickAt(QPoint inViewport) {
        QWindow* window = Form1->windowHandle();
        // The event is aimed at the window, not at the viewport, so the point goes from viewport
        // to screen to window coordinates.
        const QPoint p = window->mapFromGlobal(view()->viewport()->mapToGlobal(inViewport));
        QTest::mouseClick(window, Qt::RightButton, Qt::NoModifier, p);
    }
    QMenu& menu() { return Form1->treeStage().contextMenu(); }
    // Picks the item as a user does with the keys: Down until it is
    // highlighted, then Enter.
    void chooseFromMenu(const QString& caption) {
        ASSERT_TRUE(QTest::qWaitFor([this] { return menu().isVisible(); }));
        QAction* item = nullptr;
        for (QAction* a : menu().actions())
            if (a->text() == caption)
                item = a;
        ASSERT_NE(item, nullptr) << "no menu item " << caption.toStdString();
        // The bound ends the loop if the item is never highlighted. With four items and none
        // highlighted at first, the last one, Удалить, takes all four presses allowed.
        for (qsizetype i = 0; i < menu().actions().size() && menu().activeAction() != item; ++i)
            QTest::keyClick(&menu(), Qt::Key_Down);
        ASSERT_EQ(menu().activeAction(), item) << caption.toStdString() << " is not reached by Down";
        QTest::keyClick(&menu(), Qt::Key_Return);
        // Waiting for the menu to close keeps the caller's next keys from landing in it.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !menu().isVisible(); }));
    }
    // An editor opened by a click comes only after a delay, so the focus is polled. The parent
    // check tells the view's in-place editor from any other line edit; the result is null if none
    // appears in time.
    QLineEdit* waitForEditor() {
        QLineEdit* editor = nullptr;
        (void)QTest::qWaitFor([&] {
            editor = qobject_cast<QLineEdit*>(focus());
            return editor && editor->parentWidget() == view()->viewport();
        });
        // After a timeout the variable may still hold some other focused line edit, hence the
        // second check.
        return editor && editor->parentWidget() == view()->viewport() ? editor : nullptr;
    }
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    Ui::TForm1* ui = nullptr;
    // Set answers before the key that opens a dialog; std::nullopt stands for a cancelled one. The
    // offered list records each dialog as "save:" or "open:" followed by the name it proposed.
    ScriptedDialogs::Script script;
    // The folder is deleted with its files when the fixture goes.
    QTemporaryDir dir;
};

// ---- Passage ---------------------------------------------------------------

struct PassageCase {
    const char* name;
    std::vector<const char*> rows;
    // One line for each row, in list order: rows Двор, empty, Двор give "Двор\n\nДвор\n", so
    // duplicates are not merged and an empty row is not skipped.
    const char* roots;
};

void PrintTo(const PassageCase& c, std::ostream* os) {
    *os << c.name;
}

// The parameter comes through WithParamInterface because TreePage is already a gtest fixture;
// TestWithParam would add a second Test base.
class Passage : public TreePage, public ::testing::WithParamInterface<PassageCase> {};

TEST_P(Passage, TurnsEveryRowIntoARootAndShowsOnlyTheTreePage) {
    const PassageCase& c = GetParam();
    // Taken before the passage, which resizes the window and puts it at the top of the screen but
    // must not move it sideways.
    const int leftBefore = Form1->frameGeometry().left();
    passWith(c.rows);

    EXPECT_EQ(shape::of(tree()), c.roots);
    EXPECT_EQ(view()->selectedNode(), NoNode);
    EXPECT_EQ(stage, 2);
    EXPECT_EQ(focus(), view());
    EXPECT_TRUE(ui->page2->isVisible());
    EXPECT_TRUE(view()->isVisible());
    EXPECT_TRUE(ui->Button1->isVisible());
    // The widgets have different classes, and a braced list in a range-for needs one element type,
    // hence the casts.
    for (QWidget* w : {static_cast<QWidget*>(ui->page1), static_cast<QWidget*>(ui->list1),
                       static_cast<QWidget*>(ui->next), static_cast<QWidget*>(ui->exit),
                       static_cast<QWidget*>(ui->Button3), static_cast<QWidget*>(ui->Button4),
                       static_cast<QWidget*>(ui->Button5), static_cast<QWidget*>(ui->Button6),
                       static_cast<QWidget*>(ui->RichEdit1)})
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();

    const QRect outer = Form1->frameGeometry();
    // This size includes the window frame, so the client area is smaller; the last check makes
    // sure the page still fits into it.
    EXPECT_EQ(outer.size(), QSize(369, 564));
    EXPECT_EQ(outer.top(), 0);
    EXPECT_EQ(outer.left(), leftBefore);
    // The tree page fits in the client area that is left.
    EXPECT_TRUE(Form1->centralWidget()->rect().contains(ui->page2->geometry()));
}

INSTANTIATE_TEST_SUITE_P(Lists, Passage,
                         ::testing::Values(PassageCase{"EmptyList", {}, ""},
                                           PassageCase{"ThreeRows", {"Школа", "Институт", "Ясли"},
                                                       "Школа\nИнститут\nЯсли\n"},
                                           PassageCase{"RepeatedAndEmptyRows", {"Двор", "", "Двор"},
                                                       "Двор\n\nДвор\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two steps lead back to the tree in either direction, so a third widget in the tab order would
// fail one of these checks.
TEST_F(TreePage, TabWalksBetweenTheTreeAndExitOnly) {
    passWith({"Школа"});
    ASSERT_EQ(focus(), view());
    press(Qt::Key_Tab);
    EXPECT_EQ(focus(), ui->Button1);
    press(Qt::Key_Tab);
    EXPECT_EQ(focus(), view());
    press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(focus(), ui->Button1);
    press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(focus(), view());
}

TEST_F(TreePage, AFullTreeStopsThePassageWithTheErrorBoxAndKeepsTheRootsMadeSoFar) {
    // With room for two nodes, А and Б go in and В is the row that fails; the two roots already
    // made are not taken back.
    tree().setCapacity(2);
    // Must exist before the passage, during which the box to be recorded comes up.
    ModalBoxes boxes;
    passWith({"А", "Б", "В"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.seen().isEmpty(); }));
    EXPECT_EQ(boxes.only().text, "Unable to insert an item.");
    EXPECT_EQ(boxes.only().icon, QMessageBox::Critical);
    EXPECT_EQ(shape::of(tree()), "А\nБ\n");
    EXPECT_EQ(stage, 2);
    EXPECT_TRUE(ui->page2->isVisible());
    EXPECT_NE(focus(), view());
}

TEST_F(TreePage, RowsAddedAfterThePassageNeverReachTheTree) {
    passWith({"Школа"});
    // The tree took its roots when the button was clicked; the list can still grow, but nothing
    // carries later rows over.
    Form1->sphereList().append(shape::cp("Институт"));
    EXPECT_EQ(shape::of(tree()), "Школа\n");
}

// ---- Editing commands --------------------------------------------------------

TEST_F(TreePage, InsAddsRootsAndShiftInsWithoutSelectionAddsARootNovyi) {
    passWith({});
    press(Qt::Key_Insert);
    press(Qt::Key_Insert);
    press(Qt::Key_Insert);
    // With nothing selected there is no parent, so the new node becomes a root, yet it keeps the
    // sub-item text Новый instead of НОВЫЙ.
    press(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(shape::of(tree()), "НОВЫЙ\nНОВЫЙ\nНОВЫЙ\nНовый\n");
    // Adding a root does not select it; otherwise the Shift+Ins above would have gone under the
    // last НОВЫЙ.
    EXPECT_EQ(selected(), "<none>");
}

TEST_F(TreePage, ShiftInsUnderACollapsedNodeLeavesItCollapsedAndKeepsTheSelection) {
    passWith({"Школа", "Институт"});
    clickLabel("Школа");
    press(Qt::Key_Insert, Qt::ShiftModifier);
    press(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(shape::of(tree()), "Школа\n  Новый\n  Новый\nИнститут\n");
    EXPECT_EQ(selected(), "Школа");
    EXPECT_FALSE(view()->isExpanded(indexOf("Школа")));
    // labelRect gives an empty rectangle for a node that is not shown, here because its parent is
    // collapsed.
    EXPECT_TRUE(view()->labelRect(view()->model()->index(0, 0, indexOf("Школа"))).isEmpty()) << "child shown";

    press(Qt::Key_Right);  // expand
    ASSERT_TRUE(view()->isExpanded(indexOf("Школа")));
    // Row 1 is the second of the two sub-items added while the node was collapsed, so both must
    // turn up once it is expanded.
    EXPECT_FALSE(view()->labelRect(view()->model()->index(1, 0, indexOf("Школа"))).isEmpty());
    // A sub-item under an expanded node shows at once; the node stays expanded.
    press(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_TRUE(view()->isExpanded(indexOf("Школа")));
    EXPECT_FALSE(view()->labelRect(view()->model()->index(2, 0, indexOf("Школа"))).isEmpty());
}

TEST_F(TreePage, DelRemovesTheSelectedNodeWithItsSubtreeAndNothingWithoutSelection) {
    passWith({"Школа", "Институт"});
    press(Qt::Key_Delete);
    EXPECT_EQ(shape::of(tree()), "Школа\nИнститут\n") << "nothing selected";

    clickLabel("Школа");
    press(Qt::Key_Insert, Qt::ShiftModifier);
    // Right opens Школа first; while it is collapsed, Down would go to Институт and not to the new
    // child.
    press(Qt::Key_Right);
    press(Qt::Key_Down);
    ASSERT_EQ(selected(), "Новый");
    press(Qt::Key_Insert, Qt::ShiftModifier);
    press(Qt::Key_Insert, Qt::ShiftModifier);
    clickLabel("Школа");
    press(Qt::Key_Delete);
    // Школа, its child and the two nodes below that go in one deletion, and the selection moves to
    // the next sibling, Институт.
    EXPECT_EQ(shape::of(tree()), "Институт\n");
    EXPECT_EQ(selected(), "Институт");
}

TEST_F(TreePage, DeletingTheOnlyChildTakesTheParentsExpandButton) {
    passWith({"Школа"});
    clickLabel("Школа");
    press(Qt::Key_Insert, Qt::ShiftModifier);
    press(Qt::Key_Right);
    press(Qt::Key_Down);
    ASSERT_EQ(selected(), "Новый");
    press(Qt::Key_Delete);
    EXPECT_EQ(shape::of(tree()), "Школа\n");
    // The view draws an expand button only for a node whose model reports children, so this must
    // turn false with the last child gone.
    EXPECT_FALSE(view()->model()->hasChildren(indexOf("Школа")));
    // The deleted node had no sibling, so the selection goes up to the parent.
    EXPECT_EQ(selected(), "Школа");
}

TEST_F(TreePage, TheTreesKeysDoNothingWhileExitHasTheFocus) {
    passWith({"Школа"});
    clickLabel("Школа");
    press(Qt::Key_Tab);
    ASSERT_EQ(focus(), ui->Button1);
    const struct {
        const char* name;
        int key;
        Qt::KeyboardModifiers mods;
    } keys[] = {{"Ins", Qt::Key_Insert, Qt::NoModifier},
                {"Shift+Ins", Qt::Key_Insert, Qt::ShiftModifier},
                {"F2", Qt::Key_F2, Qt::NoModifier},
                {"Del", Qt::Key_Delete, Qt::NoModifier}};
    // Школа is still selected, so a working Ins, Shift+Ins or Del would change the text. F2 would
    // leave the text alone and show only as the focus moving to an editor.
    for (const auto& k : keys) {
        press(k.key, k.mods);
        EXPECT_EQ(shape::of(tree()), "Школа\n") << k.name;
        EXPECT_EQ(focus(), ui->Button1) << k.name;
    }
}

TEST_F(TreePage, TheMenuListsItsFourCommandsWithTheirKeys) {
    QStringList items;
    // No passage is made here: the menu and its shortcuts are already set up in the list stage.
    for (QAction* a : menu().actions())
        items << a->text() + " | " + a->shortcut().toString(QKeySequence::NativeText);
    EXPECT_EQ(items.join('\n').toStdString(),
              "Добавить Корневой пункт | Ins\n"
              "Добавить подпункт | Shift+Ins\n"
              "Переименовать | F2\n"
              "Удалить | Del");
    EXPECT_EQ(menu().objectName(), "PopupMenu1");
}

struct RightClickCase {
    const char* name;
    bool onNode;
};

void PrintTo(const RightClickCase& c, std::ostream* os) {
    *os << c.name;
}

class RightClick : public TreePage, public ::testing::WithParamInterface<RightClickCase> {};

TEST_P(RightClick, OpensTheMenuAtThePointerAndLeavesTheSelectionAlone) {
    passWith({"Школа", "Институт", "Ясли"});
    clickLabel("Школа");
    // Three roots fill only the top of the viewport, so its middle lies below the last row.
    const QPoint at = GetParam().onNode ? view()->labelRect(indexOf("Ясли")).center()
                                        : QPoint(view()->viewport()->width() / 2, view()->viewport()->height() / 2);
    rightClickAt(at);
    ASSERT_TRUE(QTest::qWaitFor([this] { return menu().isVisible(); }));
    EXPECT_EQ(menu().pos(), view()->viewport()->mapToGlobal(at));
    EXPECT_EQ(selected(), "Школа");

    // The command goes by the selection and not by the pointer: even after a right click on Ясли
    // it is Школа that is deleted.
    chooseFromMenu("Удалить");
    EXPECT_EQ(shape::of(tree()), "Институт\nЯсли\n") << "the node selected before the right click goes";
}

INSTANTIATE_TEST_SUITE_P(Places, RightClick,
                         ::testing::Values(RightClickCase{"OnAnotherNode", true}, RightClickCase{"OnEmptySpace", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Three commands run in turn without a selection. The adding one comes last because it is the one
// that changes the tree, and the earlier checks need the tree untouched.
TEST_F(TreePage, RightClickWithNothingSelectedDeletesNothing) {
    passWith({"Школа", "Институт"});
    rightClickAt(view()->labelRect(indexOf("Институт")).center());
    chooseFromMenu("Удалить");
    EXPECT_EQ(shape::of(tree()), "Школа\nИнститут\n");
    rightClickAt(view()->labelRect(indexOf("Институт")).center());
    chooseFromMenu("Переименовать");
    EXPECT_EQ(focus(), view()) << "no editor";
    rightClickAt(view()->labelRect(indexOf("Институт")).center());
    chooseFromMenu("Добавить подпункт");
    EXPECT_EQ(shape::of(tree()), "Школа\nИнститут\nНовый\n");
}

// The keys that open the menu from the keyboard: the menu key, and
// Shift+F10 for keyboards without one.
struct MenuKeyCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

void PrintTo(const MenuKeyCase& c, std::ostream* os) {
    *os << c.name;
}

class MenuKey : public TreePage, public ::testing::WithParamInterface<MenuKeyCase> {};

TEST_P(MenuKey, OpensTheMenuAtTheSelectedLabelOrTheViewsCorner) {
    const MenuKeyCase& c = GetParam();
    passWith({"Школа", "Институт"});
    press(c.key, c.modifiers);
    ASSERT_TRUE(QTest::qWaitFor([this] { return menu().isVisible(); }));
    // With nothing selected there is no label to open at, so the menu takes the top left corner of
    // the view itself, not of its viewport.
    EXPECT_EQ(menu().pos(), view()->mapToGlobal(QPoint(0, 0)));
    // An open popup would take the next click for itself, so it is hidden before the label is
    // clicked.
    menu().hide();

    clickLabel("Институт");
    press(c.key, c.modifiers);
    ASSERT_TRUE(QTest::qWaitFor([this] { return menu().isVisible(); }));
    // The label's rectangle is in viewport coordinates, so it is mapped from the viewport, unlike
    // the corner above.
    EXPECT_EQ(menu().pos(), view()->viewport()->mapToGlobal(view()->labelRect(indexOf("Институт")).bottomLeft()));
    chooseFromMenu("Добавить Корневой пункт");
    EXPECT_EQ(shape::of(tree()), "Школа\nИнститут\nНОВЫЙ\n");
}

INSTANTIATE_TEST_SUITE_P(Keys, MenuKey,
                         ::testing::Values(MenuKeyCase{"Menu", Qt::Key_Menu, Qt::NoModifier},
                                           MenuKeyCase{"ShiftF10", Qt::Key_F10, Qt::ShiftModifier}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Moving through the tree -----------------------------------------------

struct FirstArrowCase {
    const char* name;
    Qt::Key key;
};

void PrintTo(const FirstArrowCase& c, std::ostream* os) {
    *os << c.name;
}

class FirstArrow : public TreePage, public ::testing::WithParamInterface<FirstArrowCase> {};

// Up, Left and Right also select the first node when nothing is selected, although none of them
// would lead there from a selected node in the usual way.
TEST_P(FirstArrow, WithNothingSelectedSelectsTheFirstNode) {
    passWith({"Школа", "Институт", "Работа"});
    ASSERT_EQ(focus(), view());
    // F2 with nothing selected stays silent.
    press(Qt::Key_F2);
    EXPECT_EQ(focus(), view()) << "an editor opened";
    ASSERT_EQ(selected(), "<none>");

    press(GetParam().key);
    EXPECT_EQ(selected(), "Школа");
    // Down and then F2 show that later keys go on from the node the first arrow chose.
    press(Qt::Key_Down);
    EXPECT_EQ(selected(), "Институт");
    press(Qt::Key_F2);
    EXPECT_NE(waitForEditor(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Keys, FirstArrow,
                         ::testing::Values(FirstArrowCase{"Down", Qt::Key_Down}, FirstArrowCase{"Up", Qt::Key_Up},
                                           FirstArrowCase{"Right", Qt::Key_Right},
                                           FirstArrowCase{"Left", Qt::Key_Left}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- In-place editing ----------------------------------------------------------

struct RenameCase {
    const char* name;
    // Gets the open editor and must itself end the editing, since the test then only waits for the
    // focus to leave it. The editor must not be used after the key that closes it.
    std::function<void(QLineEdit*)> typing;
    const char* tree;
    // True where the ending key also moves the focus on to Button1; otherwise the focus must
    // return to the tree.
    bool focusOnExit;
};

void PrintTo(const RenameCase& c, std::ostream* os) {
    *os << c.name;
}

class Rename : public TreePage, public ::testing::WithParamInterface<RenameCase> {};

TEST_P(Rename, EndsAsTheUserEndsIt) {
    const RenameCase& c = GetParam();
    passWith({"Школа", "Институт"});
    clickLabel("Институт");
    press(Qt::Key_F2);
    QLineEdit* editor = waitForEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->text(), "Институт");
    // The whole text starts out selected, so the first character typed replaces it; the cases
    // below rely on that and never clear the old text.
    EXPECT_EQ(editor->selectedText(), "Институт");

    c.typing(editor);

    // The editor may close only after some events have run, so the tree is not read until the
    // focus has left it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !qobject_cast<QLineEdit*>(focus()); })) << "editor still open";
    EXPECT_EQ(shape::of(tree()), c.tree);
    EXPECT_EQ(focus(), c.focusOnExit ? static_cast<QWidget*>(ui->Button1) : view());
}

INSTANTIATE_TEST_SUITE_P(
    Endings, Rename,
    ::testing::Values(
        RenameCase{"EnterKeepsTheTextWithoutItsLeadingBlanks",
                   [](QLineEdit* e) {
                       type(e, " ");
                       e->insert("\t");  // a TAB comes only by a paste
                       type(e, "1 курс ");
                       // The leading blank and TAB are still there now and go when the text is
                       // taken over: \" \\t1 курс \" is stored as \"1 курс \", with its trailing
                       // blank kept.
                       EXPECT_EQ(e->text(), " \t1 курс ") << "nothing is dropped while typing";
                       QTest::keyClick(e, Qt::Key_Return);
                   },
                   "Школа\n1 курс \n", false},
        RenameCase{"EscDiscardsTheText",
                   [](QLineEdit* e) {
                       type(e, "Двор");
                       QTest::keyClick(e, Qt::Key_Escape);
                   },
                   "Школа\nИнститут\n", false},
        RenameCase{"TabKeepsTheTextAndMovesOn",
                   [](QLineEdit* e) {
                       type(e, "Двор");
                       QTest::keyClick(e, Qt::Key_Tab);
                   },
                   "Школа\nДвор\n", true},
        RenameCase{"AnEmptyTextIsKept",
                   [](QLineEdit* e) {
                       // One Backspace is enough, because the whole text is selected.
                       QTest::keyClick(e, Qt::Key_Backspace);
                       QTest::keyClick(e, Qt::Key_Return);
                   },
                   "Школа\n\n", false},
        RenameCase{"RepeatedTextStaysInPlace",
                   [](QLineEdit* e) {
                       // The new text equals the first root's; the nodes are neither merged nor
                       // reordered.
                       type(e, "Школа");
                       QTest::keyClick(e, Qt::Key_Enter);
                   },
                   "Школа\nШкола\n", false},
        RenameCase{"TheTreesKeysAreTheEditors",
                   [](QLineEdit* e) {
                       // Left puts the cursor before c and Delete removes it, which gives ab. Ins,
                       // Shift+Ins and F2 change nothing, so no node is added and the editor stays
                       // open until Return.
                       type(e, "abc");
                       QTest::keyClick(e, Qt::Key_Left);
                       QTest::keyClick(e, Qt::Key_Delete);
                       QTest::keyClick(e, Qt::Key_Insert);
                       // Shift+Ins pastes in a line edit, so the clipboard is emptied to keep the
                       // expected text at ab.
                       QApplication::clipboard()->clear();
                       QTest::keyClick(e, Qt::Key_Insert, Qt::ShiftModifier);
                       QTest::keyClick(e, Qt::Key_F2);
                       QTest::keyClick(e, Qt::Key_Return);
                   },
                   "Школа\nab\n", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TreePage, TheEditorTurnsWhatWindows1251CannotHoldIntoQuestionMarksAsTyped) {
    passWith({"Школа"});
    clickLabel("Школа");
    press(Qt::Key_F2);
    QLineEdit* editor = waitForEditor();
    ASSERT_TRUE(editor);
    type(editor, QStringLiteral("Ёж中€😀"));
    // Windows-1251 has Ё, ж and the euro sign but neither the Chinese character nor the emoji. The
    // emoji takes two UTF-16 units yet gives a single question mark.
    EXPECT_EQ(editor->text(), QStringLiteral("Ёж?€?"));
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return focus() == view(); }));
    // Compares the stored bytes themselves, one for each of the five characters.
    EXPECT_EQ(std::string(tree().text(tree().firstRoot())), shape::cp("Ёж?€?"));
}

TEST_F(TreePage, LosingTheFocusToAClickElsewhereKeepsTheText) {
    passWith({"Школа"});
    clickLabel("Школа");
    press(Qt::Key_F2);
    QLineEdit* editor = waitForEditor();
    ASSERT_TRUE(editor);
    type(editor, "Двор");
    // Gives the focus change of a click without pressing the button.
    ui->Button1->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shape::of(tree()) == "Двор\n"; }));
}

TEST_F(TreePage, AClickOnTheSelectedLabelStartsEditingButNotOnTheRestOfTheRow) {
    passWith({"Школа", "Институт"});
    clickLabel("Школа");
    const QRect label = view()->labelRect(indexOf("Школа"));
    // The point is in the same row but 40 pixels past the label, so it must neither start editing
    // nor drop the selection.
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(label.right() + 40, label.center().y()));
    // Here the wait is meant to run out. A click on a selected label opens the editor only after a
    // delay, so two double-click intervals pass before its absence counts; this makes the test
    // slow by design.
    EXPECT_FALSE(QTest::qWaitFor([] { return qobject_cast<QLineEdit*>(focus()) != nullptr; },
                                 2 * QApplication::doubleClickInterval()));
    EXPECT_EQ(selected(), "Школа");

    clickLabel("Школа");
    QLineEdit* editor = waitForEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->text(), "Школа");
}

// ---- What the view shows ----------------------------------------------------------

TEST_F(TreePage, TheSelectionIsHighlightedOnlyWhileTheTreeHasTheFocus) {
    passWith({"Школа", "Институт"});
    clickLabel("Институт");
    const QRect label = view()->labelRect(indexOf("Институт"));
    // One pixel inside the label's left edge there is background and no letter, so the pixel shows
    // the highlight colour itself.
    const QPoint inMargin(label.left() + 1, label.center().y());
    const QColor highlight = view()->palette().color(QPalette::Active, QPalette::Highlight);

    EXPECT_EQ(view()->viewport()->grab().toImage().pixelColor(inMargin), highlight);
    press(Qt::Key_Tab);
    ASSERT_EQ(focus(), ui->Button1);
    // grab renders the viewport anew, so the picture shows the state after the focus has moved.
    EXPECT_NE(view()->viewport()->grab().toImage().pixelColor(inMargin), highlight);
    EXPECT_EQ(selected(), "Институт") << "the selection itself stays";
    // Only the label is highlighted, not the rest of the row.
    press(Qt::Key_Tab);
    ASSERT_EQ(focus(), view());
    const QImage shot = view()->viewport()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(inMargin), highlight);
    EXPECT_NE(shot.pixelColor(QPoint(label.right() + 10, label.top() + 1)), highlight);
}

TEST_F(TreePage, RootsShowExpandButtonsAndLinesAtTheRootLevel) {
    passWith({"Школа", "Институт"});
    clickLabel("Школа");
    // The sub-item gives Школа an expand button, and the node stays collapsed; Институт remains a
    // leaf for comparison.
    press(Qt::Key_Insert, Qt::ShiftModifier);
    const QImage shot = view()->viewport()->grab().toImage();
    const QRgb base = view()->palette().color(QPalette::Base).rgb();
    // Drawn pixels in a root's own indentation cell, left of its label.
    auto inked = [&](const char* path) {
        // The visual rectangle begins at the item's own content, so the cell counted is the one
        // indentation step, 19 pixels wide, just left of it.
        const QRect item = view()->visualRect(indexOf(path));
        int n = 0;
        for (int x = item.left() - view()->indentation(); x < item.left(); ++x)
            for (int y = item.top(); y <= item.bottom(); ++y)
                n += shot.pixel(x, y) != base;
        return n;
    };
    // The root with a child needs at least 39 pixels that differ from the background, while the
    // leaf must have between 4 and 31.
    EXPECT_GE(inked("Школа"), 4 * 8 + 7) << "a boxed plus";
    EXPECT_GT(inked("Институт"), 3) << "dotted lines";
    EXPECT_LT(inked("Институт"), 4 * 8) << "no box on a leaf";
    EXPECT_EQ(view()->indentation(), 19);
}

TEST_F(TreePage, ATooltipShowsTheWholeTextOfALabelCutOffByTheEdge) {
    const std::string longText(120, 'W');
    passWith({"Школа", longText.c_str()});
    auto tipAt = [this](const char* path) {
        // The tip for the long label is asked for first; unless it is gone, it would be read as
        // the answer for the short one. Hiding takes a moment, hence the wait.
        QToolTip::hideText();
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
        const QPoint at = view()->labelRect(indexOf(path)).topLeft() + QPoint(5, 5);
        // The help event is sent straight to the viewport, so no hovering time has to pass.
        QHelpEvent help(QEvent::ToolTip, at, view()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view()->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(tipAt(longText.c_str()).toStdString(), longText);
    EXPECT_EQ(tipAt("Школа"), QString());
}

// ---- File commands -----------------------------------------------------------------

TEST_F(TreePage, InTheListStageTheFileCommandsExplainAndOpenNoDialog) {
    ModalBoxes boxes;
    press(Qt::Key_O, Qt::ControlModifier);
    // The offscreen platform does not give the activation back when a
    // modal box closes; a window system does.
    Form1->activateWindow();
    // The next shortcut needs a focused widget to go to.
    ASSERT_TRUE(QTest::qWaitFor([] { return focus() != nullptr; }));
    press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.seen().size() == 2; }));
    for (const SeenBox& box : boxes.seen()) {
        EXPECT_EQ(box.text, "Вы можете воспользоваться этой функции после нажатия кнопки ДАЛЕЕ");
        EXPECT_EQ(box.icon, QMessageBox::NoIcon);
    }
    // Nothing was offered, so both commands stopped at the message before reaching a file dialog.
    EXPECT_TRUE(script.offered.isEmpty());
    EXPECT_EQ(stage, 1);
}

TEST_F(TreePage, TheWholeRoadGrowsSavesAndReopensTheTree) {
    passWith({"Школа", "Институт"});
    clickLabel("Школа");
    press(Qt::Key_Insert, Qt::ShiftModifier);  // Школа / Новый
    press(Qt::Key_Right);
    press(Qt::Key_Down);
    press(Qt::Key_F2);
    QLineEdit* editor = waitForEditor();
    ASSERT_TRUE(editor);
    type(editor, "1 класс");
    QTest::keyClick(editor, Qt::Key_Return);
    // Until the editor has closed, Shift+Ins would be a paste into it and not a new node.
    ASSERT_TRUE(QTest::qWaitFor([] { return focus() == Form1->form()->tree; }));
    press(Qt::Key_Insert, Qt::ShiftModifier);  // 1 класс / Новый
    press(Qt::Key_Insert);                     // НОВЫЙ root
    press(Qt::Key_Insert);
    // 1 класс got its child while collapsed, so Down passes over that child and goes straight to
    // Институт.
    press(Qt::Key_Down);  // Институт
    press(Qt::Key_Down);  // the first НОВЫЙ
    ASSERT_EQ(selected(), "НОВЫЙ");
    press(Qt::Key_Delete);
    ASSERT_EQ(shape::of(tree()), "Школа\n  1 класс\n    Новый\nИнститут\nНОВЫЙ\n");

    // The name has no extension; the save adds \".rep\" and writes road.rep.
    script.answers = {path("road")};
    press(Qt::Key_S, Qt::ControlModifier);
    // The file holds Windows-1251 bytes, one TAB for each level below the root and CRLF after
    // every node.
    const QByteArray expected =
        shape::cp("Школа\r\n\t1 класс\r\n\t\tНовый\r\nИнститут\r\nНОВЫЙ\r\n").c_str();
    EXPECT_EQ(fileBytes(path("road.rep")), expected);

    // The remaining НОВЫЙ is deleted and an equal one added, so the text is as it was saved; the
    // reset count below is what shows that the file was really read.
    press(Qt::Key_Delete);
    press(Qt::Key_Insert);
    // The spies start after the edits above, so they count only what the two open commands do.
    QSignalSpy resets(&Form1->treeStage().model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&Form1->treeStage().model(), &QAbstractItemModel::rowsInserted);
    script.answers = {std::nullopt};
    press(Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(resets.size(), 0) << "cancelled";
    script.answers = {path("road.rep")};
    press(Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(shape::of(tree()), "Школа\n  1 класс\n    Новый\nИнститут\nНОВЫЙ\n");
    // Opening replaces the whole tree in one model reset and reports no single rows; the view
    // therefore forgets that Школа was expanded.
    EXPECT_EQ(resets.size(), 1);
    EXPECT_EQ(inserts.size(), 0);
    EXPECT_FALSE(view()->isExpanded(indexOf("Школа")));

    // The save offered the name chosen before, without the ".rep" added;
    // choosing road.rep writes road.rep itself again.
    script.answers = {path("road.rep")};
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(fileBytes(path("road.rep")), expected);
    EXPECT_FALSE(QFile::exists(path("road.rep.rep")));
    // The first save had no name to propose. The last one proposes road, the name chosen at the
    // first save, even though road.rep has been opened since.
    EXPECT_EQ(script.offered.join('|').toStdString(), ("save:|open:|open:|save:" + path("road")).toStdString());
}

struct BadFileCase {
    const char* name;
    QByteArray content;  // empty: no such file
    bool save;
    const char* message;  // "%1" stands for the path
    // A file that cannot be opened or created leaves the old tree, while one that fails during
    // reading leaves the nodes read up to the error.
    const char* treeAfter;
};

void PrintTo(const BadFileCase& c, std::ostream* os) {
    *os << c.name;
}

class BadFile : public TreePage, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(BadFile, ShowsTheErrorBoxAndLeavesTheTreeAsTheFailureLeftIt) {
    const BadFileCase& c = GetParam();
    passWith({"Школа"});
    // The folder \"missing\" is never made, so creating a file in it must fail.
    const QString target = c.save ? path("missing/out") : path("in.rep");
    // Empty content means the file is not written at all, which is the case of opening a missing
    // file.
    if (!c.content.isEmpty())
        writeFile(target, c.content);
    script.answers = {target};
    ModalBoxes boxes;
    press(c.save ? Qt::Key_S : Qt::Key_O, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.seen().isEmpty(); }));
    // Paths in messages have the system's own separators.
    EXPECT_EQ(boxes.only().text.toStdString(),
              QString::fromUtf8(c.message).replace("%1", QDir::toNativeSeparators(target)).toStdString());
    EXPECT_EQ(boxes.only().title, "Пересмотр");
    EXPECT_EQ(boxes.only().icon, QMessageBox::Critical);
    EXPECT_EQ(shape::of(tree()), c.treeAfter);
    // Asks the window for its own focus widget, because after a modal box the offscreen platform
    // may leave no active window and so no application-wide focus.
    EXPECT_EQ(Form1->focusWidget(), view()) << "the window's focus stays in the tree";
}

// In LevelError one blank puts Б at level 1, and three TABs put В at level 3, which skips level 2.
// Reading stops there: Школа is already gone, А and Б stay, and Г is not reached.
INSTANTIATE_TEST_SUITE_P(
    Failures, BadFile,
    ::testing::Values(BadFileCase{"MissingFile", {}, false, "Cannot open file %1.", "Школа\n"},
                      BadFileCase{"LevelError", QByteArray(shape::cp("А\r\n Б\r\n\t\t\tВ\r\nГ\r\n").c_str()), false,
                                  "Invalid level (3) for item \"В\"", "А\n  Б\n"},
                      BadFileCase{"SaveIntoMissingFolder", {}, true, "Cannot create file %1.rep.", "Школа\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
