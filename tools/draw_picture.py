#!/usr/bin/env python3
"""Draws the picture of the "О программе" window: a green head with a spiky
crown on a white ground, 131 x 149 pixels, written as a 24-bit BMP. With
--scale 2 it draws the same picture at twice the resolution (262 x 298) for
screens scaled to 200 %: the shapes are sampled finer, not enlarged.

Regenerate with:  python3 tools/draw_picture.py resources/help_picture.bmp
                  python3 tools/draw_picture.py --scale 2 resources/help_picture@2x.bmp
With --check first, the file is compared with what would be written.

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
    if 107.5 <= y < 136.5 and abs(x - CX) <= 15 - (y - 108) * 0.08:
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
    if 64.5 <= x < 65.5 and 73.5 <= y < 88.5:
        return True
    if 87.5 <= y < 89.5 and 59.5 <= x < 66.5:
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


def draw(scale=1):
    """The picture at `scale` times 131 x 149 pixels. Shapes are measured in
    pixels of the 1x picture; a pixel of the scaled picture is sampled at its
    centre, and the outline keeps its width of one 1x pixel."""
    width, height = WIDTH * scale, HEIGHT * scale
    steps = [k / scale for k in range(1, scale + 1)]
    around = [(d, 0) for d in steps] + [(-d, 0) for d in steps] \
        + [(0, d) for d in steps] + [(0, -d) for d in steps]
    rows = []
    for py in range(height):
        row = []
        y = (py + 0.5) / scale - 0.5
        for px in range(width):
            x = (px + 0.5) / scale - 0.5
            if not inside(x, y):
                row.append(WHITE)
                continue
            edge = any(not inside(x + ddx, y + ddy) for ddx, ddy in around)
            if edge:
                row.append(OUTLINE)
            elif inside_head(x, y) and (on_feature(x, y) or on_crown_line(x, y)):
                row.append(FEATURE)
            else:
                row.append(shade(x, y))
        rows.append(row)
    # The transparent colour is taken from the bottom-left pixel.
    assert rows[height - 1][0] == WHITE
    seal_pockets(rows)
    return rows


def seal_pockets(rows):
    """Paints as outline any white pixel that the ground around the head
    does not reach (a pocket pinched off between two spikes): in the window
    it would show as a hole in the head."""
    width, height = len(rows[0]), len(rows)
    ground = set()
    todo = [(0, height - 1)]
    while todo:
        x, y = todo.pop()
        if not (0 <= x < width and 0 <= y < height) or (x, y) in ground:
            continue
        if rows[y][x] != WHITE:
            continue
        ground.add((x, y))
        todo += [(x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)]
    for y in range(height):
        for x in range(width):
            if rows[y][x] == WHITE and (x, y) not in ground:
                rows[y][x] = OUTLINE


def bmp_bytes(rows):
    width, height = len(rows[0]), len(rows)
    stride = (width * 3 + 3) & ~3
    image = bytearray()
    for row in reversed(rows):  # BMP rows run bottom-up
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        line += b"\0" * (stride - len(line))
        image += line
    offset = 14 + 40
    header = struct.pack("<2sIHHI", b"BM", offset + len(image), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(image),
                       3780 * scale_of(width), 3780 * scale_of(width), 0, 0)
    return header + info + bytes(image)


def scale_of(width):
    return width // WIDTH


def main():
    args = sys.argv[1:]
    check = args[:1] == ["--check"]
    if check:
        args = args[1:]
    scale = 1
    if len(args) == 3 and args[0] == "--scale" and args[1] in ("1", "2"):
        scale = int(args[1])
        args = args[2:]
    if len(args) != 1:
        sys.exit("usage: draw_picture.py [--check] [--scale 1|2] OUTPUT.bmp")
    picture = bmp_bytes(draw(scale))
    if check:
        with open(args[0], "rb") as f:
            if f.read() != picture:
                sys.exit(f"{args[0]} is not the picture the generator draws")
        return
    with open(args[0], "wb") as f:
        f.write(picture)


if __name__ == "__main__":
    main()
