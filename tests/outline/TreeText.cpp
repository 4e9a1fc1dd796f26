/*
 * Turns trees into indented text and back, and cross-checks a tree's navigation calls. Both text
 * directions use two spaces per level, so what build() reads matches what dump() writes. The
 * structure check collects the nodes by child() first, then holds the next() walk against that
 * order.
 */
#include "tests/outline/TreeText.h"

#include <vector>

namespace treetext {

std::string dump(const RecollectionTree& tree)
{
    std::string out;
    for (NodeId n = tree.firstRoot(); n != NoNode; n = tree.next(n)) {
        out.append(2 * tree.level(n), ' ');
        out += tree.text(n);
        out += '\n';
    }
    return out;
}

void build(RecollectionTree& tree, std::string_view indented)
{
    std::vector<NodeId> path;  // path[k]: the last node at level k
    while (!indented.empty()) {
        // Without a final newline find() gives npos, and both limits keep to the text's end: for "
        // b" end is 3 and 3 characters go, not 4.
        const std::size_t end = std::min(indented.find('\n'), indented.size());
        std::string_view line = indented.substr(0, end);
        indented.remove_prefix(std::min(end + 1, indented.size()));
        std::size_t spaces = 0;
        while (spaces < line.size() && line[spaces] == ' ')
            ++spaces;
        // Division rounds down: three spaces give level 1, and substr(2) leaves the third space in
        // the text.
        const std::size_t level = spaces / 2;
        // Drops the deeper nodes of earlier lines. A line may be at most one level deeper than the
        // line before; a bigger jump would pad the path with ids no line made.
        path.resize(level);
        path.push_back(tree.appendChild(level ? path[level - 1] : NoNode, line.substr(2 * level)));
    }
}

std::string structureProblem(const RecollectionTree& tree)
{
    // Pre-order through child()/childCount() with an explicit stack.
    std::vector<NodeId> order;
    // NoNode as parent stands for the level of the roots.
    std::vector<std::pair<NodeId, std::size_t>> stack{{NoNode, 0}};
    while (!stack.empty()) {
        auto& [parent, nextRow] = stack.back();
        if (nextRow == tree.childCount(parent)) {
            stack.pop_back();
            continue;
        }
        // The row advances before emplace_back() below, which may move the stack's storage and
        // leave these references dangling.
        const std::size_t r = nextRow++;
        const NodeId c = tree.child(parent, r);
        const std::string where = "node " + std::to_string(c) + " '" + std::string(tree.text(c)) + "'";
        if (tree.row(c) != r)
            return where + ": row() " + std::to_string(tree.row(c)) + ", expected " + std::to_string(r);
        if (tree.parent(c) != parent)
            return where + ": parent() disagrees with child()";
        order.push_back(c);
        stack.emplace_back(c, 0);
    }
    if (order.size() != tree.count())
        return "count() " + std::to_string(tree.count()) + " but " + std::to_string(order.size()) + " reachable";
    NodeId n = tree.firstRoot();
    for (NodeId expected : order) {
        if (n != expected)
            return "next() leaves pre-order before node " + std::to_string(expected);
        n = tree.next(n);
    }
    if (n != NoNode)
        return "next() goes on after the last node";
    return "";
}

}  // namespace treetext
