/*
 * Builds a random but repeatable outline in Windows-1251, one CRLF line per node, with the node's
 * depth written as leading tabs.
 */
#include "bench/outline/RealisticOutline.h"

#include "outline/Cp1251.h"

#include <array>
#include <random>
#include <string_view>

namespace {

constexpr std::array<std::u16string_view, 24> kWords = {
    u"Школа", u"Институт", u"учитель", u"физики", u"Иванов", u"Пётр", u"Сергеевич", u"двор",
    u"лагерь", u"поездка", u"на", u"море", u"дача", u"соседи", u"первый", u"класс",
    u"экзамен", u"друзья", u"работа", u"начальник", u"отдел", u"кружок", u"шахматы", u"бабушка",
};

}  // namespace

std::string realisticOutline(std::size_t nodes)
{
    // The seed is fixed and the numbers are used through % alone, so equal `nodes` give equal
    // bytes.
    std::mt19937 random(20240101);
    std::array<std::string, kWords.size()> words;
    for (std::size_t i = 0; i < kWords.size(); ++i)
        words[i] = cp1251::encode(kWords[i]);

    std::string out;
    out.reserve(nodes * 32);
    std::size_t level = 0;
    for (std::size_t i = 0; i < nodes; ++i) {
        // 0-34 goes one level deeper, down to 7 at most, 35-74 stays, and 75-99 climbs 1 to
        // `level` levels: from level 3 to 2, 1 or 0.
        const unsigned step = random() % 100;
        if (i == 0)
            level = 0;
        else if (step < 35 && level < 7)
            ++level;
        else if (step >= 75 && level > 0)
            level -= 1 + random() % level;
        out.append(level, '\t');
        const unsigned wordCount = 1 + random() % 4;
        for (unsigned w = 0; w < wordCount; ++w) {
            if (w)
                out += ' ';
            out += words[random() % words.size()];
        }
        out += "\r\n";
    }
    return out;
}
