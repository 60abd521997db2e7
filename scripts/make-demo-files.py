#!/usr/bin/env python3
"""Writes the demo's sample object files into programmer/demo/:

  RADIO.OBJ  a small firmware image (about 6 KiB) in Intel HEX records of 16 bytes: start-up
             code, tables, the user's default channel table inside the retained range
             (0x1100 to 0x2CFF), the main program and the vector table at the top of memory,
             ended by the end-of-file record
  boot.obj   770 bytes of boot code for addresses 0x0000 to 0x0301, records of 16 bytes (the
             last one of 2), every checksum right, ended by the end-of-file record

The bytes come from a fixed generator, so running the script again gives the same files.
Lines end in CR LF, as the files of the radio's service kit do.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "programmer", "demo")


class Lcg:
    """A small fixed pseudo-random generator (the same numbers on every Python)."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def byte(self):
        self.state = (self.state * 1103515245 + 12345) & 0xFFFFFFFF
        return (self.state >> 16) & 0xFF


def record(address, data, rtype=0):
    body = [len(data), (address >> 8) & 0xFF, address & 0xFF, rtype] + list(data)
    checksum = (-sum(body)) & 0xFF
    return ":" + "".join("%02X" % b for b in body) + "%02X" % checksum


def records(address, data, size=16):
    out = []
    for i in range(0, len(data), size):
        out.append(record(address + i, data[i:i + size]))
    return out


def code(gen, n):
    """Bytes that look like machine code: opcodes from a small set, operands at random."""
    opcodes = [0x86, 0x97, 0xB6, 0xB7, 0xCE, 0xBD, 0x20, 0x26, 0x27, 0x39, 0x3B, 0x7E, 0x8D,
               0xC6, 0xD7, 0xF6, 0x4F, 0x5F, 0x08, 0x09]
    out = []
    while len(out) < n:
        op = opcodes[gen.byte() % len(opcodes)]
        out.append(op)
        for _ in range(gen.byte() % 3):
            out.append(gen.byte())
    return out[:n]


def channel_table():
    """The user's default channels: 16 entries of 32 bytes (name, two frequencies, flags)."""
    out = []
    for ch in range(1, 17):
        name = ("CH%02d" % ch).ljust(12).encode("ascii")
        rx = 146000 + ch * 25  # kHz
        tx = rx + (600 if ch % 4 == 0 else 0)
        entry = list(name) + list(rx.to_bytes(4, "big")) + list(tx.to_bytes(4, "big"))
        entry += [0x01 if ch % 2 else 0x00, 0x08, 0x00, 0x00]
        entry += [0xFF] * (32 - len(entry))
        out += entry
    return out


def radio_image():
    gen = Lcg(0x5EED1996)
    lines = []
    lines += records(0x0000, code(gen, 1024))                       # start-up code, pages 0-7
    lines += records(0x0800, [gen.byte() for _ in range(512)])      # tables, pages 16-19
    lines += records(0x1100, channel_table())                       # retained, pages 34-37
    # Retained too, ending on 0x2CFF, the last byte of page 89: page 90 is marked as well.
    lines += records(0x2C80, [gen.byte() for _ in range(128)])
    lines += records(0x4000, code(gen, 4096))                       # main program, pages 128-159
    vectors = []
    for _ in range(16):
        vectors += [0x40, (gen.byte() & 0xF0)]
    lines += records(0xFFE0, vectors)                               # vectors, page 511
    lines.append(record(0x0000, [], rtype=1))
    return lines


def boot_code():
    gen = Lcg(0xB0071996)
    data = code(gen, 770)
    lines = records(0x0000, data)
    lines.append(record(0x0000, [], rtype=1))
    return lines


def write(name, lines):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("ascii"))


def main():
    os.makedirs(OUT, exist_ok=True)
    write("RADIO.OBJ", radio_image())
    write("boot.obj", boot_code())
    return 0


if __name__ == "__main__":
    sys.exit(main())
