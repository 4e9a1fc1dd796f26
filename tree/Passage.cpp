#include "tree/Passage.h"

#include "base/WindowPlacement.h"
#include "list/SphereList.h"

#include <QWidget>

void placeForTreeStage(QWidget* window) {
    // The frame's size is known only once the window manager has framed it
    // (the main window has long been shown when the passage runs).
    whenFramed(window, [window] {
        window->move(window->pos().x(), 0);
        setOuterSize(window, kTreeStageOuterSize);
    });
}

void appendListAsRoots(RecollectionTree& tree, const SphereList& list) {
    TreeBatch batch(tree);
    const int rows = list.count();
    for (int i = 0; i < rows; ++i)
        tree.appendRoot(list.rowText(i));
}
