#pragma once
// Outlines that look like a user's: Cyrillic texts of a few words, a few
// hundred roots, most nodes three to six levels deep.

#include <cstddef>
#include <string>

/// The outline bytes of a tree with `nodes` nodes; the same every time.
std::string realisticOutline(std::size_t nodes);
