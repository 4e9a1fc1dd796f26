// The right-click menu of text fields and read-only texts: Russian items,
// no key hints, only what works on the text at hand, and "Вставить" through
// the field's own paste.
#include "base/ProgramWide.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

// The items as the user reads them: text, or "-" for a separator, with
// "(off)" after a disabled one.
QStringList itemsOf(const QMenu* menu) {
    QStringList items;
    for (const QAction* a : menu->actions()) {
        if (a->isSeparator())
            items << QStringLiteral("-");
        else
            items << a->text() + (a->isEnabled() ? QString() : QStringLiteral(" (off)"));
    }
    return items;
}

class TextFieldMenu : public ::testing::Test {
protected:
    void SetUp() override { setUpProgramWide(); }
    // A popup that is still open would be what activePopupWidget() returns in the next test, which
    // would then judge the wrong menu. The field is a local of the test body and is already
    // destroyed here.
    void TearDown() override {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }

    // Right-clicks `target` (a field, or a text area's viewport) and returns
    // the menu that opened.
    QMenu* rightClick(QWidget* window, QWidget* target) {
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        // What the window system makes of a right click (Qt Test's clicks
        // stop short of it).
        const QPoint at(5, 5);
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        // sendEvent() returns only when the handler does, so the menu must open without blocking;
        // otherwise it would no longer be the active popup at the return below.
        QApplication::sendEvent(target, &click);
        EXPECT_TRUE(click.isAccepted());
        // Null when no popup is open or it is not a QMenu; the tests check for that, or leave it
        // to choose().
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }

    // Picks the item as a user does with the keys: Down until it is
    // highlighted, then Enter.
    void choose(QMenu* menu, const QString& item) {
        // A failed ASSERT leaves only this function; the calling test goes on to its own checks.
        ASSERT_NE(menu, nullptr) << "no menu opened";
        QAction* wanted = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == item)
                wanted = a;
        ASSERT_NE(wanted, nullptr) << "no item " << item.toStdString();
        // At most one Down for each entry, so an item that the keys cannot reach ends the loop and
        // fails below instead of hanging the test.
        for (qsizetype i = 0; i < menu->actions().size() && menu->activeAction() != wanted; ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        ASSERT_EQ(menu->activeAction(), wanted) << item.toStdString() << " is not reached by Down";
        QTest::keyClick(menu, Qt::Key_Return);
        // Lets events run until the menu has gone; a second rightClick() in the same test could
        // otherwise get the old one back.
        QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
    }
};

TEST_F(TextFieldMenu, LineEditOffersRussianItemsWithoutKeyHints) {
    QLineEdit field;
    field.setText(QStringLiteral("школа"));
    field.selectAll();
    QGuiApplication::clipboard()->setText(QStringLiteral("x"));
    QMenu* menu = rightClick(&field, &field);
    ASSERT_NE(menu, nullptr);
    // setText() leaves no undo history, hence the first two are off. Everything is selected, so
    // cutting, copying and deleting work and selecting all has nothing to add. The "x" on the
    // clipboard keeps pasting on.
    EXPECT_EQ(itemsOf(menu), (QStringList{"Отменить (off)", "Повторить (off)", "-", "Вырезать", "Копировать",
                                          "Вставить", "Удалить", "-", "Выделить всё (off)"}));
    // Qt's standard menus put the key hint after a tab in the item's text, while an action can
    // also carry a shortcut of its own, so both places are checked.
    for (const QAction* a : menu->actions()) {
        EXPECT_FALSE(a->text().contains(QLatin1Char('\t'))) << a->text().toStdString();
        EXPECT_TRUE(a->shortcut().isEmpty()) << a->text().toStdString();
    }
}

TEST_F(TextFieldMenu, ItemsThatCannotWorkAreOff) {
    QLineEdit field;
    QGuiApplication::clipboard()->clear();
    QMenu* menu = rightClick(&field, &field);
    ASSERT_NE(menu, nullptr);
    // With no text, no history and an empty clipboard nothing can act; the items keep their places
    // and are switched off.
    EXPECT_EQ(itemsOf(menu), (QStringList{"Отменить (off)", "Повторить (off)", "-", "Вырезать (off)",
                                          "Копировать (off)", "Вставить (off)", "Удалить (off)", "-",
                                          "Выделить всё (off)"}));
}

TEST_F(TextFieldMenu, CutThenUndoWorkFromTheMenu) {
    QLineEdit field;
    field.setText(QStringLiteral("сад"));
    field.selectAll();
    choose(rightClick(&field, &field), QStringLiteral("Вырезать"));
    EXPECT_EQ(field.text(), QString());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("сад"));
    // The cut gave the field an undo step, so this item is on now.
    choose(rightClick(&field, &field), QStringLiteral("Отменить"));
    EXPECT_EQ(field.text(), QStringLiteral("сад"));
}

TEST_F(TextFieldMenu, PasteGoesThroughTheFieldsOwnRules) {
    QLineEdit field;
    field.setMaxLength(5);
    field.setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[а-я]*")), &field));
    // Eight letters, all allowed by the validator, are cut to the maximum length of 5, which
    // leaves "инсти".
    QGuiApplication::clipboard()->setText(QStringLiteral("институт"));
    choose(rightClick(&field, &field), QStringLiteral("Вставить"));
    EXPECT_EQ(field.text(), QStringLiteral("инсти"));
    field.clear();
    // Three letters fit the length limit, so only the validator can refuse them.
    QGuiApplication::clipboard()->setText(QStringLiteral("abc"));
    choose(rightClick(&field, &field), QStringLiteral("Вставить"));
    EXPECT_EQ(field.text(), QString()) << "the validator refuses Latin letters";
}

TEST_F(TextFieldMenu, ReadOnlyFieldOffersOnlyCopyAndSelectAll) {
    QLineEdit field;
    field.setReadOnly(true);
    field.setText(QStringLiteral("ясли"));
    QMenu* menu = rightClick(&field, &field);
    ASSERT_NE(menu, nullptr);
    // Items that would change the text are left out, not switched off. Copying is off until
    // something is selected.
    EXPECT_EQ(itemsOf(menu), (QStringList{"Копировать (off)", "-", "Выделить всё"}));
}

TEST_F(TextFieldMenu, ReadOnlyTextAreasSelectAndCopy) {
    QTextEdit rich;
    rich.setReadOnly(true);
    rich.setPlainText(QStringLiteral("Пересмотр"));
    QPlainTextEdit plain;
    plain.setReadOnly(true);
    plain.setPlainText(QStringLiteral("хобби"));
    const std::pair<QAbstractScrollArea*, QString> areas[] = {{&rich, "Пересмотр"}, {&plain, "хобби"}};
    for (const auto& [area, text] : areas) {
        // Emptied in each round, so that the text found at the end can only come from the copy.
        QGuiApplication::clipboard()->clear();
        QMenu* menu = rightClick(area, area->viewport());
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(itemsOf(menu), (QStringList{"Копировать (off)", "-", "Выделить всё"}));
        choose(menu, QStringLiteral("Выделить всё"));
        choose(rightClick(area, area->viewport()), QStringLiteral("Копировать"));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
    }
}

TEST_F(TextFieldMenu, MenuKeyOpensTheSameMenu) {
    QLineEdit field;
    field.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));
    QContextMenuEvent fromKeyboard(QContextMenuEvent::Keyboard, QPoint(2, 2), field.mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(&field, &fromKeyboard);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    // Seven items and two separators, as in the lists for editable fields above.
    EXPECT_EQ(menu->actions().size(), 9);
}

}  // namespace
