#include "base/ProgramEvents.h"

#include "base/ActivationHandBack.h"
#include "base/MenuKeys.h"
#include "base/ProgramFont.h"
#include "base/TextFieldMenu.h"
#include "base/TypeAhead.h"

#include <QApplication>
#include <QPointer>

namespace {

class ProgramEvents : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            // The main menu's keys act from every window of the program, and
            // a key a menu item takes never reaches the focused control (an
            // edit field would keep Ctrl+X, Ctrl+A and Ctrl+C for itself).
            if (menuKeyEvent(watched, event))
                return true;
            // Keys typed at once after a window appears belong to it, though
            // the window manager may still give them to another window.
            return typeAheadEvent(watched, event);
        case QEvent::ContextMenu:
            // Every text field, Qt's own dialogs' included, gets the
            // program's menu, which promises no key that does something else
            // in this program.
            return textFieldMenuEvent(watched, event);
        case QEvent::WindowActivate:
        case QEvent::Hide:
            // The order the windows were worked in, and the activation
            // handed on when the program hides the active window; first, so
            // that the keys typed meanwhile follow the window handed to.
            activationEvent(watched, event);
            typeAheadEvent(watched, event);
            return false;
        case QEvent::Show:
        case QEvent::MouseButtonPress:
            // A modal box takes the keys typed as it appears; a click ends
            // that, as the user has chosen where to work.
            typeAheadEvent(watched, event);
            return false;
        case QEvent::ApplicationFontChange:
            // A platform theme (qt6ct, the KDE integration) sets its own
            // application font, at start and whenever the desktop's setting
            // changes; the windows are laid out for the program's font.
            if (watched == qApp && QApplication::font() != programFont())
                QApplication::setFont(programFont());
            return false;
        default:
            return false;
        }
    }
};

}  // namespace

void routeProgramEvents() {
    static QPointer<ProgramEvents> filter;  // gone with the application
    if (filter)
        return;
    filter = new ProgramEvents(qApp);
    qApp->installEventFilter(filter);
}
