#include "base/SingleLineInput.h"

#include "base/Cp1251Input.h"
#include "base/ErrorHandler.h"
#include "outline/Cp1251.h"

#include <QLineEdit>
#include <QValidator>

#include <algorithm>
#include <limits>

namespace {

bool keptAsIs(QChar c) {
    const char16_t u = c.unicode();
    return u != u'\r' && u != u'\n' && u != u'\0' && cp1251::representable(u);
}

// Rewrites the text as the field keeps it, the caret staying after what it
// followed. QLineEdit runs its validator after every change and takes back
// the text it returns, before anyone hears of the change.
class SingleLineValidator : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override {
        if (std::all_of(input.cbegin(), input.cend(), keptAsIs))
            return Acceptable;
        // Called from inside the field's own editing: a failure (memory for
        // a huge paste) must not pass through it. Invalid makes the field
        // take the change back; the commit applies the rule once more.
        try {
            const qsizetype caret = std::clamp<qsizetype>(pos, 0, input.size());
            const QString kept = singleLineCp1251(input);
            pos = static_cast<int>(std::min(singleLineCp1251(input.left(caret)).size(), kept.size()));
            input = kept;
            return Acceptable;
        } catch (...) {
            reportAfterwards(std::current_exception());
            return Invalid;
        }
    }
};

}  // namespace

QString singleLineCp1251(const QString& text) {
    QString line;
    line.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r') {
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            line += u' ';
        } else if (c == u'\n') {
            line += u' ';
        } else if (c != u'\0') {
            line += c;
        }
    }
    return cp1251Visible(line);
}

std::string committedLine(const QString& text) {
    std::string bytes = toCp1251(singleLineCp1251(text));
    bytes.erase(0, bytes.find_first_not_of("\t "));
    return bytes;
}

void keepSingleLineCp1251(QLineEdit* field) {
    field->setMaxLength(std::numeric_limits<int>::max());
    field->setValidator(new SingleLineValidator(field));
}
