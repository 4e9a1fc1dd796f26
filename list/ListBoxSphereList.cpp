/*
 * Keeps the rows and the selection in a QListWidget alone, so the box is the only state to keep
 * right. Text is Windows-1251 outside and QString inside, converted on each read and write.
 * rowText() and setRowText() use the item unchecked, so their index must lie in 0 to count() - 1.
 */
#include "list/ListBoxSphereList.h"

#include "base/Cp1251Input.h"
#include "list/ListErrors.h"
#include "outline/Errors.h"

#include <QListWidget>
#include <QStyledItemDelegate>

namespace {

// Rows are 13 pixels high, as the page is laid out for.
class RowHeight : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(13);
        return s;
    }
};

}  // namespace

ListBoxSphereList::ListBoxSphereList(QListWidget* box) : box_(box) {
    // A view does not own its delegate; the box deletes it as its parent.
    box_->setItemDelegate(new RowHeight(box_));
}

int ListBoxSphereList::count() const {
    return box_->count();
}

std::string ListBoxSphereList::rowText(int index) const {
    return toCp1251(box_->item(index)->text());
}

int ListBoxSphereList::append(const std::string& text) {
    if (static_cast<std::size_t>(box_->count()) >= capacity_)
        throw EOutOfResources(kInsertLineError);
    box_->addItem(fromCp1251(text));
    return box_->count() - 1;
}

void ListBoxSphereList::remove(int index) {
    if (index < 0 || index >= box_->count())
        return;
    // Read before takeItem(), which shifts the rows and may move the selection.
    const bool wasSelected = index == selectedIndex();
    // takeItem() hands the item over to the caller, who must delete it.
    delete box_->takeItem(index);
    // The view would move the selection to a neighbour; the list leaves none.
    if (wasSelected)
        box_->clearSelection();
}

int ListBoxSphereList::selectedIndex() const {
    // Asks for the selection, since clearSelection() leaves the current row set.
    const QList<QListWidgetItem*> selected = box_->selectedItems();
    return selected.isEmpty() ? -1 : box_->row(selected.first());
}

void ListBoxSphereList::select(int index) {
    if (index < 0 || index >= box_->count()) {
        box_->clearSelection();
        return;
    }
    box_->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    box_->scrollToItem(box_->item(index));
}

void ListBoxSphereList::setRowText(int index, const std::string& text) {
    box_->item(index)->setText(fromCp1251(text));
}

void ListBoxSphereList::beginUpdate() {
    box_->setUpdatesEnabled(false);
}

void ListBoxSphereList::endUpdate() {
    box_->setUpdatesEnabled(true);
    box_->viewport()->update();
}
