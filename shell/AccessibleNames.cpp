/*
 * Gives controls in four windows the names a screen reader announces, looking each one up by
 * object name; the window pointers must already be set when this runs.
 */
#include "shell/AccessibleNames.h"

#include "help/TForm3.h"
#include "help/TForm4.h"
#include "list/Tzapros.h"
#include "shell/TForm1.h"
#include "shell/WindowSet.h"

#include <QLabel>

namespace {

void name(QWidget* window, const char* control, const QString& text) {
    // The search covers this window's descendants only, so "RichEdit1" can recur across forms; a
    // control not found is skipped silently.
    if (auto* w = window->findChild<QWidget*>(QLatin1String(control)))
        w->setAccessibleName(text);
}

}  // namespace

void nameControls() {
    name(Form1, "list1", QStringLiteral("Сферы деятельности"));
    name(Form1, "RichEdit1", QStringLiteral("Подсказка"));
    name(Form1, "tree", QStringLiteral("Дерево воспоминаний"));
    // The entry field is announced by the caption above it.
    auto* label = zapros->findChild<QLabel*>(QStringLiteral("Label1"));
    // The buddy link names the field from the label's current text, so no fixed string is needed.
    auto* field = zapros->findChild<QWidget*>(QStringLiteral("zstring"));
    if (label && field)
        label->setBuddy(field);
    name(Form3, "Image1", QStringLiteral("Рисунок: зелёная голова"));
    name(Form3, "RichEdit1", QStringLiteral("О программе"));
    name(Form4, "RichEdit1", QStringLiteral("Текст о пересмотре"));
}
