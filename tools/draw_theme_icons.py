#!/usr/bin/env python3
"""Draws the application icon for the desktop's icon theme: the sheet with
its list and the green arrow of taldrin.ico, as vector shapes on the icon's
32 x 32 grid. The same shapes are written as a scalable SVG and rasterised,
with anti-aliasing, into PNG images at the sizes of the hicolor theme.

Regenerate with:  python3 tools/draw_theme_icons.py resources/icons
Check with:       python3 tools/draw_theme_icons.py --check resources/icons

The files go to <folder>/hicolor/<n>x<n>/apps/<ID>.png and
<folder>/hicolor/scalable/apps/<ID>.svg. A check draws everything again and
compares it with the files there (the PNGs by their pixels, so another zlib
may pack them differently).

Only the standard library is used.
"""
import math
import os
import struct
import sys
import zlib

ID = "org.taldrin.Taldrin"
SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
GRID = 32.0

# The colours of taldrin.ico.
BLACK = (0, 0, 0)
GREEN = (0, 128, 0)
NAVY = (0, 0, 128)
SILVER = (192, 192, 192)
GRAY = (128, 128, 128)
LIME = (0, 255, 0)
WHITE = (255, 255, 255)


def inset(polygon, d):
    """A convex polygon (clockwise on screen) moved in by d on every side."""
    n = len(polygon)
    lines = []
    for i in range(n):
        (x0, y0), (x1, y1) = polygon[i], polygon[(i + 1) % n]
        length = math.hypot(x1 - x0, y1 - y0)
        # Clockwise on a screen whose y grows downwards: inside is to the right.
        nx, ny = -(y1 - y0) / length, (x1 - x0) / length
        lines.append(((x0 + nx * d, y0 + ny * d), (x1 - x0, y1 - y0)))
    result = []
    for i in range(n):
        (px, py), (dx, dy) = lines[i - 1]
        (qx, qy), (ex, ey) = lines[i]
        det = dx * ey - dy * ex
        t = ((qx - px) * ey - (qy - py) * ex) / det
        result.append((px + t * dx, py + t * dy))
    return result


def rect(left, top, right, bottom):
    return [(left, top), (right, top), (right, bottom), (left, bottom)]


def band(cx, cy, r_in, r_out, start, end, steps=48):
    """An arc-shaped band between two radii, from angle `start` to `end`
    (degrees, anticlockwise on screen, 0 pointing right)."""
    def point(r, a):
        a = math.radians(a)
        return (cx + r * math.cos(a), cy - r * math.sin(a))
    outer = [point(r_out, start + (end - start) * i / steps) for i in range(steps + 1)]
    inner = [point(r_in, end - (end - start) * i / steps) for i in range(steps + 1)]
    return outer + inner


def shapes():
    """(colour, polygon) pairs in painting order, on the 32 x 32 grid."""
    out = []
    # The sheet with its shadow, its border and the folded corner.
    left, top, right, bottom, fold = 4.0, 2.0, 23.0, 28.0, 5.5
    sheet = [(left, top), (right - fold, top), (right, top + fold), (right, bottom), (left, bottom)]
    out.append((GRAY, [(x + 1.0, y + 1.0) for x, y in sheet]))
    out.append((BLACK, sheet))
    out.append((WHITE, inset(sheet, 1.0)))
    flap = [(right - fold, top), (right, top + fold), (right - fold, top + fold)]
    out.append((BLACK, flap))
    out.append((SILVER, inset(flap, 0.8)))
    # Rows of the list: a bullet and a line each.
    for y, length in zip((8.0, 12.0, 16.0, 20.0), (11, 8, 10, 6)):
        out.append((GREEN, rect(left + 3, y, left + 5, y + 2)))
        out.append((NAVY, rect(left + 7, y, left + 7 + length, y + 1)))
    # The arrow turning anticlockwise over the lower right corner, and its
    # head at the left end pointing down: onwards round the circle, that is
    # back in time.
    cx, cy, r_in, r_out = 23.0, 22.0, 5.0, 8.6
    out.append((GREEN, band(cx, cy, r_in, r_out, -50.0, 180.0)))
    cap = math.degrees(1.0 / ((r_in + r_out) / 2))  # one unit along the arc
    out.append((LIME, band(cx, cy, r_in + 1.0, r_out - 1.0, -50.0 + cap, 180.0)))
    mid = cx - (r_in + r_out) / 2
    head = [(mid - 5.5, 21.5), (mid + 5.5, 21.5), (mid, 27.5)]
    out.append((GREEN, head))
    out.append((LIME, inset(head, 1.0)))
    return out


# --- SVG --------------------------------------------------------------------

def number(v):
    text = f"{v:.3f}".rstrip("0").rstrip(".")
    return "0" if text == "-0" else text


def svg_text():
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">']
    for colour, polygon in shapes():
        points = " ".join(f"{number(x)},{number(y)}" for x, y in polygon)
        lines.append(f'  <polygon fill="#{colour[0]:02x}{colour[1]:02x}{colour[2]:02x}" points="{points}"/>')
    lines.append("</svg>")
    return "\n".join(lines) + "\n"


# --- Raster -----------------------------------------------------------------

SUBROWS = 5  # sample rows per pixel row; across a row coverage is exact


def coverage(polygon, size):
    """How much of each pixel the polygon covers (0..1), non-zero rule."""
    scale = size / GRID
    pts = [(x * scale, y * scale) for x, y in polygon]
    cover = [[0.0] * size for _ in range(size)]
    n = len(pts)
    top = max(0, int(min(y for _, y in pts)))
    bottom = min(size, int(math.ceil(max(y for _, y in pts))))
    for py in range(top, bottom):
        row = cover[py]
        for s in range(SUBROWS):
            y = py + (s + 0.5) / SUBROWS
            crossings = []
            for i in range(n):
                (x0, y0), (x1, y1) = pts[i], pts[(i + 1) % n]
                if (y0 <= y < y1) or (y1 <= y < y0):
                    x = x0 + (y - y0) * (x1 - x0) / (y1 - y0)
                    crossings.append((x, 1 if y1 > y0 else -1))
            crossings.sort()
            winding = 0
            for k in range(len(crossings) - 1):
                winding += crossings[k][1]
                if winding != 0:
                    add_span(row, crossings[k][0], crossings[k + 1][0], 1.0 / SUBROWS)
    return cover


def add_span(row, a, b, weight):
    a, b = max(a, 0.0), min(b, float(len(row)))
    if b <= a:
        return
    first, last = int(a), min(int(b), len(row) - 1)
    if first == last:
        row[first] += (b - a) * weight
        return
    row[first] += (first + 1 - a) * weight
    for x in range(first + 1, last):
        row[x] += weight
    if last < len(row):
        row[last] += (b - last) * weight


def raster(size):
    """The icon as rows of (r, g, b, a), straight alpha."""
    # Premultiplied colour and alpha, painted shape over shape.
    canvas = [[(0.0, 0.0, 0.0, 0.0)] * size for _ in range(size)]
    for colour, polygon in shapes():
        cover = coverage(polygon, size)
        for y in range(size):
            crow, row = cover[y], canvas[y]
            for x in range(size):
                a = min(1.0, crow[x])
                if a <= 0.0:
                    continue
                r, g, b, alpha = row[x]
                row[x] = (colour[0] / 255 * a + r * (1 - a), colour[1] / 255 * a + g * (1 - a),
                          colour[2] / 255 * a + b * (1 - a), a + alpha * (1 - a))
    pixels = []
    for row in canvas:
        out = []
        for r, g, b, a in row:
            if a <= 0.0:
                out.append((0, 0, 0, 0))
            else:
                out.append((round(r / a * 255), round(g / a * 255), round(b / a * 255), round(a * 255)))
        pixels.append(out)
    return pixels


def png_bytes(pixels):
    size = len(pixels)
    raw = b"".join(b"\0" + bytes(c for px in row for c in px) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def png_pixels(data):
    """The filtered rows of an 8-bit RGBA PNG that png_bytes wrote."""
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        if kind == b"IDAT":
            idat += data[pos + 8:pos + 8 + length]
        pos += 12 + length
    return zlib.decompress(idat)


# --- Files ------------------------------------------------------------------

def files(folder):
    """(path, content, compare) for every file the theme gets."""
    result = [(os.path.join(folder, "hicolor", "scalable", "apps", ID + ".svg"),
               svg_text().encode("utf-8"), lambda a, b: a == b)]
    for size in SIZES:
        result.append((os.path.join(folder, "hicolor", f"{size}x{size}", "apps", ID + ".png"),
                       png_bytes(raster(size)), lambda a, b: png_pixels(a) == png_pixels(b)))
    return result


def main():
    args = sys.argv[1:]
    check = args[:1] == ["--check"]
    if check:
        args = args[1:]
    if len(args) != 1:
        sys.exit("usage: draw_theme_icons.py [--check] FOLDER")
    stale = []
    for path, content, same in files(args[0]):
        if check:
            try:
                with open(path, "rb") as f:
                    if same(f.read(), content):
                        continue
            except (OSError, zlib.error, struct.error):
                pass
            stale.append(path)
        else:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(content)
    if stale:
        sys.exit("not as the generator draws them:\n  " + "\n  ".join(stale))


if __name__ == "__main__":
    main()
