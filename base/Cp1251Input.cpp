/*
 * Converts between QString's UTF-16 and Windows-1251 bytes through the cp1251 codec.
 */
#include "base/Cp1251Input.h"

#include "outline/Cp1251.h"

QString cp1251Visible(const QString& text) {
    // The round trip itself makes the replacements, so the result shows what toCp1251() keeps.
    return fromCp1251(toCp1251(text));
}

std::string toCp1251(const QString& text) {
    return cp1251::encode(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), text.size()));
}

QString fromCp1251(const std::string& bytes) {
    const std::u16string s = cp1251::decode(bytes);
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}
