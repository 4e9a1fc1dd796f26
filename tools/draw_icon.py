#!/usr/bin/env python3
"""Draws the application icon: a list sheet with a green arrow turning back
over its corner (the review runs from now into the past). One image of
32 x 32 pixels in 16 colours, written as a 4-bit Windows icon file.

Regenerate with:  python3 tools/draw_icon.py resources/taldrin.ico

Only the standard library is used.
"""
import math
import struct
import sys

SIZE = 32

# The classic 16-colour palette; the drawing uses a few of its entries.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, GREEN, NAVY, SILVER, GRAY, LIME, WHITE = 0, 2, 4, 7, 8, 10, 15
CLEAR = None  # transparent


def draw():
    px = [[CLEAR] * SIZE for _ in range(SIZE)]

    def put(x, y, c):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            px[y][x] = c

    # The sheet, with a folded top-right corner and a soft shadow.
    left, top, right, bottom, fold = 4, 2, 22, 27, 5
    for y in range(top + 1, bottom + 2):
        put(right + 1, y, GRAY)
    for x in range(left + 1, right + 2):
        put(x, bottom + 1, GRAY)
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            if x - (right - fold) > y - top:
                continue  # cut-off corner
            border = x in (left, right) or y in (top, bottom) \
                or x - (right - fold) == y - top
            put(x, y, BLACK if border else WHITE)
    for i in range(fold + 1):  # the folded flap, below the cut
        for j in range(i, fold + 1):
            edge = i == 0 or j == i or j == fold
            put(right - fold + i, top + j, BLACK if edge else SILVER)

    # Rows of the list: a bullet and a line each.
    for n, y in enumerate(range(8, 24, 4)):
        put(left + 3, y, GREEN)
        put(left + 3, y + 1, GREEN)
        put(left + 4, y, GREEN)
        put(left + 4, y + 1, GREEN)
        length = (11, 8, 10, 6)[n]
        for x in range(left + 7, left + 7 + length):
            put(x, y, NAVY)

    # A green arrow turning anticlockwise over the lower right corner.
    cx, cy, r_out, r_in = 22.5, 21.5, 8.6, 5.0
    for y in range(SIZE):
        for x in range(SIZE):
            dx, dy = x + 0.5 - cx, y + 0.5 - cy
            r = math.hypot(dx, dy)
            a = math.degrees(math.atan2(-dy, dx))
            if r_in <= r <= r_out and -50 <= a <= 180:
                edge = r > r_out - 1.0 or r < r_in + 1.0
                put(x, y, GREEN if edge else LIME)
    # Arrowhead at the left end of the arc, pointing down: onwards round
    # the circle, that is back in time.
    mid_x, top_y, tip_y = 15, 21, 26
    for y in range(top_y, tip_y + 1):
        half = tip_y - y
        for x in range(mid_x - half, mid_x + half + 1):
            edge = y == top_y or abs(x - mid_x) == half
            put(x, y, GREEN if edge else LIME)
    return px


def ico_bytes(px):
    # XOR image: 4 bits per pixel, rows bottom-up, 16 bytes a row.
    xor = bytearray()
    for row in reversed(px):
        for x in range(0, SIZE, 2):
            hi = row[x] if row[x] is not None else 0
            lo = row[x + 1] if row[x + 1] is not None else 0
            xor.append((hi << 4) | lo)
    # AND mask: 1 bit per pixel, set where transparent, rows padded to 4 bytes.
    mask = bytearray()
    for row in reversed(px):
        bits = 0
        for x in range(SIZE):
            bits = (bits << 1) | (1 if row[x] is None else 0)
        mask += bits.to_bytes(4, "big")
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in PALETTE)
    info = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 4, 0,
                       len(xor) + len(mask), 0, 0, 16, 0)
    body = info + palette + bytes(xor) + bytes(mask)
    header = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(body), 6 + 16)
    return header + entry + body


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: draw_icon.py OUTPUT.ico")
    with open(sys.argv[1], "wb") as f:
        f.write(ico_bytes(draw()))


if __name__ == "__main__":
    main()
