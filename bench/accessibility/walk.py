# Walks the program's accessible tree over AT-SPI (see run.sh). Exit status 0 when every check held.
import os
import subprocess
import sys
import time

import pyatspi

work = sys.argv[1]
# The television's end of the line: a pseudo-terminal whose other end the program opens as its port.
master, slave = os.openpty()
os.set_blocking(master, False)
with open(os.path.join(work, "Tv.ini"), "wb") as ini:
    ini.write(b"[RC]\r\nLeft=20\r\nTop=20\r\nCB1=" + os.ttyname(slave).encode() + b"\r\n")
env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
program = subprocess.Popen([os.path.join(work, "lg-remote")], env=env, cwd=work,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
failures = []


def check(ok, what):
    print(("ok    " if ok else "FAIL  ") + what)
    if not ok:
        failures.append(what)


def find_app():
    for _ in range(100):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name in ("LG", "lg-remote"):
                return app
        time.sleep(0.1)
    return None


def walk(node, depth=0, out=None):
    out = [] if out is None else out
    out.append((depth, node))
    for child in node:
        if child is not None:
            walk(child, depth + 1, out)
    return out


try:
    app = find_app()
    check(app is not None, "the program is on the accessibility bus")
    if app is None:
        sys.exit(1)
    time.sleep(1.0)
    nodes = walk(app)
    print("\nnamed controls:")
    for depth, node in nodes:
        role = node.getRoleName()
        if node.parent is not None and node.parent.name == "Remote control":
            continue  # listed below
        if node.name or role in ("push button", "check box", "radio button", "text", "combo box"):
            description = f"  ({node.description})" if node.description else ""
            print(f"  {'  ' * depth}{role}: {node.name!r}{description}")
    groups = [n for _, n in nodes if n.name == "Remote control"]
    check(len(groups) == 1, "one \"Remote control\" group")
    group = groups[0]
    print(f"\n\"Remote control\" is a {group.getRoleName()} of {group.childCount} children:")
    names = [child.name for child in group]
    print("  " + ", ".join(names))
    check(group.childCount == 42, "42 buttons")
    check(all(child.getRoleName() == "push button" for child in group), "each a push button")
    check(names[:3] == ["Digit 1", "Digit 2", "Digit 3"] and names[-1] == "SimpLink", "in the key table's order")
    volume = [child for child in group if child.name == "Volume up"][0]
    action = volume.queryAction()
    check(action.getName(0) == "Press", "\"Volume up\" has a press action")
    print(f"  its key binding: {action.getKeyBinding(0)!r}")
    extents = volume.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    print(f"  on the screen at {extents.x},{extents.y} {extents.width}x{extents.height}")
    while True:  # what start-up may have written
        try:
            os.read(master, 4096)
        except BlockingIOError:
            break
    action.doAction(0)
    got = b""
    deadline = time.time() + 3
    while time.time() < deadline and not got.endswith(b"\r"):
        try:
            got += os.read(master, 4096)
        except BlockingIOError:
            time.sleep(0.02)
    check(got == b"mc 1 02\r", f"pressing it through AT-SPI sent {got!r}")
finally:
    program.kill()
    program.wait()
print("\n" + ("every check held" if not failures else f"{len(failures)} check(s) failed"))
sys.exit(1 if failures else 0)
