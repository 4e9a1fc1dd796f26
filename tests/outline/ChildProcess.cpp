/*
 * Forks children that talk to the test process over pipes: one runs a piece of work and sends back
 * its text, the other takes a file lock and keeps it until its release pipe closes. Both leave
 * through _exit, so the destructors and exit handlers inherited from the test program do not run a
 * second time.
 */
#include "tests/outline/ChildProcess.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

ChildOutcome runInChild(const std::function<std::string()>& work)
{
    ChildOutcome outcome;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return outcome;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        std::string report;
        try {
            report = work();
        } catch (const std::exception& e) {
            report = std::string("unexpected exception: ") + e.what();
        }
        // Through writev, so that a child that makes write fail for its
        // files can still report.
        iovec part{report.data(), report.size()};
        // A pipe may take only part of a long report, so the rest is sent again from where the
        // last write stopped.
        while (part.iov_len > 0) {
            const ssize_t written = ::writev(pipeFds[1], &part, 1);
            if (written <= 0)
                break;
            part.iov_base = static_cast<char*>(part.iov_base) + written;
            part.iov_len -= static_cast<std::size_t>(written);
        }
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    char buffer[4096];
    ssize_t got;
    // Reads to the end of the pipe before waiting for the child. The other way round, a report
    // larger than the pipe's buffer would block the child in writev and the parent in waitpid.
    while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        outcome.report.append(buffer, static_cast<std::size_t>(got));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    outcome.exited = WIFEXITED(status);
    // A child killed by signal 9, for example, gives exited false, exitCode -1 and signal 9.
    outcome.exitCode = outcome.exited ? WEXITSTATUS(status) : -1;
    outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return outcome;
}

LockHolder::LockHolder(const std::filesystem::path& path)
{
    int ready[2], release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0)
        return;
    pid_ = ::fork();
    if (pid_ == 0) {
        ::close(ready[0]);
        ::close(release[1]);
        // Open for writing, as a saving Taldrin holds it: network file
        // systems give an exclusive lock to no other descriptor.
        int fd = ::open(path.c_str(), O_RDWR);
        if (fd < 0)
            fd = ::open(path.c_str(), O_RDONLY);
        // LOCK_NB makes the child answer 'n' at once when the lock is taken, instead of leaving
        // the constructor waiting.
        const char ok = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        char ignored;
        (void)!::read(release[0], &ignored, 1);  // returns when the parent closes its end
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    // Stays 'n' if the child ends without an answer, since the read then returns nothing.
    char ok = 'n';
    (void)!::read(ready[0], &ok, 1);
    ::close(ready[0]);
    holding_ = ok == 'y';
}

LockHolder::~LockHolder()
{
    // Closing comes first, because the child exits only when its read sees the end of the pipe;
    // waiting first would hang.
    if (release_ >= 0)
        ::close(release_);
    if (pid_ > 0)
        ::waitpid(pid_, nullptr, 0);
}
