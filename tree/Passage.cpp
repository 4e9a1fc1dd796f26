#include "tree/Passage.h"

#include "base/WindowPlacement.h"
#include "list/SphereList.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

void placeForTreeStage(QWidget* window, const std::function<void(int lost)>& shorten) {
    // The frame's size is known only once the window manager has framed it
    // (the main window has long been shown when the passage runs).
    whenFramed(window, [window, shorten] {
        QSize outer = kTreeStageOuterSize;
        const QScreen* monitor = monitorOf(window);
        const int lost = monitor ? std::max(0, outer.height() - monitor->availableGeometry().height()) : 0;
        outer.rheight() -= lost;
        window->move(window->pos().x(), 0);
        setOuterSize(window, outer);
        if (lost > 0)
            shorten(lost);
    });
}

void appendListAsRoots(RecollectionTree& tree, const SphereList& list) {
    TreeBatch batch(tree);
    const int rows = list.count();
    for (int i = 0; i < rows; ++i)
        tree.appendRoot(list.rowText(i));
}
