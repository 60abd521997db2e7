#!/usr/bin/env python3
"""An icon file (.ico) holding one PNG image as it is, as Windows Vista and later read it."""
import struct
import sys

source, target = sys.argv[1], sys.argv[2]
with open(source, "rb") as f:
    png = f.read()
if png[:8] != b"\x89PNG\r\n\x1a\n":
    sys.exit(f"{source}: not a PNG file")
width, height = struct.unpack(">II", png[16:24])
if width > 256 or height > 256:
    sys.exit(f"{source}: {width}x{height} is larger than an icon holds")
header = struct.pack("<HHH", 0, 1, 1)
entry = struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(png), 6 + 16)
with open(target, "wb") as f:
    f.write(header + entry + png)
