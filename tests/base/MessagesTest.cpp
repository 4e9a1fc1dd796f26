// What the error box shows for a failure text.
#include "base/Messages.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* name;
    const char* failure;
    const char* shown;
};

class ErrorText : public ::testing::TestWithParam<Case> {};

TEST_P(ErrorText, AppendsAFullStopOnlyAfterLaterCharacters) {
    const Case& c = GetParam();
    EXPECT_EQ(errorMessageText(QString::fromUtf8(c.failure)).toStdString(), c.shown) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ErrorText,
    ::testing::Values(Case{"EndsInLetter", "Cannot open file /tmp/a", "Cannot open file /tmp/a."},
                      Case{"EndsInDigit", "Invalid level (2) for item 1", "Invalid level (2) for item 1."},
                      Case{"EndsInCyrillic", "Файл", "Файл."},
                      Case{"EndsInQuote", "for item \"x\"", "for item \"x\""},
                      Case{"EndsInFullStop", "Done.", "Done."},
                      Case{"EndsInParenthesis", "(see above)", "(see above)"},
                      Case{"EndsInBang", "Stop!", "Stop!"},
                      Case{"EndsInSpace", "text ", "text "},
                      Case{"EndsInComma", "a,", "a,"},
                      Case{"EndsInSlash", "/tmp/", "/tmp/."},
                      Case{"EndsInColon", "path:", "path:."},
                      Case{"EndsOutsideCodePage", "Ω", "Ω."},
                      Case{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
