#pragma once
// The tree page's working parts: the recollection tree, its model on the
// view, the context menu PopupMenu1 with its four commands, and the file
// commands. The main window owns one and delegates its handlers to it.

#include "outline/RecollectionTree.h"

#include <memory>

class FileCommands;
class FileDialogs;
class QAction;
class QMenu;
class QWidget;
class RecollectionModel;
class RecollectionView;
class SphereList;

class TreeStage {
public:
    /// `window` owns the menu and the file dialogs.
    TreeStage(RecollectionView& view, QWidget* window);
    ~TreeStage();

    RecollectionTree& tree() { return tree_; }
    RecollectionModel& model() { return *model_; }
    RecollectionView& view() { return view_; }

    /// PopupMenu1 and its items. The items' shortcuts (Ins, Shift+Ins, F2,
    /// Del) act only while the focus is in the view itself.
    QMenu& contextMenu() { return *menu_; }
    QAction* addRootAction() const { return n12_; }
    QAction* addSubItemAction() const { return n9_; }
    QAction* renameAction() const { return n11_; }
    QAction* deleteAction() const { return n10_; }

    /// The passage's FillTree: one root per list row.
    void fillTree(const SphereList& list);

    void addRootItem();
    void addSubItem();
    void renameSelected();
    void deleteSelected();

    void openFile();
    void saveFile();
    FileCommands& fileCommands() { return *files_; }
    /// Replaces the dialogs (a test plays the user's choice with them).
    void setFileDialogs(std::unique_ptr<FileDialogs> dialogs);

private:
    RecollectionTree tree_;
    RecollectionView& view_;
    std::unique_ptr<RecollectionModel> model_;
    QMenu* menu_;
    QAction* n12_;
    QAction* n9_;
    QAction* n11_;
    QAction* n10_;
    std::unique_ptr<FileDialogs> dialogs_;
    std::unique_ptr<FileCommands> files_;
};
