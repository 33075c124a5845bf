#!/usr/bin/env python3
"""Serves GET /<bytes> on 127.0.0.1 with a body of that many bytes, its Content-Length and an
ETag; "Range: bytes=N-" is answered 206. GET /<bytes>?drop=<offset> closes the connection at
that offset when the request asks for the whole body (a dropped transfer).
Prints the port on the first line of stdout, then serves until killed."""
import socket
import threading

CHUNK = memoryview(bytes(range(256)) * 4096)  # 1 MiB, a multiple of 256


def serve(conn):
    with conn:
        request = b""
        while b"\r\n\r\n" not in request:
            data = conn.recv(4096)
            if not data:
                return
            request += data
        head = request.split(b"\r\n\r\n", 1)[0].decode("latin-1").split("\r\n")
        target = head[0].split(" ", 2)[1]
        path, _, query = target.partition("?")
        size = int(path.strip("/") or 0)
        drop = int(query[5:]) if query.startswith("drop=") else -1
        start = 0
        for line in head[1:]:
            name, _, value = line.partition(":")
            if name.strip().lower() == "range" and value.strip().startswith("bytes="):
                start = int(value.strip()[6:].rstrip("-"))
        if start > 0:
            status = b"206 Partial Content"
            extra = b"Content-Range: bytes %d-%d/%d\r\n" % (start, size - 1, size)
            end = size
        else:
            status = b"200 OK"
            extra = b""
            end = drop if drop >= 0 else size
        conn.sendall(b"HTTP/1.1 " + status + b"\r\nContent-Length: %d\r\nETag: \"bench\"\r\n"
                     % (size - start) + extra +
                     b"Content-Type: application/octet-stream\r\nConnection: close\r\n\r\n")
        at = start
        while at < end:
            offset = at % len(CHUNK)
            n = min(end - at, len(CHUNK) - offset)
            conn.sendall(CHUNK[offset:offset + n])
            at += n


def main():
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(8)
    print(server.getsockname()[1], flush=True)
    while True:
        conn, _ = server.accept()
        threading.Thread(target=serve, args=(conn,), daemon=True).start()


if __name__ == "__main__":
    main()
