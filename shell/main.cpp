// Taldrin: prepares the list for reviewing one's past in reverse order.
#include "GuardedApplication.h"
#include "Messages.h"
#include "ProgramFont.h"
#include "TForm1.h"
#include "WindowSet.h"
#include "AppIcon.h"

int main(int argc, char** argv) {
    GuardedApplication app(argc, argv);
    QApplication::setApplicationName(applicationTitle());
    QApplication::setFont(programFont());
    QApplication::setWindowIcon(applicationIcon());

    createWindowSet();
    Form1->showCentred();
    const int code = QApplication::exec();
    destroyWindowSet();
    return code;
}
