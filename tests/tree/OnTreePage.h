#pragma once
// The running program on its tree page, and the ways tests name and read
// its nodes: by a path of texts ("Школа/Двор") and by what is selected.

#include "outline/Cp1251.h"
#include "shell/TForm1.h"
#include "shell/WindowSet.h"
#include "tests/support/RunningProgram.h"
#include "tests/tree/TreeShape.h"
#include "tree/RecollectionModel.h"
#include "tree/RecollectionView.h"
#include "tree/TreeStage.h"
#include "ui_TForm1.h"

#include <gtest/gtest.h>

#include <string>

class OnTreePage : public RunningProgram {
protected:
    RecollectionTree& tree() { return Form1->treeStage().tree(); }
    RecollectionView* view() { return Form1->form()->tree; }
    QModelIndex indexOf(const char* path) {
        const NodeId node = shape::find(tree(), path);
        EXPECT_NE(node, NoNode) << path;
        return Form1->treeStage().model().indexOf(node);
    }
    /// The selected node's text, or "<none>".
    std::string selected() {
        const NodeId n = view()->selectedNode();
        return n == NoNode ? "<none>" : cp1251::toUtf8(tree().text(n));
    }
};
