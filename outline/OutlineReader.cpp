#include "OutlineReader.h"

#include "Cp1251.h"
#include "Errors.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

class BatchScope {
public:
    explicit BatchScope(RecollectionTree& tree) : tree_(tree) { tree_.beginBatch(); }
    ~BatchScope() { tree_.endBatch(); }
    BatchScope(const BatchScope&) = delete;
    BatchScope& operator=(const BatchScope&) = delete;

private:
    RecollectionTree& tree_;
};

// The first CR, LF or NUL from p on, or end. Looks at eight bytes at a time:
// this scan is most of the reader's work.
const char* findLineStop(const char* p, const char* end)
{
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t ones = 0x0101010101010101u;
        constexpr std::uint64_t highs = 0x8080808080808080u;
        // High bit set in the lowest zero byte of v (higher ones may be false alarms).
        auto zeroBytes = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            const std::uint64_t stops = zeroBytes(word) | zeroBytes(word ^ (ones * '\r')) | zeroBytes(word ^ (ones * '\n'));
            if (stops)
                return p + (std::countr_zero(stops) >> 3);
            p += 8;
        }
    }
    while (p != end && *p != '\r' && *p != '\n' && *p != '\0')
        ++p;
    return p;
}

[[noreturn]] void throwInvalidLevel(std::size_t level, std::string_view text)
{
    throw ETreeViewError("Invalid level (" + std::to_string(level) + ") for item \"" + cp1251::toUtf8(text) + "\"");
}

}  // namespace

void ReadOutline(RecollectionTree& tree, std::string_view bytes)
{
    BatchScope batch(tree);
    tree.clear();

    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    NodeId previous = NoNode;
    std::size_t previousLevel = 0;  // kept here: asking the tree costs a walk to the root
    while (p != end && *p != '\0') {
        std::size_t level = 0;
        while (p != end && (*p == '\t' || *p == ' ')) {
            ++p;
            ++level;
        }
        const char* const textStart = p;
        p = findLineStop(p, end);
        const std::string_view text(textStart, static_cast<std::size_t>(p - textStart));
        if (p != end && *p == '\r')
            ++p;
        if (p != end && *p == '\n')
            ++p;

        if (previous == NoNode) {
            previous = tree.appendRoot(text);  // the first line is a root at any indentation
            previousLevel = 0;
        } else if (level == previousLevel + 1) {
            previous = tree.appendChild(previous, text);
            previousLevel = level;
        } else if (level <= previousLevel) {
            // A sibling of the ancestor at this level (or of the previous node).
            NodeId sibling = previous;
            for (std::size_t up = previousLevel - level; up > 0; --up)
                sibling = tree.parent(sibling);
            previous = tree.appendChild(tree.parent(sibling), text);
            previousLevel = level;
        } else {
            throwInvalidLevel(level, text);
        }
    }
}
