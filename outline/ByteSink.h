#pragma once
// Where written bytes go: a file, or memory.

#include <string>
#include <string_view>

class ByteSink {
public:
    virtual ~ByteSink() = default;
    /// Takes all of `bytes` or throws.
    virtual void write(std::string_view bytes) = 0;
};

/// Collects the bytes in memory.
class StringSink : public ByteSink {
public:
    void write(std::string_view bytes) override { bytes_ += bytes; }
    std::string& bytes() { return bytes_; }

private:
    std::string bytes_;
};
