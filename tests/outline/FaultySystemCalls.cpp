/*
 * Stands between the file layer and four system calls and makes chosen ones fail. Each wrapper
 * asks failNow first and either returns -1 with errno set, without touching the file, or passes
 * the call on. The plan and its counters are shared by all wrappers, so a mask of several kinds
 * counts them in one sequence.
 */
#include "tests/outline/FaultySystemCalls.h"

#include <sys/types.h>
#include <unistd.h>

namespace faults {

namespace {

Plan plan;
int count = 0;
bool anyFailed = false;

// Whether this call is to fail; sets errno when it is.
bool failNow(Call call)
{
    if ((plan.calls & call) == 0)
        return false;
    ++count;
    // With failAt 3, calls 1 and 2 pass and 3 fails; 4 and later fail only with fromThenOn. With
    // failAt 0 nothing fails but calls are still counted, so a trial run can find how many there
    // are.
    if (count == plan.failAt || (plan.fromThenOn && plan.failAt > 0 && count > plan.failAt)) {
        anyFailed = true;
        errno = plan.error;
        return true;
    }
    return false;
}

}  // namespace

void setPlan(const Plan& newPlan)
{
    plan = newPlan;
    count = 0;
    anyFailed = false;
}

int counted() { return count; }
bool failed() { return anyFailed; }

}  // namespace faults

extern "C" {

// The linker's --wrap option supplies the __real_ names and sends calls to the __wrap_ ones, which
// is why both need C linkage.
ssize_t __real_write(int fd, const void* bytes, size_t size);
ssize_t __real_pwrite(int fd, const void* bytes, size_t size, off_t offset);
int __real_fsync(int fd);
int __real_ftruncate(int fd, off_t length);

ssize_t __wrap_write(int fd, const void* bytes, size_t size)
{
    return faults::failNow(faults::kWrite) ? -1 : __real_write(fd, bytes, size);
}

ssize_t __wrap_pwrite(int fd, const void* bytes, size_t size, off_t offset)
{
    return faults::failNow(faults::kWrite) ? -1 : __real_pwrite(fd, bytes, size, offset);
}

int __wrap_fsync(int fd) { return faults::failNow(faults::kFlush) ? -1 : __real_fsync(fd); }

int __wrap_ftruncate(int fd, off_t length)
{
    return faults::failNow(faults::kTruncate) ? -1 : __real_ftruncate(fd, length);
}

}  // extern "C"
