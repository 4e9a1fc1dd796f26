// Taldrin: prepares the list for reviewing one's past in reverse order.
#include "base/GuardedApplication.h"
#include "base/Messages.h"
#include "base/ProgramWide.h"
#include "help/AppIcon.h"
#include "shell/TForm1.h"
#include "shell/WindowSet.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Without a display the toolkit would only print a crash message.
bool displayMissing() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const auto unset = [](const char* name) {
        const char* v = std::getenv(name);
        return !v || !*v;
    };
    return unset("DISPLAY") && unset("WAYLAND_DISPLAY") && unset("QT_QPA_PLATFORM");
#else
    return false;
#endif
}

}  // namespace

int main(int argc, char** argv) {
    if (displayMissing()) {
        std::fputs("Taldrin is a desktop program and needs a display, but none is set (DISPLAY is empty).\n"
                   "To run it on a virtual display:  xvfb-run -a -s '-screen 0 1280x1024x24' taldrin\n",
                   stderr);
        return 1;
    }
    GuardedApplication app(argc, argv);
    // ASCII names: the window class "Taldrin" and the desktop file's name let
    // task bars match the windows to the launcher, which shows "Пересмотр".
    QApplication::setApplicationName(QStringLiteral("Taldrin"));
    QApplication::setDesktopFileName(QStringLiteral(TALDRIN_APP_ID));
    setUpProgramWide();
    QApplication::setWindowIcon(applicationIcon());

    createWindowSet();
    Form1->setWindowIconText(applicationTitle());
    Form1->showCentred();
    const int code = QApplication::exec();
    destroyWindowSet();
    return code;
}
