#pragma once
// Helpers for file tests that need a second process: one that holds a lock,
// or one that runs a save under resource limits the test process must not get.

#include <filesystem>
#include <functional>
#include <string>

/// What a child process reported and how it ended.
struct ChildOutcome {
    std::string report;  // what the work returned
    bool exited = false;
    int exitCode = -1;
    int signal = 0;      // the signal that killed it, or 0
};

/// Runs `work` in a forked child and returns its report and end.
ChildOutcome runInChild(const std::function<std::string()>& work);

/// A child process that opens the file and holds an exclusive lock on it, as
/// another Taldrin would, until this object is destroyed.
class LockHolder {
public:
    explicit LockHolder(const std::filesystem::path& path);
    ~LockHolder();
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;
    bool holding() const { return holding_; }

private:
    int pid_ = -1;
    int release_ = -1;  // closing it tells the child to let go
    bool holding_ = false;
};
