// Layout rules of the about-the-practice text: where its rules, source
// lines, excerpts and empty lines fall, and how long its lines may be.
#include "help/PracticeText.h"
#include "tests/help/HelpTestSupport.h"

#include <QStringDecoder>
#include <gtest/gtest.h>

namespace {

// Compared with QString sizes, so it counts UTF-16 units and not bytes: a letter that takes two
// bytes in the file counts once.
constexpr int kMaxProseLength = 78;

// Line numbers below count from 1, as a reader of the text would.
QString lineAt(const QStringList& lines, int number) {
    // QStringList::value gives an empty string for an index outside the list, so a missing line
    // looks just like an empty one. Tests that expect empty lines therefore check the count of 71
    // first.
    return lines.value(number - 1);
}

bool isRule(const QString& line) {
    // Without the first condition an empty line would pass as a rule, since it has 0 hyphens and
    // size 0.
    return !line.isEmpty() && line.count(QLatin1Char('-')) == line.size();
}

TEST(PracticeText, IsUtf8WithUnixLineEndsAndHasSeventyOneLines) {
    const QByteArray bytes = resourceBytes(QStringLiteral(":/help_practice.txt"));
    ASSERT_FALSE(bytes.isEmpty());
    QStringDecoder decode(QStringDecoder::Utf8);
    // Decoding takes place in this conversion to QString. The error flag means something only
    // afterwards, so hasError must stay below this line.
    const QString text = decode(bytes);
    EXPECT_FALSE(decode.hasError());
    EXPECT_FALSE(bytes.contains('\r'));
    EXPECT_TRUE(bytes.endsWith('\n'));

    const QStringList lines = practiceTextLines();
    EXPECT_EQ(lines.size(), 71);
    EXPECT_EQ(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'), text);
}

TEST(PracticeText, EachExcerptIsFollowedByOneEmptyLineAndNothingElseIsEmpty) {
    const QStringList lines = practiceTextLines();
    ASSERT_EQ(lines.size(), 71);
    QList<int> empty;
    for (int n = 1; n <= lines.size(); ++n) {
        // Trimming makes a line of blanks count as empty too, so a stray one anywhere shows up in
        // the list.
        if (lineAt(lines, n).trimmed().isEmpty())
            empty.append(n);
    }
    EXPECT_EQ(empty, (QList<int>{22, 44, 71}));
    EXPECT_TRUE(lineAt(lines, 71).isEmpty()) << "the last line holds no spaces either";
}

struct RuleCase {
    const char* name;
    int line;
    int hyphens;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RuleCase. Without it a failure would print the struct as raw bytes.
void PrintTo(const RuleCase& c, std::ostream* out) {
    *out << c.name;
}

class PracticeTextRule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(PracticeTextRule, IsARowOfHyphensOfItsLength) {
    const RuleCase& c = GetParam();
    const QString line = lineAt(practiceTextLines(), c.line);
    EXPECT_TRUE(isRule(line)) << "line " << c.line << ": " << line.toStdString();
    EXPECT_EQ(line.size(), c.hyphens) << "line " << c.line;
}

INSTANTIATE_TEST_SUITE_P(
    AllRules, PracticeTextRule,
    ::testing::Values(RuleCase{"FirstAboveSource", 1, 124}, RuleCase{"FirstBelowSource", 3, 124},
                      RuleCase{"SecondAboveSource", 23, 124},
                      RuleCase{"SecondBelowSource", 25, 117},
                      RuleCase{"ThirdAboveSource", 45, 130},
                      RuleCase{"ThirdBelowSource", 47, 122}),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

// Line numbers count from 1, and first and last both belong to the excerpt: 4 to 21 makes 18
// lines. The rules are expected at source - 1 and source + 1.
struct ExcerptCase {
    const char* name;
    int source;  // the line naming the excerpt's source
    int first;
    int last;
};

void PrintTo(const ExcerptCase& c, std::ostream* out) {
    *out << c.name;
}

class PracticeTextExcerpt : public ::testing::TestWithParam<ExcerptCase> {};

TEST_P(PracticeTextExcerpt, IsPlainProseOfShortLinesUnderItsSource) {
    const ExcerptCase& c = GetParam();
    const QStringList lines = practiceTextLines();
    ASSERT_EQ(lines.size(), 71);

    const QString source = lineAt(lines, c.source);
    EXPECT_FALSE(source.trimmed().isEmpty());
    EXPECT_FALSE(isRule(source));
    EXPECT_TRUE(isRule(lineAt(lines, c.source - 1)));
    EXPECT_TRUE(isRule(lineAt(lines, c.source + 1)));

    for (int n = c.first; n <= c.last; ++n) {
        const QString line = lineAt(lines, n);
        EXPECT_FALSE(line.trimmed().isEmpty()) << "line " << n;
        // Stricter than isRule: one hyphen at the start is enough to fail a prose line.
        EXPECT_FALSE(line.startsWith(QLatin1Char('-'))) << "line " << n;
        EXPECT_LE(line.size(), kMaxProseLength) << "line " << n << ": " << line.toStdString();
    }
    EXPECT_TRUE(lineAt(lines, c.last + 1).isEmpty()) << "after line " << c.last;
}

INSTANTIATE_TEST_SUITE_P(
    AllExcerpts, PracticeTextExcerpt,
    ::testing::Values(ExcerptCase{"FirstOf18Lines", 2, 4, 21},
                      ExcerptCase{"SecondOf18Lines", 24, 26, 43},
                      ExcerptCase{"ThirdOf23Lines", 46, 48, 70}),
    [](const ::testing::TestParamInfo<ExcerptCase>& info) { return std::string(info.param.name); });

// Only the second excerpt is set in paragraphs: its second and third open
// with five spaces, and no other prose line starts with a space.
TEST(PracticeText, SecondExcerptHasThreeParagraphsOpeningWithFiveSpaces) {
    const QStringList lines = practiceTextLines();
    ASSERT_EQ(lines.size(), 71);
    const QString indent(5, QLatin1Char(' '));

    QList<int> indented;
    for (int n = 1; n <= lines.size(); ++n) {
        const QString line = lineAt(lines, n);
        // The whole text is searched, so an indented line outside the second excerpt also enters
        // the list and breaks the count below.
        if (!line.startsWith(QLatin1Char(' ')))
            continue;
        indented.append(n);
        EXPECT_TRUE(line.startsWith(indent) && line.at(5) != QLatin1Char(' '))
            << "line " << n << " should open with exactly five spaces";
    }
    // Has to be an ASSERT, because the last check reads indented[0] and indented[1].
    ASSERT_EQ(indented.size(), 2);
    for (int n : indented) {
        EXPECT_GT(n, 26) << "the first paragraph opens without spaces";
        EXPECT_LE(n, 43) << "outside the second excerpt";
    }
    // Indents on neighbouring lines, say 30 and 31, would differ by 1 and leave the second
    // paragraph a single line.
    EXPECT_GT(indented[1] - indented[0], 1) << "each paragraph has more than one line";
}

}  // namespace
