#!/usr/bin/python3
"""A file manager's drag, for the tests of the Windows program.

    drag_source.py X Y STATUS_FILE PATH...

Opens a small window at X, Y on the X display that offers PATH... as one
drag of text/uri-list, as a file manager does. Synthetic mouse input
(xdotool mousedown on the window, mousemove onto the target, mouseup) then
drags and drops them. When its window is mapped it writes "ready" to
STATUS_FILE; when the drag ends it writes "dropped" or "failed: REASON"
there and exits (status 0 or 1). It gives up after a minute.
"""
import os
import sys

import gi

# An X client with nothing else to talk to: no accessibility bus, no Wayland.
os.environ["NO_AT_BRIDGE"] = "1"
os.environ["GDK_BACKEND"] = "x11"

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

TIME_LIMIT_S = 60
SIZE = 80


def write_status(path, text):
    # Written whole, then renamed, so a reader never sees half a line.
    with open(path + ".part", "w") as f:
        f.write(text + "\n")
    os.replace(path + ".part", path)


def main():
    x, y, status_file = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    uris = [GLib.filename_to_uri(os.path.abspath(p)) for p in sys.argv[4:]]
    outcome = {"failed": None}

    window = Gtk.Window(title="kestrova drag source")
    window.set_default_size(SIZE, SIZE)
    window.move(x, y)
    area = Gtk.EventBox()
    area.add(Gtk.Label(label="drag"))
    window.add(area)

    area.drag_source_set(Gdk.ModifierType.BUTTON1_MASK,
                         [Gtk.TargetEntry.new("text/uri-list", 0, 0)],
                         Gdk.DragAction.COPY)
    area.connect("drag-data-get",
                 lambda _w, _c, data, _i, _t: data.set_uris(uris))

    def on_failed(_widget, _context, result):
        outcome["failed"] = result.value_nick
        return False

    def on_end(_widget, _context):
        failed = outcome["failed"]
        write_status(status_file, "failed: " + failed if failed else "dropped")
        Gtk.main_quit()

    def on_timeout():
        outcome["failed"] = "time limit"
        write_status(status_file, "failed: time limit")
        Gtk.main_quit()

    area.connect("drag-failed", on_failed)
    area.connect("drag-end", on_end)
    window.connect("map-event", lambda *_: write_status(status_file, "ready"))
    GLib.timeout_add_seconds(TIME_LIMIT_S, on_timeout)
    window.show_all()
    Gtk.main()
    return 1 if outcome["failed"] else 0


if __name__ == "__main__":
    sys.exit(main())
