#include "list/SphereListBox.h"

void SphereListBox::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // QListView's own only adds the focus announcement of the new row.
    if (hasFocus())
        QListWidget::currentChanged(current, previous);
    else
        QAbstractItemView::currentChanged(current, previous);
}
