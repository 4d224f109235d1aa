#!/usr/bin/python3
"""Another program speaking the DDE conversation protocol on the session bus.

  ddepeer.py client SERVICE OP...   runs the operations in order, one JSON line per answer:
      connect:TOPIC  wild:TOPIC  request:ITEM  poke:ITEM=TEXT  exec:TEXT  advise:ITEM
      wait:SECONDS (collects AdviseData meanwhile)  disconnect
      until:COUNT[,SECONDS] (collects AdviseData until COUNT in all have come, at most SECONDS,
      ten when not given)
      raw:MEMBER|SIGNATURE|JSON-ARGS  calls MEMBER with the arguments typed by SIGNATURE, "$conv"
      in them standing for the conversation; answers {"out": [...]} or {"error": NAME}
      churn:COUNT[,TOPIC]  COUNT connections of their own, one after the other, each connects
      (to TOPIC, "" when not given) and leaves the bus
  ddepeer.py server SERVICE TOPIC [--silent] [--hold] [--refuse] [--item=NAME=VALUE]...
      serves TOPIC with string items ("Value" is "hello"); prints "ready" once it owns the
      name, then one JSON line per call. --silent never answers requests, --hold never answers
      a request, poke, execute or advise start, --refuse refuses every connect,
      --connect-delay=MS answers a connect that late.
"""
import json
import sys

import dbus
import dbus.bus
import dbus.lowlevel
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

IFACE = "org.velora.DDE.Conversation"
PATH = "/dde"


def bus_name(service):
    out = "org.velora.DDE.S_"
    for b in service.upper().encode("utf-8"):
        c = chr(b)
        out += c if (c.isascii() and c.isalnum()) else "_%02X" % b
    return out


def say(**kw):
    print(json.dumps(kw), flush=True)


def text(data):
    return bytes(data).rstrip(b"\0").decode("utf-8", "replace")


def run_client(service, ops):
    bus = dbus.SessionBus()
    name = bus_name(service)
    conv = None
    advised = []
    wanted = [None]

    def on_advise(c, item, fmt, data, sender=None):
        advised.append({"item": str(item), "data": text(data), "raw": list(bytes(data))})
        if wanted[0] is not None and len(advised) >= wanted[0]:
            loop.quit()

    bus.add_signal_receiver(on_advise, "AdviseData", IFACE, None, PATH, sender_keyword="sender")
    loop = GLib.MainLoop()
    try:
        dde = dbus.Interface(bus.get_object(name, PATH, introspect=False), IFACE)
    except dbus.DBusException as e:
        for op in ops:
            say(op=op.partition(":")[0], error=e.get_dbus_name())
        return
    for op in ops:
        verb, _, arg = op.partition(":")
        try:
            if verb == "connect":
                conv = dde.Connect(arg)
                say(op=verb, conv=int(conv))
            elif verb == "wild":
                say(op=verb, pairs=[[str(s), str(t)] for s, t in dde.WildConnect(arg)])
            elif verb == "request":
                data = dde.Request(conv, arg, dbus.UInt16(1))
                say(op=verb, data=text(data), raw=list(bytes(data)))
            elif verb == "poke":
                item, _, value = arg.partition("=")
                dde.Poke(conv, item, dbus.UInt16(1), dbus.ByteArray(value.encode() + b"\0"))
                say(op=verb, ok=True)
            elif verb == "exec":
                dde.Execute(conv, dbus.ByteArray(arg.encode() + b"\0"))
                say(op=verb, ok=True)
            elif verb == "advise":
                dde.AdviseStart(conv, arg, dbus.UInt16(1), True)
                say(op=verb, ok=True)
            elif verb == "wait":
                GLib.timeout_add(int(float(arg) * 1000), loop.quit)
                loop.run()
                say(op=verb, advised=advised)
            elif verb == "until":
                count, _, seconds = arg.partition(",")
                if len(advised) < int(count):
                    wanted[0] = int(count)
                    timer = GLib.timeout_add(int(float(seconds or "10") * 1000), loop.quit)
                    loop.run()
                    if len(advised) >= int(count):
                        GLib.source_remove(timer)
                    wanted[0] = None
                say(op=verb, advised=advised)
            elif verb == "disconnect":
                dde.Disconnect(conv)
                say(op=verb, ok=True)
            elif verb == "raw":
                member, sig, args = arg.split("|", 2)
                values = [int(conv) if a == "$conv" else str(int(conv)) if a == "$convtext" else
                          bytes(a["bytes"], "utf-8") if isinstance(a, dict) else a for a in json.loads(args)]
                out = dde.get_dbus_method(member, IFACE)(*values, signature=sig)
                out = [] if out is None else [out]
                say(op=verb, out=[x if isinstance(x, (int, str)) else text(x) for x in out])
            elif verb == "churn":
                count, _, topic = arg.partition(",")
                for _ in range(int(count)):
                    own = dbus.bus.BusConnection(dbus.bus.BusConnection.TYPE_SESSION)
                    own.call_blocking(name, PATH, IFACE, "Connect", "s", (topic,))
                    own.close()
                say(op=verb, ok=True)
        except dbus.DBusException as e:
            say(op=verb, error=e.get_dbus_name())
        except (TypeError, ValueError) as e:
            say(op=verb, error="client", text=str(e))


class Server(dbus.service.Object):
    def __init__(self, bus, topic, silent, refuse, hold):
        super().__init__(bus, PATH)
        self.bus = bus
        self.topic = topic
        self.silent = silent or hold
        self.hold = hold
        self.refuse = refuse
        self.items = {"Value": "hello"}
        self.convs = {}
        self.next = 7
        self.held = []
        self.connect_delay_ms = 0

    def advise(self, conv, item):
        dest, links = self.convs.get(conv, (None, set()))
        if item.lower() not in links:
            return
        msg = dbus.lowlevel.SignalMessage(PATH, IFACE, "AdviseData")
        msg.set_destination(dest)
        msg.append(dbus.UInt64(conv), item, dbus.UInt16(1),
                   dbus.ByteArray(self.items.get(item, "").encode() + b"\0"), signature="tsqay")
        self.bus.send_message(msg)

    @dbus.service.method(IFACE, in_signature="s", out_signature="t", sender_keyword="sender",
                         async_callbacks=("ok", "err"))
    def Connect(self, topic, sender=None, ok=None, err=None):
        say(call="Connect", topic=str(topic))
        if self.refuse or topic.lower() != self.topic.lower():
            ok(dbus.UInt64(0))
            return
        conv = self.next
        self.next += 1
        self.convs[conv] = (sender, set())
        if self.connect_delay_ms:
            GLib.timeout_add(self.connect_delay_ms, lambda: ok(dbus.UInt64(conv)) and False)
        else:
            ok(dbus.UInt64(conv))

    @dbus.service.method(IFACE, in_signature="s", out_signature="a(ss)")
    def WildConnect(self, topic):
        return [("PEER", self.topic)]

    @dbus.service.method(IFACE, in_signature="t")
    def Disconnect(self, conv):
        say(call="Disconnect", conv=int(conv))
        self.convs.pop(int(conv), None)

    @dbus.service.method(IFACE, in_signature="tsq", out_signature="ay", async_callbacks=("ok", "err"))
    def Request(self, conv, item, fmt, ok, err):
        say(call="Request", item=str(item))
        if self.silent:
            self.held.append(ok)  # never answered
            return
        if str(item) not in self.items:
            err(dbus.DBusException("no item", name="org.velora.DDE.Error.NotProcessed"))
            return
        ok(dbus.ByteArray(self.items[str(item)].encode() + b"\0"))

    @dbus.service.method(IFACE, in_signature="tsqay", async_callbacks=("ok", "err"))
    def Poke(self, conv, item, fmt, data, ok, err):
        say(call="Poke", item=str(item), data=text(data), raw=list(bytes(data)))
        if self.hold:
            self.held.append(ok)
            return
        self.items[str(item)] = text(data)
        for c in list(self.convs):
            self.advise(c, str(item))
        ok()

    @dbus.service.method(IFACE, in_signature="tay", async_callbacks=("ok", "err"))
    def Execute(self, conv, data, ok, err):
        say(call="Execute", data=text(data), raw=list(bytes(data)))
        if self.hold:
            self.held.append(ok)
            return
        ok()

    @dbus.service.method(IFACE, in_signature="tsqb", async_callbacks=("ok", "err"))
    def AdviseStart(self, conv, item, fmt, hot, ok, err):
        say(call="AdviseStart", item=str(item), hot=bool(hot))
        if self.hold:
            self.held.append(ok)
            return
        self.convs[int(conv)][1].add(str(item).lower())
        # The first value follows at once, as a changed one would.
        GLib.idle_add(lambda: self.advise(int(conv), str(item)) and False)
        ok()

    @dbus.service.method(IFACE, in_signature="tsq")
    def AdviseStop(self, conv, item, fmt):
        say(call="AdviseStop", item=str(item))
        self.convs[int(conv)][1].discard(str(item).lower())


def main():
    DBusGMainLoop(set_as_default=True)
    if sys.argv[1] == "client":
        run_client(sys.argv[2], sys.argv[3:])
        return
    bus = dbus.SessionBus()
    server = Server(bus, sys.argv[3], "--silent" in sys.argv, "--refuse" in sys.argv, "--hold" in sys.argv)
    for a in sys.argv[4:]:
        if a.startswith("--connect-delay="):
            server.connect_delay_ms = int(a[len("--connect-delay="):])
        if a.startswith("--item="):
            name, _, value = a[len("--item="):].partition("=")
            server.items[name] = value
    name = dbus.service.BusName(bus_name(sys.argv[2]), bus)
    say(ready=True)
    GLib.MainLoop().run()
    del server, name


if __name__ == "__main__":
    main()
