#pragma once
// Trees as indented text, so tests compare whole trees: one line per node in
// pre-order, two spaces per level, then the text.

#include "outline/RecollectionTree.h"

#include <string>
#include <string_view>

namespace treetext {

/// The tree as indented text, walked with next() and level().
std::string dump(const RecollectionTree& tree);

/// Appends the nodes that `indented` describes (the form dump() gives); an
/// odd space left after the pairs belongs to the text.
void build(RecollectionTree& tree, std::string_view indented);

/// Checks that parent(), row(), child(), childCount(), next() and count()
/// agree with each other; returns the first disagreement, or "" if none.
std::string structureProblem(const RecollectionTree& tree);

}  // namespace treetext
