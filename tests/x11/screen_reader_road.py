#!/usr/bin/python3
"""What a screen reader hears along one road through the program: rows added
in the entry dialog and moved in the list, the passage, the tree grown,
expanded, renamed, collapsed and pruned, a help window and an error box
opened and closed.

The program runs as a user starts it, with its accessibility bridge on; this
script reads it through AT-SPI, as Orca does, and drives it by keys typed
through the X server (xdotool). Run on an X server and session bus of the
test's own (run-under-wm.sh, dbus-run-session): the accessibility bus is
started for that session alone.

    screen_reader_road.py <taldrin binary>
"""
import os
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
from atspi_reading import check, children, failures, find, has, name, role  # noqa: E402
from atspi_reading import find_app as find_app_within  # noqa: E402

STEP_SECONDS = 10  # how long one key may take to be answered, on a busy machine


def attributes(acc):
    try:
        return acc.get_attributes() or {}
    except GLib.Error:
        return {}


class Event:
    def __init__(self, e):
        self.type = e.type
        self.detail1 = e.detail1
        self.source_name = name(e.source)
        self.source_role = role(e.source)
        self.child_name = name(e.any_data) if isinstance(e.any_data, Atspi.Accessible) else None
        # What a description that changed says now, read as the event comes
        # (Qt's bridge sends no value with it).
        self.value = None
        if self.type == "object:property-change:accessible-description":
            try:
                self.value = e.source.get_description()
            except GLib.Error:
                pass

    def __repr__(self):
        extra = f" child={self.child_name!r}" if self.child_name is not None else ""
        return f"{self.type}({self.detail1}) on {self.source_role} {self.source_name!r}{extra}"


class Listener:
    """Every event of the kinds a screen reader speaks from, in order."""

    KINDS = ["object:state-changed:focused", "object:state-changed:expanded",
             "object:state-changed:collapsed", "object:children-changed",
             "object:property-change:accessible-name", "object:property-change:accessible-description"]

    def __init__(self, pid_box):
        self.events = []
        self.pid_box = pid_box
        self.listener = Atspi.EventListener.new(self._heard)
        for kind in self.KINDS:
            self.listener.register(kind)

    def _heard(self, e):
        try:
            pid = e.source.get_process_id()
        except GLib.Error:
            pid = None
        if pid is not None and pid != self.pid_box[0]:
            return
        self.events.append(Event(e))

    def mark(self):
        return len(self.events)

    def since(self, mark, type_prefix=None):
        return [e for e in self.events[mark:] if type_prefix is None or e.type.startswith(type_prefix)]

    def focus_since(self, mark):
        return [e for e in self.since(mark, "object:state-changed:focused") if e.detail1 == 1]

    def wait_for(self, mark, matches, seconds=STEP_SECONDS):
        """The first event after `mark` that `matches`, or None when none came
        in time; the events are dispatched as they arrive."""
        deadline = time.monotonic() + seconds
        context = GLib.MainContext.default()
        seen = mark
        while True:
            for e in self.events[seen:]:
                if matches(e):
                    return e
            seen = len(self.events)
            if time.monotonic() > deadline:
                return None
            context.iteration(False) or time.sleep(0.01)


def focused_on(text):
    return lambda e: e.type == "object:state-changed:focused" and e.detail1 == 1 and e.source_name == text


def keys(*names):
    subprocess.run(["xdotool", "key", "--delay", "60", *names], check=True)


def find_app(pid):
    return find_app_within(pid, STEP_SECONDS)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "60", text], check=True)


def describe_tree(tree):
    """The tree's items as indented text: what a reader can learn of each
    item from the item alone."""
    lines = []

    def walk(acc, depth):
        for item in children(acc):
            marks = []
            if has(item, Atspi.StateType.EXPANDABLE):
                marks.append("expanded" if has(item, Atspi.StateType.EXPANDED) else "collapsed")
            if not has(item, Atspi.StateType.SHOWING):
                marks.append("hidden")
            lines.append("  " * depth + name(item) + (f" [{', '.join(marks)}]" if marks else ""))
            walk(item, depth + 1)

    walk(tree, 0)
    return "\n".join(lines)


def described_as(name, state):
    """Whether an event tells that the item `name` now reads as `state`: a
    change of its description, which says the state in words (Qt's bridge
    sends no event for a change of the expanded state itself)."""
    return lambda e: (e.type == "object:property-change:accessible-description" and e.source_name == name
                      and (e.value or "").endswith(state))


def level_and_place(item):
    """(level, position, of) as the item tells them: AT-SPI's attributes
    where Qt's bridge passes them on (Qt 6.8 and later), and the description
    a reader speaks ("уровень 2, 1 из 3"), which must agree with them."""
    if item is None:
        return None
    try:
        words = item.get_description().replace(",", "").split()
    except GLib.Error:
        return None
    # An item with sub-items adds whether they show ("развёрнут", "свёрнут").
    spoken = (words[1], words[2], words[4]) if len(words) in (5, 6) and words[0] == "уровень" and words[3] == "из" \
        else None
    attrs = attributes(item)
    if "level" in attrs:
        told = (attrs.get("level"), attrs.get("posinset"), attrs.get("setsize"))
        return told if told == spoken else ("attributes", told, "description", spoken)
    return spoken


def items(tree):
    return [name(i) for i in children(tree)]


def main(program):
    pid_box = [None]
    heard = Listener(pid_box)
    # Listening before the program starts: its bridge asks which events are
    # listened to as it connects, so none of them is missed.
    env = dict(os.environ, QT_ACCESSIBILITY="1", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    proc = subprocess.Popen([program], env=env)
    pid_box[0] = proc.pid
    try:
        road(heard, proc.pid)
        # Ending the program tears down every interface read on the way.
        keys("ctrl+x")
        check(proc.wait(timeout=STEP_SECONDS) == 0, "Ctrl+X ends the program cleanly")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    if failures:
        print(f"{len(failures)} check(s) failed; events heard:", *heard.events, sep="\n  ")
        return 1
    return 0


def step(heard, key_names, until, what):
    """Types the keys and waits for the event `until` matches; the events
    heard meanwhile, from the keys on, are returned with it."""
    mark = heard.mark()
    keys(*key_names)
    event = heard.wait_for(mark, until)
    check(event is not None, f"{' '.join(key_names)}: {what}")
    return mark, event


def road(heard, pid):
    app = find_app(pid)
    if not check(app is not None, "the program is on the accessibility bus"):
        return
    deadline = time.monotonic() + STEP_SECONDS
    nxt = None
    while time.monotonic() < deadline:
        nxt = find(app, "push button", "Далее >>")
        if nxt is not None and has(nxt, Atspi.StateType.FOCUSED):
            break
        GLib.MainContext.default().iteration(False) or time.sleep(0.05)
    if not check(nxt is not None and has(nxt, Atspi.StateType.FOCUSED), "the list page starts with the keyboard on \"Далее >>\""):
        return

    # ---- The list page: two rows, the second moved up by "Вверх".
    step(heard, ["Tab", "Tab"], focused_on("Добавить"), "\"Добавить\" is announced")
    step(heard, ["space"], focused_on("Введите запись"), "the entry field is announced by its caption")
    type_text("school")
    step(heard, ["Tab", "Tab", "Tab", "space"], focused_on("Введите запись"), "\"Применить\" gives the field back")
    type_text("work")
    step(heard, ["Tab", "space"], focused_on("Добавить"), "\"OK\" closes the dialog, \"Добавить\" has the keyboard")
    step(heard, ["Tab"] * 5, focused_on("Сферы деятельности"), "the list is announced")
    row = None
    for _ in range(2):
        _, row = step(heard, ["Down"], lambda e: e.type == "object:state-changed:focused" and e.detail1 == 1
                      and e.source_role == "list item", "the row is announced")
        if row is None or row.source_name == "work":
            break
    check(row is not None and row.source_name == "work", "the arrow keys reach the row \"work\"")
    step(heard, ["shift+Tab"] * 3, focused_on("Вверх"), "\"Вверх\" is announced")
    mark, _ = step(heard, ["space", "Tab"], focused_on("Вниз"), "the next Tab goes from \"Вверх\" to \"Вниз\"")
    lst = find(app, "list", "Сферы деятельности")
    check(lst is not None and [name(c) for c in children(lst)] == ["work", "school"], "\"Вверх\" moved \"work\" up")
    check([e.source_name for e in heard.focus_since(mark)] == ["Вниз"],
          f"moving a row announces no focus but the buttons': {heard.focus_since(mark)}")
    check(lst is not None and not any(has(c, Atspi.StateType.FOCUSED) for c in children(lst)),
          "no row reads as focused while the keyboard is on a button")

    # ---- The passage: the keyboard goes to the tree in one step.
    step(heard, ["Tab"] * 3, focused_on("Далее >>"), "\"Далее >>\" is announced")
    mark, _ = step(heard, ["space"], focused_on("Дерево воспоминаний"), "the tree is announced")
    check([e.source_name for e in heard.focus_since(mark)] == ["Дерево воспоминаний"],
          f"the passage announces the tree and nothing of the page that goes: {heard.focus_since(mark)}")
    tree = find(app, "tree", "Дерево воспоминаний")
    if not check(tree is not None, "the tree is in the accessible tree"):
        return
    check(items(tree) == ["work", "school"], f"the tree shows the two rows and nothing else (no header): {items(tree)}")
    check([role(c) for c in children(tree)] == ["table cell"] * 2, "the roots are items of the tree")
    check([level_and_place(c) for c in children(tree)] == [("1", "1", "2"), ("1", "2", "2")],
          f"the roots tell their level and place: {[level_and_place(c) for c in children(tree)]}")

    # ---- The tree: grown, expanded, renamed, collapsed, pruned.
    step(heard, ["Down"], focused_on("work"), "the first arrow key announces the first item")
    step(heard, ["shift+Insert"],
         lambda e: e.type == "object:children-changed:add" and e.source_name == "work" and e.child_name == "Новый",
         "a sub-item added under the collapsed \"work\" is announced")
    shape = describe_tree(tree)
    check(shape == "work [collapsed]\n  Новый [hidden]\nschool",
          f"the sub-item is a child of the collapsed \"work\", out of sight:\n{shape}")
    step(heard, ["Right"], described_as("work", "развёрнут"), "expanding \"work\" is announced")
    shape = describe_tree(tree)
    check(shape == "work [expanded]\n  Новый\nschool", f"the sub-item is in sight:\n{shape}")
    below_work = children(children(tree)[0]) if tree.get_child_count() else []
    child = below_work[0] if below_work else None
    step(heard, ["Down"], focused_on("Новый"), "the sub-item is announced")
    check(level_and_place(child) == ("2", "1", "1"), f"the sub-item tells its level and place: {level_and_place(child)}")
    step(heard, ["F2"], focused_on("Текст пункта"), "the in-place editor is announced by its name")
    type_text("friend")
    mark, _ = step(heard, ["Return"], focused_on("friend"), "after the rename the item has the focus")
    check(any(e.type == "object:property-change:accessible-name" and e.source_name == "friend"
              for e in heard.since(mark)), "the rename is announced")
    step(heard, ["Insert"], lambda e: e.type == "object:children-changed:add" and e.source_role == "tree"
         and e.child_name == "НОВЫЙ", "a root item added is announced")
    check(items(tree) == ["work", "school", "НОВЫЙ"], f"the new root is the last item: {items(tree)}")
    step(heard, ["Up"], focused_on("work"), "going up announces \"work\"")
    step(heard, ["Left"], described_as("work", "свёрнут"), "collapsing \"work\" is announced")
    mark, _ = step(heard, ["Delete"], lambda e: e.type == "object:children-changed:remove" and e.source_role == "tree",
                   "deleting \"work\" is announced")
    heard.wait_for(mark, focused_on("school"))
    check(items(tree) == ["school", "НОВЫЙ"], f"\"work\" went with its sub-item: {items(tree)}")
    check(heard.focus_since(mark)[-1:] and heard.focus_since(mark)[-1].source_name == "school",
          "the item selected after the delete is announced")

    # ---- A help window opened and closed: the keyboard is back on the item.
    step(heard, ["ctrl+a"], focused_on("О программе"), "the about window's text is announced")
    mark, _ = step(heard, ["Tab", "space"], focused_on("school"), "closing it announces the tree's current item")
    last = heard.focus_since(mark)[-1:]
    check(last and last[0].source_name == "school" and last[0].source_role == "table cell",
          f"the last focus heard is the item: {heard.focus_since(mark)}")

    # ---- A save that fails: the error box, and the keyboard back on the item.
    step(heard, ["ctrl+s"], lambda e: e.type == "object:state-changed:focused" and e.detail1 == 1
         and e.source_role == "text", "the save dialog's name field is announced")
    with tempfile.TemporaryDirectory() as folder:
        type_text(os.path.join(folder, "missing", "tree.rep"))
        step(heard, ["Return"], lambda e: e.type == "object:state-changed:focused" and e.detail1 == 1
             and e.source_role == "push button" and e.source_name == "OK", "the error box's button is announced")
    mark, _ = step(heard, ["Return"], focused_on("school"), "closing the box announces the tree's current item")
    last = heard.focus_since(mark)[-1:]
    check(last and last[0].source_role == "table cell", f"the last focus heard is the item: {heard.focus_since(mark)}")


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
