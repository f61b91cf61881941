#!/usr/bin/python3
"""A small StatusNotifierItem host for the tray's end-to-end test.

Owns org.kde.StatusNotifierWatcher (and a host name) on the session bus, as a desktop's panel
does, and prints one line for each thing it sees, flushed at once:

  ready                        the watcher is on the bus
  registered NAME PATH         an item registered
  item ID LABEL                the items of its menu (com.canonical.dbusmenu), in order
  clicked ID LABEL             it sent the menu's "clicked" event for an item named on its
                               command line

Usage: sni_host.py [LABEL...]: after reading the menu it chooses the items with these labels, one
after the other, a second apart. Runs until it is stopped.
"""
import os
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"
XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>
"""

clicks = sys.argv[1:]
items = []


def say(*words):
    print(*words, flush=True)


def call(bus, name, path, interface, method, args, reply):
    return bus.call_sync(name, path, interface, method, args, GLib.VariantType(reply),
                         Gio.DBusCallFlags.NONE, 5000, None)


def read_menu(bus, name, path):
    props = call(bus, name, path, "org.freedesktop.DBus.Properties", "Get",
                 GLib.Variant("(ss)", (ITEM, "Menu")), "(v)").unpack()[0]
    # A host asks the menu to get ready before it shows it.
    try:
        call(bus, name, props, MENU, "AboutToShow", GLib.Variant("(i)", (0,)), "(b)")
    except GLib.Error:
        pass
    _, layout = call(bus, name, props, MENU, "GetLayout",
                     GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))").unpack()
    ids = {}
    for child in layout[2]:
        item_id, properties, _ = child
        if properties.get("visible", True) is False or properties.get("type") == "separator":
            continue
        label = properties.get("label", "")
        say("item", item_id, label)
        ids.setdefault(label, item_id)

    def choose(label):
        if label in ids:
            call(bus, name, props, MENU, "Event",
                 GLib.Variant("(isvu)", (ids[label], "clicked", GLib.Variant("s", ""), 0)), "()")
            say("clicked", ids[label], label)
        return False

    for n, label in enumerate(clicks):
        GLib.timeout_add(1000 * n, choose, label)


def on_call(bus, sender, path, interface, method, params, invocation):
    if method == "RegisterStatusNotifierItem":
        service = params.unpack()[0]
        name, item_path = (sender, service) if service.startswith("/") else (service, "/StatusNotifierItem")
        items.append(name + item_path)
        invocation.return_value(None)
        bus.emit_signal(None, "/StatusNotifierWatcher", WATCHER, "StatusNotifierItemRegistered",
                        GLib.Variant("(s)", (name + item_path,)))
        say("registered", name, item_path)
        # Read the menu once the item has had the answer to its registration.
        GLib.timeout_add(300, lambda: (read_menu(bus, name, item_path), False)[1])
    elif method == "RegisterStatusNotifierHost":
        invocation.return_value(None)
    else:
        invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)


def on_get(bus, sender, path, interface, prop):
    if prop == "RegisteredStatusNotifierItems":
        return GLib.Variant("as", items)
    if prop == "IsStatusNotifierHostRegistered":
        return GLib.Variant("b", True)
    if prop == "ProtocolVersion":
        return GLib.Variant("i", 0)
    return None


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    info = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]
    bus.register_object("/StatusNotifierWatcher", info, on_call, on_get, None)
    loop = GLib.MainLoop()

    def acquired(_bus, _name):
        say("ready")

    def lost(_bus, name):
        say("lost", name)
        loop.quit()

    Gio.bus_own_name_on_connection(bus, WATCHER, Gio.BusNameOwnerFlags.NONE, acquired, lost)
    Gio.bus_own_name_on_connection(bus, "org.kde.StatusNotifierHost-%d" % os.getpid(),
                                   Gio.BusNameOwnerFlags.NONE, None, None)
    loop.run()


main()
