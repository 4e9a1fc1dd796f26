// The right-click menu of every text field and read-only text of the
// program promises no key: in this program Ctrl+X ends it and Ctrl+A opens
// "О программе".
#include "help/TForm3.h"
#include "help/TForm4.h"
#include "list/Tzapros.h"
#include "shell/TForm1.h"
#include "shell/WindowSet.h"
#include "tests/support/RunningProgram.h"

#include <QAbstractScrollArea>
#include <QContextMenuEvent>
#include <QMenu>
#include <gtest/gtest.h>

namespace {

// Object names of a window and of a field in it. They are looked up inside the test, since the
// windows do not exist yet when the parameters are listed.
struct Field {
    const char* window;
    const char* name;
};

class TextFieldMenus : public RunningProgram, public ::testing::WithParamInterface<Field> {};

TEST_P(TextFieldMenus, MenuIsRussianAndNamesNoKeys) {
    QWidget* window = nullptr;
    for (QWidget* w : {static_cast<QWidget*>(Form1), static_cast<QWidget*>(zapros), static_cast<QWidget*>(Form3),
                       static_cast<QWidget*>(Form4)})
        if (w->objectName() == QLatin1String(GetParam().window))
            window = w;
    ASSERT_NE(window, nullptr);
    QWidget* field = window->findChild<QWidget*>(QLatin1String(GetParam().name));
    ASSERT_NE(field, nullptr);
    // Apart from the main window, the windows start hidden, and the field must be on screen for
    // its menu.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // A text area takes the right click on its viewport.
    QWidget* target = field;
    if (auto* area = qobject_cast<QAbstractScrollArea*>(field))
        target = area->viewport();
    const QPoint at(4, 4);
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    // The event is handled before sendEvent returns, and the popup is read right after it, so the
    // menu has to open without a loop of its own.
    QApplication::sendEvent(target, &click);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    const QStringList russian{"Отменить", "Повторить", "Вырезать", "Копировать", "Вставить", "Удалить", "Выделить всё"};
    for (const QAction* a : menu->actions()) {
        if (a->isSeparator())
            continue;
        EXPECT_TRUE(russian.contains(a->text())) << a->text().toStdString();
        EXPECT_TRUE(a->shortcut().isEmpty()) << a->text().toStdString();
    }
    // An empty menu would pass the loop above without a single check.
    EXPECT_TRUE(menu->actions().size() >= 3);
    // An open popup keeps hold of mouse and keyboard, so it is closed before the windows are torn
    // down.
    menu->close();
}

// Test names must be unique and three fields are called RichEdit1, so the window's name goes in
// front, as in "TForm3_RichEdit1".
INSTANTIATE_TEST_SUITE_P(Shell, TextFieldMenus,
                         ::testing::Values(Field{"Tzapros", "zstring"}, Field{"TForm1", "RichEdit1"},
                                           Field{"TForm3", "RichEdit1"}, Field{"TForm4", "RichEdit1"}),
                         [](const auto& info) { return std::string(info.param.window) + "_" + info.param.name; });

}  // namespace
