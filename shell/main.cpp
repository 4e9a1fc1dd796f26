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

// In a Wayland session that also runs an X server (XWayland: Plasma and
// GNOME do), the program is an X11 client unless the user chose a platform.
// As a Wayland client it would lose keys: Qt drops every key the compositor
// still sends to a window that a modal box or file dialog, just shown, blocks
// (the X11 platform lets the program take them), and the windows would be
// placed by the compositor, not as the program places them. Without an X
// server it runs on Wayland.
void preferX11InAWaylandSession() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    if (set("DISPLAY") && set("WAYLAND_DISPLAY") && !set("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "xcb;wayland", 0);
#endif
}

}  // namespace

int main(int argc, char** argv) {
    preferX11InAWaylandSession();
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
