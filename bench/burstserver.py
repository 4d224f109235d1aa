#!/usr/bin/env python3
"""The server of bench/burst-vs-peers: one client, one channel of 50 members.

Prints its port, registers the client, and once it has joined writes LINES PRIVMSG lines as fast
as the client reads them (every third Japanese, every fifth with colour codes, every seventh with
a URL), a PING after every PING_EVERY lines and one at the end. Prints, as key=value lines: the
time from the first line to the answer of the last PING, each PING's delay from the moment it
was handed to the kernel to its answer, and the client's resident memory before and after.
"""
import argparse
import errno
import os
import select
import socket
import sys
import time

MEMBERS = 50
CHANNEL = "#test"
JAPANESE = "こんにちは、今日はいい天気ですね。テスト行"


def make_burst(lines, ping_every, encoding):
    """The bytes to send and, for each PING, (token, offset just past it)."""
    japanese = JAPANESE.encode(encoding)
    parts, pings, size = [], [], 0
    for i in range(lines):
        head = b":m%02d!u@h.test PRIVMSG %s :" % (1 + i % (MEMBERS - 1), CHANNEL.encode())
        if i == lines - 1:
            body = b"burst-last"
        else:
            body = japanese if i % 3 == 0 else b"line %d of the burst in plain English" % i
            if i % 5 == 0:
                body += b" \x034red\x03 and \x02bold\x02"
            if i % 7 == 0:
                body += b" http://example.org/p/%d" % i
        line = head + body + b"\r\n"
        if ping_every > 0 and (i + 1) % ping_every == 0 and i != lines - 1:
            token = "burst-%d" % (i + 1)
            line += b"PING :" + token.encode() + b"\r\n"
            pings.append((token, size + len(line)))
        parts.append(line)
        size += len(line)
    end = b"PING :burst-end\r\n"
    parts.append(end)
    pings.append(("burst-end", size + len(end)))
    return b"".join(parts), pings


def socket_pid(conn):
    """The pid of the local process holding the client's end of the connection, 0 if unseen."""
    port = conn.getpeername()[1]
    inode = None
    try:
        with open("/proc/net/tcp") as f:
            for row in f.readlines()[1:]:
                cols = row.split()
                if int(cols[1].split(":")[1], 16) == port and int(cols[2].split(":")[1], 16) == conn.getsockname()[1]:
                    inode = cols[9]
                    break
    except OSError:
        return 0
    if inode is None:
        return 0
    target = "socket:[%s]" % inode
    for pid in filter(str.isdigit, os.listdir("/proc")):
        fds = "/proc/%s/fd" % pid
        try:
            for fd in os.listdir(fds):
                if os.readlink(os.path.join(fds, fd)) == target:
                    return int(pid)
        except OSError:
            continue
    return 0


def rss_kb(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for row in f:
                if row.startswith("VmRSS:"):
                    return int(row.split()[1])
    except (OSError, ValueError):
        pass
    return -1


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--lines", type=int, default=200000)
    ap.add_argument("--ping-every", type=int, default=10000)
    ap.add_argument("--encoding", choices=["iso2022_jp", "utf-8"], default="utf-8")
    ap.add_argument("--wait", type=float, default=120, help="seconds of silence before giving up")
    a = ap.parse_args()

    burst, pings = make_burst(a.lines, a.ping_every, a.encoding)
    lsock = socket.socket()
    lsock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    lsock.bind(("127.0.0.1", 0))
    lsock.listen(1)
    print("port=%d" % lsock.getsockname()[1], flush=True)
    lsock.settimeout(a.wait)
    try:
        conn, _ = lsock.accept()
    except socket.timeout:
        print("error=the client did not connect", flush=True)
        return 1
    conn.setblocking(False)
    pid = socket_pid(conn)

    inbuf = b""
    out = bytearray()  # registration replies, PONGs
    nick, user, welcomed = None, False, False
    joined = False
    sent = 0  # bytes of the burst handed to the kernel
    next_ping = 0
    ping_sent = {}
    delays = []
    t0 = None
    total = None
    rss_before = rss_after = -1
    last_heard = time.monotonic()

    def reply(text):
        out.extend(text.encode())

    while total is None:
        want_write = bool(out) or (joined and sent < len(burst))
        r, w, _ = select.select([conn], [conn] if want_write else [], [], 1.0)
        now = time.monotonic()
        if not r and not w and now - last_heard > a.wait:
            print("error=the client went silent (joined=%d, sent %d of %d bytes)" % (joined, sent, len(burst)), flush=True)
            return 1
        if w:
            try:
                if out:
                    n = conn.send(out)
                    del out[:n]
                elif joined:
                    n = conn.send(memoryview(burst)[sent:sent + 262144])
                    sent += n
                    now = time.monotonic()
                    while next_ping < len(pings) and pings[next_ping][1] <= sent:
                        ping_sent[pings[next_ping][0]] = now
                        next_ping += 1
            except BlockingIOError:
                pass
            except OSError as e:
                print("error=send: %s" % e, flush=True)
                return 1
        if r:
            try:
                data = conn.recv(65536)
            except BlockingIOError:
                data = None
            except OSError as e:
                if e.errno != errno.EAGAIN:
                    print("error=recv: %s" % e, flush=True)
                    return 1
                data = None
            if data == b"":
                print("error=the client closed the connection (joined=%d)" % joined, flush=True)
                return 1
            if data:
                last_heard = time.monotonic()
                inbuf += data
        while b"\n" in inbuf:
            raw, inbuf = inbuf.split(b"\n", 1)
            line = raw.rstrip(b"\r").decode("utf-8", "replace")
            if os.environ.get("BURST_TRACE"):
                print("got: %s" % line, file=sys.stderr, flush=True)
            word, _, rest = line.partition(" ")
            word = word.upper()
            if word == "NICK":
                nick = rest.lstrip(":").strip()
            elif word == "USER":
                user = True
            elif word == "CAP" and rest.upper().startswith("LS"):
                reply(":irc.test CAP * LS :\r\n")
            elif word == "PING":
                reply(":irc.test PONG irc.test %s\r\n" % rest)
            elif word == "PONG":
                token = rest.split()[-1].lstrip(":") if rest.split() else ""
                if token in ping_sent:
                    stamp = time.monotonic()
                    if token == "burst-end":
                        total = stamp - t0
                        rss_after = rss_kb(pid) if pid else -1
                    else:
                        delays.append(stamp - ping_sent[token])
            elif word == "JOIN" and welcomed and not joined:
                names = " ".join("m%02d" % i for i in range(1, MEMBERS))
                reply(":%s!u@h.test JOIN :%s\r\n:irc.test 353 %s = %s :@%s %s\r\n"
                      ":irc.test 366 %s %s :End of NAMES list\r\n" % (nick, CHANNEL, nick, CHANNEL, nick, names, nick, CHANNEL))
                # The reply goes out before the burst: the memory is taken without it.
                conn.setblocking(True)
                conn.sendall(out)
                conn.setblocking(False)
                del out[:]
                rss_before = rss_kb(pid) if pid else -1
                joined = True
                t0 = time.monotonic()
            if not welcomed and user and nick:
                welcomed = True
                reply(":irc.test 001 {0} :Welcome {0}\r\n:irc.test 002 {0} :Your host is irc.test\r\n"
                      ":irc.test 003 {0} :created today\r\n:irc.test 004 {0} irc.test burst-1 io ovimnstlkb\r\n"
                      ":irc.test 005 {0} CHANTYPES=# PREFIX=(ov)@+ CHANMODES=b,k,l,imnst NETWORK=Burst "
                      ":are supported\r\n:irc.test 422 {0} :MOTD File is missing\r\n".format(nick))
    delays.sort()
    median = delays[len(delays) // 2] if delays else -1
    print("seconds=%.6f" % total)
    print("lines=%d" % a.lines)
    print("pings=%d" % len(delays))
    print("ping_median=%.6f" % median)
    print("ping_max=%.6f" % (delays[-1] if delays else -1))
    print("rss_before=%d" % rss_before)
    print("rss_after=%d" % rss_after)
    print("pid=%d" % pid, flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
