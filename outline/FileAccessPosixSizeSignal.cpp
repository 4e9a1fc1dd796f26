/*
 * Blocks SIGXFSZ and later restores the saved mask, so both ends must run on one thread.
 */
#include "outline/FileAccessPosixSizeSignal.h"

#include <pthread.h>
#include <ctime>

namespace posixfile {

FileSizeSignalBlock::FileSizeSignalBlock()
{
    ::sigemptyset(&signal_);
    ::sigaddset(&signal_, SIGXFSZ);
    ::pthread_sigmask(SIG_BLOCK, &signal_, &previous_);
}

FileSizeSignalBlock::~FileSizeSignalBlock()
{
    // If the caller had already blocked the signal, a pending one is left for it.
    if (!::sigismember(&previous_, SIGXFSZ)) {
        const timespec now{};
        while (::sigtimedwait(&signal_, nullptr, &now) == SIGXFSZ) {
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace posixfile
