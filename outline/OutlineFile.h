#pragma once
// Outline files: the recollection tree saved to and loaded from disk.

#include "outline/RecollectionTree.h"

#include <filesystem>

/// Writes the whole tree to the file at `path`; a failure leaves any earlier
/// file as it was. Throws EFCreateError or EFWriteError; see saveFileSafely.
void SaveOutlineFile(const RecollectionTree& tree, const std::filesystem::path& path);

/// Replaces the tree with the outline in the file at `path`. Throws
/// EFOpenError or EFReadError with the tree unchanged; ETreeViewError or
/// EOutOfResources with the nodes read before the failure.
void LoadOutlineFile(RecollectionTree& tree, const std::filesystem::path& path);
