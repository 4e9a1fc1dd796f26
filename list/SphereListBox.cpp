#include "list/SphereListBox.h"

#include "base/AccessibleItemView.h"

namespace {

QAccessibleInterface* readAsList(const QString&, QObject* object) {
    if (auto* box = dynamic_cast<SphereListBox*>(object))
        return new AccessibleItemView(box, QAccessible::List);
    return nullptr;
}

}  // namespace

SphereListBox::SphereListBox(QWidget* parent) : QListWidget(parent) {
    static const bool readable = (QAccessible::installFactory(readAsList), true);
    (void)readable;
}

void SphereListBox::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // QListView's own only adds the focus announcement of the new row,
    // which Qt 6.4 makes also while the keyboard is elsewhere (6.8 asks
    // for the focus itself).
    if (hasFocus())
        QListWidget::currentChanged(current, previous);
    else
        QAbstractItemView::currentChanged(current, previous);
}
