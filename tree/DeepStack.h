#pragma once
// A call stack of its own for work that may recurse very deep, made once
// and reused. Qt's tree view lays out expanded nodes by recursing once per
// level; on the thread's own stack a chain of some tens of thousands of
// expanded levels overflows it. The view runs its work here only while
// that deep a chain is expanded.

#include <cstddef>
#include <functional>

class DeepStack {
public:
    DeepStack() = default;
    ~DeepStack();
    DeepStack(const DeepStack&) = delete;
    DeepStack& operator=(const DeepStack&) = delete;

    /// Makes the stack at least `bytes` big (reserved address space; only
    /// the pages the work touches take memory). A stack big enough already
    /// is kept, a smaller one replaced, never while work runs on it. False
    /// when the system grants no such stack; the old one then stays.
    bool reserve(std::size_t bytes);
    /// Bytes of the stack, 0 before the first reserve().
    std::size_t size() const { return size_; }

    /// Runs `work` on the stack and returns when it is done; an exception
    /// thrown by `work` comes out of this call. Work started from work on
    /// the stack, or before any reserve(), runs where it is called.
    void run(const std::function<void()>& work);

private:
    void release() noexcept;

    void* stack_ = nullptr;  // the mapping on POSIX, the fiber on Windows
    std::size_t size_ = 0;
    bool running_ = false;
};
