// The main window's passage and tree-page handlers.
#include "TForm1.h"

#include "TreeStage.h"

void TForm1::setUpTreePage() {}
void TForm1::nextClick() {}
void TForm1::FillTree() {}
void TForm1::N3Click() {}
void TForm1::N4Click() {}
void TForm1::N12Click() {}
void TForm1::N9Click() {}
void TForm1::N11Click() {}
void TForm1::N10Click() {}
TreeStage& TForm1::treeStage() { return *treeStage_; }
