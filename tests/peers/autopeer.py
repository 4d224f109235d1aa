#!/usr/bin/python3
"""An automation client on the session bus, driven by the test through stdin.

Each stdin line is one JSON request with an "id"; each answer is one JSON line with that id:
  {"op": "create"}                              -> {"path": "/Application/Proxy/1"}
  {"op": "attach", "path": P}                   -> {"ok": true}   (another client's object)
  {"op": "call", "member": M, "sig": S, "args": [...]}
                                                 -> {"out": [...]} or {"error": NAME, "text": T}
  {"op": "set", "prop": P, "value": N}          -> {"ok": true} or an error
  {"op": "get", "prop": P}                      -> {"value": N}
  {"op": "release"}                             -> {"ok": true}
  {"op": "owned", "name": N}                    -> {"owned": true|false}
  {"op": "name"}                                -> {"name": our unique bus name}
  {"op": "monitor"}                             -> {"ok": true}
  {"op": "activate", "name": N}                 -> {"ok": true} once the bus started N's program
  {"op": "pid", "name": N}                      -> {"pid": P} of the program that owns N
A "v" argument is written {"array": [...], "type": "s"|"i"|"n"|"v", "lower": N, "dims": 2}.
Every event signal of the object prints {"signal": NAME, "args": [...]}. After "monitor" a second
connection watches the bus and prints every event signal to anyone, in the order the bus routes
them, as {"signal": NAME, "destination": D, "args": [...]}.
"""
import json
import os
import sys

import dbus
import dbus.bus
import dbus.lowlevel
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

SERVICE = "org.velora.Application"
IFACE = "org.velora.Application"
EVENTS = "org.velora.ApplicationEvents"


def say(**kw):
    print(json.dumps(kw), flush=True)


def plain(v):
    if isinstance(v, (dbus.Array, list)):
        return [plain(x) for x in v]
    if isinstance(v, (dbus.Struct, tuple)):
        return {"struct": [plain(x) for x in v]}
    if isinstance(v, dbus.Boolean):
        return bool(v)
    if isinstance(v, (dbus.String, dbus.ObjectPath)):
        return str(v)
    if isinstance(v, (dbus.Int16, dbus.Int32, dbus.Int64, dbus.UInt16, dbus.UInt32, dbus.Byte)):
        return int(v)
    return v


def array_arg(spec):
    kind = spec.get("type", "v")
    elems = spec.get("array", [])
    if kind == "s":
        arr = dbus.Array([dbus.String(x) for x in elems], signature="s")
    elif kind == "i":
        arr = dbus.Array([dbus.Int32(x) for x in elems], signature="i")
    elif kind == "n":
        arr = dbus.Array([dbus.Int16(x) for x in elems], signature="n")
    else:
        arr = dbus.Array([dbus.String(x) if isinstance(x, str) else dbus.Int32(x) for x in elems],
                         signature="v")
    if spec.get("dims", 1) == 2:
        arr = dbus.Array([arr, arr], signature=arr.signature and "a" + arr.signature)
    if "lower" in spec:
        return dbus.Struct((dbus.Int32(spec["lower"]), arr), signature=None)
    return arr


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    state = {"obj": None, "path": None}

    def on_signal(*args, member=None, path=None):
        if path == state["path"]:
            say(signal=str(member), args=[plain(a) for a in args])

    bus.add_signal_receiver(on_signal, None, EVENTS, None, None, member_keyword="member", path_keyword="path")

    def on_monitored(connection, message):
        if message.get_type() == dbus.lowlevel.MESSAGE_TYPE_SIGNAL and message.get_interface() == EVENTS:
            say(signal=message.get_member(), destination=message.get_destination(),
                args=[plain(a) for a in message.get_args_list()])
        return dbus.lowlevel.HANDLER_RESULT_NOT_YET_HANDLED

    def handle(req):
        rid = req.get("id")
        op = req["op"]
        try:
            if op == "create":
                factory = bus.get_object(SERVICE, "/Application", introspect=False)
                path = factory.CreateObject(dbus_interface=IFACE)
                state["path"] = str(path)
                state["obj"] = bus.get_object(SERVICE, path, introspect=False)
                say(id=rid, path=str(path))
            elif op == "attach":
                state["path"] = req["path"]
                state["obj"] = bus.get_object(SERVICE, req["path"], introspect=False)
                say(id=rid, ok=True)
            elif op == "name":
                say(id=rid, name=str(bus.get_unique_name()))
            elif op == "monitor":
                monitor = dbus.bus.BusConnection(os.environ["DBUS_SESSION_BUS_ADDRESS"])
                monitor.add_message_filter(on_monitored)
                monitor.call_blocking("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                      "org.freedesktop.DBus.Monitoring", "BecomeMonitor", "asu",
                                      (["type='signal',interface='%s'" % EVENTS], 0))
                state["monitor"] = monitor
                say(id=rid, ok=True)
            elif op == "call":
                args = []
                for a in req.get("args", []):
                    args.append(array_arg(a) if isinstance(a, dict) else a)
                method = state["obj"].get_dbus_method(req["member"], IFACE)
                out = method(*args, signature=req.get("sig", ""))
                if out is None:
                    out = []
                elif not isinstance(out, tuple):
                    out = [out]
                say(id=rid, out=[plain(x) for x in out])
            elif op == "set":
                state["obj"].Set(IFACE, req["prop"], dbus.Int32(req["value"]),
                                 dbus_interface="org.freedesktop.DBus.Properties", signature="ssv")
                say(id=rid, ok=True)
            elif op == "get":
                v = state["obj"].Get(IFACE, req["prop"], dbus_interface="org.freedesktop.DBus.Properties")
                say(id=rid, value=plain(v))
            elif op == "owned":
                say(id=rid, owned=bool(bus.name_has_owner(req["name"])))
            elif op == "activate":
                bus.start_service_by_name(req["name"])
                say(id=rid, ok=True)
            elif op == "pid":
                daemon = bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus", introspect=False)
                pid = daemon.GetConnectionUnixProcessID(req["name"], dbus_interface="org.freedesktop.DBus")
                say(id=rid, pid=int(pid))
            elif op == "release":
                state["obj"].Release(dbus_interface=IFACE)
                say(id=rid, ok=True)
            else:
                say(id=rid, error="unknown op")
        except dbus.DBusException as e:
            say(id=rid, error=e.get_dbus_name(), text=e.get_dbus_message())
        except (TypeError, ValueError) as e:
            say(id=rid, error="client", text=str(e))

    def on_stdin(source, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        line = line.strip()
        if line:
            handle(json.loads(line))
        return True

    loop = GLib.MainLoop()
    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_stdin)
    say(ready=True)
    loop.run()


if __name__ == "__main__":
    main()
