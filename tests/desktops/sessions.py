"""The desktops the program is tried on, each started headless for one run:
the compositor or window manager, one keyboard that stays for the whole run,
and a way to read the screen where the compositor offers one.

Every session lives in a runtime folder of its own (XDG_RUNTIME_DIR) and on
the session bus the caller runs in (dbus-run-session), so parallel runs do
not meet. Run as an ordinary user: sway refuses to run as root.
"""
import glob
import json
import os
import shutil
import subprocess
import tempfile
import time

START_SECONDS = 30  # how long a compositor may take to come up on a busy machine
SCREEN = (1280, 1024)


def walk(node):
    """Every node of sway's tree of outputs, workspaces and windows."""
    yield node
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        yield from walk(child)


def titled(name, title):
    return title(name) if callable(title) else name == title


def wait_for_x11_window(env, title):
    def active():
        out = subprocess.run(["xdotool", "getactivewindow", "getwindowname"], env=env, capture_output=True,
                             text=True).stdout
        return out.endswith("\n") and titled(out[:-1], title)
    return wait_until(active, START_SECONDS, f"the window {title}")


def describe_x11(env):
    """The windows on an X screen and the active one, for a failure's report
    (a picture of an X11 screen shows nothing of the windows under a
    compositing manager)."""
    def run(*argv):
        return subprocess.run(argv, env=env, capture_output=True, text=True).stdout.strip()
    names = [run("xdotool", "getwindowname", w) for w in run("xdotool", "search", "--onlyvisible", "--name", "").split()]
    return f"windows shown: {[n for n in names if n]}; active: {run('xdotool', 'getactivewindow', 'getwindowname')!r}"


class SessionError(Exception):
    pass


def wait_until(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise SessionError(f"{what}: not within {seconds} s")


class LineKeys:
    """Keys through tests/desktops/wayland_keys: one command per line, each
    answered once the compositor has taken it."""

    def __init__(self, program, kind, env):
        self.process = subprocess.Popen([program, kind], env=env, text=True, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE)
        if self.process.stdout.readline().strip() != "ready":
            raise SessionError(f"the key client ({kind}) did not start")

    def _send(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        answer = self.process.stdout.readline().strip()
        if answer != "done":
            raise SessionError(f"the key client could not type {line!r}: {answer!r}")

    def text(self, text):
        self._send("type " + text)

    def keys(self, *combos):
        self._send("key " + " ".join(combos))

    def close(self):
        self.process.stdin.close()
        self.process.wait(timeout=10)


class XdotoolKeys:
    """Keys through the X server's test extension. Latin text only: xdotool
    would remap a keycode for each Cyrillic letter, and the window manager's
    re-grab of its keys then loses keys in the server."""

    def __init__(self, env):
        self.env = env

    def text(self, text):
        subprocess.run(["xdotool", "type", "--delay", "40", text], env=self.env, check=True)

    def keys(self, *combos):
        subprocess.run(["xdotool", "key", "--delay", "40", *combos], env=self.env, check=True)

    def close(self):
        pass


class MutterKeys:
    """Keys through Mutter's remote desktop interface on the session bus: one
    session, started once, for the whole run. Keys go as key codes of the
    US layout, Mutter's own; Latin text only."""

    def __init__(self):
        import dbus
        bus = dbus.SessionBus()
        desktop = bus.get_object("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop")
        path = dbus.Interface(desktop, "org.gnome.Mutter.RemoteDesktop").CreateSession()
        self.session = dbus.Interface(bus.get_object("org.gnome.Mutter.RemoteDesktop", path),
                                      "org.gnome.Mutter.RemoteDesktop.Session")
        self.session.Start()
        # The seat gets its keyboard with the first key: one Shift, before
        # the program is there, so that no key of the road is the first.
        self._strike([EVDEV["shift"]])

    def _strike(self, codes):
        for c in codes:
            self.session.NotifyKeyboardKeycode(c, True)
        for c in reversed(codes):
            self.session.NotifyKeyboardKeycode(c, False)
        time.sleep(0.04)

    def text(self, text):
        for ch in text:
            shifted = ch in SHIFTED
            self._strike(([EVDEV["shift"]] if shifted else []) + [EVDEV[SHIFTED.get(ch, ch.lower())]])

    def keys(self, *combos):
        for combo in combos:
            self._strike([EVDEV[k] for k in combo.split("+")])

    def close(self):
        try:
            self.session.Stop()
        except Exception:  # noqa: BLE001 - the compositor may be gone already
            pass


# Linux key codes of the US layout, for what the tests type.
EVDEV = dict(zip("qwertyuiop", range(16, 26))) | dict(zip("asdfghjkl", range(30, 39))) | \
    dict(zip("zxcvbnm", range(44, 51))) | dict(zip("1234567890", range(2, 12))) | \
    {"-": 12, "=": 13, ",": 51, ".": 52, "/": 53, " ": 57, "space": 57, "Tab": 15, "Return": 28, "Escape": 1,
     "Up": 103, "Down": 108, "ctrl": 29, "shift": 42, "alt": 56}
SHIFTED = {"_": "-", "+": "="} | {c.upper(): c for c in "abcdefghijklmnopqrstuvwxyz"}


class Session:
    """One desktop: start() brings it up, stop() takes it down with
    everything it started. `env` is the environment for a client of it."""

    name = "?"
    wayland = True
    cyrillic = True  # whether its keyboard can type Cyrillic letters
    # Whether the program runs there as a Wayland client. Qt then drops the
    # keys the compositor still sends to a window that a modal box or file
    # dialog, just shown, blocks: the road waits for such a window to have
    # the keyboard before typing into it.
    native_wayland_client = True

    def __init__(self, key_client):
        self.key_client = key_client
        self.runtime = tempfile.mkdtemp(prefix="taldrin-session-")
        os.chmod(self.runtime, 0o700)
        self.log_path = os.path.join(self.runtime, "compositor.log")
        self.processes = []
        self.keyboard = None
        self.env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime, XDG_CONFIG_HOME=os.path.join(self.runtime, "config"))
        for k in ("WAYLAND_DISPLAY", "DISPLAY", "QT_QPA_PLATFORM", "SWAYSOCK"):
            self.env.pop(k, None)
        os.makedirs(self.env["XDG_CONFIG_HOME"])

    def spawn(self, argv, env=None):
        log = open(self.log_path, "a")
        p = subprocess.Popen(argv, env=env or self.env, stdout=log, stderr=subprocess.STDOUT)
        self.processes.append(p)
        return p

    def log(self):
        try:
            with open(self.log_path, errors="replace") as f:
                return f.read()[-3000:]
        except OSError:
            return ""

    def wait_for_wayland_socket(self, compositor):
        def socket():
            if compositor.poll() is not None:
                raise SessionError(f"{self.name} ended at start:\n{self.log()}")
            names = [os.path.basename(p) for p in glob.glob(os.path.join(self.runtime, "wayland-*"))
                     if not p.endswith(".lock")] + [os.path.basename(p) for p in glob.glob(os.path.join(self.runtime, "taldrin-*"))
                                                    if not p.endswith(".lock")]
            return names[0] if names else None
        self.env["WAYLAND_DISPLAY"] = wait_until(socket, START_SECONDS, f"{self.name}'s Wayland socket")

    def client_env(self):
        """What the program is started with: Qt's Wayland platform on a
        Wayland session, xcb on an X11 one."""
        env = dict(self.env, QT_QPA_PLATFORM="wayland" if self.wayland else "xcb")
        return env

    def screenshot(self, path):
        """A picture of the whole screen as PNG, or False where the session
        offers none."""
        return False

    def describe(self):
        return ""

    def wait_for_window(self, title):
        """True once the window that has the keyboard bears this title (a
        function of the title, or the title itself); None where the session
        cannot tell."""
        return None

    def stop(self):
        if self.keyboard:
            try:
                self.keyboard.close()
            except Exception:  # noqa: BLE001
                pass
        for p in reversed(self.processes):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        shutil.rmtree(self.runtime, ignore_errors=True)


class Sway(Session):
    name = "sway (Wayland)"

    def start(self):
        config = os.path.join(self.runtime, "sway.conf")
        with open(config, "w") as f:
            f.write(f"output HEADLESS-1 resolution {SCREEN[0]}x{SCREEN[1]} position 0 0 background #204060 solid_color\n"
                    "xwayland disable\n")
        env = dict(self.env, WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1", WLR_RENDERER="pixman")
        sway = self.spawn(["sway", "-c", config], env)
        self.wait_for_wayland_socket(sway)
        self.env["SWAYSOCK"] = wait_until(lambda: (glob.glob(os.path.join(self.runtime, "sway-ipc.*.sock")) or [None])[0],
                                          START_SECONDS, "sway's IPC socket")
        self.keyboard = LineKeys(self.key_client, "virtual", self.env)

    def screenshot(self, path):
        subprocess.run(["grim", path], env=self.env, check=True)
        return True

    def wait_for_window(self, title):
        def focused():
            tree = subprocess.run(["swaymsg", "-t", "get_tree"], env=self.env, capture_output=True, text=True).stdout
            return any(n.get("focused") and n.get("type") in ("con", "floating_con") and titled(n.get("name"), title)
                       for n in walk(json.loads(tree or "{}")))
        return wait_until(focused, START_SECONDS, f"the window {title}")


class KWinWayland(Session):
    name = "KWin (Wayland)"
    kwin_arguments = []

    def start(self):
        # KWin's keymap: the us and ru layouts, Caps Lock switching between them.
        with open(os.path.join(self.env["XDG_CONFIG_HOME"], "kxkbrc"), "w") as f:
            f.write("[Layout]\nLayoutList=us,ru\nOptions=grp:caps_toggle\nResetOldOptions=true\nUse=true\n")
        env = dict(self.env, KWIN_WAYLAND_NO_PERMISSION_CHECKS="1")
        kwin = self.spawn(["kwin_wayland", "--virtual", "--width", str(SCREEN[0]), "--height", str(SCREEN[1]),
                           "--socket", "taldrin-kwin", "--no-lockscreen", "--no-global-shortcuts",
                           "--no-kactivities"] + self.kwin_arguments, env)
        self.wait_for_wayland_socket(kwin)
        self.keyboard = LineKeys(self.key_client, "kwin", self.env)


class OnAnXServer:
    """What a session tells of the program's windows where the program is an
    X11 client: read from the X server (DISPLAY)."""

    def wait_for_window(self, title):
        return wait_for_x11_window(self.env, title)

    def describe(self):
        return describe_x11(self.env)


class KWinXWayland(OnAnXServer, KWinWayland):
    """Plasma's Wayland session as it runs the program by default: KWin with
    its XWayland, the program started as in the session (its platform not
    chosen), an X11 client there."""
    name = "KWin (Wayland) with XWayland"
    native_wayland_client = False

    def start(self):
        # What KWin gives the programs of its session, DISPLAY among it,
        # written out by one such program.
        session_env = os.path.join(self.runtime, "session.env")
        script = os.path.join(self.runtime, "session.sh")
        with open(script, "w") as f:
            f.write(f"#!/bin/sh\nenv > {session_env}.part && mv {session_env}.part {session_env}\nexec sleep 3600\n")
        os.chmod(script, 0o755)
        self.kwin_arguments = ["--xwayland", "--exit-with-session", script]
        # KWin puts its X server's socket there, and only where the folder
        # is already (on a desktop it always is).
        if not os.path.isdir("/tmp/.X11-unix"):
            os.mkdir("/tmp/.X11-unix")
            os.chmod("/tmp/.X11-unix", 0o1777)
        super().start()

        def display():
            try:
                with open(session_env) as f:
                    return next((line.split("=", 1)[1].strip() for line in f if line.startswith("DISPLAY=")), None)
            except OSError:
                return None
        self.env["DISPLAY"] = wait_until(display, START_SECONDS, "KWin's XWayland")

    def client_env(self):
        env = dict(self.env)
        env.pop("QT_QPA_PLATFORM", None)
        return env


class MutterWayland(Session):
    name = "Mutter (Wayland)"
    cyrillic = False

    def start(self):
        mutter = self.spawn(["mutter", "--headless", "--wayland", "--no-x11", "--virtual-monitor",
                             f"{SCREEN[0]}x{SCREEN[1]}", "--wayland-display", "taldrin-mutter"])
        self.wait_for_wayland_socket(mutter)
        self.keyboard = wait_until(self._remote_desktop, START_SECONDS, "Mutter's remote desktop")

    def _remote_desktop(self):
        try:
            return MutterKeys()
        except Exception:  # noqa: BLE001 - not on the bus yet
            return None


class X11Session(OnAnXServer, Session):
    """Xvfb with a window manager on it."""
    wayland = False
    cyrillic = False
    native_wayland_client = False
    manager = []

    def start(self):
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-noreset", "-nolisten", "tcp", "-screen", "0",
                                 f"{SCREEN[0]}x{SCREEN[1]}x24"], pass_fds=(write_end,), env=self.env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(xvfb)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            number = f.readline().strip()
        if not number:
            raise SessionError("Xvfb did not start")
        self.env["DISPLAY"] = ":" + number
        self.spawn(self.manager)

        def managed():
            out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env, capture_output=True,
                                 text=True).stdout
            return "window id" in out
        wait_until(managed, START_SECONDS, f"{self.name} managing the screen")
        self.keyboard = XdotoolKeys(self.env)



class KWinX11(X11Session):
    name = "KWin (X11)"
    manager = ["kwin_x11", "--replace"]


class MutterX11(X11Session):
    name = "Mutter (X11)"
    manager = ["mutter", "--x11", "--replace", "--sm-disable"]


SESSIONS = {"sway": Sway, "kwin-wayland": KWinWayland, "kwin-xwayland": KWinXWayland, "mutter-wayland": MutterWayland,
            "kwin-x11": KWinX11, "mutter-x11": MutterX11}
