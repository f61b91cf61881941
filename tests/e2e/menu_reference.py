#!/usr/bin/python3
"""Shows a GTK pop-up menu with the given item texts, as a reference for what a menu of the
program must look like on the same display with the same toolkit settings.

    menu_reference.py X Y TEXT...

Pops the menu up with its top-left corner at (X, Y) of the screen, prints the X window id of
the menu's window once it has been drawn and the server has the pixels (a line "shown 0x..."),
and keeps it on show until it is ended.
"""
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
gi.require_version("GdkX11", "3.0")
from gi.repository import Gdk, GdkX11, GLib, Gtk  # noqa: E402,F401


def main():
    x, y = int(sys.argv[1]), int(sys.argv[2])
    menu = Gtk.Menu()
    for text in sys.argv[3:]:
        menu.append(Gtk.MenuItem.new_with_label(text))
    menu.show_all()

    reported = []

    def report():
        Gdk.Display.get_default().sync()
        print("shown 0x%x" % menu.get_toplevel().get_window().get_xid(), flush=True)
        return False

    # The first frame painted after the window is on show: the pixels are on their way to the
    # server, and the sync in report() waits for them.
    def on_after_paint(*_):
        window = menu.get_toplevel().get_window()
        if not reported and window is not None and window.is_viewable():
            reported.append(True)
            GLib.idle_add(report)

    def on_map(toplevel, *_):
        toplevel.get_window().get_frame_clock().connect("after-paint", on_after_paint)
        toplevel.queue_draw()
        return False

    def popup():
        menu.get_toplevel().connect_after("map-event", on_map)
        rect = Gdk.Rectangle()
        rect.x, rect.y, rect.width, rect.height = x, y, 1, 1
        root = Gdk.get_default_root_window()
        menu.popup_at_rect(root, rect, Gdk.Gravity.NORTH_WEST, Gdk.Gravity.NORTH_WEST, None)
        return False

    GLib.idle_add(popup)
    Gtk.main()


if __name__ == "__main__":
    main()
