#include "base/AccessibleStates.h"

#if defined(TALDRIN_ATSPI)
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QGuiApplication>

namespace {

// An AT-SPI object reference: the bus name of the program and the object's
// path, D-Bus type (so).
struct SpiReference {
    QString bus;
    QDBusObjectPath path;
};

QDBusArgument& operator<<(QDBusArgument& out, const SpiReference& ref) {
    out.beginStructure();
    out << ref.bus << ref.path;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, SpiReference& ref) {
    in.beginStructure();
    in >> ref.bus >> ref.path;
    in.endStructure();
    return in;
}

}  // namespace

Q_DECLARE_METATYPE(SpiReference)

namespace {

// Qt's AT-SPI bridge connects to the accessibility bus under this name and
// publishes each object at kObjectPrefix + its unique id (the same path a
// screen reader reads the object at). Should a Qt release do otherwise, the
// connection is not found and nothing is sent.
const QString kBridgeConnection = QStringLiteral("a11y");
const QString kObjectPrefix = QStringLiteral("/org/a11y/atspi/accessible/");

void sendAtSpiState(QAccessibleInterface* object, const QString& state, bool on) {
    if (QGuiApplication::platformName() != QLatin1String("xcb") &&
        QGuiApplication::platformName() != QLatin1String("wayland"))
        return;
    const QDBusConnection bus(kBridgeConnection);
    if (!bus.isConnected() || !QAccessible::isActive())
        return;
    static const bool registered = [] {
        qDBusRegisterMetaType<SpiReference>();
        return true;
    }();
    (void)registered;
    const QString path = kObjectPrefix + QString::number(QAccessible::uniqueId(object));
    QDBusMessage signal =
        QDBusMessage::createSignal(path, QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("StateChanged"));
    const SpiReference self{bus.baseService(), QDBusObjectPath(path)};
    const SpiReference application{bus.baseService(), QDBusObjectPath(kObjectPrefix + QStringLiteral("root"))};
    signal << state << (on ? 1 : 0) << 0 << QVariant::fromValue(QDBusVariant(QVariant::fromValue(self)))
           << QVariant::fromValue(application);
    bus.send(signal);
}

}  // namespace
#endif

void announceStateChange(QAccessibleInterface* object, QAccessible::State changed) {
    if (!object || !QAccessible::isActive())
        return;
    QAccessibleStateChangeEvent event(object, changed);
    QAccessible::updateAccessibility(&event);
#if defined(TALDRIN_ATSPI)
    const QAccessible::State now = object->state();
    if (changed.expandable)
        sendAtSpiState(object, QStringLiteral("expandable"), now.expandable);
    if (changed.expanded)
        sendAtSpiState(object, QStringLiteral("expanded"), now.expanded);
    if (changed.collapsed)
        sendAtSpiState(object, QStringLiteral("collapsed"), now.collapsed);
#endif
}
