#!/usr/bin/env python3
"""A paced AES67 sender for the tests: stereo 24-bit big-endian L24 over RTP to a multicast group.

Frame n of the stream carries the value start + n on the left channel and its negative on the
right (as 24-bit integers), so a receiver can tell every frame's place. Packets leave on the
monotonic clock's schedule (frames / 48000 s apart), from a random first sequence number and
timestamp unless told. At the end it may say goodbye (RTCP BYE to the port above). It prints
"SENT <packets> <first sequence> <first timestamp> <ssrc>".

Where it may, it runs real-time (SCHED_FIFO 13, the program's sound callbacks' priority), as a
hardware sender's clock does: a compile or a neighbouring test on the same cores cannot pause it.
"""
import argparse
import os
import random
import socket
import struct
import time


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--group", required=True)
    ap.add_argument("--port", type=int, default=5004)
    ap.add_argument("--iface", default="127.0.0.1")
    ap.add_argument("--packets", type=int, required=True)
    ap.add_argument("--frames", type=int, default=48)
    ap.add_argument("--ssrc", type=lambda v: int(v, 0), default=None)
    ap.add_argument("--seq", type=int, default=None)
    ap.add_argument("--ts", type=int, default=None)
    ap.add_argument("--start", type=int, default=1)
    ap.add_argument("--bye", action="store_true")
    args = ap.parse_args()
    try:
        os.sched_setscheduler(0, os.SCHED_FIFO, os.sched_param(13))
    except OSError:
        pass

    ssrc = args.ssrc if args.ssrc is not None else random.getrandbits(32)
    seq = args.seq if args.seq is not None else random.getrandbits(16)
    ts = args.ts if args.ts is not None else random.getrandbits(32)
    first_seq, first_ts = seq, ts

    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton(args.iface))
    s.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_TTL, 1)

    period = args.frames / 48000.0
    t0 = time.monotonic()
    value = args.start
    for k in range(args.packets):
        header = struct.pack("!BBHII", 0x80, 97, seq & 0xFFFF, ts & 0xFFFFFFFF, ssrc)
        payload = bytearray()
        for _ in range(args.frames):
            left = value & 0xFFFFFF
            right = (-value) & 0xFFFFFF
            payload += left.to_bytes(3, "big") + right.to_bytes(3, "big")
            value += 1
        s.sendto(header + bytes(payload), (args.group, args.port))
        seq += 1
        ts += args.frames
        wait = t0 + (k + 1) * period - time.monotonic()
        if wait > 0:
            time.sleep(wait)
    if args.bye:
        bye = struct.pack("!BBHI", 0x81, 203, 1, ssrc)
        s.sendto(bye, (args.group, args.port + 1))
    print("SENT %d %d %d %d" % (args.packets, first_seq, first_ts, ssrc), flush=True)


if __name__ == "__main__":
    main()
