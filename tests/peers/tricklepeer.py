#!/usr/bin/python3
"""An HTTP server on 127.0.0.1 that answers every GET with 200 and then sends its body slowly.

  tricklepeer.py BYTES SECONDS [TOTAL]
      after the headers, BYTES bytes ("x") every SECONDS seconds, TOTAL bytes in all (the
      Content-Length; without it the body never ends). Prints {"port": N} once it listens.
"""
import json
import socket
import sys
import threading
import time


def serve(conn, chunk, every, total):
    with conn:
        data = b""
        while b"\r\n\r\n" not in data:
            more = conn.recv(4096)
            if not more:
                return
            data += more
        length = total if total is not None else 1 << 40
        conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: %d\r\n"
                     b"Connection: close\r\n\r\n" % length)
        sent = 0
        try:
            while sent < length:
                n = min(chunk, length - sent)
                conn.sendall(b"x" * n)
                sent += n
                if sent < length:
                    time.sleep(every)
        except OSError:
            pass  # the client gave up


def main():
    chunk, every = int(sys.argv[1]), float(sys.argv[2])
    total = int(sys.argv[3]) if len(sys.argv) > 3 else None
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    print(json.dumps({"port": listener.getsockname()[1]}), flush=True)
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn, chunk, every, total), daemon=True).start()


if __name__ == "__main__":
    main()
