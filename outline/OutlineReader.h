#pragma once
// Reads an outline into the recollection tree. Each TAB or SPACE at the
// start of a line counts one level; a line ends at CR LF, a lone LF or a
// lone CR; a NUL byte ends the whole text. The tree's observer hears one
// batch for the whole read, ended also when the read fails.

#include "outline/RecollectionTree.h"

#include <string_view>

/// Replaces every node of `tree` with those the outline describes.
/// A line two or more levels deeper than the one before stops the read with
/// ETreeViewError "Invalid level (%d) for item "%s"", which quotes at most
/// the first 80 characters of the item's text, followed by "…" when the
/// text is longer; a tree that takes no
/// more nodes stops it with EOutOfResources. The nodes read before stay.
void ReadOutline(RecollectionTree& tree, std::string_view bytes);
