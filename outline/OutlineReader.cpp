#include "outline/OutlineReader.h"

#include "outline/Cp1251.h"
#include "outline/Errors.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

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

// What the tree will need for an outline, found by a quick pass over its
// bytes: a line per LF (or per CR where lines end in lone CRs), a root per
// line that starts without indentation, and at most the bytes that are
// neither line ends nor TABs as texts. Spaces used for indentation count as
// text, so that figure may be a little high.
struct OutlineSize {
    std::size_t lines = 0;
    std::size_t roots = 0;
    std::size_t textBytes = 0;
};

OutlineSize measureOutline(const char* const begin, const char* const end)
{
    if (begin == end || *begin == '\0')
        return {};
    // The first line is a root whatever its indentation; from the second
    // byte on, every byte has one before it.
    std::size_t lf = *begin == '\n';
    std::size_t cr = *begin == '\r';
    std::size_t tab = *begin == '\t';
    std::size_t roots = 1;
    const char* p = begin + 1;
#if defined(__SSE2__)
    // Per-byte tallies in 16 lanes, summed before any lane can overflow.
    const __m128i zero = _mm_setzero_si128();
    const __m128i lfs = _mm_set1_epi8('\n');
    const __m128i crs = _mm_set1_epi8('\r');
    const __m128i tabs = _mm_set1_epi8('\t');
    const __m128i spaces = _mm_set1_epi8(' ');
    auto total = [&zero](__m128i lanes) {
        const __m128i sums = _mm_sad_epu8(lanes, zero);
        return static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
               static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
    };
    while (end - p >= 16) {
        const std::size_t blocks = std::min<std::size_t>(static_cast<std::size_t>(end - p) / 16, 255);
        __m128i lfLanes = zero;
        __m128i crLanes = zero;
        __m128i tabLanes = zero;
        __m128i rootLanes = zero;
        std::size_t i = 0;
        for (; i < blocks; ++i) {
            const char* const block = p + 16 * i;
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)))
                break;  // a NUL: the byte loop below finds it
            const __m128i isLf = _mm_cmpeq_epi8(v, lfs);
            const __m128i isTab = _mm_cmpeq_epi8(v, tabs);
            const __m128i afterLf = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block - 1)), lfs);
            const __m128i indented = _mm_or_si128(isTab, _mm_cmpeq_epi8(v, spaces));
            lfLanes = _mm_sub_epi8(lfLanes, isLf);
            crLanes = _mm_sub_epi8(crLanes, _mm_cmpeq_epi8(v, crs));
            tabLanes = _mm_sub_epi8(tabLanes, isTab);
            rootLanes = _mm_sub_epi8(rootLanes, _mm_andnot_si128(indented, afterLf));
        }
        lf += total(lfLanes);
        cr += total(crLanes);
        tab += total(tabLanes);
        roots += total(rootLanes);
        p += 16 * i;
        if (i < blocks)
            break;
    }
#endif
    for (; p != end && *p != '\0'; ++p) {
        lf += *p == '\n';
        cr += *p == '\r';
        tab += *p == '\t';
        roots += p[-1] == '\n' && *p != '\t' && *p != ' ';
    }
    const std::size_t bytes = static_cast<std::size_t>(p - begin);
    return OutlineSize{std::max(lf, cr) + 1, roots, bytes - lf - cr - tab};
}

// The message quotes no more of the item's text than a message box can show
// on one screen: a line of megabytes would otherwise take seconds to lay out
// and a box far taller than the screen.
constexpr std::size_t kQuotedTextLimit = 80;

[[noreturn]] void throwInvalidLevel(std::size_t level, std::string_view text)
{
    std::string quoted = cp1251::toUtf8(text.substr(0, kQuotedTextLimit));
    if (text.size() > kQuotedTextLimit)
        quoted += "\u2026";  // the text goes on
    throw ETreeViewError("Invalid level (" + std::to_string(level) + ") for item \"" + quoted + "\"");
}

}  // namespace

void ReadOutline(RecollectionTree& tree, std::string_view bytes)
{
    TreeBatch batch(tree);
    tree.clear();
    const OutlineSize size = measureOutline(bytes.data(), bytes.data() + bytes.size());
    tree.reserve(size.lines, size.roots, size.textBytes);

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
