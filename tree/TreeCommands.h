#pragma once
// The tree's editing commands on the tree itself, apart from any view:
// what each adds or removes, given the selected node (NoNode for none).

#include "outline/RecollectionTree.h"

#include <string_view>

/// "НОВЫЙ" in Windows-1251: the text of a new root item.
extern const std::string_view kNewRootText;
/// "Новый" in Windows-1251: the text of a new sub-item.
extern const std::string_view kNewSubItemText;

/// Appends a root "НОВЫЙ" after the last root.
NodeId addRootItem(RecollectionTree& tree);

/// Appends "Новый" after the last child of `selected`; with no node
/// selected, appends it as the last root instead.
NodeId addSubItem(RecollectionTree& tree, NodeId selected);

/// The node that takes over the selection when `node` is deleted: its next
/// sibling, else its previous sibling, else its parent (NoNode for none).
NodeId successorAfterDelete(const RecollectionTree& tree, NodeId node);

/// Removes `selected` with its whole subtree; nothing when NoNode.
void deleteItem(RecollectionTree& tree, NodeId selected);
