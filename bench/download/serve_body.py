#!/usr/bin/env python3
"""Serves GET /<bytes> on 127.0.0.1 with a body of that many bytes and its Content-Length.
Prints the port on the first line of stdout, then serves until killed."""
import socket
import threading

CHUNK = memoryview(bytes(range(256)) * 4096)  # 1 MiB


def serve(conn):
    with conn:
        request = b""
        while b"\r\n\r\n" not in request:
            data = conn.recv(4096)
            if not data:
                return
            request += data
        target = request.split(b" ", 2)[1].decode()
        size = int(target.strip("/") or 0)
        conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n"
                     b"Content-Type: application/octet-stream\r\nConnection: close\r\n\r\n" % size)
        left = size
        while left > 0:
            n = min(left, len(CHUNK))
            conn.sendall(CHUNK[:n])
            left -= n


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
