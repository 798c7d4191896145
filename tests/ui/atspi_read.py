"""Reads the running TALVINO through the accessibility bus, as a screen reader
does: the application's name, its window, the role and name of every control,
and the boxes its buttons and its file list open, each with its whole text.

Usage: atspi_read.py WINDOW-ID
       atspi_read.py WINDOW-ID --export LIST [COPY]
WINDOW-ID is the main window's X id, for the keys sent with xdotool. With
--export, makes the list LIST with Alt+L instead and reads the progress bar
each time it tells of a new value, while the list is made. With COPY, LIST
is a FIFO, read into COPY after a while: a reader of the bar that answers
slowly is still answered while the list is made.
Prints one line per finding; exits 1 on the first fault."""

import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

HELP = (
    "Dieses Programm dient zum Erstellen von MP3 - Dateilisten eines Verzeichnisses.\n"
    "Wird ein Verzeichnis ausgewählt, in dem sich MP3 - Dateien befinden, werden deren "
    "ID3 - V1 - Inhaltsinformationen in einer Datei abgelegt.\n"
    "Diese Datei ist eine Textdatei, deren Datensätze durch Semikola getrennt sind. "
    "Diese läßt sich mit einem Tabellenkalkulationsprogramm öffnen."
)

# The controls of the window, in their order: role and name. Roles are
# compared as numbers: their names change between at-spi2 releases (a push
# button is a "push button" in at-spi2 2.46, Debian 12's, a "button" in 2.56).
CONTROLS = [
    (pyatspi.ROLE_COMBO_BOX, "Laufwerk"),
    (pyatspi.ROLE_LIST, "Ordner"),
    (pyatspi.ROLE_LIST, "MP3-Dateien"),
    (pyatspi.ROLE_PROGRESS_BAR, "Fortschritt der Liste"),
    (pyatspi.ROLE_PUSH_BUTTON, "Liste erzeugen"),
    (pyatspi.ROLE_PUSH_BUTTON, "Hilfe"),
    (pyatspi.ROLE_PUSH_BUTTON, "Info"),
]

window_id = sys.argv[1]


def fail(what):
    print(f"FAIL: {what}", file=sys.stderr)
    sys.exit(1)


def role_name(role):
    """The role's name as this at-spi2 spells it."""
    return pyatspi.Atspi.role_get_name(role)


def readable(controls):
    return [(role_name(role), name) for role, name in controls]


def children(node):
    node.clearCache()
    return [c for c in (node.getChildAtIndex(i) for i in range(node.childCount)) if c is not None]


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for _ in range(100):
        apps = children(desktop)
        for app in apps:
            if any(c.getRole() == pyatspi.ROLE_FRAME for c in children(app)):
                return app
        time.sleep(0.1)
    fail("no application with a window on the accessibility bus: "
         + ", ".join(repr(a.name) for a in children(desktop)))


def is_child(node, role, name):
    """Whether node has that role and name; a node gone meanwhile (a box just
    closed) has neither."""
    try:
        return node.getRole() == role and node.name == name
    except GLib.GError:
        return False


def wait_for(app, role, name, present=True):
    """The child of app with that role and name; or waits until it is gone."""
    for _ in range(100):
        try:
            found = [c for c in children(app) if is_child(c, role, name)]
        except GLib.GError:
            # the list of children changed while it was read
            time.sleep(0.1)
            continue
        if present and found:
            return found[0]
        if not present and not found:
            return None
        time.sleep(0.1)
    fail(f"{role_name(role)} \"{name}\" {'did not appear' if present else 'stayed open'}")


def named_without_name(node, path):
    """The parts below node that a screen reader finds without a name."""
    unnamed = []
    for child in children(node):
        if child.getRole() in (pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TABLE_CELL):
            continue
        here = f"{path}/{child.getRoleName()}"
        if not child.name:
            unnamed.append(here)
        unnamed += named_without_name(child, here)
    return unnamed


def press(node):
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if "Press" not in names:
        fail(f"{node.getRoleName()} \"{node.name}\" has no action Press: {names}")
    action.doAction(names.index("Press"))


def read_alert(app, caption, opened_by):
    """Waits for the alert, reads its labels and closes it with its OK."""
    alert = wait_for(app, pyatspi.ROLE_ALERT, caption)
    texts = [c.name for c in children(alert) if c.getRole() == pyatspi.ROLE_LABEL and c.name]
    buttons = [b for c in children(alert) for b in [c] + children(c) if b.getRole() == pyatspi.ROLE_PUSH_BUTTON]
    if [b.name for b in buttons] != ["OK"]:
        fail(f"the box of {opened_by} has the buttons {[b.name for b in buttons]}, not OK alone")
    print(f"alert \"{caption}\" ({opened_by}): {texts!r}")
    press(buttons[0])
    wait_for(app, pyatspi.ROLE_ALERT, caption, present=False)
    return "\n".join(texts)


def keys(*names):
    subprocess.run(["xdotool", "windowfocus", "--sync", window_id], check=True)
    subprocess.run(["xdotool", "key", "--delay", "100", *names], check=True)


def export(app, target, copy=None):
    """Makes the list with Alt+L; what the progress bar answered meanwhile.
    With copy, target is a FIFO, read into copy once the bar was read."""
    told = []

    def on_value(event):
        if event.source.getRole() == pyatspi.ROLE_PROGRESS_BAR:
            told.append(event.source.queryValue().currentValue)

    pyatspi.Registry.registerEventListener(on_value, "object:property-change:accessible-value")
    script = (
        f"xdotool windowfocus --sync {window_id} key alt+l; "
        "for _ in $(seq 100); do d=$(xdotool search --onlyvisible --name '^Speichern unter$' | head -n 1); "
        '[ -n "$d" ] && break; sleep 0.1; done; '
        f'xdotool windowfocus --sync "$d" type --delay 10 "{target}"; xdotool key Return'
    )
    if copy:
        # Into the FIFO: the replace question answered Yes, then the export
        # waits for a reader, which comes only after the bar was read.
        script += (
            "; for _ in $(seq 100); do q=$(xdotool search --onlyvisible --name '^Speichern unter$' "
            '| grep -vx "$d" | head -n 1); [ -n "$q" ] && break; sleep 0.1; done; '
            f'xdotool windowfocus --sync "$q" key alt+j; sleep 2; cat "{target}" > "{copy}"'
        )
    keys = subprocess.Popen(["sh", "-c", script])
    deadline = time.monotonic() + 60

    def done():
        if keys.poll() is None or (not told and time.monotonic() < deadline):
            return True
        # The bar is back at 0 once the list is written.
        if told and told[-1] == 0 or time.monotonic() > deadline:
            pyatspi.Registry.stop()
            return False
        return True

    GLib.timeout_add(100, done)
    pyatspi.Registry.start()
    pyatspi.Registry.deregisterEventListener(on_value, "object:property-change:accessible-value")
    return told


app = application()
if len(sys.argv) > 3 and sys.argv[2] == "--export":
    told = export(app, sys.argv[3], sys.argv[4] if len(sys.argv) > 4 else None)
    print(f"progress bar while the list was made: {len(told)} values, {told[:5]} ... {told[-3:]}")
    if not any(v > 0 for v in told):
        fail("the progress bar told no value while the list was made")
    print("PASS: the progress bar read while the list was made")
    sys.exit(0)
print(f"application \"{app.name}\"")
if app.name != "TALVINO":
    fail(f"the application is named \"{app.name}\", not TALVINO")
frames = [c for c in children(app) if c.getRole() == pyatspi.ROLE_FRAME]
if [f.name for f in frames] != ["TALVINO"]:
    fail(f"the windows are {[f.name for f in frames]}, not the one frame TALVINO")
window = frames[0]
print("frame \"TALVINO\"")

controls = children(window)
shown = [(c.getRole(), c.name) for c in controls]
for role, name in shown:
    print(f"  {role_name(role)} \"{name}\"")
if shown != CONTROLS:
    fail(f"the controls are {readable(shown)}, not {readable(CONTROLS)}")
for control in controls[1:3]:
    if not control.description:
        fail(f"the {control.name} list does not say what Enter or a double-click does")
unnamed = named_without_name(window, "frame")
if unnamed:
    fail(f"without a name: {unnamed}")

by_name = {c.name: c for c in controls}
press(by_name["Hilfe"])
help_text = read_alert(app, "Information", "Hilfe")
if help_text != HELP:
    fail(f"the help box reads {help_text!r}")
press(by_name["Info"])
about = read_alert(app, "Information", "Info")
lines = about.split("\n")
if len(lines) != 4 or lines[0] != "TALVINO" or not lines[1].startswith("Version "):
    fail(f"the about box reads {about!r}")

# The file list by the keyboard: Tab from the folder list, Space selects the
# first file, Return shows its tag; Down and Return, the short file's error.
keys("Tab", "space", "Return")
tag = read_alert(app, "Information", "Return on a.mp3")
if not tag.startswith("Titel: Lied") or "Kommentar: gut" not in tag:
    fail(f"the tag box reads {tag!r}")
keys("Down", "Return")
error = read_alert(app, "TALVINO", "Return on b.mp3")
if not error.startswith("I/O-Fehler"):
    fail(f"the error box reads {error!r}")
print("PASS: read through the accessibility bus")
