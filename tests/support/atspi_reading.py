"""Reading a program through AT-SPI as a screen reader does, for the roads
that drive the program by keys (tests/x11/screen_reader_road.py,
tests/desktops/desktop_road.py): the checks they print, and the objects'
names, roles, states and children, read safely while objects come and go."""
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

failures = []


def check(condition, what):
    print(("ok    " if condition else "FAIL  ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def name(acc):
    try:
        return acc.get_name()
    except GLib.Error:
        return "<gone>"


def role(acc):
    try:
        return acc.get_role_name()
    except GLib.Error:
        return "<gone>"


def states(acc):
    try:
        return acc.get_state_set()
    except GLib.Error:
        return Atspi.StateSet.new([])


def has(acc, state):
    return states(acc).contains(state)


def children(acc):
    try:
        return [acc.get_child_at_index(i) for i in range(acc.get_child_count())]
    except GLib.Error:
        return []


def find_app(pid, seconds):
    """The program with this process id on the accessibility bus, once it is
    there; None after `seconds`."""
    deadline = time.monotonic() + seconds
    desktop = Atspi.get_desktop(0)
    while time.monotonic() < deadline:
        for app in children(desktop):
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except GLib.Error:
                pass
        GLib.MainContext.default().iteration(False) or time.sleep(0.05)
    return None


def find(acc, role_name, text):
    """The first object at or below `acc` with this role and name, breadth
    first."""
    queue = [acc]
    while queue:
        a = queue.pop(0)
        if a is None:
            continue
        if role(a) == role_name and name(a) == text:
            return a
        queue.extend(children(a))
    return None
