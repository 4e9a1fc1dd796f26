#!/usr/bin/python3
"""One road through the program on a desktop people use, started headless:
sway, KWin and Mutter as Wayland compositors (the program a native Wayland
client), KWin and Mutter as X11 window managers on Xvfb.

Keys go in through the compositor, as a quick user types them, while two
processes keep both cores busy; nothing is retried. Along the road:
  - rows typed at once into the entry dialog (Latin and, where the session's
    keyboard has the Russian layout, Cyrillic) arrive whole and in order;
  - where the session gives a picture of the screen, the main window is
    drawn where it belongs after the entry dialog: the list box in the same
    place, the rows painted in it, the button row under it unchanged;
  - keys typed at once into a help window, the save dialog's name field and
    an error box reach them, and afterwards the window the user came from
    has the keys (read through AT-SPI, as a screen reader does);
  - the saved file holds the rows byte for byte; Ctrl+X ends the program.

    desktop_road.py <session> <taldrin binary> <wayland_keys binary>

Run on a session bus of its own (dbus-run-session) as an ordinary user.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

here = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [here, os.path.join(os.path.dirname(here), "support")]
import screen_pixels  # noqa: E402
import sessions  # noqa: E402
from atspi_reading import check, children, failures, find, has, name, role  # noqa: E402
from atspi_reading import find_app as find_app_within  # noqa: E402

STEP_SECONDS = 20  # how long the program may take to answer keys, on a busy machine

# The pause before each row of the entry dialog: a user who waits for the
# dialog to show, and one who types on at once.
PAUSES = [0.15, 0.0, 0.15, 0.0]


class Focus:
    """The program's focus as a screen reader hears it: every control that
    said it has the keyboard, in order."""

    def __init__(self, pid):
        self.pid = pid
        self.heard = []
        self.listener = Atspi.EventListener.new(self._heard)
        self.listener.register("object:state-changed:focused")

    def _heard(self, e):
        try:
            if e.detail1 == 1 and e.source.get_process_id() == self.pid:
                self.heard.append((role(e.source), name(e.source)))
        except GLib.Error:
            pass

    @property
    def last(self):
        return self.heard[-1] if self.heard else None

    def mark(self):
        return len(self.heard)

    def wait(self, matches, since=0, seconds=STEP_SECONDS):
        """Dispatches events until the focus, moved after the mark `since`,
        matches; the focus then, or None."""
        deadline = time.monotonic() + seconds
        context = GLib.MainContext.default()
        while True:
            if len(self.heard) > since and matches(*self.heard[-1]):
                return self.heard[-1]
            if time.monotonic() > deadline:
                return None
            context.iteration(False) or time.sleep(0.01)


def on(text, role_name=None):
    return lambda r, n: n == text and (role_name is None or r == role_name)


def wait_for(condition, seconds=STEP_SECONDS):
    deadline = time.monotonic() + seconds
    context = GLib.MainContext.default()
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        context.iteration(False) or time.sleep(0.05)
    return condition()


class BusyMachine:
    """Two processes that keep both cores busy: compositors then answer late,
    which is when typed keys go astray."""

    def __enter__(self):
        self.loops = [subprocess.Popen(["timeout", "300", "sh", "-c", "while :; do :; done"]) for _ in range(2)]
        return self

    def __exit__(self, *exc):
        for loop in self.loops:
            loop.terminate()
            loop.wait()


def main(session_name, mode, program, key_client):
    session = sessions.SESSIONS[session_name](key_client)
    print(f"== {session.name}, {mode}", flush=True)
    proc = None
    try:
        session.start()
        env = session.client_env()
        if mode == "screen-reader":
            env.update(QT_ACCESSIBILITY="1", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        proc = subprocess.Popen([program], env=env)
        with BusyMachine():
            if mode == "screen-reader":
                road(session, proc.pid)
            else:
                plain_road(session)
        session.keyboard.keys("ctrl+x")
        try:
            check(proc.wait(timeout=STEP_SECONDS) == 0, "Ctrl+X ends the program cleanly")
        except subprocess.TimeoutExpired:
            check(False, "Ctrl+X ends the program")
    except sessions.SessionError as e:
        check(False, f"the session runs: {e}\n{session.log()}")
    finally:
        if proc and proc.poll() is None:
            proc.kill()
            proc.wait()
        session.stop()
    if failures:
        print(f"{len(failures)} check(s) failed on {session.name}")
        return 1
    return 0


def find_app(pid):
    return find_app_within(pid, STEP_SECONDS)


def list_rows(app):
    box = find(app, "list", "Сферы деятельности")
    return [name(c) for c in children(box)] if box else None


def road(session, pid):
    keys = session.keyboard
    focus = Focus(pid)
    app = find_app(pid)
    if not check(app is not None, "the program is on the accessibility bus"):
        return
    if not check(focus.wait(on("Далее >>")) is not None, f"the main window comes up with the keys: {focus.heard}"):
        return
    mark = focus.mark()
    keys.keys("Tab", "Tab")
    check(focus.wait(on("Добавить"), mark) is not None, f"Tab reaches \"Добавить\": {focus.heard[mark:]}")

    # ---- Rows typed at once: the dialog opens on Space, the row follows
    # after a short pause, Tab and Space press "OK".
    rows = ["alpha", "bravo", "школа" if session.cyrillic else "charlie", "delta"]
    before = os.path.join(session.runtime, "before.png")
    pictured = session.screenshot(before)
    mark = focus.mark()
    for row, pause in zip(rows, PAUSES):
        keys.keys("space")
        time.sleep(pause)
        keys.text(row)
        keys.keys("Tab", "space")
    check(wait_for(lambda: list_rows(app) == rows), f"every row typed at once arrives whole and in order: {list_rows(app)}")
    check(focus.wait(on("Добавить"), mark) is not None and ("text", "Введите запись") in focus.heard[mark:],
          f"the dialog had the keys, then the main window: {focus.heard[mark:]}")
    if pictured:
        after = os.path.join(session.runtime, "after.png")
        time.sleep(1)  # the last frame drawn
        session.screenshot(after)
        verdict = screen_pixels.list_page_drawn_in_place(before, after)
        if not check(verdict is None, f"the list page is drawn where it belongs after the entry dialog: {verdict}"):
            keep_picture(session, "list-page-after")
            keep = os.environ.get("TALDRIN_KEEP_PICTURES")
            if keep:
                shutil.copy(before, os.path.join(keep, f"{type(session).__name__}-list-page-before.png"))

    # ---- A help window: Ctrl+R shows it with the keys in its text, Tab
    # and Space at once press its "Закрыть".
    mark = focus.mark()
    keys.keys("ctrl+r", "Tab", "space")
    # The help window's text, or already its button when the Tab reached it
    # before the window was active.
    check(focus.wait(on("Добавить", "button"), mark) is not None and
          any(n in ("Текст о пересмотре", "Закрыть") for _, n in focus.heard[mark:]),
          f"the help window had the keys, then the main window: {focus.heard[mark:]}")
    check(wait_for(lambda: list_rows(app) == rows), f"no key typed for the help window pressed a button: {list_rows(app)}")

    # ---- The passage to the tree.
    mark = focus.mark()
    keys.keys("shift+Tab", "shift+Tab")
    if not check(focus.wait(on("Далее >>"), mark) is not None, f"shift+Tab twice reaches \"Далее >>\": {focus.heard[mark:]}"):
        return
    mark = focus.mark()
    keys.keys("space")
    check(focus.wait(on("Дерево воспоминаний"), mark) is not None, f"the tree has the keys: {focus.heard[mark:]}")
    tree = find(app, "tree", "Дерево воспоминаний")

    def in_tree(mark):
        """Whether the keyboard is in the tree: a focus event heard since the
        mark, or the state the tree or an item tells when asked (the event
        of an item that the bridge has already let go can be missed)."""
        def focused():
            heard = focus.heard[mark:]
            if heard and (heard[-1][0] == "table cell" or heard[-1][1] == "Дерево воспоминаний"):
                return True
            return tree is not None and any(has(a, Atspi.StateType.FOCUSED) for a in [tree] + children(tree))
        return wait_for(focused)

    # ---- Saved through the file dialog, the name typed at once.
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "road.rep")
        mark = focus.mark()
        keys.keys("ctrl+s")
        if session.native_wayland_client:
            check(focus.wait(lambda r, n: r == "text", mark) is not None,
                  f"the save dialog's name field has the keys: {focus.heard[mark:]}")
        keys.text(path)
        keys.keys("Return")
        saved = wait_for(lambda: os.path.exists(path) and open(path, "rb").read())
        expected = "".join(r + "\r\n" for r in rows).encode("cp1251")
        if not check(saved == expected, f"the file saved holds the rows: {saved!r}"):
            keep_picture(session, "save")
        check(in_tree(mark), f"after the save dialog the tree has the keys: {focus.heard[mark:]}")

        # ---- A save that fails: the error box takes the Return typed at
        # once, and the tree has the keys again.
        mark = focus.mark()
        keys.keys("ctrl+s")
        if session.native_wayland_client:
            focus.wait(lambda r, n: r == "text", mark)
        keys.text(os.path.join(folder, "missing", "road.rep"))
        keys.keys("Return")
        check(focus.wait(on("OK", "button"), mark) is not None, f"the error box has the keys: {focus.heard[mark:]}")
        mark = focus.mark()
        keys.keys("Return")
        check(in_tree(mark), f"after the error box the tree has the keys: {focus.heard[mark:]}")


def saved_file(path):
    return wait_for(lambda: os.path.exists(path) and open(path, "rb").read())


def plain_road(session):
    """The same road with no screen reader: Qt's accessibility bridge, which
    holds every key until a reader has seen it, is off, and the keys meet
    the program as they come. What arrived is read from the files saved."""
    keys = session.keyboard
    if not check(session.wait_for_window("Taldrin v1.0"), "the main window comes up"):
        return
    time.sleep(0.5)  # a user looks before typing
    keys.keys("Tab", "Tab")
    rows = ["alpha", "bravo", "школа" if session.cyrillic else "charlie", "delta"]
    for row, pause in zip(rows, PAUSES):
        keys.keys("space")
        time.sleep(pause)
        keys.text(row)
        keys.keys("Tab", "space")
    # The help window opened and closed, the passage, a save, a failed save
    # and its error box closed, another save: all at once.
    keys.keys("ctrl+r", "Tab", "space", "shift+Tab", "shift+Tab", "space")
    # As a Wayland client the program waits for each modal window to have
    # the keyboard (see sessions.Session.native_wayland_client).
    def into_modal(title):
        if session.native_wayland_client:
            check(session.wait_for_window(title), f"the window {title} has the keyboard")

    with tempfile.TemporaryDirectory() as folder:
        first, second = os.path.join(folder, "first.rep"), os.path.join(folder, "second.rep")
        save_dialog = lambda t: t not in ("Taldrin v1.0", "Пересмотр")  # noqa: E731 - Qt's own title
        keys.keys("ctrl+s")
        into_modal(save_dialog)
        keys.text(first)
        keys.keys("Return", "ctrl+s")
        into_modal(save_dialog)
        keys.text(os.path.join(folder, "missing", "road.rep"))
        keys.keys("Return")
        into_modal("Пересмотр")
        keys.keys("Return", "ctrl+s")
        into_modal(save_dialog)
        keys.text(second)
        keys.keys("Return")
        expected = "".join(r + "\r\n" for r in rows).encode("cp1251")
        for path in (first, second):
            saved = saved_file(path)
            if not check(saved == expected, f"{os.path.basename(path)} holds the rows: {saved!r}"):
                keep_picture(session, os.path.basename(path))
                return


def keep_picture(session, label):
    """What the screen shows where a check failed: the windows, and a
    picture into TALDRIN_KEEP_PICTURES when set."""
    print("      " + session.describe(), flush=True)
    keep = os.environ.get("TALDRIN_KEEP_PICTURES")
    if keep:
        session.screenshot(os.path.join(keep, f"{type(session).__name__}-{label}.png"))


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
