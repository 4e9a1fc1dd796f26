/*
 * Exercises RecollectionTree through its public calls: structure queries, text edits, removals,
 * capacity, observer notices, and very long or very deep trees. Tests typically build a tree from
 * indented text, edit it, and compare its dump with the expected outline, while structureProblem
 * must give an empty string. The random tests at the end apply each edit both to the tree and to a
 * simple model, and compare the two. Their seeds are fixed, so a failing step can be repeated with
 * the same standard library.
 */
#include "outline/RecollectionTree.h"

#include "outline/Errors.h"
#include "tests/outline/SmallStack.h"
#include "tests/outline/TreeText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

using treetext::build;
using treetext::dump;
using treetext::structureProblem;

namespace {

// Eight nodes under three roots, two spaces per level, in the same form that dump gives back. The
// expected texts in the removal table are this outline with lines taken out, so a change here must
// be carried over there.
const char* const kSample =
    "school\n"
    "  class 1\n"
    "    teacher\n"
    "    desk mate\n"
    "  yard\n"
    "institute\n"
    "  dean\n"
    "work\n";

// Returns the first match in the tree's walking order, so a text that occurs twice finds the
// earlier node. A miss records a failure but does not stop the test, and the caller goes on with
// NoNode.
NodeId find(const RecollectionTree& tree, std::string_view text)
{
    for (NodeId n = tree.firstRoot(); n != NoNode; n = tree.next(n))
        if (tree.text(n) == text)
            return n;
    ADD_FAILURE() << "no node '" << text << "'";
    return NoNode;
}

}  // namespace

TEST(RecollectionTree, BuildsWalksAndAnswersStructureQueries)
{
    RecollectionTree tree;
    EXPECT_EQ(tree.firstRoot(), NoNode);
    // NoNode as a parent stands for the top level, so this counts the roots.
    EXPECT_EQ(tree.childCount(NoNode), 0u);
    build(tree, kSample);

    EXPECT_EQ(dump(tree), kSample);
    EXPECT_EQ(structureProblem(tree), "");
    EXPECT_EQ(tree.count(), 8u);
    const NodeId deskMate = find(tree, "desk mate");
    EXPECT_EQ(tree.level(deskMate), 2u);
    EXPECT_EQ(tree.row(deskMate), 1u);
    EXPECT_EQ(tree.text(tree.parent(tree.parent(deskMate))), "school");
    // The walk goes parent first: "desk mate" has no child and no later sibling, so the next node
    // is the sibling of its parent "class 1".
    EXPECT_EQ(tree.text(tree.next(deskMate)), "yard");
    EXPECT_EQ(tree.parent(find(tree, "work")), NoNode);
    // Roots are numbered like any siblings: school 0, institute 1, work 2.
    EXPECT_EQ(tree.row(find(tree, "work")), 2u);
    EXPECT_EQ(tree.next(find(tree, "work")), NoNode);
}

TEST(RecollectionTree, AppendChildOfNoNodeAppendsARoot)
{
    RecollectionTree tree;
    tree.appendRoot("a");
    tree.appendChild(NoNode, "b");
    // Added after "b" but under "a", so the dump must show it between the two roots: order comes
    // from the structure, not from the time of insertion.
    tree.appendChild(tree.firstRoot(), "a1");
    EXPECT_EQ(dump(tree), "a\n  a1\nb\n");
}

TEST(RecollectionTree, TextsKeepEveryByteAndMayComeFromTheTreeItself)
{
    RecollectionTree tree;
    // The high bytes are not valid UTF-8, and the text ends in a space, so any conversion or
    // trimming on the way in or out would show.
    const std::string cyrillic = "\xD8\xEA\xEE\xEB\xE0 \t 1 ";  // "Школа \t 1 "
    const NodeId a = tree.appendRoot(cyrillic);
    const NodeId b = tree.appendRoot("");
    EXPECT_EQ(tree.text(a), cyrillic);
    EXPECT_EQ(tree.text(b), "");

    tree.setText(b, tree.text(a));                   // copy from another node
    // Bytes 2 to 5 of the node's present text become its whole text, so the source must not be
    // overwritten before it has been read.
    tree.setText(a, tree.text(a).substr(2, 4));      // shrink from a piece of itself
    // Here the argument is a separate string: the 10 bytes copied above plus 5000 more, 5010 in
    // all.
    tree.setText(b, std::string(tree.text(b)) + std::string(5000, 'x'));  // grow past a chunk
    EXPECT_EQ(tree.text(a), cyrillic.substr(2, 4));
    EXPECT_EQ(tree.text(b), cyrillic + std::string(5000, 'x'));
    tree.setText(b, "");
    // Both nodes are roots, so nothing is indented, and the empty one still takes a line of its
    // own: hence the two line ends.
    EXPECT_EQ(dump(tree), cyrillic.substr(2, 4) + "\n\n");
}

// One row of the removal table: the node is looked up by its text in kSample, and expected is the
// whole dump afterwards.
struct RemoveCase {
    const char* name;
    const char* node;
    const char* expected;
};
// gtest finds this by argument lookup and prints the case name instead of the raw bytes of the
// struct.
void PrintTo(const RemoveCase& c, std::ostream* os) { *os << c.name; }

class RecollectionTreeRemove : public ::testing::TestWithParam<RemoveCase> {};

TEST_P(RecollectionTreeRemove, RemovesTheNodeWithItsSubtreeAndRenumbersTheRest)
{
    const RemoveCase& c = GetParam();
    RecollectionTree tree;
    build(tree, kSample);
    tree.remove(find(tree, c.node));
    EXPECT_EQ(dump(tree), c.expected) << "case " << c.name;
    EXPECT_EQ(structureProblem(tree), "") << "case " << c.name;
}

// The places that differ for relinking: a first child, a node with children of its own, an only
// child, the first root and the last root. The names become part of the test names, so they may
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, RecollectionTreeRemove,
    ::testing::Values(
        RemoveCase{"first_child_of_two", "teacher",
                   "school\n  class 1\n    desk mate\n  yard\ninstitute\n  dean\nwork\n"},
        RemoveCase{"inner_node_with_children", "class 1",
                   "school\n  yard\ninstitute\n  dean\nwork\n"},
        RemoveCase{"only_child", "dean",
                   "school\n  class 1\n    teacher\n    desk mate\n  yard\ninstitute\nwork\n"},
        RemoveCase{"first_root_with_subtree", "school", "institute\n  dean\nwork\n"},
        RemoveCase{"last_root", "work",
                   "school\n  class 1\n    teacher\n    desk mate\n  yard\ninstitute\n  dean\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecollectionTree, RemovingTheLastNodeLeavesAnEmptyTreeThatWorksAgain)
{
    RecollectionTree tree;
    build(tree, "a\n  b\n");
    tree.remove(tree.firstRoot());
    EXPECT_EQ(tree.count(), 0u);
    EXPECT_EQ(tree.firstRoot(), NoNode);
    // A root appended now must become firstRoot again, so no link to the removed nodes may remain.
    build(tree, "c\n  d\n");
    EXPECT_EQ(dump(tree), "c\n  d\n");
}

TEST(RecollectionTree, ClearEmptiesTheTreeAndItCanBeFilledAgain)
{
    RecollectionTree tree;
    build(tree, kSample);
    tree.clear();
    EXPECT_EQ(tree.count(), 0u);
    EXPECT_EQ(dump(tree), "");
    build(tree, "x\n  y\n");
    EXPECT_EQ(dump(tree), "x\n  y\n");
    EXPECT_EQ(structureProblem(tree), "");
}

TEST(RecollectionTree, ManySiblingsStayNumberedThroughRemovalsAndAppends)
{
    RecollectionTree tree;
    const NodeId top = tree.appendRoot("top");
    std::vector<NodeId> kids;
    for (int i = 0; i < 100000; ++i)
        kids.push_back(tree.appendChild(top, std::to_string(i)));
    // The indexes into kids stay the original numbers, since the vector itself is not changed: the
    // first, a middle and the last child go.
    tree.remove(kids[0]);
    tree.remove(kids[50000]);
    tree.remove(kids[99999]);
    const NodeId added = tree.appendChild(top, "new");

    // 100000 children less three, plus the new one.
    EXPECT_EQ(tree.childCount(top), 99998u);
    EXPECT_EQ(tree.text(tree.child(top, 0)), "1");
    EXPECT_EQ(tree.text(tree.child(top, 49998)), "49999");
    // Row 49998 holds "49999", one off because "0" is gone; from here on texts are two off,
    // because "50000" is gone too.
    EXPECT_EQ(tree.text(tree.child(top, 49999)), "50001");
    // Two of the removed siblings stood before this one, so 99998 becomes 99996; the third stood
    // after it and does not count.
    EXPECT_EQ(tree.row(kids[99998]), 99996u);
    EXPECT_EQ(tree.row(added), 99997u);
    EXPECT_EQ(structureProblem(tree), "");
}

TEST(RecollectionTree, StaysRightAfterBigRemovalsFreeMostOfItsStorage)
{
    // Removing most of the tree makes it repack its storage; the rest must
    // come through that unchanged and stay editable.
    RecollectionTree tree;
    build(tree, "keep\n  k1\n  k2\n");
    // With its 50000 groups of one child each, this root holds 100001 of the 100006 nodes, so five
    // are left once it is removed.
    const NodeId bulk = tree.appendRoot("bulk");
    for (int i = 0; i < 50000; ++i) {
        const NodeId group = tree.appendChild(bulk, std::string(40, 'g'));
        tree.appendChild(group, std::string(30, 'h'));
    }
    // build adds to what is there, so the surviving nodes were created partly before and partly
    // after the bulk.
    build(tree, "tail\n  t1\n");
    tree.remove(bulk);
    EXPECT_EQ(dump(tree), "keep\n  k1\n  k2\ntail\n  t1\n");

    tree.appendChild(find(tree, "k2"), "k21");
    tree.setText(find(tree, "tail"), "TAIL");
    EXPECT_EQ(dump(tree), "keep\n  k1\n  k2\n    k21\nTAIL\n  t1\n");
    EXPECT_EQ(structureProblem(tree), "");
}

TEST(RecollectionTree, FullTreeRefusesANodeAndStaysAsItWas)
{
    RecollectionTree tree;
    // The limit counts nodes, and the outline below fills it exactly.
    tree.setCapacity(3);
    build(tree, "a\n  b\nc\n");
    // Written out instead of EXPECT_THROW because the message is checked as well.
    try {
        tree.appendChild(find(tree, "b"), "d");
        FAIL() << "a fourth node was accepted";
    } catch (const EOutOfResources& e) {
        EXPECT_STREQ(e.what(), "Unable to insert an item");
    }
    EXPECT_THROW(tree.appendRoot("d"), EOutOfResources);
    EXPECT_EQ(dump(tree), "a\n  b\nc\n");
    EXPECT_EQ(structureProblem(tree), "");

    // A removal gives its place back: two nodes are left, so a third fits again.
    tree.remove(find(tree, "c"));
    tree.appendChild(find(tree, "b"), "d");
    EXPECT_EQ(dump(tree), "a\n  b\n    d\n");
}

// The observer hears each change with the tree unchanged at begin and changed
// at end, which is what a Qt item model needs.
class RecordingObserver : public TreeObserver {
public:
    // Keeps a reference to the tree, because each callback reads child counts or texts from it at
    // the moment it is called.
    explicit RecordingObserver(const RecollectionTree& tree) : tree_(tree) {}
    std::string log;

    void beginBatch() override { log += "batch{ "; }
    void endBatch() override { log += "}batch "; }
    void beginInsert(NodeId parent, std::size_t row) override
    {
        // Logs the child count before the change; endInsert adds the count after it. A first child
        // of "a" thus reads "insert(a,0)[0->1]", and a call made too early or too late would show
        // wrong numbers.
        log += "insert(" + name(parent) + "," + std::to_string(row) + ")[" + std::to_string(tree_.childCount(parent));
        // The end calls carry no arguments, so the parent is remembered here. One slot is enough
        // as long as each begin is followed by its own end before the next begin.
        pending_ = parent;
    }
    void endInsert() override { log += "->" + std::to_string(tree_.childCount(pending_)) + "] "; }
    void beginRemove(NodeId parent, std::size_t row) override
    {
        log += "remove(" + name(parent) + "," + std::to_string(row) + ")[" + std::to_string(tree_.childCount(parent));
        pending_ = parent;
    }
    void endRemove() override { log += "->" + std::to_string(tree_.childCount(pending_)) + "] "; }
    // Reads the text back from the tree, so the log shows the new text only if the call comes
    // after the change.
    void textChanged(NodeId node) override { log += "text(" + name(node) + ") "; }

private:
    // "-" stands for the top level, where the counts are those of the roots.
    std::string name(NodeId n) const { return n == NoNode ? "-" : std::string(tree_.text(n)); }
    const RecollectionTree& tree_;
    NodeId pending_ = NoNode;
};

TEST(RecollectionTree, TellsTheObserverAboutEachChangeOutsideBatches)
{
    RecollectionTree tree;
    RecordingObserver observer(tree);
    tree.setObserver(&observer);

    const NodeId a = tree.appendRoot("a");
    tree.appendRoot("b");
    const NodeId a1 = tree.appendChild(a, "a1");
    tree.appendChild(a, "a2");
    tree.setText(a1, "A1");
    tree.remove(a1);
    tree.remove(a);
    // When "a" is removed it still has the child "a2", yet one remove is logged: a subtree is
    // announced by its top node alone.
    EXPECT_EQ(observer.log,
              "insert(-,0)[0->1] insert(-,1)[1->2] insert(a,0)[0->1] insert(a,1)[1->2] "
              "text(A1) remove(a,0)[2->1] remove(-,0)[2->1] ");
}

TEST(RecollectionTree, BatchesNestAndSilenceTheChangesInside)
{
    RecollectionTree tree;
    RecordingObserver observer(tree);
    tree.setObserver(&observer);

    tree.beginBatch();
    tree.beginBatch();
    const NodeId a = tree.appendRoot("a");
    tree.appendChild(a, "a1");
    tree.setText(a, "A");
    tree.clear();
    tree.appendRoot("b");
    tree.endBatch();
    // Only the outermost pair is reported, so the inner endBatch adds nothing, and the removal
    // that follows is still silent.
    EXPECT_EQ(observer.log, "batch{ ");
    tree.remove(tree.firstRoot());
    tree.endBatch();
    EXPECT_EQ(observer.log, "batch{ }batch ");

    observer.log.clear();
    tree.appendRoot("c");
    tree.clear();
    // Outside a batch, clear announces itself as an empty batch instead of as removals of single
    // nodes.
    EXPECT_EQ(observer.log, "insert(-,0)[0->1] batch{ }batch ");
}

TEST(RecollectionTree, RefusedInsertTellsTheObserverNothing)
{
    RecollectionTree tree;
    RecordingObserver observer(tree);
    // With no room at all the very first insert is refused. The refusal must come before
    // beginInsert, or the observer would wait for an end that never follows.
    tree.setCapacity(0);
    tree.setObserver(&observer);
    EXPECT_THROW(tree.appendRoot("a"), EOutOfResources);
    EXPECT_EQ(observer.log, "");
}

// Any walk, removal, clear or destruction that called itself once per level would need a million
// frames here, so each of them has to work with loops.
TEST(RecollectionTree, MillionDeepChainNeedsNoDeepStack)
{
    runOnSmallStack([] {
        const std::size_t depth = 1000000;
        auto tree = std::make_unique<RecollectionTree>();
        // Starting from NoNode makes the first append a root; each later one goes under the node
        // before it.
        NodeId last = NoNode;
        for (std::size_t i = 0; i < depth; ++i)
            last = tree->appendChild(last, "n");
        EXPECT_EQ(tree->count(), depth);
        EXPECT_EQ(tree->level(last), depth - 1);

        std::size_t walked = 0;
        for (NodeId n = tree->firstRoot(); n != NoNode; n = tree->next(n))
            ++walked;
        EXPECT_EQ(walked, depth);

        tree->remove(tree->child(tree->firstRoot(), 0));  // all but the root
        EXPECT_EQ(dump(*tree), "n\n");
        // The old value named a node that went with the removed chain, so the next chain has to
        // start from the root that was kept.
        last = tree->firstRoot();
        for (std::size_t i = 0; i < depth; ++i)
            last = tree->appendChild(last, "m");
        tree->clear();
        EXPECT_EQ(tree->count(), 0u);
        // After clear no earlier id may be used, so the first round passes NoNode and not the
        // stale last.
        for (std::size_t i = 0; i < depth; ++i)
            last = tree->appendChild(i ? last : NoNode, "k");
        tree.reset();  // destroyed while a million deep
    });
}

// Random edits checked step by step against a plain, obviously right model.
class ReferenceTree {
public:
    // The model files each node under the id the tree gave it, so one id names the same node in
    // both.
    void append(NodeId parent, NodeId id, std::string text)
    {
        nodes_[id] = Node{std::move(text), parent, {}};
        kidsOf(parent).push_back(id);
        live_.push_back(id);
    }
    void remove(NodeId id)
    {
        auto& siblings = kidsOf(nodes_[id].parent);
        // Unlinked from its parent's list first; the descendants need no such step, as their
        // parents are erased too.
        siblings.erase(std::find(siblings.begin(), siblings.end(), id));
        std::vector<NodeId> pending{id};
        while (!pending.empty()) {
            const NodeId n = pending.back();
            pending.pop_back();
            // The children must be copied out before the erase below destroys the list that holds
            // them.
            pending.insert(pending.end(), nodes_[n].kids.begin(), nodes_[n].kids.end());
            nodes_.erase(n);
            live_.erase(std::find(live_.begin(), live_.end(), n));
        }
    }
    void clear() { *this = ReferenceTree{}; }
    void setText(NodeId id, std::string text) { nodes_[id].text = std::move(text); }
    const std::vector<NodeId>& live() const { return live_; }

    // Walks with an explicit stack and pushes siblings in reverse, so the first one is popped
    // first: roots a and b are pushed as b, a and come out as a, b. The indent must match
    // treetext::dump, as the two results are compared as strings.
    std::string dump() const
    {
        std::string out;
        std::vector<std::pair<NodeId, std::size_t>> stack;
        for (auto it = roots_.rbegin(); it != roots_.rend(); ++it)
            stack.emplace_back(*it, 0);
        while (!stack.empty()) {
            const auto [id, level] = stack.back();
            stack.pop_back();
            const Node& n = nodes_.at(id);
            out += std::string(2 * level, ' ') + n.text + "\n";
            for (auto it = n.kids.rbegin(); it != n.kids.rend(); ++it)
                stack.emplace_back(*it, level + 1);
        }
        return out;
    }

private:
    struct Node {
        std::string text;
        NodeId parent;
        std::vector<NodeId> kids;
    };
    // The parent must be NoNode or a live id: for an unknown one, operator[] would quietly make an
    // empty node.
    std::vector<NodeId>& kidsOf(NodeId parent) { return parent == NoNode ? roots_ : nodes_[parent].kids; }
    std::map<NodeId, Node> nodes_;
    std::vector<NodeId> roots_;
    // The ids of all nodes in one flat list, so that a random node can be picked by index.
    std::vector<NodeId> live_;
};

TEST(RecollectionTree, RandomEditsMatchAPlainModel)
{
    for (unsigned run = 1; run <= 4; ++run) {
        std::mt19937 random(run);
        // Gives 0 to n - 1. It must not be called with 0, where n - 1 would wrap round to the
        // largest value.
        auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
        auto someText = [&] {
            // Mostly short texts, some long enough to fill text storage fast.
            const std::size_t length = pick(10) == 0 ? 2000 + pick(3000) : pick(12);
            return std::string(length, static_cast<char>('a' + pick(26)));
        };
        RecollectionTree tree;
        ReferenceTree model;
        for (int step = 0; step < 6000; ++step) {
            const auto& live = model.live();
            // Out of 100 draws about 55 append, 20 change a text, 24 remove a subtree and one
            // clears everything. An empty tree always gets an append, so the other branches have a
            // node to pick.
            const std::size_t action = pick(100);
            if (action < 55 || live.empty()) {
                // About one append in eight makes a new root; the rest go under a random live
                // node.
                const NodeId parent = live.empty() || pick(8) == 0 ? NoNode : live[pick(live.size())];
                std::string text = someText();
                model.append(parent, tree.appendChild(parent, text), text);
            } else if (action < 75) {
                const NodeId n = live[pick(live.size())];
                std::string text = someText();
                tree.setText(n, text);
                model.setText(n, text);
            } else if (action < 99) {
                const NodeId n = live[pick(live.size())];
                tree.remove(n);
                model.remove(n);
            } else {
                tree.clear();
                model.clear();
            }
            // Dumping both sides is slow, so appends and text changes are compared only every 50th
            // step, but a draw of 75 or more, the range for removals and clears, is checked at
            // once.
            if (step % 50 == 0 || action >= 75) {
                ASSERT_EQ(dump(tree), model.dump()) << "run " << run << " step " << step;
                ASSERT_EQ(structureProblem(tree), "") << "run " << run << " step " << step;
            }
        }
    }
}

// A removal leaves the later siblings' rows to be put right when asked
// for: rows asked for at random moments, in between removals and appends
// in several long lists, are always the node's place among its siblings.
TEST(RecollectionTree, RowsStayRightThroughRemovalsInSeveralLongLists)
{
    std::mt19937 random(7);
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    RecollectionTree tree;
    // The roots and the children of two of them, each a list in order.
    std::vector<std::vector<NodeId>> lists(3);
    // parents[l] is the parent of the nodes in lists[l]; NoNode in the first place lets the roots
    // go through the same calls as the children.
    std::vector<NodeId> parents{NoNode};
    for (int i = 0; i < 2000; ++i)
        lists[0].push_back(tree.appendRoot("r"));
    // These two stand behind other roots, so their own rows shift as earlier roots are removed,
    // while their children are edited too.
    parents.push_back(lists[0][10]);
    parents.push_back(lists[0][20]);
    for (std::size_t l = 1; l < 3; ++l)
        for (int i = 0; i < 2000; ++i)
            lists[l].push_back(tree.appendChild(parents[l], "c"));

    for (int step = 0; step < 20000; ++step) {
        const std::size_t l = pick(3);
        auto& list = lists[l];
        const std::size_t action = pick(10);
        // Keeping at least one node means pick never gets an empty list.
        if (action < 4 && list.size() > 1) {
            // Never one of the parents: their lists live on.
            const std::size_t at = pick(list.size());
            // Removing one of these would take its children along and leave dead ids in lists[1]
            // or lists[2]. The step is simply skipped.
            if (l == 0 && (list[at] == parents[1] || list[at] == parents[2]))
                continue;
            tree.remove(list[at]);
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
        } else if (action < 6) {
            list.push_back(tree.appendChild(parents[l], "n"));
        } else {
            // Only four draws in ten ask for a row, and only in one list, so several removals and
            // appends can pile up before a list is asked again.
            const std::size_t at = pick(list.size());
            ASSERT_EQ(tree.row(list[at]), at) << "step " << step << " list " << l;
            // Checks the opposite direction as well: from the row back to the node.
            ASSERT_EQ(tree.child(parents[l], at), list[at]);
        }
    }
    // A last look at every row, from the end of each list to its start, so the highest row is
    // asked for first.
    for (std::size_t l = 0; l < 3; ++l)
        for (std::size_t at = lists[l].size(); at-- > 0;)
            ASSERT_EQ(tree.row(lists[l][at]), at);
    EXPECT_EQ(structureProblem(tree), "");
}
