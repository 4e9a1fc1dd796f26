#include "base/WindowKinds.h"

#include "base/DialogRoles.h"

#include <QGuiApplication>
#include <QIcon>
#include <QIconEngine>
#include <QWidget>

namespace {

// An icon that is there but has no image: a null icon would fall back to
// the application icon, this one leaves the caption without any.
class NoImage : public QIconEngine {
public:
    void paint(QPainter*, const QRect&, QIcon::Mode, QIcon::State) override {}
    QPixmap pixmap(const QSize&, QIcon::Mode, QIcon::State) override { return {}; }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {}; }
    bool isNull() override { return false; }
    QIconEngine* clone() const override { return new NoImage; }
};

}  // namespace

void setFreeStandingFrame(QWidget* window, FrameKind kind) {
    const Qt::WindowFlags frame = Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                  Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;
    // X11 managers keep dialogs and utility windows above the rest of the
    // program even without a transient hint, so there the window is a plain
    // one; the hints above still ask for a close box only, and screen
    // readers still hear a dialog.
    announceAsDialog(window);
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        window->setWindowFlags(Qt::Window | frame);
    else
        window->setWindowFlags((kind == FrameKind::Tool ? Qt::Tool : Qt::Dialog) | frame);
}

void showNoWindowIcon(QWidget* window) {
    window->setWindowIcon(QIcon(new NoImage));
}
