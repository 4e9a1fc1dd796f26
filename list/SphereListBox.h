#pragma once
// The list page's list box: Qt's QListWidget, except that a row made
// current while the keyboard is elsewhere is neither announced nor read as
// focused (base/AccessibleItemView.h). "Удалить", "Вверх" and "Вниз" move
// the current row while the keyboard stays on the button, and a screen
// reader must go on hearing the button.

#include <QListWidget>

class SphereListBox : public QListWidget {
public:
    explicit SphereListBox(QWidget* parent = nullptr);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
};
