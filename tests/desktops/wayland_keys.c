/* Types keys into a Wayland compositor as one keyboard that stays for the
 * whole run: a keyboard that appears for one command loses its first key.
 *
 *   wayland_keys virtual|kwin
 *
 * "virtual" is the virtual keyboard of wlroots compositors (sway): the
 * client sends its own keymap (us,ru) and chooses the layout itself. "kwin"
 * is KWin's fake input: KWin's own keymap is used, which the test sets to
 * us,ru with Caps Lock switching the layout (kxkbrc).
 *
 * Commands, one per line on standard input; each is answered with "done"
 * (or "error: …") on standard output once the compositor has taken it:
 *   type TEXT        the text, key by key, Latin and Cyrillic
 *   key COMBO...     keys such as Tab, space, Return, ctrl+s, shift+Tab
 *   sleep SECONDS
 * Keys go out KEY_GAP_MS apart: a quick user's pace. */
#define _GNU_SOURCE
#include <errno.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "fake-input-client-protocol.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"

enum { KEY_GAP_MS = 40, EVDEV_OFFSET = 8, KEY_CAPSLOCK = 58 };

static struct wl_display* display;
static struct wl_seat* seat;
static struct zwp_virtual_keyboard_manager_v1* manager;
static struct zwp_virtual_keyboard_v1* keyboard;
static struct org_kde_kwin_fake_input* fake;
static struct xkb_keymap* keymap;
static xkb_layout_index_t group;  /* the layout the compositor now types in */
static xkb_mod_mask_t held;       /* modifiers held down, for the virtual keyboard's state */

static void global(void* data, struct wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    (void)data;
    if (strcmp(interface, wl_seat_interface.name) == 0 && !seat)
        seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
    else if (strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
        manager = wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1);
    else if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0)
        fake = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, version < 4 ? version : 4);
}
static void global_remove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data, (void)registry, (void)name;
}
static const struct wl_registry_listener registry_listener = {global, global_remove};

static uint32_t now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint32_t)(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

static void pause_ms(long ms) {
    struct timespec t = {ms / 1000, (ms % 1000) * 1000000};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

/* Sends the keyboard's modifier and layout state (virtual keyboard only: it
 * carries its state itself). */
static void send_state(void) {
    if (keyboard)
        zwp_virtual_keyboard_v1_modifiers(keyboard, held, 0, 0, group);
}

static void press(xkb_keycode_t code, bool down) {
    if (keyboard)
        zwp_virtual_keyboard_v1_key(keyboard, now_ms(), code - EVDEV_OFFSET,
                                    down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    else
        org_kde_kwin_fake_input_keyboard_key(fake, code - EVDEV_OFFSET,
                                             down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
}

struct place {
    xkb_keycode_t code;
    xkb_layout_index_t layout;
    xkb_level_index_t level;
};

/* Where a key symbol sits in the keymap: the first layout that has it, at
 * its lowest level. */
static bool find(xkb_keysym_t sym, struct place* at) {
    for (xkb_layout_index_t layout = 0; layout < xkb_keymap_num_layouts(keymap); ++layout)
        for (xkb_level_index_t level = 0; level < 2; ++level)
            for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap); code <= xkb_keymap_max_keycode(keymap); ++code) {
                const xkb_keysym_t* syms;
                if (level < xkb_keymap_num_levels_for_key(keymap, code, layout) &&
                    xkb_keymap_key_get_syms_by_level(keymap, code, layout, level, &syms) == 1 && syms[0] == sym) {
                    at->code = code, at->layout = layout, at->level = level;
                    return true;
                }
            }
    return false;
}

static bool modifier_code(const char* name, xkb_keycode_t* code) {
    struct place at;
    if (!find(xkb_keysym_from_name(name, 0), &at))
        return false;
    *code = at.code;
    return true;
}

static void choose_layout(xkb_layout_index_t layout) {
    if (layout == group)
        return;
    if (keyboard) {
        group = layout;
        send_state();
    } else {
        /* KWin's keymap switches the layout on Caps Lock (grp:caps_toggle). */
        press(KEY_CAPSLOCK + EVDEV_OFFSET, true);
        press(KEY_CAPSLOCK + EVDEV_OFFSET, false);
        group = (group + 1) % xkb_keymap_num_layouts(keymap);
    }
}

static void hold(const char* modifier, bool down) {
    xkb_keycode_t code;
    if (!modifier_code(modifier, &code))
        return;
    xkb_mod_mask_t bit = 0;
    if (strcmp(modifier, "Shift_L") == 0)
        bit = 1u << xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_SHIFT);
    else if (strcmp(modifier, "Control_L") == 0)
        bit = 1u << xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_CTRL);
    else if (strcmp(modifier, "Alt_L") == 0)
        bit = 1u << xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_ALT);
    press(code, down);
    held = down ? held | bit : held & ~bit;
    send_state();
}

/* One key symbol, with Shift where its level needs it. */
static bool strike(xkb_keysym_t sym, const char** modifiers, int count) {
    struct place at;
    if (sym == XKB_KEY_NoSymbol || !find(sym, &at))
        return false;
    choose_layout(modifiers && count ? 0 : at.layout);
    for (int i = 0; i < count; ++i)
        hold(modifiers[i], true);
    if (at.level == 1)
        hold("Shift_L", true);
    press(at.code, true);
    press(at.code, false);
    if (at.level == 1)
        hold("Shift_L", false);
    for (int i = count - 1; i >= 0; --i)
        hold(modifiers[i], false);
    wl_display_roundtrip(display);
    pause_ms(KEY_GAP_MS);
    return true;
}

static bool type_text(const char* text) {
    while (*text) {
        /* One UTF-8 character. */
        unsigned char c = (unsigned char)*text;
        int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        uint32_t cp = length == 1 ? c : c & (0x3F >> (length - 1));
        for (int i = 1; i < length; ++i) {
            if ((text[i] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (text[i] & 0x3F);
        }
        text += length;
        if (!strike(xkb_utf32_to_keysym(cp), NULL, 0))
            return false;
    }
    return true;
}

/* "ctrl+shift+Tab": modifiers, then the key's symbol name. */
static bool key_combo(char* combo) {
    const char* modifiers[3];
    int count = 0;
    char* plus;
    while ((plus = strchr(combo, '+')) && plus[1]) {
        *plus = '\0';
        const char* name = strcmp(combo, "ctrl") == 0 ? "Control_L" : strcmp(combo, "shift") == 0 ? "Shift_L"
                           : strcmp(combo, "alt") == 0 ? "Alt_L" : NULL;
        if (!name || count == 3)
            return false;
        modifiers[count++] = name;
        combo = plus + 1;
    }
    return strike(xkb_keysym_from_name(combo, XKB_KEYSYM_CASE_INSENSITIVE), modifiers, count);
}

static int upload_keymap(void) {
    char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    size_t size = strlen(text) + 1;
    int fd = memfd_create("keymap", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, (off_t)size) != 0)
        return -1;
    char* map = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED)
        return -1;
    memcpy(map, text, size);
    munmap(map, size);
    free(text);
    zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, (uint32_t)size);
    close(fd);
    return 0;
}

int main(int argc, char** argv) {
    const bool kwin = argc == 2 && strcmp(argv[1], "kwin") == 0;
    if (argc != 2 || (!kwin && strcmp(argv[1], "virtual") != 0)) {
        fprintf(stderr, "usage: wayland_keys virtual|kwin\n");
        return 2;
    }
    display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "wayland_keys: no Wayland display\n");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);

    struct xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
    const struct xkb_rule_names names = {"evdev", "pc105", "us,ru", "", "grp:caps_toggle"};
    keymap = context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : NULL;
    if (!keymap) {
        fprintf(stderr, "wayland_keys: no keymap\n");
        return 1;
    }
    if (kwin) {
        if (!fake) {
            fprintf(stderr, "wayland_keys: the compositor offers no fake input\n");
            return 1;
        }
        org_kde_kwin_fake_input_authenticate(fake, "taldrin tests", "keys typed by the tests");
    } else {
        if (!manager || !seat) {
            fprintf(stderr, "wayland_keys: the compositor offers no virtual keyboard\n");
            return 1;
        }
        keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager, seat);
        if (upload_keymap() != 0) {
            fprintf(stderr, "wayland_keys: the keymap could not be sent\n");
            return 1;
        }
        send_state();
    }
    if (wl_display_roundtrip(display) < 0) {
        fprintf(stderr, "wayland_keys: the compositor refused the keyboard\n");
        return 1;
    }
    printf("ready\n");
    fflush(stdout);

    char* line = NULL;
    size_t capacity = 0;
    ssize_t length;
    while ((length = getline(&line, &capacity, stdin)) > 0) {
        if (line[length - 1] == '\n')
            line[--length] = '\0';
        bool ok = true;
        if (strncmp(line, "type ", 5) == 0) {
            ok = type_text(line + 5);
        } else if (strncmp(line, "key ", 4) == 0) {
            for (char* combo = strtok(line + 4, " "); combo && ok; combo = strtok(NULL, " "))
                ok = key_combo(combo);
        } else if (strncmp(line, "sleep ", 6) == 0) {
            pause_ms((long)(atof(line + 6) * 1000));
        } else {
            ok = false;
        }
        ok = ok && wl_display_roundtrip(display) >= 0;
        printf(ok ? "done\n" : "error: %s\n", line);
        fflush(stdout);
    }
    free(line);
    return 0;
}
