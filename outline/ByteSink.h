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

/// Gathers small writes into large ones and hands them to writeAll(), which
/// must take all of its bytes or throw. Call flush() after the last write.
class BufferedSink : public ByteSink {
public:
    void write(std::string_view bytes) override
    {
        if (buffer_.size() + bytes.size() > kBufferSize)
            flush();
        if (bytes.size() >= kBufferSize)
            writeAll(bytes);
        else
            buffer_ += bytes;
    }

    void flush()
    {
        writeAll(buffer_);
        buffer_.clear();
    }

protected:
    BufferedSink() { buffer_.reserve(kBufferSize); }
    virtual void writeAll(std::string_view bytes) = 0;

private:
    static constexpr std::size_t kBufferSize = 256 * 1024;
    std::string buffer_;
};

/// Collects the bytes in memory.
class StringSink : public ByteSink {
public:
    void write(std::string_view bytes) override { bytes_ += bytes; }
    std::string& bytes() { return bytes_; }

private:
    std::string bytes_;
};
