#pragma once
// Windows-1251, the code page of every text the program keeps (list rows,
// tree node texts, outline files). The table is total: each byte 01-FF maps
// to exactly one character and back, including 0x98, which the code page
// leaves unassigned and which we map to U+0098, so bytes read from a file
// survive being shown and saved again unchanged.

#include <string>
#include <string_view>

namespace cp1251 {

/// The character a byte stands for. Byte 00 gives U+0000.
char16_t toUnicode(unsigned char byte);

/// The byte for a character, or false when Windows-1251 cannot hold it.
bool fromUnicode(char16_t ch, unsigned char& byte);

/// True when the character has a byte in Windows-1251.
bool representable(char16_t ch);

/// Bytes to UTF-16.
std::u16string decode(std::string_view bytes);

/// UTF-16 to bytes; every character without a byte (a surrogate pair counts
/// as one character) becomes `replacement`.
std::string encode(std::u16string_view text, char replacement = '?');

/// Bytes to UTF-8, for messages.
std::string toUtf8(std::string_view bytes);

}  // namespace cp1251
