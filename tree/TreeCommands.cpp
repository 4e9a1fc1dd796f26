/*
 * Adds and removes tree nodes and picks the node to select after a deletion; successorAfterDelete
 * reads the node's parent and row, so call it before deleteItem.
 */
#include "tree/TreeCommands.h"

const std::string_view kNewRootText = "\xCD\xCE\xC2\xDB\xC9";
const std::string_view kNewSubItemText = "\xCD\xEE\xE2\xFB\xE9";

NodeId addRootItem(RecollectionTree& tree) {
    return tree.appendRoot(kNewRootText);
}

NodeId addSubItem(RecollectionTree& tree, NodeId selected) {
    return tree.appendChild(selected, kNewSubItemText);
}

NodeId successorAfterDelete(const RecollectionTree& tree, NodeId node) {
    const NodeId parent = tree.parent(node);
    const std::size_t row = tree.row(node);
    // With three siblings, deleting row 1 picks row 2 and deleting row 2 picks row 1.
    if (row + 1 < tree.childCount(parent))
        return tree.child(parent, row + 1);
    if (row > 0)
        return tree.child(parent, row - 1);
    return parent;
}

void deleteItem(RecollectionTree& tree, NodeId selected) {
    if (selected != NoNode)
        tree.remove(selected);
}
