#pragma once
// The list page's commands, as plain logic over any sphere list.

class SphereList;

/// "Удалить": deletes the selected row; nothing when none is selected.
void deleteSelectedRow(SphereList& list);
/// "Вверх": moves the selected row up one place, selection along.
void moveSelectedRowUp(SphereList& list);
/// "Вниз": moves the selected row down one place, selection along.
void moveSelectedRowDown(SphereList& list);
/// Swaps the texts of rows a and b; a selection on either follows its text.
void exchangeRows(SphereList& list, int a, int b);
