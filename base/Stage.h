#pragma once
// The program's stage: 1 while the sphere list is built, 2 from the
// passage to the tree on. It never goes back.

#include <cstdint>

extern std::int32_t stage;
