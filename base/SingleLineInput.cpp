#include "base/SingleLineInput.h"

#include "base/Cp1251Input.h"
#include "base/ErrorHandler.h"
#include "outline/Cp1251.h"

#include <QLineEdit>
#include <QTimer>
#include <QValidator>

#include <algorithm>
#include <limits>
#include <optional>

namespace {

bool keptAsIs(QChar c) {
    const char16_t u = c.unicode();
    return u != u'\r' && u != u'\n' && u != u'\0' && cp1251::representable(u);
}

// One change to a field's text: `removed` characters from `at` gave way to
// `inserted`.
struct Change {
    qsizetype at = 0;
    qsizetype removed = 0;
    QString inserted;
};

// The change that turned `before` into `after`, whose caret `caret` follows
// what came in (the caret of a paste, a drop, a typed key).
Change changeBetween(const QString& before, const QString& after, qsizetype caret) {
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype prefix = 0;
    while (prefix < shorter && before.at(prefix) == after.at(prefix))
        ++prefix;
    qsizetype suffix = after.size() - caret;
    if (suffix < 0 || suffix > before.size() || !before.endsWith(QStringView(after).right(suffix))) {
        suffix = 0;
        while (suffix < shorter - prefix && before.at(before.size() - 1 - suffix) == after.at(after.size() - 1 - suffix))
            ++suffix;
    }
    prefix = std::min({prefix, before.size() - suffix, after.size() - suffix});
    return {prefix, before.size() - suffix - prefix, after.mid(prefix, after.size() - suffix - prefix)};
}

// QLineEdit ends its undo steps where the caret moves.
void endUndoStep(QLineEdit* field) {
    const int caret = field->cursorPosition();
    if (field->text().isEmpty())
        return;
    field->setCursorPosition(caret > 0 ? caret - 1 : caret + 1);
    field->setCursorPosition(caret);
}

// Rewrites the text as the field keeps it, the caret staying after what it
// followed, before anyone hears of the change.
//
// QLineEdit runs its validator after every change. A text it returns
// changed is set as a whole, which empties the field's undo history; so an
// edit that breaks the rule is refused instead (the field takes it back and
// keeps its history) and made again, rewritten, through the field's own
// editing: one more step to undo, as the edit would have been. Only a text
// set as a whole (setText, which has no history to keep) is rewritten here.
class SingleLineValidator : public QValidator {
public:
    explicit SingleLineValidator(QLineEdit* field) : QValidator(field), field_(field) {
        connect(field, &QLineEdit::inputRejected, this, &SingleLineValidator::noteRefusedEdit);
        connect(field, &QLineEdit::selectionChanged, this, &SingleLineValidator::makeRefusedEditAgain);
    }

    State validate(QString& input, int& pos) const override {
        if (std::all_of(input.cbegin(), input.cend(), keptAsIs))
            return Acceptable;
        // Called from inside the field's own editing: a failure (memory for
        // a huge paste) must not pass through it. Invalid makes the field
        // take the change back; the commit applies the rule once more.
        try {
            if (field_->isUndoAvailable()) {  // an edit, its steps already in the history
                refused_ = Refused{input, std::clamp<qsizetype>(pos, 0, input.size())};
                return Invalid;
            }
            const qsizetype caret = std::clamp<qsizetype>(pos, 0, input.size());
            const QString kept = singleLineCp1251(input);
            pos = static_cast<int>(std::min(singleLineCp1251(input.left(caret)).size(), kept.size()));
            input = kept;
            return Acceptable;
        } catch (...) {
            refused_.reset();
            reportAfterwards(std::current_exception());
            return Invalid;
        }
    }

private:
    struct Refused {
        QString text;
        qsizetype caret;
    };

    // The field announces the refusal before it takes the edit back, and
    // then nothing but a selection it drops while taking it back: one is
    // made here, so that its end calls makeRefusedEditAgain. Should a Qt
    // announce the refusal later, the edit is made again at once; should it
    // drop no selection, it is made again once the event loop runs.
    void noteRefusedEdit() {
        if (!refused_)
            return;
        if (field_->text() != refused_->text) {
            makeRefusedEditAgain();
            return;
        }
        field_->setSelection(0, 1);
        QTimer::singleShot(0, this, &SingleLineValidator::makeRefusedEditAgain);
    }

    void makeRefusedEditAgain() {
        if (!refused_ || field_->text() == refused_->text)
            return;  // not yet taken back
        const Refused refused = std::move(*refused_);
        refused_.reset();
        try {
            const Change change = changeBetween(field_->text(), refused.text, refused.caret);
            const QString kept = singleLineCp1251(change.inserted);
            // A paste or a drop is an undo step of its own, as in any field;
            // a typed character joins the typing around it.
            const bool stepOfItsOwn = change.inserted.size() > 1 || change.removed > 0;
            field_->setCursorPosition(static_cast<int>(change.at));
            if (stepOfItsOwn)
                endUndoStep(field_);
            if (change.removed > 0)
                field_->setSelection(static_cast<int>(change.at), static_cast<int>(change.removed));
            field_->insert(kept);
            if (stepOfItsOwn)
                endUndoStep(field_);
        } catch (...) {
            reportAfterwards(std::current_exception());
        }
    }

    QLineEdit* field_;
    mutable std::optional<Refused> refused_;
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
