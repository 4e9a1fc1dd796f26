#!/usr/bin/env python3
"""Draws the picture of the "О программе" window: a green head with a spiky
crown on a white ground, 131 x 149 pixels, written as a 24-bit BMP.

Regenerate with:  python3 tools/draw_picture.py resources/help_picture.bmp

Only the standard library is used. Edges are hard (no anti-aliasing) because
the window draws every pure white pixel as transparent: a blended edge would
leave a pale fringe around the head, and no pixel of the head may be white.
"""
import math
import struct
import sys

WIDTH, HEIGHT = 131, 149
WHITE = (255, 255, 255)
OUTLINE = (0, 72, 24)
FEATURE = (10, 70, 30)


def head_radius(angle):
    """Distance from the head's centre to its outline in direction `angle`
    (radians, screen coordinates, y grows downwards)."""
    # An egg: wider at the crown than at the chin.
    rx = 38.0
    ry = 47.0 if math.sin(angle) < 0 else 50.0
    c, s = math.cos(angle), math.sin(angle)
    base = 1.0 / math.sqrt((c / rx) ** 2 + (s / ry) ** 2)
    # Spikes all round, tall over the crown, short along the cheeks.
    up = max(0.0, -s)
    height = 3.0 + 15.0 * up ** 0.8
    teeth = 26
    phase = (angle * teeth / (2 * math.pi)) % 1.0
    tooth = 1.0 - abs(2.0 * phase - 1.0)
    return base + height * tooth


CX, CY = 65.0, 70.0


def inside_head(x, y):
    dx, dy = x - CX, y - CY
    r = math.hypot(dx, dy)
    return r <= head_radius(math.atan2(dy, dx))


def inside_neck_and_shoulders(x, y):
    # Neck: a band below the chin, narrowing a little.
    if 108 <= y <= 136 and abs(x - CX) <= 15 - (y - 108) * 0.08:
        return True
    # Shoulders: the top of a wide ellipse cut by the picture's bottom edge.
    sx, sy, rx, ry = CX, 168.0, 56.0, 40.0
    return ((x - sx) / rx) ** 2 + ((y - sy) / ry) ** 2 <= 1.0


def inside(x, y):
    return inside_head(x, y) or inside_neck_and_shoulders(x, y)


def shade(x, y):
    """Green lit from the upper left; never white."""
    lx, ly = 48.0, 40.0
    d = min(1.0, math.hypot(x - lx, y - ly) / 110.0)
    r = int(120 - 95 * d)
    g = int(215 - 85 * d)
    b = int(110 - 70 * d)
    return (r, g, b)


def on_feature(x, y):
    """Closed eyes, brows, a nose and a calm mouth, as thin dark strokes."""
    # Closed eyes: lower halves of small ellipses.
    for ex in (49.0, 81.0):
        ey = 72.0
        v = ((x - ex) / 8.0) ** 2 + ((y - ey) / 4.0) ** 2
        if 0.75 <= v <= 1.25 and y >= ey:
            return True
        # Brows: upper arcs a little higher.
        by = 63.0
        w = ((x - ex) / 9.0) ** 2 + ((y - by) / 4.0) ** 2
        if 0.8 <= w <= 1.2 and y <= by - 1:
            return True
    # Nose: a short line with a small hook.
    if abs(x - 65.0) <= 0.5 and 74 <= y <= 88:
        return True
    if 88 <= y <= 89 and 60 <= x <= 66:
        return True
    # Mouth: a shallow arc.
    m = ((x - 65.0) / 11.0) ** 2 + ((y - 96.0) / 3.0) ** 2
    if 0.7 <= m <= 1.3 and y >= 96:
        return True
    return False


def on_crown_line(x, y):
    """A second, inner outline that follows the spikes over the crown."""
    dx, dy = x - CX, y - CY
    angle = math.atan2(dy, dx)
    if math.sin(angle) > -0.35:
        return False
    r = math.hypot(dx, dy)
    inner = head_radius(angle) - 7.0
    return abs(r - inner) <= 0.9


def draw():
    rows = []
    for y in range(HEIGHT):
        row = []
        for x in range(WIDTH):
            if not inside(x, y):
                row.append(WHITE)
                continue
            edge = any(not inside(x + ddx, y + ddy)
                       for ddx, ddy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
            if edge:
                row.append(OUTLINE)
            elif inside_head(x, y) and (on_feature(x, y) or on_crown_line(x, y)):
                row.append(FEATURE)
            else:
                row.append(shade(x, y))
        rows.append(row)
    # The transparent colour is taken from the bottom-left pixel.
    assert rows[HEIGHT - 1][0] == WHITE
    seal_pockets(rows)
    return rows


def seal_pockets(rows):
    """Paints as outline any white pixel that the ground around the head
    does not reach (a pocket pinched off between two spikes): in the window
    it would show as a hole in the head."""
    ground = set()
    todo = [(0, HEIGHT - 1)]
    while todo:
        x, y = todo.pop()
        if not (0 <= x < WIDTH and 0 <= y < HEIGHT) or (x, y) in ground:
            continue
        if rows[y][x] != WHITE:
            continue
        ground.add((x, y))
        todo += [(x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)]
    for y in range(HEIGHT):
        for x in range(WIDTH):
            if rows[y][x] == WHITE and (x, y) not in ground:
                rows[y][x] = OUTLINE


def bmp_bytes(rows):
    stride = (WIDTH * 3 + 3) & ~3
    image = bytearray()
    for row in reversed(rows):  # BMP rows run bottom-up
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        line += b"\0" * (stride - len(line))
        image += line
    offset = 14 + 40
    header = struct.pack("<2sIHHI", b"BM", offset + len(image), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(image),
                       3780, 3780, 0, 0)
    return header + info + bytes(image)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: draw_picture.py OUTPUT.bmp")
    with open(sys.argv[1], "wb") as f:
        f.write(bmp_bytes(draw()))


if __name__ == "__main__":
    main()
