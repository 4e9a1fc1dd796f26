/*
 * Rebuilds the X server's raw key presses and releases as Qt key events and offers them to one
 * callback before Qt handles them. A native event filter, made on first use, follows focus events
 * to know which window has the keyboard, then translates each key with the server's own layout
 * through libxkbcommon. That layout is read when a key first needs it and kept until a reread is
 * asked for, which only drops it. Without a callback, events pass on to Qt untouched.
 */
#include "base/X11Keys.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QWidget>

#if TALDRIN_X11
#include "base/X11Connection.h"
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>
#endif

namespace {

#if TALDRIN_X11

// The keys that Qt names by themselves; any other key is named after the
// character it types, in upper case, as Qt does.
int qtKey(xkb_keysym_t sym) {
    struct Named {
        xkb_keysym_t sym;
        int key;
    };
    static const Named named[] = {
        {XKB_KEY_Return, Qt::Key_Return},       {XKB_KEY_KP_Enter, Qt::Key_Enter},
        {XKB_KEY_Tab, Qt::Key_Tab},             {XKB_KEY_ISO_Left_Tab, Qt::Key_Backtab},
        {XKB_KEY_Escape, Qt::Key_Escape},       {XKB_KEY_BackSpace, Qt::Key_Backspace},
        {XKB_KEY_Delete, Qt::Key_Delete},       {XKB_KEY_KP_Delete, Qt::Key_Delete},
        {XKB_KEY_Insert, Qt::Key_Insert},       {XKB_KEY_Home, Qt::Key_Home},
        {XKB_KEY_End, Qt::Key_End},             {XKB_KEY_Left, Qt::Key_Left},
        {XKB_KEY_Right, Qt::Key_Right},         {XKB_KEY_Up, Qt::Key_Up},
        {XKB_KEY_Down, Qt::Key_Down},           {XKB_KEY_Page_Up, Qt::Key_PageUp},
        {XKB_KEY_Page_Down, Qt::Key_PageDown},  {XKB_KEY_Shift_L, Qt::Key_Shift},
        {XKB_KEY_Shift_R, Qt::Key_Shift},       {XKB_KEY_Control_L, Qt::Key_Control},
        {XKB_KEY_Control_R, Qt::Key_Control},   {XKB_KEY_Alt_L, Qt::Key_Alt},
        {XKB_KEY_Alt_R, Qt::Key_Alt},           {XKB_KEY_Super_L, Qt::Key_Meta},
        {XKB_KEY_Super_R, Qt::Key_Meta},        {XKB_KEY_Caps_Lock, Qt::Key_CapsLock},
        {XKB_KEY_Menu, Qt::Key_Menu},           {XKB_KEY_space, Qt::Key_Space},
    };
    // The table goes first because Return, Tab, Escape and Backspace also have control characters
    // as their Unicode values: Return would otherwise come out as 13, not Qt::Key_Return.
    for (const Named& n : named)
        if (n.sym == sym)
            return n.key;
    if (sym >= XKB_KEY_F1 && sym <= XKB_KEY_F12)
        return Qt::Key_F1 + int(sym - XKB_KEY_F1);
    // Both s and S end as 0x53, Qt::Key_S. A keysym without a character gives 0, and one above
    // 0xFFFF would not fit the single char16_t below.
    const uint32_t unicode = xkb_keysym_to_utf32(sym);
    if (unicode == 0 || unicode > 0xFFFF)
        return Qt::Key_unknown;
    return QChar(char16_t(unicode)).toUpper().unicode();
}

// X reports the state from just before the event, so pressing Shift alone carries no
// ShiftModifier, while releasing it does.
Qt::KeyboardModifiers qtModifiers(uint16_t state, xkb_keysym_t sym) {
    Qt::KeyboardModifiers mods;
    if (state & XCB_MOD_MASK_SHIFT)
        mods |= Qt::ShiftModifier;
    if (state & XCB_MOD_MASK_CONTROL)
        mods |= Qt::ControlModifier;
    if (state & XCB_MOD_MASK_1)
        mods |= Qt::AltModifier;
    if (state & XCB_MOD_MASK_4)
        mods |= Qt::MetaModifier;
    if (sym >= XKB_KEY_KP_Space && sym <= XKB_KEY_KP_9)
        mods |= Qt::KeypadModifier;
    return mods;
}

class Interceptor : public QAbstractNativeEventFilter {
public:
    std::function<bool(QWidget*, const QKeyEvent&)> take;

    void forgetLayout() {
        if (state_)
            xkb_state_unref(state_);
        if (keymap_)
            xkb_keymap_unref(keymap_);
        // readLayout() takes a non-null state_ as a layout ready for use, so the released pointers
        // must not stay. context_ survives and serves the next reading.
        state_ = nullptr;
        keymap_ = nullptr;
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (!take || eventType != "xcb_generic_event_t")
            return false;
        const auto* generic = static_cast<const xcb_generic_event_t*>(message);
        // The top bit only marks events made with SendEvent, so it is masked off before the type
        // is compared.
        const uint8_t type = generic->response_type & 0x7f;
        if (type == XCB_FOCUS_IN) {
            // Where the keyboard is, in the order of the server's events
            // (Qt learns it only later); the pointer's passing is no focus.
            const auto* focus = static_cast<const xcb_focus_in_event_t*>(message);
            if (focus->detail != XCB_NOTIFY_DETAIL_POINTER)
                focused_ = focus->event;
            return false;
        }
        if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
            return false;
        const auto* key = static_cast<const xcb_key_press_event_t*>(message);
        // Zero must not be looked up: internalWinId() is 0 for a widget with no native window yet,
        // and such a widget would match. If the focused window is no top-level widget, the window
        // named in the event is tried.
        QWidget* window = windowWithId(focused_ ? focused_ : key->event);
        if (!window)
            window = windowWithId(key->event);
        if (!window || !readLayout())
            return false;
        // The modifiers and the layout group in force as the key was typed.
        xkb_state_update_mask(state_, key->state & 0xff, 0, 0, 0, 0, (key->state >> 13) & 3);
        // State 0x2001, for example, was split above into Shift and group 1, the second layout.
        // Ctrl+S gives the keysym s here, but the text below is the control character 0x13.
        const xkb_keysym_t sym = xkb_state_key_get_one_sym(state_, key->detail);
        char text[64] = {};
        xkb_state_key_get_utf8(state_, key->detail, text, sizeof text);
        const QKeyEvent event(type == XCB_KEY_PRESS ? QEvent::KeyPress : QEvent::KeyRelease, qtKey(sym),
                              qtModifiers(key->state, sym), key->detail, sym, key->state,
                              QString::fromUtf8(text));
        return take(window, event);
    }

private:
    static QWidget* windowWithId(xcb_window_t id) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->internalWinId() == id)
                return w;
        return nullptr;
    }

    bool readLayout() {
        if (state_)
            return true;
        xcb_connection_t* c = x11Connection();
        if (!c)
            return false;
        // The XKB extension has to be set up before the device and keymap requests. If that fails,
        // context_ stays null and the next key tries again.
        if (!context_) {
            if (!xkb_x11_setup_xkb_extension(c, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                             XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr,
                                             nullptr))
                return false;
            context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        }
        const int32_t device = xkb_x11_get_core_keyboard_device_id(c);
        if (!context_ || device < 0)
            return false;
        keymap_ = xkb_x11_keymap_new_from_device(context_, c, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
        state_ = keymap_ ? xkb_x11_state_new_from_device(keymap_, c, device) : nullptr;
        return state_ != nullptr;
    }

    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;
    xcb_window_t focused_ = 0;
};

// Needs the application object, on which the filter is installed. The one instance is never
// deleted, so the pointer the application holds stays valid.
Interceptor* interceptor() {
    static Interceptor* one = [] {
        auto* i = new Interceptor;
        qApp->installNativeEventFilter(i);
        return i;
    }();
    return one;
}

#endif

}  // namespace

// A later call replaces the earlier callback, and an empty function turns the interception off.
void interceptX11Keys(std::function<bool(QWidget*, const QKeyEvent&)> take) {
#if TALDRIN_X11
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        interceptor()->take = std::move(take);
#else
    (void)take;
#endif
}

void rereadX11KeyboardLayout() {
#if TALDRIN_X11
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        interceptor()->forgetLayout();
#endif
}
