/*
 * Builds the program's four windows into the globals through which they are reached, gives them
 * what needs all of them to exist, and tears them down in reverse order, resetting each pointer to
 * null after its delete.
 */
#include "shell/WindowSet.h"

#include "base/ActivationHandBack.h"
#include "base/WindowFont.h"
#include "help/TForm3.h"
#include "help/TForm4.h"
#include "list/ListBoxSphereList.h"
#include "list/Tzapros.h"
#include "shell/AccessibleNames.h"
#include "shell/TForm1.h"

TForm1* Form1 = nullptr;
Tzapros* zapros = nullptr;
TForm3* Form3 = nullptr;
TForm4* Form4 = nullptr;

void createWindowSet() {
    Form1 = new TForm1;
    // Form1 and its list are passed in here, so Form1 has to be constructed first.
    zapros = new Tzapros(Form1->sphereList(), Form1);
    Form3 = new TForm3;
    Form4 = new TForm4;
    for (QWidget* window : {static_cast<QWidget*>(Form1), static_cast<QWidget*>(zapros),
                            static_cast<QWidget*>(Form3), static_cast<QWidget*>(Form4)})
        holdProgramFont(window);
    // Runs only now, when all four pointers are set.
    nameControls();
    // The entry dialog hands the activation back to the main window itself.
    for (QWidget* w : {static_cast<QWidget*>(Form1), static_cast<QWidget*>(Form3), static_cast<QWidget*>(Form4)})
        handActivationOnWhenHidden(w);
}

void destroyWindowSet() {
    delete Form4;
    Form4 = nullptr;
    delete Form3;
    Form3 = nullptr;
    delete zapros;  // owned by Form1 too; deleting it first detaches it
    zapros = nullptr;
    delete Form1;
    Form1 = nullptr;
}
