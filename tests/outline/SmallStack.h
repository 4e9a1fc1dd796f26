#pragma once
// Runs a piece of work on a thread with a small stack, so that code which
// recursed over the depth of a tree would crash instead of passing.

#include <cstddef>
#include <exception>
#include <functional>
#include <pthread.h>
#include <stdexcept>

inline void runOnSmallStack(const std::function<void()>& work, std::size_t stackBytes = 256 * 1024)
{
    struct Job {
        const std::function<void()>* work;
        std::exception_ptr failure;
    } job{&work, nullptr};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, stackBytes);
    pthread_t thread;
    const int started = pthread_create(&thread, &attr, [](void* arg) -> void* {
        auto* j = static_cast<Job*>(arg);
        try {
            (*j->work)();
        } catch (...) {
            j->failure = std::current_exception();
        }
        return nullptr;
    }, &job);
    pthread_attr_destroy(&attr);
    if (started != 0)
        throw std::runtime_error("cannot start a thread");
    pthread_join(thread, nullptr);
    if (job.failure)
        std::rethrow_exception(job.failure);
}
