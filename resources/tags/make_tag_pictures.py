#!/usr/bin/env python3
"""Draws the tag pictures (16x16 PNG) in their fixed order.

The order is part of every catalogue: IMAGE_INDEX names a picture by its
place. New pictures are only ever appended.
"""
import struct
import sys
import zlib

COLOURS = [
    (0xD3, 0x2F, 0x2F), (0xF5, 0x7C, 0x00), (0xFB, 0xC0, 0x2D), (0x38, 0x8E, 0x3C),
    (0x00, 0x96, 0x88), (0x19, 0x76, 0xD2), (0x30, 0x3F, 0x9F), (0x7B, 0x1F, 0xA2),
    (0xC2, 0x18, 0x5B), (0x5D, 0x40, 0x37), (0x61, 0x61, 0x61), (0x21, 0x21, 0x21),
]
SIZE = 16


def tag_shape(x, y):
    # A luggage tag pointing left, with a hole near the point.
    if not (2 <= y <= 13 and x <= 14):
        return 0
    half = abs(y - 7.5)
    if x < 2 + half - 0.5 and x < 7:
        return 0
    if (x - 5) ** 2 + (y - 7.5) ** 2 <= 1.6:
        return 0
    edge = y in (2, 13) or x == 14 or (x < 7 and x < 2 + half + 0.5)
    return 2 if edge else 1


def dot_shape(x, y):
    d = (x - 7.5) ** 2 + (y - 7.5) ** 2
    if d > 42:
        return 0
    return 2 if d > 30 else 1


def star_shape(x, y):
    import math
    dx, dy = x - 7.5, y - 8.0
    r = math.hypot(dx, dy)
    a = math.atan2(dy, dx) + math.pi / 2
    k = (math.cos(5 * a) + 1) / 2
    limit = 3.2 + 4.4 * k
    if r > limit:
        return 0
    return 2 if r > limit - 1.2 else 1


SHAPES = [tag_shape, dot_shape, star_shape]


def png(pixels):
    raw = b"".join(b"\0" + bytes(v for px in row for v in px) for row in pixels)
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def picture(shape, colour):
    dark = tuple(c * 3 // 5 for c in colour)
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            v = shape(x, y)
            row.append((0, 0, 0, 0) if v == 0 else (dark + (255,) if v == 2 else colour + (255,)))
        rows.append(row)
    return png(rows)


def main(folder):
    index = 0
    for shape in SHAPES:
        for colour in COLOURS:
            with open(f"{folder}/tag{index:02d}.png", "wb") as f:
                f.write(picture(shape, colour))
            index += 1


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
