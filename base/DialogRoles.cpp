#include "base/DialogRoles.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace {

constexpr char kAnnouncedAsDialog[] = "taldrinAnnouncedAsDialog";

QAccessibleInterface* dialogRole(const QString& className, QObject* object) {
    // Asked once per class of the object, most derived first: subclasses
    // that Qt knows better (QDialog, QMainWindow, QMenu...) are answered
    // before their QWidget base is reached.
    if (className != QLatin1String("QWidget") || !object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (!widget->isWindow())
        return nullptr;
    const Qt::WindowType type = widget->windowType();
    if (type != Qt::Dialog && type != Qt::Tool && !widget->property(kAnnouncedAsDialog).toBool())
        return nullptr;
    return new QAccessibleWidget(widget, QAccessible::Dialog);
}

}  // namespace

void installDialogRoles() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(dialogRole);
}

void announceAsDialog(QWidget* window) {
    window->setProperty(kAnnouncedAsDialog, true);
    // Qt may have made and cached the window's interface already, before it
    // was marked (Qt 6.8 does when the constructor sets the title); that one
    // is dropped, so that the next query asks the factory above again.
    QAccessibleInterface* cached = QAccessible::queryAccessibleInterface(window);
    if (cached && cached->role() != QAccessible::Dialog)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(cached));
}
