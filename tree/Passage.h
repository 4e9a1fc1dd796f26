#pragma once
// The steps of the passage from the list page to the tree page that need
// no knowledge of the main window's controls.

#include "outline/RecollectionTree.h"

#include <QSize>
#include <functional>

class QWidget;
class SphereList;

/// The main window's outer size (frame, caption and menu bar included) on
/// the tree page.
inline constexpr QSize kTreeStageOuterSize(369, 564);

/// Moves the window's top edge to screen row 0, keeping its left edge, and
/// gives it the tree page's outer size; where the monitor's work area is
/// lower than that (a large scale factor, a small screen), the window is as
/// high as the work area and `shorten` is told how many pixels the page
/// loses, so that nothing of it lies off the screen.
void placeForTreeStage(QWidget* window, const std::function<void(int lost)>& shorten);

/// Appends one root per row of the list, in list order, each with exactly
/// the row's text. The view is told once, at the end; when the tree is full
/// the roots appended so far stay and the failure passes on.
void appendListAsRoots(RecollectionTree& tree, const SphereList& list);
