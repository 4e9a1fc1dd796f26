/*
 * Gives line edits and text areas a Russian context menu, built afresh for each request.
 * textFieldMenuEvent finds the field behind the event's receiver, createTextFieldMenu picks a
 * builder by the field's type, and the builder enables each item from the field's state at that
 * moment.
 */
#include "base/TextFieldMenu.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

// The menu is the connection's context and a child of the field, so a handler holding the raw
// field pointer is disconnected when either goes.
QAction* addItem(QMenu* menu, const QString& text, bool enabled, auto&& run) {
    QAction* action = menu->addAction(text);
    action->setEnabled(enabled);
    QObject::connect(action, &QAction::triggered, menu, run);
    return action;
}

bool clipboardHasText() {
    return !QGuiApplication::clipboard()->text().isEmpty();
}

QMenu* lineEditMenu(QLineEdit* edit) {
    auto* menu = new QMenu(edit);
    const bool editable = !edit->isReadOnly();
    const bool selected = edit->hasSelectedText();
    // Cut and copy stay grey unless the text is displayed as typed, which keeps masked text off
    // the clipboard; deleting needs only a selection.
    const bool shown = edit->echoMode() == QLineEdit::Normal;
    if (editable) {
        addItem(menu, QStringLiteral("Отменить"), edit->isUndoAvailable(), [edit] { edit->undo(); });
        addItem(menu, QStringLiteral("Повторить"), edit->isRedoAvailable(), [edit] { edit->redo(); });
        menu->addSeparator();
        addItem(menu, QStringLiteral("Вырезать"), selected && shown, [edit] { edit->cut(); });
    }
    addItem(menu, QStringLiteral("Копировать"), selected && shown, [edit] { edit->copy(); });
    if (editable) {
        // paste() runs the field's own rules on what comes in.
        addItem(menu, QStringLiteral("Вставить"), clipboardHasText(), [edit] { edit->paste(); });
        // Without a selection del() would take the character after the caret, so the item is grey
        // then.
        addItem(menu, QStringLiteral("Удалить"), selected, [edit] { edit->del(); });
    }
    menu->addSeparator();
    // In a field holding "abc" the item works while "ab" is selected, and is grey once all three
    // characters are.
    addItem(menu, QStringLiteral("Выделить всё"), !edit->text().isEmpty() && edit->selectedText() != edit->text(),
            [edit] { edit->selectAll(); });
    return menu;
}

// QTextEdit and QPlainTextEdit offer the same calls under the same names.
template <class Edit>
QMenu* textAreaMenu(Edit* edit) {
    auto* menu = new QMenu(edit);
    const bool editable = !edit->isReadOnly();
    const bool selected = edit->textCursor().hasSelection();
    const bool empty = edit->document()->isEmpty();
    if (editable) {
        addItem(menu, QStringLiteral("Отменить"), edit->document()->isUndoAvailable(), [edit] { edit->undo(); });
        addItem(menu, QStringLiteral("Повторить"), edit->document()->isRedoAvailable(), [edit] { edit->redo(); });
        menu->addSeparator();
        addItem(menu, QStringLiteral("Вырезать"), selected, [edit] { edit->cut(); });
    }
    addItem(menu, QStringLiteral("Копировать"), selected, [edit] { edit->copy(); });
    if (editable) {
        addItem(menu, QStringLiteral("Вставить"), edit->canPaste(), [edit] { edit->paste(); });
        // textCursor() returns a copy, but removing through it edits the shared document.
        addItem(menu, QStringLiteral("Удалить"), selected, [edit] { edit->textCursor().removeSelectedText(); });
    }
    menu->addSeparator();
    addItem(menu, QStringLiteral("Выделить всё"), !empty, [edit] { edit->selectAll(); });
    return menu;
}

// A text area's right-click arrives at its viewport, the menu key at the
// area itself.
QWidget* textFieldOf(QObject* receiver) {
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (!widget)
        return nullptr;
    if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QTextEdit*>(widget) ||
        qobject_cast<QPlainTextEdit*>(widget))
        return widget;
    // The viewport is a direct child of its area; comparing with viewport() keeps out the area's
    // other children.
    auto* area = qobject_cast<QAbstractScrollArea*>(widget->parentWidget());
    if (area && area->viewport() == widget &&
        (qobject_cast<QTextEdit*>(area) || qobject_cast<QPlainTextEdit*>(area)))
        return area;
    return nullptr;
}

}  // namespace

QMenu* createTextFieldMenu(QWidget* field) {
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        return lineEditMenu(edit);
    if (auto* edit = qobject_cast<QTextEdit*>(field))
        return textAreaMenu(edit);
    if (auto* edit = qobject_cast<QPlainTextEdit*>(field))
        return textAreaMenu(edit);
    return nullptr;
}

bool textFieldMenuEvent(QObject* receiver, QEvent* event) {
    if (event->type() != QEvent::ContextMenu)
        return false;
    QWidget* field = textFieldOf(receiver);
    if (!field || field->contextMenuPolicy() != Qt::DefaultContextMenu)
        return false;
    // Not null here, since textFieldOf returns only the three types handled there.
    QMenu* menu = createTextFieldMenu(field);
    // popup() returns at once, so the menu must free itself; otherwise closed menus would pile up
    // as children of the field.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
    event->accept();
    return true;
}
