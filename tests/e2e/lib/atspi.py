"""Reads the running directory program as a screen reader does, over AT-SPI.

Usage (the program started with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 on the session bus of
DBUS_SESSION_BUS_ADDRESS):
  atspi.py expect TABLE   every line "role|name|description" of TABLE is a showing object of the
                          program ("*" as description: any); prints the lines that are not
  atspi.py focused        "role|name" of the object that has the keyboard
  atspi.py menu-after KEYS...
                          presses the keys (xdotool), then prints "name|key|enabled" of each
                          entry of the menu they opened
  atspi.py window NAME    "role|name|description" of every object in the program's showing
                          window of that name (a dialog, a message box)
  atspi.py outside X Y WIDTH HEIGHT NAME...
                          the named buttons that are not shown wholly inside the rectangle
Waits up to ten seconds for what it reads to come up.
"""
import subprocess
import sys
import time

import pyatspi
from gi.repository import Atspi, GLib

APP = "kavrel"


def program():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == APP:
            # Menus and boxes come and go as windows of their own: nothing is taken from what
            # was read before.
            app.clear_cache()
            app.set_cache_mask(Atspi.Cache.NONE)
            return app
    return None


def showing(obj):
    try:
        return obj.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def walk(obj, depth=0):
    """Every showing object below obj (a table's rows only as far as shown)."""
    if obj is None or depth > 20:
        return
    yield obj
    count = obj.childCount
    for i in range(min(count, 200)):
        child = obj.getChildAtIndex(i)
        if child is not None and showing(child):
            yield from walk(child, depth + 1)


def line(obj):
    return f"{obj.getRoleName()}|{obj.name}|{obj.description}"


def windows():
    app = program()
    if app is None:
        return []
    return [app.getChildAtIndex(i) for i in range(app.childCount)]


def retry(read, ok):
    deadline = time.time() + 10
    while True:
        result = read()
        if ok(result) or time.time() > deadline:
            return result
        time.sleep(0.2)


def expect(table):
    wanted = [l.rstrip("\n") for l in open(table, encoding="utf-8") if l.strip() and not l.startswith("#")]

    def missing():
        seen = set()
        for window in windows():
            for obj in walk(window):
                seen.add(line(obj))
                seen.add(f"{obj.getRoleName()}|{obj.name}|*")
        return [w for w in wanted if w not in seen]

    left = retry(missing, lambda m: not m)
    for w in left:
        print(w)
    return 1 if left else 0


def focused():
    def find():
        # Each window keeps its own focused control: the one of the active window has the keyboard.
        for window in windows():
            if not window.getState().contains(pyatspi.STATE_ACTIVE):
                continue
            # A group whose focus goes to one of its controls counts as focused too: the
            # control itself, the deepest, is the one.
            # A list marks its current row focused whether or not the list has the keyboard.
            found = ""
            for obj in walk(window):
                if not obj.getState().contains(pyatspi.STATE_FOCUSED):
                    continue
                if obj.getRole() == pyatspi.ROLE_TABLE_CELL and not (
                        obj.parent is not None and obj.parent.getState().contains(pyatspi.STATE_FOCUSED)):
                    continue
                found = f"{obj.getRoleName()}|{obj.name}"
            return found
        return ""

    print(retry(find, bool))
    return 0


def key_of(obj):
    try:
        action = obj.queryAction()
        for i in range(action.nActions):
            key = action.getKeyBinding(i)
            if key:
                return key
    except NotImplementedError:
        pass
    return ""


def entries_of(menu_object):
    items = []
    for i in range(menu_object.childCount):
        item = menu_object.getChildAtIndex(i)
        if item is None or item.getRole() == pyatspi.ROLE_SEPARATOR or not item.name:
            continue
        if not showing(item):
            continue
        enabled = item.getState().contains(pyatspi.STATE_ENABLED)
        items.append(f"{item.name}|{key_of(item)}|{'on' if enabled else 'off'}")
    return items


def menu_after(keys):
    """A menu is a window of its own that the program's tree does not list: it is caught as it
    shows, after the keys that open it."""
    menus = []

    def shown(event):
        source = event.source
        if event.detail1 != 1 or source is None:
            return
        if source.getRole() == pyatspi.ROLE_MENU_ITEM:
            source = source.parent
        if source is not None and source.getRole() in (pyatspi.ROLE_POPUP_MENU, pyatspi.ROLE_MENU):
            menus.append(source)
            pyatspi.Registry.stop()

    def press():
        subprocess.run(["xdotool", "key", *keys], check=True)
        return False

    def give_up():
        pyatspi.Registry.stop()
        return False

    program()
    pyatspi.Registry.registerEventListener(shown, "object:state-changed:showing")
    GLib.timeout_add(300, press)
    GLib.timeout_add(10000, give_up)
    pyatspi.Registry.start()
    if not menus:
        return 1
    time.sleep(0.3)
    for entry in entries_of(menus[0]):
        print(entry)
    return 0


def window(name):
    def read():
        for w in windows():
            if w.name == name and showing(w):
                return [line(obj) for obj in walk(w)]
        return []

    for entry in retry(read, bool):
        print(entry)
    return 0


def outside(x, y, width, height, names):
    """The named buttons that are not shown wholly inside the rectangle (a bar too narrow hides
    what does not fit, or cuts it at the window's edge)."""
    boxes = {}
    for w in windows():
        if not showing(w):
            continue
        for obj in walk(w):
            if obj.getRole() in (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_CHECK_BOX) and obj.name:
                box = obj.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                boxes[obj.name] = (box.x, box.y, box.width, box.height)
    wrong = []
    for name in names:
        if name not in boxes:
            wrong.append(f"{name}: not shown")
            continue
        bx, by, bw, bh = boxes[name]
        if bx < x or by < y or bx + bw > x + width or by + bh > y + height or bw <= 0:
            wrong.append(f"{name}: {bw}x{bh} at {bx},{by}")
    for entry in wrong:
        print(entry)
    return 1 if wrong else 0


def main():
    command = sys.argv[1]
    if command == "expect":
        return expect(sys.argv[2])
    if command == "focused":
        return focused()
    if command == "menu-after":
        return menu_after(sys.argv[2:])
    if command == "window":
        return window(sys.argv[2])
    if command == "outside":
        x, y, width, height = (int(v) for v in sys.argv[2:6])
        return outside(x, y, width, height, sys.argv[6:])
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main())
