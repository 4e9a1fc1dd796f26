// What a screen reader learns about the program's windows: a name for every
// control, the dialog role for the entry dialog and the help windows.
#include "help/TForm3.h"
#include "help/TForm4.h"
#include "list/Tzapros.h"
#include "shell/TForm1.h"
#include "shell/WindowSet.h"
#include "tests/support/RunningProgram.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

// Compares object names in a fixed order and returns null when none matches. Each global window is
// dereferenced on the way to the match, so all four must exist before the call: looking for
// "Tzapros" reads Form1 first.
QWidget* windowNamed(const QString& name) {
    for (QWidget* w : {static_cast<QWidget*>(Form1), static_cast<QWidget*>(zapros), static_cast<QWidget*>(Form3),
                       static_cast<QWidget*>(Form4)})
        if (w->objectName() == name)
            return w;
    return nullptr;
}

// One row of the table below. The strings are UTF-8 and must outlive the tests, which literals do.
struct Announced {
    const char* window;
    const char* control;  // empty: the window itself
    QAccessible::Role role;
    const char* name;
};

class Accessibility : public RunningProgram, public ::testing::WithParamInterface<Announced> {};

TEST_P(Accessibility, ControlIsAnnouncedByNameAndRole) {
    const Announced& a = GetParam();
    QWidget* window = windowNamed(QString::fromUtf8(a.window));
    ASSERT_NE(window, nullptr);
    // An empty control string picks the window itself. The search covers nested children but
    // starts at the row's window, because "RichEdit1" exists in three of them.
    QWidget* w = *a.control ? window->findChild<QWidget*>(QString::fromUtf8(a.control)) : window;
    ASSERT_NE(w, nullptr) << a.control;
    // Qt keeps ownership of the interface, so it must not be deleted here.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), a.role);
    // toStdString gives UTF-8, so the name must equal the row's literal exactly.
    EXPECT_EQ(iface->text(QAccessible::Name).toStdString(), a.name);
}

INSTANTIATE_TEST_SUITE_P(
    Shell, Accessibility,
    ::testing::Values(Announced{"TForm1", "", QAccessible::Window, "Taldrin v1.0"},
                      Announced{"TForm1", "list1", QAccessible::List, "Сферы деятельности"},
                      Announced{"TForm1", "RichEdit1", QAccessible::EditableText, "Подсказка"},
                      Announced{"TForm1", "tree", QAccessible::Tree, "Дерево воспоминаний"},
                      Announced{"Tzapros", "", QAccessible::Dialog, "Ввод"},
                      Announced{"Tzapros", "zstring", QAccessible::EditableText, "Введите запись"},
                      Announced{"TForm3", "", QAccessible::Dialog, "О программе"},
                      Announced{"TForm3", "Image1", QAccessible::Graphic, "Рисунок: зелёная голова"},
                      Announced{"TForm3", "RichEdit1", QAccessible::EditableText, "О программе"},
                      Announced{"TForm4", "", QAccessible::Dialog, "О пересмотре"},
                      Announced{"TForm4", "RichEdit1", QAccessible::EditableText, "Текст о пересмотре"}),
    [](const auto& info) {
        // The window comes first to keep test names unique: "TForm1_RichEdit1" beside
        // "TForm3_RichEdit1". A row without a control gives just "TForm1", with no trailing
        // underscore.
        return std::string(info.param.window) + (*info.param.control ? "_" : "") + info.param.control;
    });

// Any control a user can reach or look at, added later too, has a name.
TEST_F(RunningProgram, EveryControlHasAName) {
    // This list is separate from the one in windowNamed; a new window is checked here only once it
    // is added.
    for (QWidget* window : {static_cast<QWidget*>(Form1), static_cast<QWidget*>(zapros),
                            static_cast<QWidget*>(Form3), static_cast<QWidget*>(Form4)}) {
        for (QWidget* w : window->findChildren<QWidget*>()) {
            const auto* label = qobject_cast<QLabel*>(w);
            // QTextEdit and QPlainTextEdit are unrelated classes, so both are tested. Header views
            // are item views too and are left out. A label with text is named by that text; one
            // without, such as a picture, needs a name set for it.
            const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                                 qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
                                 (qobject_cast<QAbstractItemView*>(w) && !qobject_cast<QHeaderView*>(w)) ||
                                 (label && label->text().isEmpty());
            // Qt's own helpers (the menu bar's overflow button) are Qt's.
            if (!control || w->window() != window || w->objectName().startsWith(QLatin1String("qt_")))
                continue;
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
            ASSERT_NE(iface, nullptr);
            // A missing name does not stop the loop, so one run reports all nameless controls,
            // whereas a missing interface ends the test.
            EXPECT_FALSE(iface->text(QAccessible::Name).isEmpty())
                << window->objectName().toStdString() << "." << w->objectName().toStdString() << " has no name";
        }
    }
}

}  // namespace
