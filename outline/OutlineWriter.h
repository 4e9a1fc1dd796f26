#pragma once
// Writes the recollection tree as an outline: one line per node in
// pre-order, a TAB per level, the text's bytes unchanged, CR LF after every
// line. An empty tree gives no bytes.

#include "outline/ByteSink.h"
#include "outline/RecollectionTree.h"

#include <string>

/// Hands each whole line to `out` in one write, in pre-order.
void WriteOutline(const RecollectionTree& tree, ByteSink& out);

/// The outline as bytes.
std::string WriteOutline(const RecollectionTree& tree);
