#!/usr/bin/python3
"""An automation object of another program on the session bus, for the scripts' object calls.

  objectpeer.py BUSNAME   owns BUSNAME and serves /org/velora/Test/App (interface
      org.velora.Test.App, described by objectpeer.xml); prints "ready" once it owns the name, then one JSON line per call.

Members: properties Title (s, rw), Visible (b, rw), Count (i, rw), Child (o, read);
methods Add(i a, i b) -> i, Echo(s text) -> s, Describe(v a, v b, v c) -> s (each argument
as "type:value"), Fill(in/out i n), Swap(in/out s text) -> i, Fail() (a D-Bus error "it broke"),
MakeChild(s name) -> o. A child (org.velora.Test.Child) has property Name and method Hello() -> s.
"""
import json
import os
import sys

from gi.repository import Gio, GLib

PATH = "/org/velora/Test/App"
XML = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "objectpeer.xml")).read()
INFO = Gio.DBusNodeInfo.new_for_xml(XML)
APP = INFO.lookup_interface("org.velora.Test.App")
CHILD = INFO.lookup_interface("org.velora.Test.Child")

state = {"Title": "ready", "Visible": False, "Count": 0}
children = {}


def report(**kw):
    print(json.dumps(kw), flush=True)


def describe(v):
    t = v.get_type_string()
    return "%s:%s" % (t, v.unpack())


def make_child(conn, name):
    path = PATH + "/" + name
    if path not in children:
        def call(c, sender, p, iface, method, params, inv):
            report(call="Hello", path=p)
            inv.return_value(GLib.Variant("(s)", ("hello from " + name,)))

        def get(c, sender, p, iface, prop):
            return GLib.Variant("s", name)

        children[path] = conn.register_object(path, CHILD, call, get, None)
    return path


def on_call(conn, sender, path, iface, method, params, inv):
    args = params.unpack()
    if method == "Describe":
        report(call=method, args=[describe(params.get_child_value(i).get_variant()) for i in range(3)])
        inv.return_value(GLib.Variant("(s)", (",".join(describe(params.get_child_value(i).get_variant())
                                                       for i in range(3)),)))
        return
    report(call=method, args=list(args))
    if method == "Add":
        inv.return_value(GLib.Variant("(i)", (args[0] + args[1],)))
    elif method == "Echo":
        inv.return_value(GLib.Variant("(s)", (args[0],)))
    elif method == "Fill":
        inv.return_value(GLib.Variant("(i)", (7,)))
    elif method == "Swap":
        inv.return_value(GLib.Variant("(is)", (len(args[0]), args[0][::-1])))
    elif method == "Fail":
        inv.return_dbus_error("org.velora.Test.Error", "it broke")
    elif method == "MakeChild":
        inv.return_value(GLib.Variant("(o)", (make_child(conn, args[0]),)))


def on_get(conn, sender, path, iface, prop):
    report(get=prop)
    if prop == "Child":
        return GLib.Variant("o", make_child(conn, "first"))
    kind = {"Title": "s", "Visible": "b", "Count": "i"}[prop]
    return GLib.Variant(kind, state[prop])


def on_set(conn, sender, path, iface, prop, value):
    state[prop] = value.unpack()
    report(set=prop, value=state[prop], type=value.get_type_string())
    return True


def main():
    name = sys.argv[1]

    def bus_acquired(conn, _):
        conn.register_object(PATH, APP, on_call, on_get, on_set)

    Gio.bus_own_name(Gio.BusType.SESSION, name, Gio.BusNameOwnerFlags.NONE, bus_acquired,
                     lambda c, n: print("ready", flush=True), lambda c, n: sys.exit(1))
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
