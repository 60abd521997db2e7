#!/usr/bin/env python3
"""Draws RadLoad's pictures and writes them as Windows bitmaps into programmer/resources/:

  radio.bmp    292 x 295, 16 colours   the handheld radio behind the main window
  logo.bmp     177 x 30, 256 colours   the banner of the main window and the About box
  radload.bmp  64 x 64, 16 colours     the program's icon; magenta (FF00FF) is see-through

and the desktop icons of both programs as PNG files (magenta see-through):

  programmer/resources/radload.png   64 x 64, RADLOAD's icon
  keypanel/resources/keypanel.png    64 x 64, KEYPANEL's icon: a keypad with a display

Everything is drawn from the shapes below with the standard library alone, so running the
script again gives the same files byte for byte.
"""

import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "programmer", "resources")

# The sixteen colours of a standard VGA palette.
VGA = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER = range(8)
GREY, RED, LIME, YELLOW, BLUE, MAGENTA, AQUA, WHITE = range(8, 16)

# A 5 x 7 font for the few characters the pictures carry.
FONT = {
    "V": ["10001", "10001", "10001", "10001", "01010", "01010", "00100"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "X": ["10001", "10001", "01010", "00100", "01010", "10001", "10001"],
    "0": ["01110", "10011", "10101", "10101", "10101", "11001", "01110"],
    "1": ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    "2": ["01110", "10001", "00001", "00110", "01000", "10000", "11111"],
    "3": ["11110", "00001", "00001", "01110", "00001", "00001", "11110"],
    "4": ["00010", "00110", "01010", "10010", "11111", "00010", "00010"],
    "5": ["11111", "10000", "11110", "00001", "00001", "10001", "01110"],
    "6": ["00110", "01000", "10000", "11110", "10001", "10001", "01110"],
    "7": ["11111", "00001", "00010", "00100", "01000", "01000", "01000"],
    "8": ["01110", "10001", "10001", "01110", "10001", "10001", "01110"],
    "9": ["01110", "10001", "10001", "01111", "00001", "00010", "01100"],
    "*": ["00000", "10101", "01110", "11111", "01110", "10101", "00000"],
    "#": ["01010", "01010", "11111", "01010", "11111", "01010", "01010"],
    " ": ["00000"] * 7,
}


class Canvas:
    def __init__(self, width, height, fill):
        self.w, self.h = width, height
        self.px = [[fill] * width for _ in range(height)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        """Fills x0..x1, y0..y1, both ends included."""
        for y in range(max(0, y0), min(self.h, y1 + 1)):
            row = self.px[y]
            for x in range(max(0, x0), min(self.w, x1 + 1)):
                row[x] = c

    def round_rect(self, x0, y0, x1, y1, r, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                cx = x0 + r if x < x0 + r else (x1 - r if x > x1 - r else x)
                cy = y0 + r if y < y0 + r else (y1 - r if y > y1 - r else y)
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.set(x, y, c)

    def circle(self, cx, cy, r, c):
        for y in range(cy - r, cy + r + 1):
            for x in range(cx - r, cx + r + 1):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.set(x, y, c)

    def bevel(self, x0, y0, x1, y1, light, dark):
        """A one-pixel raised edge around a box."""
        self.rect(x0, y0, x1, y0, light)
        self.rect(x0, y0, x0, y1, light)
        self.rect(x0, y1, x1, y1, dark)
        self.rect(x1, y0, x1, y1, dark)

    def arc(self, cx, cy, r, width, x_min, c):
        """The part of a ring right of x_min: the radio waves of the icon and the logo."""
        for y in range(cy - r - width, cy + r + width + 1):
            for x in range(x_min, cx + r + width + 1):
                d2 = (x - cx) ** 2 + (y - cy) ** 2
                if r * r <= d2 <= (r + width) ** 2 and abs(y - cy) < (x - cx) * 1.2:
                    self.set(x, y, c)

    def text(self, x, y, s, c, scale=1, gap=1):
        for ch in s:
            glyph = FONT[ch]
            for gy, bits in enumerate(glyph):
                for gx, bit in enumerate(bits):
                    if bit == "1":
                        self.rect(x + gx * scale, y + gy * scale,
                                  x + gx * scale + scale - 1, y + gy * scale + scale - 1, c)
            x += (5 + gap) * scale


def write_bmp(path, canvas, palette, bits):
    """An uncompressed bottom-up Windows bitmap with a palette (4 or 8 bits per pixel)."""
    colours = 1 << bits
    pal = list(palette) + [(0, 0, 0)] * (colours - len(palette))
    row_bytes = ((canvas.w * bits + 31) // 32) * 4
    rows = []
    for y in range(canvas.h - 1, -1, -1):
        src = canvas.px[y]
        if bits == 8:
            data = bytes(src)
        else:
            data = bytearray()
            for x in range(0, canvas.w, 2):
                hi = src[x]
                lo = src[x + 1] if x + 1 < canvas.w else 0
                data.append((hi << 4) | lo)
            data = bytes(data)
        rows.append(data + b"\0" * (row_bytes - len(data)))
    pixels = b"".join(rows)
    pal_bytes = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in pal)
    offset = 14 + 40 + len(pal_bytes)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, canvas.w, canvas.h, 1, bits, 0, len(pixels),
                       2835, 2835, colours, 0)
    with open(path, "wb") as f:
        f.write(header + info + pal_bytes + pixels)


def draw_radio():
    """The handheld radio, standing on the right so the labels on the left stay readable."""
    c = Canvas(292, 295, SILVER)
    # Antenna and its base.
    c.round_rect(196, 4, 204, 70, 4, BLACK)
    c.rect(199, 8, 200, 66, GREY)
    c.rect(192, 62, 208, 74, GREY)
    # Two knobs on the top.
    c.rect(226, 54, 240, 74, BLACK)
    c.rect(229, 56, 231, 72, GREY)
    c.rect(250, 62, 258, 74, BLACK)
    # The body with its shading.
    c.round_rect(170, 72, 276, 290, 10, GREY)
    c.round_rect(172, 74, 272, 286, 9, BLACK)
    c.round_rect(174, 76, 270, 282, 8, GREY)
    c.rect(178, 80, 182, 278, SILVER)
    # Push-to-talk key on the left side.
    c.round_rect(164, 120, 171, 170, 3, BLACK)
    c.rect(166, 124, 168, 166, GREY)
    # Speaker grille.
    for y in range(90, 130, 6):
        c.rect(192, y, 256, y + 2, BLACK)
    # Name plate.
    c.text(198, 136, "VORLIX", WHITE, scale=1, gap=2)
    # Display.
    c.rect(188, 150, 260, 184, BLACK)
    c.rect(191, 153, 257, 181, GREEN)
    c.rect(194, 156, 254, 178, LIME)
    c.text(198, 160, "1 4 6", GREEN)
    c.rect(198, 171, 250, 172, GREEN)
    # Keypad: three by four keys.
    keys = ["123", "456", "789", "*0#"]
    for row, labels in enumerate(keys):
        for col, ch in enumerate(labels):
            x0 = 190 + col * 24
            y0 = 194 + row * 21
            c.rect(x0, y0, x0 + 18, y0 + 15, SILVER)
            c.bevel(x0, y0, x0 + 18, y0 + 15, WHITE, BLACK)
            c.text(x0 + 7, y0 + 4, ch, BLACK)
    # Status lamp.
    c.circle(254, 84, 3, RED)
    return c


def draw_logo():
    """The banner: the name in large letters on a blue-to-teal band, with radio waves."""
    palette = []
    # 0..191: the band, from deep blue to teal.
    for i in range(192):
        t = i / 191
        palette.append((int(0x10 + t * 0x10), int(0x20 + t * 0x90), int(0x90 + t * 0x30)))
    # 192..223: a ramp from grey to white for the letters.
    for i in range(32):
        v = 0xA0 + i * 0x5F // 31
        palette.append((v, v, v))
    # 224..255: a ramp to yellow for the waves.
    for i in range(32):
        t = i / 31
        palette.append((0xFF, int(0xA0 + t * 0x5F), int(t * 0x40)))
    c = Canvas(177, 30, 0)
    for y in range(30):
        for x in range(177):
            c.px[y][x] = min(191, (x * 150) // 176 + abs(y - 15) * 2)
    # Shadow, then the letters with a light top and a slightly darker bottom.
    c.text(11, 5, "VORLIX", 0, scale=3, gap=2)
    for y in range(3):
        c.text(10, 4, "VORLIX", 223 - y * 6, scale=3, gap=2)
    for yy in range(4, 25):
        for xx in range(10, 150):
            v = c.px[yy][xx]
            if 192 <= v <= 223:
                c.px[yy][xx] = 223 - (yy - 4) // 2
    # Waves.
    for i, r in enumerate((5, 9, 13)):
        c.arc(156, 15, r, 1, 157, 230 + i * 8)
    c.circle(156, 15, 2, 255)
    return c, palette


def write_png(path, canvas, palette, transparent=None):
    """A truecolour PNG with alpha; the transparent palette index becomes see-through."""
    raw = bytearray()
    for y in range(canvas.h):
        raw.append(0)  # no filter
        for idx in canvas.px[y]:
            r, g, b = palette[idx]
            raw += bytes((r, g, b, 0 if idx == transparent else 255))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    ihdr = struct.pack(">IIBBBBB", canvas.w, canvas.h, 8, 6, 0, 0, 0)
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
           + chunk(b"IEND", b""))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


def draw_keypanel_icon():
    """KEYPANEL's icon: a keypad of twelve keys under a two-line display."""
    c = Canvas(64, 64, MAGENTA)
    c.round_rect(8, 2, 55, 61, 5, BLACK)
    c.round_rect(10, 4, 53, 59, 4, GREY)
    c.rect(14, 8, 49, 21, BLACK)
    c.rect(15, 9, 48, 20, LIME)
    c.rect(17, 11, 40, 12, GREEN)
    c.rect(17, 16, 34, 17, GREEN)
    for row in range(4):
        for col in range(3):
            x0 = 15 + col * 12
            y0 = 26 + row * 8
            c.rect(x0, y0, x0 + 9, y0 + 5, BLACK)
            c.rect(x0, y0, x0 + 8, y0 + 4, SILVER)
    return c


def draw_icon():
    """The program's icon: a small radio with waves; magenta is see-through."""
    c = Canvas(64, 64, MAGENTA)
    c.rect(18, 4, 21, 22, BLACK)
    c.round_rect(10, 20, 36, 60, 4, BLACK)
    c.round_rect(12, 22, 34, 58, 3, GREY)
    for y in range(26, 34, 3):
        c.rect(15, y, 31, y + 1, BLACK)
    c.rect(15, 36, 31, 43, BLACK)
    c.rect(16, 37, 30, 42, LIME)
    for row in range(3):
        for col in range(3):
            x0 = 15 + col * 6
            y0 = 46 + row * 4
            c.rect(x0, y0, x0 + 3, y0 + 2, SILVER)
    for i, r in enumerate((8, 14, 20)):
        c.arc(30, 14, r, 2, 33, (RED, YELLOW, RED)[i])
    return c


def main():
    os.makedirs(OUT, exist_ok=True)
    write_bmp(os.path.join(OUT, "radio.bmp"), draw_radio(), VGA, 4)
    logo, palette = draw_logo()
    write_bmp(os.path.join(OUT, "logo.bmp"), logo, palette, 8)
    icon = draw_icon()
    write_bmp(os.path.join(OUT, "radload.bmp"), icon, VGA, 4)
    write_png(os.path.join(OUT, "radload.png"), icon, VGA, MAGENTA)
    write_png(os.path.join(HERE, "..", "keypanel", "resources", "keypanel.png"),
              draw_keypanel_icon(), VGA, MAGENTA)
    return 0


if __name__ == "__main__":
    sys.exit(main())
