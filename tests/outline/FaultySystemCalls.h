#pragma once
// Writes, flushes and truncations that fail on purpose, for the tests of
// what a save leaves behind when any one of them fails. The test program is
// linked with the file layer's calls of write, pwrite, fsync and ftruncate
// wrapped (ld --wrap): they pass through until a plan is set.

#include <cerrno>

namespace faults {

enum Call : unsigned { kWrite = 1, kFlush = 2, kTruncate = 4 };

struct Plan {
    unsigned calls = 0;      // which calls count (a mask of Call)
    int failAt = 0;          // the counted call that fails first (1 for the first)
    bool fromThenOn = false; // every counted call after it fails too, as a dying disk's would
    int error = EIO;
};

/// Sets the plan and starts counting from zero; an empty plan lets every call pass.
void setPlan(const Plan& plan);
/// How many counted calls were made since the plan was set.
int counted();
/// Whether a call failed since the plan was set.
bool failed();

}  // namespace faults
