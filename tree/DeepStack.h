#pragma once
// Runs a piece of work on a call stack of its own, sized for the depth it
// may recurse to, on the calling thread. Qt's tree view lays out expanded
// nodes by recursing once per level; on the thread's own stack a chain of
// some tens of thousands of expanded levels overflows it.

#include <cstddef>
#include <functional>

/// Runs `work` on a fresh stack of at least `bytes` bytes (reserved, not
/// committed: only the pages the work touches take memory) and returns
/// when it is done. An exception thrown by `work` comes out of this call.
/// Where the system grants no such stack (address space or commit charge
/// exhausted), `work` runs on the caller's stack as it would without this.
void runOnDeepStack(std::size_t bytes, const std::function<void()>& work);
