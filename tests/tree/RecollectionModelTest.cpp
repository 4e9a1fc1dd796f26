// The item model over the recollection tree: every change reaches the view
// as exactly the rows it touched, a batch as one reset.
#include "tests/tree/TreeShape.h"
#include "tree/Passage.h"
#include "tree/RecollectionModel.h"
#include "tree/TreeCommands.h"

#include "list/MemorySphereList.h"

#include <QAbstractItemModelTester>
#include <QStringList>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Checks a RecollectionModel against the tree it wraps: edits go to the tree directly, and the
// tests compare the signals the model sends and the tree that results. ChangeLog turns those
// signals into text, and the parameterized cases each pair one edit with its expected log. Further
// tests cover a bulk fill, a long run of edits watched by Qt's model tester, and the data, setData
// and flags calls.
const char* const kSample =
    "Школа\n"
    "  1 класс\n"
    "    Учитель\n"
    "  Двор\n"
    "Институт\n";

// Records the model's change signals as one line of text each.
class ChangeLog {
public:
    // The connections have no context object and capture this, so the model must not change once
    // the log is destroyed. The tests declare the log after the model for that reason.
    explicit ChangeLog(RecollectionModel& model) : model_(model) {
        // The parent's name is read before the rows change. The arg calls are chained, so a node
        // text holding a marker such as %2 would be filled in by the next call; the texts used
        // here have none.
        QObject::connect(&model, &QAbstractItemModel::rowsAboutToBeInserted, [this](const QModelIndex& p, int a, int b) {
            add(QStringLiteral("insert %1 %2-%3").arg(name(p)).arg(a).arg(b));
        });
        QObject::connect(&model, &QAbstractItemModel::rowsAboutToBeRemoved, [this](const QModelIndex& p, int a, int b) {
            add(QStringLiteral("remove %1 %2-%3").arg(name(p)).arg(a).arg(b));
        });
        // This signal comes after the change, so the log holds the new text: renaming Учитель to x
        // gives "changed x..x".
        QObject::connect(&model, &QAbstractItemModel::dataChanged, [this](const QModelIndex& a, const QModelIndex& b) {
            add(QStringLiteral("changed %1..%2").arg(name(a), name(b)));
        });
        QObject::connect(&model, &QAbstractItemModel::modelAboutToBeReset, [this] { add("reset"); });
        // No expected log contains "layout" or "move", so a model that reported an edit that way
        // would fail the comparison.
        QObject::connect(&model, &QAbstractItemModel::layoutAboutToBeChanged, [this] { add("layout"); });
        QObject::connect(&model, &QAbstractItemModel::rowsAboutToBeMoved, [this] { add("move"); });
    }
    QString text() const { return lines_.join(QStringLiteral("; ")); }

private:
    // An invalid index is the parent of the root rows.
    QString name(const QModelIndex& index) const {
        return index.isValid() ? index.data().toString() : QStringLiteral("<root>");
    }
    void add(const QString& line) { lines_ << line; }

    RecollectionModel& model_;
    QStringList lines_;
};

// One edit, the log it must produce (several signals would be joined by "; ") and the whole
// outline afterwards.
struct ChangeCase {
    const char* name;
    std::function<void(RecollectionTree&)> change;
    const char* expectedSignals;
    const char* expectedTree;
};

void PrintTo(const ChangeCase& c, std::ostream* os) {
    *os << c.name;
}

class ModelFollowsTree : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ModelFollowsTree, WithOneSignalForTheTouchedRows) {
    const ChangeCase& c = GetParam();
    RecollectionTree tree;
    // The sample is built before the model and the log exist, so the log holds only what the
    // case's own edit causes.
    shape::build(tree, kSample);
    RecollectionModel model(tree);
    // In Fatal mode the tester aborts the run as soon as a signal and the model's contents
    // disagree.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ChangeLog log(model);

    c.change(tree);

    EXPECT_EQ(log.text().toStdString(), c.expectedSignals);
    EXPECT_EQ(shape::of(tree), c.expectedTree);
}

NodeId at(RecollectionTree& t, const char* path) {
    return shape::find(t, path);
}

// Row numbers count among siblings from 0: the sample has roots 0 and 1, so an added root is
// "insert <root> 2-2". Deleting Школа takes four nodes away but logs a single removal, of its top
// row.
INSTANTIATE_TEST_SUITE_P(
    Changes, ModelFollowsTree,
    ::testing::Values(
        ChangeCase{"AddRoot", [](RecollectionTree& t) { addRootItem(t); }, "insert <root> 2-2",
                   "Школа\n  1 класс\n    Учитель\n  Двор\nИнститут\nНОВЫЙ\n"},
        ChangeCase{"AddSubItemUnderDeepNode", [](RecollectionTree& t) { addSubItem(t, at(t, "Школа/1 класс")); },
                   "insert 1 класс 1-1",
                   "Школа\n  1 класс\n    Учитель\n    Новый\n  Двор\nИнститут\n"},
        ChangeCase{"AddFirstChildOfLeaf", [](RecollectionTree& t) { addSubItem(t, at(t, "Институт")); },
                   "insert Институт 0-0", "Школа\n  1 класс\n    Учитель\n  Двор\nИнститут\n  Новый\n"},
        ChangeCase{"RenameDeepNode", [](RecollectionTree& t) { t.setText(at(t, "Школа/1 класс/Учитель"), "x"); },
                   "changed x..x", "Школа\n  1 класс\n    x\n  Двор\nИнститут\n"},
        ChangeCase{"DeleteRootWithSubtree", [](RecollectionTree& t) { deleteItem(t, at(t, "Школа")); },
                   "remove <root> 0-0", "Институт\n"},
        ChangeCase{"DeleteInnerNode", [](RecollectionTree& t) { deleteItem(t, at(t, "Школа/1 класс")); },
                   "remove Школа 0-0", "Школа\n  Двор\nИнститут\n"}),

    [](const auto& info) { return std::string(info.param.name); });

TEST(ModelFollowsTree, FillingTheTreeFromTheListResetsOnce) {
    RecollectionTree tree;
    RecollectionModel model(tree);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ChangeLog log(model);
    MemorySphereList list;
    // The empty and the repeated text must each become a root of their own, giving three rows.
    for (const char* row : {"Школа", "", "Школа"})
        list.append(shape::cp(row));

    appendListAsRoots(tree, list);

    EXPECT_EQ(log.text().toStdString(), "reset");
    EXPECT_EQ(shape::of(tree), "Школа\n\nШкола\n");
    EXPECT_EQ(model.rowCount(), 3);
}

TEST(ModelFollowsTree, ARunOfEditsKeepsTheModelConsistent) {
    RecollectionTree tree;
    RecollectionModel model(tree);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    shape::build(tree, kSample);
    for (int i = 0; i < 5; ++i) {
        // Each pass hangs a two-node chain under Учитель and adds a root, so after five passes
        // there are seven roots.
        NodeId deep = addSubItem(tree, shape::find(tree, "Школа/1 класс/Учитель"));
        addSubItem(tree, deep);
        addRootItem(tree);
    }
    tree.setText(shape::find(tree, "Институт"), "");
    deleteItem(tree, shape::find(tree, "Школа/1 класс"));
    // Root 2 is the first one added by the loop, after Школа and the now empty-named Институт.
    deleteItem(tree, tree.child(NoNode, 2));
    tree.clear();
    shape::build(tree, kSample);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 2);
}

TEST(ModelData, ShowsWindows1251TextsAndKeepsUnrepresentableCharactersAsQuestionMarks) {
    RecollectionTree tree;
    shape::build(tree, "Школа\n  Учитель\n");
    RecollectionModel model(tree);
    const QModelIndex school = model.index(0, 0);
    const QModelIndex teacher = model.index(0, 0, school);
    EXPECT_EQ(school.data(Qt::DisplayRole).toString(), QStringLiteral("Школа"));
    EXPECT_EQ(teacher.data(Qt::EditRole).toString(), QStringLiteral("Учитель"));
    EXPECT_EQ(teacher.data(Qt::ToolTipRole).toString(), QStringLiteral("Учитель"));
    EXPECT_EQ(teacher.parent(), school);

    EXPECT_TRUE(model.setData(teacher, QStringLiteral("Ёж 中 €")));
    // Read from the tree itself to check the stored bytes: Ё and € exist in Windows-1251, while 中
    // does not and becomes one question mark.
    EXPECT_EQ(std::string(tree.text(tree.child(tree.firstRoot(), 0))), shape::cp("Ёж ? €"));
    // A null string is accepted and leaves the node with an empty text.
    EXPECT_TRUE(model.setData(teacher, QString()));
    EXPECT_EQ(teacher.data().toString(), QString());
}

TEST(ModelData, NodesAreEditableButCannotBeDraggedOrDropped) {
    RecollectionTree tree;
    tree.appendRoot("a");
    RecollectionModel model(tree);
    const Qt::ItemFlags flags = model.flags(model.index(0, 0));
    EXPECT_TRUE(flags & Qt::ItemIsEditable);
    EXPECT_TRUE(flags & Qt::ItemIsSelectable);
    EXPECT_FALSE(flags & (Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled));
    // The invalid index stands for the area outside all nodes, which must refuse drops too.
    EXPECT_FALSE(model.flags(QModelIndex()) & Qt::ItemIsDropEnabled);
}

}  // namespace
