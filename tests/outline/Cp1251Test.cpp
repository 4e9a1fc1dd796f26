/*
 * Checks the conversion between code page 1251 bytes and UTF-16 in both directions, first over the
 * byte range as a whole and then by single pairs. The round trip alone would accept a table that
 * is wrong the same way both ways, which the named pairs catch. The rest covers characters without
 * a byte and the UTF-8 text made for messages.
 */
#include "outline/Cp1251.h"

#include <gtest/gtest.h>

TEST(Cp1251, EveryByteSurvivesARoundTrip) {
    std::string all;
    // Zero is left out. The counter is an int because an unsigned char would never reach 256.
    for (int b = 1; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    const std::u16string text = cp1251::decode(all);
    // Each byte has to become exactly one UTF-16 unit.
    ASSERT_EQ(text.size(), all.size());
    EXPECT_EQ(cp1251::encode(text), all);
}

struct Mapping {
    const char* name;
    unsigned char byte;
    char16_t ch;
};

class Cp1251Mapping : public ::testing::TestWithParam<Mapping> {};

TEST_P(Cp1251Mapping, MapsBothWays) {
    const Mapping& m = GetParam();
    EXPECT_EQ(cp1251::toUnicode(m.byte), m.ch);
    unsigned char b = 0;
    // The result tells whether the character has a byte; b means something only when it does.
    ASSERT_TRUE(cp1251::fromUnicode(m.ch, b));
    EXPECT_EQ(b, m.byte);
}

INSTANTIATE_TEST_SUITE_P(Table, Cp1251Mapping,
    ::testing::Values(Mapping{"tab", 0x09, u'\t'},
                      Mapping{"latin", 0x41, u'A'},
                      Mapping{"cyrillic_A", 0xC0, u'А'},
                      Mapping{"cyrillic_ya", 0xFF, u'я'},
                      Mapping{"yo", 0xA8, u'Ё'},
                      Mapping{"euro", 0x88, u'€'},
                      Mapping{"unassigned_98", 0x98, u'\u0098'},
                      Mapping{"numero", 0xB9, u'№'},
                      Mapping{"trade", 0x99, u'™'},
                      Mapping{"nbsp", 0xA0, u'\u00A0'}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Cp1251, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    // Greek alpha, a CJK ideograph, an emoji (one surrogate pair) and a Latin e-acute.
    const std::u16string text = u"a\u03B1b\u4E2Dc\U0001F600d\u00E9Ж";
    EXPECT_FALSE(cp1251::representable(u'\u03B1'));
    // The surrogate pair gives one question mark, not two, and the accented Latin letter is
    // replaced as well. Only the last letter has a byte, \xC6.
    EXPECT_EQ(cp1251::encode(text), std::string("a?b?c?d?\xC6"));
}

TEST(Cp1251, Utf8OfBytesForMessages) {
    EXPECT_EQ(cp1251::toUtf8("\xD8\xEA\xEE\xEB\xE0 1"), "Школа 1");
    EXPECT_EQ(cp1251::toUtf8("\x88"), "€");
}
