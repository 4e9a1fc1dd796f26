#pragma once
// The program's connection to the X server, for the few X11 requests Qt
// does not offer. Built where TALDRIN_X11 is set (Linux builds).

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

/// The connection when the program runs on Qt's X11 platform, else nullptr
/// (other platforms may answer for X11 too, without a connection).
inline xcb_connection_t* x11Connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}
