/*
 * Asks the X server about the program's windows and sends requests to the window manager, all over
 * the connection Qt already has open. The queries read properties of a window or of the root
 * window, mostly as lists of 32-bit items, and turn an absent property into an empty or zero
 * result. The requests are client messages sent to the root window; they return before the manager
 * has acted, so a caller has to wait for the effect. Clicks and keys go through the xdotool
 * program instead, so they arrive as input from the server.
 */
#include "tests/support/X11Windows.h"

#include <QGuiApplication>
#include <QProcess>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace x11 {

namespace {

xcb_connection_t* connection() {
    // The native interface is null when Qt runs on another platform than X11. The connection stays
    // Qt's property, so nothing here disconnects it.
    auto* native = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return native ? native->connection() : nullptr;
}

xcb_window_t root() {
    return xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
}

xcb_window_t id(const QWidget* window) {
    return xcb_window_t(window->winId());
}

xcb_atom_t atom(const char* name) {
    xcb_connection_t* c = connection();
    // xcb hands out replies allocated with malloc, hence std::free as the deleter. The 0 after the
    // connection lets the server create a name it does not know yet, so NONE means the request
    // itself failed.
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The 32-bit items of a property, empty when it is absent.
QList<uint32_t> property32(xcb_window_t window, const char* name) {
    xcb_connection_t* c = connection();
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20),
                               nullptr),
        &std::free);
    QList<uint32_t> items;
    // An absent property still gets a reply, with format 0, so this check covers it as well as
    // items of another width.
    if (!reply || reply->format != 32)
        return items;
    const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 12 bytes are 3 items.
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    for (int i = 0; i < count; ++i)
        items.append(data[i]);
    return items;
}

// A request to the window manager as EWMH and ICCCM define them.
void sendToManager(xcb_window_t window, const char* type, std::initializer_list<uint32_t> data) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom(type);
    // A client message has room for five 32-bit items, so `data` may hold no more than five. Slots
    // a shorter list leaves out stay zero from the initialisation above.
    int i = 0;
    for (uint32_t d : data)
        event.data.data32[i++] = d;
    // The message goes to the root window with the masks a window manager listens for there; the
    // window it concerns travels inside the event.
    xcb_send_event(connection(), 0, root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    // xcb buffers requests, so without the flush the message could stay in the program while a
    // test waits for its effect.
    xcb_flush(connection());
}

}  // namespace

WmState wmState(const QWidget* window) {
    const QList<uint32_t> state = property32(id(window), "WM_STATE");
    return state.isEmpty() ? WmState::Missing : WmState(state.first());
}

unsigned transientFor(const QWidget* window) {
    const QList<uint32_t> owner = property32(id(window), "WM_TRANSIENT_FOR");
    return owner.isEmpty() ? 0 : owner.first();
}

QList<unsigned> icon(const QWidget* window) {
    QList<unsigned> images;
    for (uint32_t item : property32(id(window), "_NET_WM_ICON"))
        images.append(item);
    return images;
}

QList<unsigned> stacking() {
    QList<unsigned> order;
    for (uint32_t w : property32(root(), "_NET_CLIENT_LIST_STACKING"))
        order.append(w);
    return order;
}

bool isAbove(const QWidget* upper, const QWidget* lower) {
    const QList<unsigned> order = stacking();
    const qsizetype u = order.indexOf(id(upper));
    const qsizetype l = order.indexOf(id(lower));
    // A window the manager does not list has index -1. Without the two range checks, a listed
    // `upper` at 1 would count as above an unlisted `lower` at -1.
    return u >= 0 && l >= 0 && u > l;
}

QString windowManagerName() {
    const QList<uint32_t> check = property32(root(), "_NET_SUPPORTING_WM_CHECK");
    if (check.isEmpty())
        return {};
    xcb_connection_t* c = connection();
    // The name is text in 8-bit items, which property32 would drop, so it is read separately from
    // the window the root property points to.
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(
            c, xcb_get_property(c, 0, check.first(), atom("_NET_WM_NAME"), XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
            nullptr),
        &std::free);
    if (!reply)
        return {};
    return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply.get())),
                             xcb_get_property_value_length(reply.get()));
}

void iconify(const QWidget* window) {
    constexpr uint32_t iconicState = 3;
    sendToManager(id(window), "WM_CHANGE_STATE", {iconicState});
}

void moveByManager(const QWidget* window, int x, int y) {
    // The first item packs gravity, flags and source: 1 + 256 + 512 + 8192 = 8961. The flags
    // announce only x and y, so the zeros sent for width and height do not resize the window.
    constexpr uint32_t xAndY = (1 << 8) | (1 << 9), fromPager = 2 << 12, northWest = 1;
    sendToManager(id(window), "_NET_MOVERESIZE_WINDOW", {northWest | xAndY | fromPager, uint32_t(x), uint32_t(y), 0, 0});
}

void activateFromTaskBar(const QWidget* window) {
    constexpr uint32_t fromPager = 2;
    sendToManager(id(window), "_NET_ACTIVE_WINDOW", {fromPager, XCB_CURRENT_TIME, 0});
}

void closeBox(const QWidget* window) {
    constexpr uint32_t fromPager = 2;
    sendToManager(id(window), "_NET_CLOSE_WINDOW", {XCB_CURRENT_TIME, fromPager});
}

bool clickOnServer(const QWidget* widget) {
    const QPoint at = widget->mapToGlobal(widget->rect().center());
    // execute waits for xdotool to end and gives a negative value when it cannot be started, so
    // that also returns false. True means the click was sent, not that the program has handled it.
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()),
                                                         QString::number(at.y()), QStringLiteral("click"),
                                                         QStringLiteral("1")}) == 0;
}

bool pressKeysOnServer(const QString& keys) {
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}) == 0;
}

}  // namespace x11
