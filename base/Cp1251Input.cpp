#include "base/Cp1251Input.h"

#include "outline/Cp1251.h"

#include <QLineEdit>

#include <algorithm>

QString cp1251Visible(const QString& text) {
    return fromCp1251(toCp1251(text));
}

std::string toCp1251(const QString& text) {
    return cp1251::encode(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), text.size()));
}

QString fromCp1251(const std::string& bytes) {
    const std::u16string s = cp1251::decode(bytes);
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

void keepCp1251Only(QLineEdit* field) {
    QObject::connect(field, &QLineEdit::textChanged, field, [field](const QString& text) {
        const QString kept = cp1251Visible(text);
        if (kept == text)
            return;
        // A surrogate pair shrinks to one "?": keep the caret after it.
        const int fromEnd = static_cast<int>(text.size()) - field->cursorPosition();
        field->setText(kept);
        field->setCursorPosition(std::max(0, static_cast<int>(kept.size()) - fromEnd));
    });
}
