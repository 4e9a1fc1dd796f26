#include "tree/DeepStack.h"

#include <exception>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>
#endif

namespace {

// One run of work on the stack. Nothing may unwind across the switch of
// stacks: a failure is carried back and thrown again on the caller's stack.
struct Run {
    const std::function<void()>* work = nullptr;
    std::exception_ptr failure;
#ifdef _WIN32
    void* caller = nullptr;
#else
    ucontext_t caller{};
#endif
};

void runCaught(Run& run) {
    try {
        (*run.work)();
    } catch (...) {
        run.failure = std::current_exception();
    }
}

#ifdef _WIN32

// The fiber lives as long as its stack and takes one run per switch to it.
struct FiberState {
    Run* run = nullptr;
};
thread_local FiberState fiberState;

void CALLBACK fiberMain(void*) {
    for (;;) {
        runCaught(*fiberState.run);
        SwitchToFiber(fiberState.run->caller);
    }
}

#else

thread_local Run* currentRun = nullptr;

void contextMain() {
    runCaught(*currentRun);
    // Returning resumes the caller through uc_link.
}

#endif

}  // namespace

DeepStack::~DeepStack() {
    release();
}

bool DeepStack::reserve(std::size_t bytes) {
    if (bytes <= size_)
        return true;
    if (running_)
        return false;
#ifdef _WIN32
    // The reserve is address space; pages are committed as the stack grows.
    void* fiber = CreateFiberEx(64 * 1024, bytes, FIBER_FLAG_FLOAT_SWITCH, fiberMain, nullptr);
    if (!fiber)
        return false;
    release();
    stack_ = fiber;
    size_ = bytes;
#else
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t size = (bytes + page - 1) / page * page + page;
    void* stack = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK,
                       -1, 0);
    if (stack == MAP_FAILED)
        return false;
    // The lowest page stays unmapped for access, so an overflow faults
    // instead of writing over other memory.
    mprotect(stack, page, PROT_NONE);
    release();
    stack_ = stack;
    size_ = size;
#endif
    return true;
}

void DeepStack::release() noexcept {
    if (!stack_)
        return;
#ifdef _WIN32
    DeleteFiber(stack_);
#else
    munmap(stack_, size_);
#endif
    stack_ = nullptr;
    size_ = 0;
}

void DeepStack::run(const std::function<void()>& work) {
    if (!stack_ || running_) {
        work();
        return;
    }
    Run run;
    run.work = &work;
    running_ = true;
#ifdef _WIN32
    const bool wasFiber = IsThreadAFiber();
    run.caller = wasFiber ? GetCurrentFiber() : ConvertThreadToFiber(nullptr);
    if (!run.caller) {
        running_ = false;
        work();
        return;
    }
    fiberState.run = &run;
    SwitchToFiber(stack_);
    if (!wasFiber)
        ConvertFiberToThread();
#else
    ucontext_t context{};
    getcontext(&context);
    context.uc_stack.ss_sp = stack_;
    context.uc_stack.ss_size = size_;
    context.uc_link = &run.caller;
    makecontext(&context, contextMain, 0);

    Run* const outer = std::exchange(currentRun, &run);
    swapcontext(&run.caller, &context);
    currentRun = outer;
#endif
    running_ = false;
    if (run.failure)
        std::rethrow_exception(run.failure);
}
