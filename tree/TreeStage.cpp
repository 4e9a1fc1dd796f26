/*
 * Joins the tree, its model, the view, the popup menu and the file commands. Adding and deleting
 * work on tree_ directly, while the selection is read from the view and renaming goes through the
 * view's editor.
 */
#include "tree/TreeStage.h"

#include "tree/FileCommands.h"
#include "tree/FileDialogs.h"
#include "tree/Passage.h"
#include "tree/RecollectionModel.h"
#include "tree/RecollectionView.h"
#include "tree/TreeCommands.h"

#include <QAction>
#include <QMenu>

namespace {

QAction* menuItem(QMenu* menu, QWidget* view, const char* name, const QString& caption, const QKeySequence& key) {
    auto* action = new QAction(caption, menu);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(key);
    // Only with the focus in the view itself: not in its in-place editor,
    // not on the page's button.
    action->setShortcutContext(Qt::WidgetShortcut);
    action->setShortcutVisibleInContextMenu(true);
    menu->addAction(action);
    // A widget shortcut fires only for a widget that holds the action, so being in the menu is not
    // enough. The menu, as parent, still owns it.
    view->addAction(action);
    return action;
}

}  // namespace

TreeStage::TreeStage(RecollectionView& view, QWidget* window)
    : view_(view), model_(std::make_unique<RecollectionModel>(tree_)) {
    // Fetched first because setModel installs a new selection model and leaves the old one for the
    // caller to delete.
    QItemSelectionModel* oldSelection = view_.selectionModel();
    view_.setModel(model_.get());
    delete oldSelection;

    menu_ = new QMenu(window);
    menu_->setObjectName(QStringLiteral("PopupMenu1"));
    n12_ = menuItem(menu_, &view_, "N12", QStringLiteral("Добавить Корневой пункт"), QKeySequence(Qt::Key_Insert));
    n9_ = menuItem(menu_, &view_, "N9", QStringLiteral("Добавить подпункт"),
                   QKeySequence(Qt::ShiftModifier | Qt::Key_Insert));
    n11_ = menuItem(menu_, &view_, "N11", QStringLiteral("Переименовать"), QKeySequence(Qt::Key_F2));
    n10_ = menuItem(menu_, &view_, "N10", QStringLiteral("Удалить"), QKeySequence(Qt::Key_Delete));
    view_.setContextMenu(menu_);

    dialogs_ = std::make_unique<QtFileDialogs>(window);
    files_ = std::make_unique<FileCommands>(tree_, *dialogs_);
}

TreeStage::~TreeStage() {
    // The view outlives us (it belongs to the window's form).
    view_.setContextMenu(nullptr);
    // Detached here, while model_ still exists: members are destroyed only after this body.
    view_.setModel(nullptr);
}

void TreeStage::fillTree(const SphereList& list) {
    appendListAsRoots(tree_, list);
}

void TreeStage::addRootItem() {
    ::addRootItem(tree_);
}

void TreeStage::addSubItem() {
    ::addSubItem(tree_, view_.selectedNode());
}

void TreeStage::renameSelected() {
    const NodeId selected = view_.selectedNode();
    if (selected != NoNode)
        view_.editNode(selected);
}

void TreeStage::deleteSelected() {
    const NodeId selected = view_.selectedNode();
    if (selected == NoNode)
        return;
    // Chosen while the node still has its place among its siblings. Deleting the only root gives
    // NoNode, which selectNode then receives.
    const NodeId successor = successorAfterDelete(tree_, selected);
    deleteItem(tree_, selected);
    view_.selectNode(successor);
}

void TreeStage::openFile() {
    files_->open();
}

void TreeStage::saveFile() {
    files_->save();
}

void TreeStage::setFileDialogs(std::unique_ptr<FileDialogs> dialogs) {
    // The commands keep the names they remember.
    files_->setDialogs(*dialogs);
    dialogs_ = std::move(dialogs);
}
