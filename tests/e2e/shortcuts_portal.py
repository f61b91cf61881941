#!/usr/bin/python3
"""A small desktop-portal back end for global shortcuts, for the Wayland boss-key tests.

The desktop portal's front end (xdg-desktop-portal) forwards a program's GlobalShortcuts calls to
the back end its .portal file names; this is one, as a desktop's would be, without a desktop.
It owns the bus name given on its command line and exports, at /org/freedesktop/portal/desktop:

  org.freedesktop.impl.portal.GlobalShortcuts   CreateSession, BindShortcuts, ListShortcuts
                                                and the Activated and Deactivated signals
  org.mrvq.TestPortal                           the test's controls (below)

and an org.freedesktop.impl.portal.Session at each session handle, until that session is closed.

Every call it gets is written to the record file as one line, flushed at once:

  session APP_ID SESSION                    a session was created for APP_ID ("" for none)
  bind SESSION ID PREFERRED DESCRIPTION     a shortcut asked for (one line each), then
  bound SESSION ID TRIGGER                  what it answered: the trigger bound, or
  refused SESSION                           the bind refused (the player cancelled)
  closed SESSION                            the session was closed

Controls (org.mrvq.TestPortal): Press(s id) sends Activated then Deactivated for that shortcut of
every open session that bound it (one press); Refuse(b) makes later binds be refused or not;
Trigger(s) makes later binds answer that trigger instead of the preferred one (the player chose
another key in the desktop's confirmation), "" for the preferred one again.

Usage: shortcuts_portal.py BUS_NAME RECORD_FILE. Runs until it is stopped.
"""
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

PATH = "/org/freedesktop/portal/desktop"
XML = """
<node>
  <interface name="org.freedesktop.impl.portal.GlobalShortcuts">
    <method name="CreateSession">
      <arg type="o" direction="in"/><arg type="o" direction="in"/><arg type="s" direction="in"/>
      <arg type="a{sv}" direction="in"/>
      <arg type="u" direction="out"/><arg type="a{sv}" direction="out"/>
    </method>
    <method name="BindShortcuts">
      <arg type="o" direction="in"/><arg type="o" direction="in"/>
      <arg type="a(sa{sv})" direction="in"/><arg type="s" direction="in"/>
      <arg type="a{sv}" direction="in"/>
      <arg type="u" direction="out"/><arg type="a{sv}" direction="out"/>
    </method>
    <method name="ListShortcuts">
      <arg type="o" direction="in"/><arg type="o" direction="in"/>
      <arg type="u" direction="out"/><arg type="a{sv}" direction="out"/>
    </method>
    <signal name="Activated">
      <arg type="o"/><arg type="s"/><arg type="t"/><arg type="a{sv}"/>
    </signal>
    <signal name="Deactivated">
      <arg type="o"/><arg type="s"/><arg type="t"/><arg type="a{sv}"/>
    </signal>
    <signal name="ShortcutsChanged"><arg type="o"/><arg type="a(sa{sv})"/></signal>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="org.mrvq.TestPortal">
    <method name="Press"><arg type="s" direction="in"/></method>
    <method name="Refuse"><arg type="b" direction="in"/></method>
    <method name="Trigger"><arg type="s" direction="in"/></method>
  </interface>
</node>
"""
SESSION_XML = """
<node>
  <interface name="org.freedesktop.impl.portal.Session">
    <method name="Close"/>
    <signal name="Closed"/>
    <property name="version" type="u" access="read"/>
  </interface>
</node>
"""

bus_name, record_path = sys.argv[1], sys.argv[2]
record = open(record_path, "a", encoding="utf-8")
sessions = {}  # session handle -> {"registration": id, "shortcuts": {id: (description, trigger)}}
refuse = False
chosen_trigger = ""
session_node = Gio.DBusNodeInfo.new_for_xml(SESSION_XML)


def note(*words):
    record.write(" ".join(words) + "\n")
    record.flush()


def shortcut_list(shortcuts):
    return [(sid, {"description": GLib.Variant("s", d), "trigger_description": GLib.Variant("s", t)})
            for sid, (d, t) in shortcuts.items()]


def close_session(bus, handle):
    session = sessions.pop(handle, None)
    if session is not None:
        bus.unregister_object(session["registration"])
        note("closed", handle)


def on_session_call(bus, sender, path, interface, method, params, invocation):
    if method == "Close":
        close_session(bus, path)
    invocation.return_value(None)


def on_session_property(bus, sender, path, interface, name):
    return GLib.Variant("u", 1)


def on_call(bus, sender, path, interface, method, params, invocation):
    global refuse, chosen_trigger
    if method == "CreateSession":
        _, handle, app_id, _ = params.unpack()
        registration = bus.register_object(handle, session_node.interfaces[0], on_session_call,
                                           on_session_property, None)
        sessions[handle] = {"registration": registration, "shortcuts": {}}
        note("session", repr(app_id), handle)
        invocation.return_value(GLib.Variant("(ua{sv})", (0, {})))
    elif method == "BindShortcuts":
        _, handle, shortcuts, _, _ = params.unpack()
        session = sessions.get(handle)
        for sid, info in shortcuts:
            note("bind", handle, sid, info.get("preferred_trigger", ""), info.get("description", ""))
        if session is None or refuse:
            note("refused", handle)
            invocation.return_value(GLib.Variant("(ua{sv})", (1, {})))
            return
        for sid, info in shortcuts:
            trigger = chosen_trigger or info.get("preferred_trigger", "")
            session["shortcuts"][sid] = (info.get("description", ""), trigger)
            note("bound", handle, sid, trigger)
        answer = {"shortcuts": GLib.Variant("a(sa{sv})", shortcut_list(session["shortcuts"]))}
        invocation.return_value(GLib.Variant("(ua{sv})", (0, answer)))
    elif method == "ListShortcuts":
        _, handle = params.unpack()
        session = sessions.get(handle, {"shortcuts": {}})
        answer = {"shortcuts": GLib.Variant("a(sa{sv})", shortcut_list(session["shortcuts"]))}
        invocation.return_value(GLib.Variant("(ua{sv})", (0, answer)))
    elif method == "Press":
        (sid,) = params.unpack()
        stamp = GLib.get_monotonic_time() // 1000
        for handle, session in list(sessions.items()):
            if sid not in session["shortcuts"]:
                continue
            for signal in ("Activated", "Deactivated"):
                bus.emit_signal(None, PATH, "org.freedesktop.impl.portal.GlobalShortcuts", signal,
                                GLib.Variant("(osta{sv})", (handle, sid, stamp, {})))
            note("pressed", handle, sid)
        invocation.return_value(None)
    elif method == "Refuse":
        (refuse,) = params.unpack()
        invocation.return_value(None)
    elif method == "Trigger":
        (chosen_trigger,) = params.unpack()
        invocation.return_value(None)


def on_property(bus, sender, path, interface, name):
    return GLib.Variant("u", 1)


def on_bus(bus, name):
    node = Gio.DBusNodeInfo.new_for_xml(XML)
    for interface in node.interfaces:
        bus.register_object(PATH, interface, on_call, on_property, None)


def on_name(bus, name):
    note("ready", name)


def on_lost(bus, name):
    sys.exit(f"shortcuts_portal: could not own {name}")


Gio.bus_own_name(Gio.BusType.SESSION, bus_name, Gio.BusNameOwnerFlags.NONE, on_bus, on_name,
                 on_lost)
GLib.MainLoop().run()
