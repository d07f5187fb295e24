#!/usr/bin/env python3
"""Serial device servers with awkward habits, on loopback, for the host's TCP line.

Prints the address to open (tcp:127.0.0.1:PORT) on its first line, then serves
one connection at a time until killed or --seconds pass. Kinds:
  silent        accepts and never answers
  close-after   answers function 3 reads (register r holds r * 7 + station),
                then closes the connection, as some servers do after each reply
  modbus-tcp    answers a read in Modbus TCP framing (transaction id, protocol
                0, length, unit), as a Modbus TCP server would
  full-queue    answers the first request, closes, and from then on lets its
                accept queue fill so that a new connection is never accepted
"""
import argparse
import socket
import struct
import sys
import time


def crc16(data):
    crc = 0xFFFF
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return struct.pack("<H", crc)


def read_request(conn):
    request = b""
    while len(request) < 8:
        chunk = conn.recv(8 - len(request))
        if not chunk:
            return None
        request += chunk
    return request


def register_reply(request):
    station, function, first, count = request[0], request[1], *struct.unpack(">HH", request[2:6])
    values = b"".join(struct.pack(">H", ((first + i) * 7 + station) & 0xFFFF) for i in range(count))
    body = bytes([station, function, 2 * count]) + values
    return body + crc16(body)


def send_then_close(conn, data):
    # The reply and the close leave in one segment: the host finds the close
    # however soon after the reply it looks.
    conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_CORK, 1)
    conn.sendall(data)
    conn.close()


def serve(kind, listener, stop_at):
    listener.settimeout(0.1)
    clients = []
    while time.monotonic() < stop_at:
        try:
            conn, _ = listener.accept()
        except socket.timeout:
            continue
        conn.settimeout(max(0.1, stop_at - time.monotonic()))
        try:
            if kind == "silent":
                while conn.recv(256):
                    pass
                conn.close()
                continue
            request = read_request(conn)
            if request is None:
                conn.close()
                continue
            if kind == "modbus-tcp":
                # Every request's first two bytes taken for a transaction id, answered in kind.
                while request is not None:
                    pdu = bytes([request[0], request[1], 2]) + struct.pack(">H", 7)
                    conn.sendall(request[:2] + struct.pack(">HH", 0, len(pdu)) + pdu)
                    request = read_request(conn)
                conn.close()
                continue
            send_then_close(conn, register_reply(request))
            if kind == "full-queue":
                # Fill the queue with connections of its own that are never accepted.
                address = listener.getsockname()
                for _ in range(8):
                    c = socket.socket()
                    c.setblocking(False)
                    c.connect_ex(address)
                    clients.append(c)
                while time.monotonic() < stop_at:
                    time.sleep(0.05)
        except (socket.timeout, OSError):
            conn.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("kind", choices=["silent", "close-after", "modbus-tcp", "full-queue"])
    parser.add_argument("--seconds", type=float, default=60)
    args = parser.parse_args()
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(0 if args.kind == "full-queue" else 4)
    print("tcp:127.0.0.1:%d" % listener.getsockname()[1], flush=True)
    serve(args.kind, listener, time.monotonic() + args.seconds)


if __name__ == "__main__":
    sys.exit(main())
