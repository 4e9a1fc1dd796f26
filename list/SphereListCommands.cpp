/*
 * Deletes the selected row of a list, or moves it one place by swapping its text with the
 * neighbour's. Both moves test that the neighbour exists and then go through exchangeRows, which
 * checks no index itself.
 */
#include "list/SphereListCommands.h"

#include "list/SphereList.h"

namespace {

// Drawing is resumed also when a step of the change fails.
class UpdateGuard {
public:
    explicit UpdateGuard(SphereList& list) : list_(list) { list_.beginUpdate(); }
    ~UpdateGuard() { list_.endUpdate(); }
    UpdateGuard(const UpdateGuard&) = delete;
    UpdateGuard& operator=(const UpdateGuard&) = delete;

private:
    SphereList& list_;
};

}  // namespace

void deleteSelectedRow(SphereList& list) {
    list.remove(list.selectedIndex());
}

void moveSelectedRowUp(SphereList& list) {
    const int i = list.selectedIndex();
    if (i - 1 >= 0)
        exchangeRows(list, i, i - 1);
}

void moveSelectedRowDown(SphereList& list) {
    const int i = list.selectedIndex();
    // Without the first test an index of -1 would pass in a non-empty list and swap rows -1 and 0.
    if (i >= 0 && i + 1 <= list.count() - 1)
        exchangeRows(list, i, i + 1);
}

void exchangeRows(SphereList& list, int a, int b) {
    UpdateGuard guard(list);
    // Both texts are copied before the first write, which overwrites row a.
    const std::string textA = list.rowText(a);
    const std::string textB = list.rowText(b);
    list.setRowText(a, textB);
    list.setRowText(b, textA);
    const int selected = list.selectedIndex();
    if (selected == a)
        list.select(b);
    else if (selected == b)
        list.select(a);
}
