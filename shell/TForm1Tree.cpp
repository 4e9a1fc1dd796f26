// The main window's passage and tree-page handlers.
#include "shell/TForm1.h"

#include "base/ErrorHandler.h"
#include "base/Stage.h"
#include "list/ListBoxSphereList.h"
#include "tree/Passage.h"
#include "tree/RecollectionView.h"
#include "tree/TreeStage.h"
#include "ui_TForm1.h"

#include <QAction>
#include <QApplication>

#include <algorithm>

void TForm1::setUpTreePage() {
    treeStage_ = std::make_unique<TreeStage>(*ui->tree, this);
    connect(ui->next, &QPushButton::clicked, this, guarded(this, &TForm1::nextClick));
    connect(ui->N3, &QAction::triggered, this, guarded(this, &TForm1::N3Click));
    connect(ui->N4, &QAction::triggered, this, guarded(this, &TForm1::N4Click));
    connect(treeStage_->addRootAction(), &QAction::triggered, this, guarded(this, &TForm1::N12Click));
    connect(treeStage_->addSubItemAction(), &QAction::triggered, this, guarded(this, &TForm1::N9Click));
    connect(treeStage_->renameAction(), &QAction::triggered, this, guarded(this, &TForm1::N11Click));
    connect(treeStage_->deleteAction(), &QAction::triggered, this, guarded(this, &TForm1::N10Click));
}

void TForm1::nextClick() {
    // The list page goes for good, with every control of the list stage.
    // The one with the keyboard goes last: Qt passes the keyboard of a
    // control that is hidden on to the next one shown, and a screen reader
    // would announce each leaving control in turn; once no other is left,
    // the keyboard waits for the tree.
    QList<QWidget*> leaving{ui->page1, ui->list1, ui->next, ui->exit, ui->Button3,
                            ui->Button4, ui->Button5, ui->Button6, ui->RichEdit1};
    const QWidget* focused = QApplication::focusWidget();
    std::stable_partition(leaving.begin(), leaving.end(),
                          [focused](QWidget* w) { return !(focused && (w == focused || w->isAncestorOf(focused))); });
    for (QWidget* w : leaving)
        w->hide();
    placeForTreeStage(this, [this](int lost) {
        // The tree gives up the height the screen lacks; "Выход" stays
        // below it, on the screen.
        for (QWidget* w : {static_cast<QWidget*>(ui->page2), static_cast<QWidget*>(ui->tree)})
            w->resize(w->width(), w->height() - lost);
        ui->Button1->move(ui->Button1->x(), ui->Button1->y() - lost);
    });
    stage = 2;
    ui->page2->show();
    FillTree();
    ui->tree->setFocus(Qt::OtherFocusReason);
}

void TForm1::FillTree() {
    treeStage_->fillTree(*list_);
}

void TForm1::N3Click() {
    treeStage_->openFile();
}

void TForm1::N4Click() {
    treeStage_->saveFile();
}

void TForm1::N12Click() {
    treeStage_->addRootItem();
}

void TForm1::N9Click() {
    treeStage_->addSubItem();
}

void TForm1::N11Click() {
    treeStage_->renameSelected();
}

void TForm1::N10Click() {
    treeStage_->deleteSelected();
}

TreeStage& TForm1::treeStage() {
    return *treeStage_;
}
