#pragma once
// Placeholder until the tree page lands.
#include <QTreeView>

class RecollectionView : public QTreeView {
public:
    explicit RecollectionView(QWidget* parent = nullptr) : QTreeView(parent) {}
};
