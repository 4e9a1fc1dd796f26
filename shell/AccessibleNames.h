#pragma once
// What a screen reader announces for the controls that show no caption of
// their own: the text areas, the list, the tree, the entry field and the
// picture. Buttons and labels are announced by their captions.

/// Names the controls of the window set; called once it is created.
void nameControls();
