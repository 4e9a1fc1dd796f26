#pragma once
// Trees as indented UTF-8 text, so tests compare whole trees: one line per
// node in pre-order, two spaces per level, then the text, then "\n".

#include "outline/RecollectionTree.h"

#include <string>
#include <string_view>

namespace shape {

/// The tree as indented text.
std::string of(const RecollectionTree& tree);

/// Appends the nodes that `indented` describes (the form of()).
void build(RecollectionTree& tree, std::string_view indented);

/// The node reached by texts from the roots down, "Школа/Двор"; NoNode
/// when there is none. Texts are UTF-8.
NodeId find(const RecollectionTree& tree, std::string_view path);

/// Windows-1251 bytes of a UTF-8 text.
std::string cp(std::string_view utf8);

}  // namespace shape
