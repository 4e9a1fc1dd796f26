/*
 * Converts text between Windows-1251 bytes, UTF-16 and UTF-8. The upper 128 bytes go through one
 * table, and the table for the way back is derived from it, so the two directions cannot disagree.
 * decode and toUtf8 build on toUnicode, encode and representable on fromUnicode; the ASCII half
 * bypasses both tables.
 */
#include "outline/Cp1251.h"

#include <array>

namespace cp1251 {
namespace {

// Characters of the bytes 80-FF; 00-7F are ASCII.
constexpr std::array<char16_t, 128> kHigh = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// Reverse lookup for the high half, built once.
struct Reverse {
    // Index: character; value: byte, or 0 for "not in the code page".
    std::array<unsigned char, 0x2200> bytes{};
    Reverse() {
        // The highest character in kHigh is 0x2122, so every index fits below 0x2200; a character
        // beyond that would need a larger array.
        for (int i = 0; i < 128; ++i)
            bytes[kHigh[i]] = static_cast<unsigned char>(0x80 + i);
    }
};

const Reverse& reverse() {
    // Built on the first call; the language makes this initialisation happen once even with
    // several threads.
    static const Reverse r;
    return r;
}

}  // namespace

char16_t toUnicode(unsigned char byte) {
    return byte < 0x80 ? char16_t(byte) : kHigh[byte - 0x80];
}

bool fromUnicode(char16_t ch, unsigned char& byte) {
    if (ch < 0x80) {
        byte = static_cast<unsigned char>(ch);
        return true;
    }
    // Must come before the lookup, as a char16_t reaches 0xFFFF and the array ends at 0x21FF.
    if (ch >= reverse().bytes.size())
        return false;
    const unsigned char b = reverse().bytes[ch];
    // Zero can mean "missing" because byte 00 was answered by the ASCII branch and the table
    // stores only 0x80 to 0xFF. On failure the caller's byte stays untouched.
    if (b == 0)
        return false;
    byte = b;
    return true;
}

bool representable(char16_t ch) {
    unsigned char b;
    return fromUnicode(ch, b);
}

std::u16string decode(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    for (char c : bytes)
        out.push_back(toUnicode(static_cast<unsigned char>(c)));
    return out;
}

std::string encode(std::u16string_view text, char replacement) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i];
        unsigned char b;
        if (fromUnicode(ch, b)) {
            out.push_back(static_cast<char>(b));
            continue;
        }
        // U+1F600 arrives as D83D DE00 and gives one replacement; a lone surrogate also gives one.
        out.push_back(replacement);
        // A surrogate pair is one character.
        if (ch >= 0xD800 && ch < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            ++i;
    }
    return out;
}

std::string toUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        const char16_t u = toUnicode(static_cast<unsigned char>(c));
        if (u < 0x80) {
            out.push_back(static_cast<char>(u));
        } else if (u < 0x800) {
            // Two bytes: 0xC0 decodes to U+0410, which becomes D0 90.
            out.push_back(static_cast<char>(0xC0 | (u >> 6)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        } else {
            // Three bytes: 0x88 decodes to U+20AC, which becomes E2 82 AC.
            out.push_back(static_cast<char>(0xE0 | (u >> 12)));
            out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        }
    }
    return out;
}

}  // namespace cp1251
