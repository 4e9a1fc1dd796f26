#include "tree/DeepStack.h"

#include <exception>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>
#endif

namespace {

struct Run {
    const std::function<void()>* work;
    std::exception_ptr failure;
#ifdef _WIN32
    void* caller = nullptr;
#else
    ucontext_t caller{};
#endif
};

// Nothing may unwind across the switch of stacks: a failure is carried
// back and thrown again on the caller's stack.
void runCaught(Run& run) {
    try {
        (*run.work)();
    } catch (...) {
        run.failure = std::current_exception();
    }
}

#ifdef _WIN32

void CALLBACK fiberMain(void* parameter) {
    auto& run = *static_cast<Run*>(parameter);
    runCaught(run);
    SwitchToFiber(run.caller);
}

#else

thread_local Run* currentRun = nullptr;

void contextMain() {
    runCaught(*currentRun);
    // Returning resumes the caller through uc_link.
}

#endif

}  // namespace

void runOnDeepStack(std::size_t bytes, const std::function<void()>& work) {
    Run run{&work, nullptr};
#ifdef _WIN32
    const bool wasFiber = IsThreadAFiber();
    run.caller = wasFiber ? GetCurrentFiber() : ConvertThreadToFiber(nullptr);
    if (!run.caller) {
        work();
        return;
    }
    // The reserve is address space; pages are committed as the stack grows.
    void* fiber = CreateFiberEx(64 * 1024, bytes, FIBER_FLAG_FLOAT_SWITCH, fiberMain, &run);
    if (!fiber) {
        if (!wasFiber)
            ConvertFiberToThread();
        work();
        return;
    }
    SwitchToFiber(fiber);
    DeleteFiber(fiber);
    if (!wasFiber)
        ConvertFiberToThread();
#else
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t size = (bytes + page - 1) / page * page + page;
    void* stack = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK,
                       -1, 0);
    if (stack == MAP_FAILED) {
        work();
        return;
    }
    // The lowest page stays unmapped for access, so an overflow faults
    // instead of writing over other memory.
    mprotect(stack, page, PROT_NONE);
    // Small pages: a huge page would be zeroed whole (2 MiB) on the first
    // touch of a stack that mostly needs a few kilobytes.
    madvise(stack, size, MADV_NOHUGEPAGE);

    ucontext_t context{};
    getcontext(&context);
    context.uc_stack.ss_sp = stack;
    context.uc_stack.ss_size = size;
    context.uc_link = &run.caller;
    makecontext(&context, contextMain, 0);

    Run* const outer = currentRun;
    currentRun = &run;
    swapcontext(&run.caller, &context);
    currentRun = outer;
    munmap(stack, size);
#endif
    if (run.failure)
        std::rethrow_exception(run.failure);
}
