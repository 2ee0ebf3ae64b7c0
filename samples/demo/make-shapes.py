#!/usr/bin/env python3
"""Writes one of the sample game's shaped pictures: make-shapes.py SHAPE OUT.png WxH COLOUR...

The shape is drawn in flat colours (RRGGBB, as many as the shape lists below) on a transparent background, with
hard edges: a pixel takes the colour of the last part that covers its centre. Parts are placed in fractions of
the picture's width (x) and height (y); a radius is a fraction of the smaller side. A part in the colour
"hole" makes the pixels it covers transparent again.

Shapes and their colours:
  key      body, edge       a ring with a hole, a shaft and two teeth
  shard    body, edge       a jagged splinter
  lamp     body, edge, flame   an oil lamp: foot, bowl, glass and flame
  cup      body, edge       a cup with a handle
  book     cover, pages     a closed book, pages showing on the right
  bell     body, edge       a bell with a clapper
  vase     body, edge       a vase with a neck and a band
  clock    face, edge       a round clock with two hands
  mask     body, edge       a mask with two eye holes
  gear     body, edge       a cog with a hub hole
  gear1 .. gear3  body, edge   the thirds of the gear (clockwise from the top), each in the gear's own frame
  piece    body, edge       a loose wedge of cog
  crank    body, edge       a crank handle
  box      body, edge, lid  a music box, closed
  box_open body, edge, lid, inside  the music box open, a small star over it
  arrow    back, arrow      a left arrow on a round plate (the way back)
  grid     back, a, b, c, d  a board of four gems in a square
  tree     back, crown, fruit, trunk  a fruit tree
  tiles    back, tile, edge, face  two stacked tiles
  bubbles  back, a, b, c    three bubbles in a cluster
  chain    back, ball, track  a row of balls on a curved track
  strings  back, pin, string  four pins joined by crossing strings
  star     back, star       a five-pointed star on a plate
  spark    body, edge       a five-pointed star alone
  cog      back, cog        the gear on a plate (the workshop's portal)
"""
import math
import struct
import sys
import zlib

HOLE = "hole"


class Canvas:
    def __init__(self, width, height):
        self.w, self.h = width, height
        self.m = min(width, height)
        self.px = [None] * (width * height)

    def _each(self, covers, colour):
        for y in range(self.h):
            for x in range(self.w):
                u, v = (x + 0.5) / self.w, (y + 0.5) / self.h
                if covers(u, v):
                    self.px[y * self.w + x] = None if colour == HOLE else colour

    def rect(self, x0, y0, x1, y1, colour):
        self._each(lambda u, v: x0 <= u <= x1 and y0 <= v <= y1, colour)

    def circle(self, cx, cy, r, colour):
        # r in fractions of the smaller side; the circle stays round in a picture that is not square.
        def covers(u, v):
            dx, dy = (u - cx) * self.w / self.m, (v - cy) * self.h / self.m
            return dx * dx + dy * dy <= r * r
        self._each(covers, colour)

    def ellipse(self, cx, cy, rx, ry, colour):
        self._each(lambda u, v: ((u - cx) / rx) ** 2 + ((v - cy) / ry) ** 2 <= 1, colour)

    def polygon(self, points, colour):
        def covers(u, v):
            inside = False
            for i in range(len(points)):
                (ax, ay), (bx, by) = points[i], points[i - 1]
                if (ay > v) != (by > v) and u < (bx - ax) * (v - ay) / (by - ay) + ax:
                    inside = not inside
            return inside
        self._each(covers, colour)

    def line(self, x0, y0, x1, y1, width, colour):
        # A stroke of that width (a fraction of the smaller side) with round ends.
        ax, ay, bx, by = x0 * self.w, y0 * self.h, x1 * self.w, y1 * self.h
        half = width * self.m / 2

        def covers(u, v):
            px, py = u * self.w, v * self.h
            dx, dy = bx - ax, by - ay
            t = 0.0 if dx == dy == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
            return math.hypot(px - ax - t * dx, py - ay - t * dy) <= half
        self._each(covers, colour)

    def sector(self, cx, cy, r, start, end, colour):
        # The part of a circle between two angles in degrees, clockwise from the top.
        def covers(u, v):
            dx, dy = (u - cx) * self.w / self.m, (v - cy) * self.h / self.m
            if dx * dx + dy * dy > r * r:
                return False
            angle = math.degrees(math.atan2(dx, -dy)) % 360
            return start <= angle < end
        self._each(covers, colour)


def star_points(cx, cy, r_out, r_in, w, h):
    m = min(w, h)
    points = []
    for i in range(10):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(i * 36)
        points.append((cx + math.sin(a) * r * m / w, cy - math.cos(a) * r * m / h))
    return points


def gear(c, body, edge, part=None):
    # A cog of eight teeth; part 1 to 3 keeps only that third (clockwise from the top).
    for radius, width, colour in [(0.45, 0.17, edge), (0.41, 0.09, body)]:
        for i in range(8):
            a = math.radians(i * 45 + 22.5)
            c.line(0.5 + math.sin(a) * 0.28, 0.5 - math.cos(a) * 0.28, 0.5 + math.sin(a) * radius,
                   0.5 - math.cos(a) * radius, width, colour)
        c.circle(0.5, 0.5, 0.36 if colour == edge else 0.31, colour)
    c.circle(0.5, 0.5, 0.13, edge)
    c.circle(0.5, 0.5, 0.07, HOLE)
    if part:
        lo, hi = (part - 1) * 120, part * 120
        for y in range(c.h):
            for x in range(c.w):
                dx, dy = (x + 0.5) / c.w - 0.5, (y + 0.5) / c.h - 0.5
                if not lo <= math.degrees(math.atan2(dx, -dy)) % 360 < hi:
                    c.px[y * c.w + x] = None


def draw(shape, c, k):
    if shape == "key":
        c.circle(0.22, 0.5, 0.30, k[1])
        c.circle(0.22, 0.5, 0.22, k[0])
        c.circle(0.22, 0.5, 0.10, HOLE)
        c.rect(0.38, 0.38, 0.97, 0.62, k[1])
        c.rect(0.40, 0.44, 0.95, 0.56, k[0])
        c.rect(0.72, 0.56, 0.80, 0.90, k[1])
        c.rect(0.86, 0.56, 0.95, 0.82, k[1])
    elif shape == "shard":
        c.polygon([(0.10, 0.95), (0.30, 0.05), (0.55, 0.35), (0.70, 0.10), (0.95, 0.90), (0.55, 0.70)], k[1])
        c.polygon([(0.20, 0.86), (0.34, 0.20), (0.55, 0.47), (0.69, 0.27), (0.84, 0.82), (0.55, 0.60)], k[0])
    elif shape == "lamp":
        c.rect(0.22, 0.88, 0.78, 0.98, k[1])
        c.rect(0.42, 0.74, 0.58, 0.90, k[1])
        c.ellipse(0.5, 0.64, 0.46, 0.16, k[1])
        c.ellipse(0.5, 0.64, 0.40, 0.11, k[0])
        c.polygon([(0.30, 0.52), (0.36, 0.18), (0.64, 0.18), (0.70, 0.52)], k[1])
        c.polygon([(0.36, 0.50), (0.41, 0.22), (0.59, 0.22), (0.64, 0.50)], k[0])
        c.ellipse(0.5, 0.36, 0.08, 0.12, k[2])
        c.rect(0.34, 0.02, 0.66, 0.12, k[1])
    elif shape == "cup":
        c.circle(0.78, 0.45, 0.22, k[1])
        c.circle(0.78, 0.45, 0.11, HOLE)
        c.polygon([(0.06, 0.16), (0.72, 0.16), (0.62, 0.86), (0.16, 0.86)], k[1])
        c.polygon([(0.13, 0.22), (0.65, 0.22), (0.57, 0.80), (0.21, 0.80)], k[0])
        c.rect(0.20, 0.86, 0.58, 0.96, k[1])
    elif shape == "book":
        c.rect(0.04, 0.08, 0.96, 0.92, k[0])
        c.rect(0.80, 0.14, 0.96, 0.86, k[1])
        c.rect(0.04, 0.08, 0.14, 0.92, k[1])
        c.rect(0.30, 0.36, 0.66, 0.46, k[1])
        c.rect(0.30, 0.54, 0.58, 0.62, k[1])
    elif shape == "bell":
        c.rect(0.44, 0.02, 0.56, 0.16, k[1])
        c.polygon([(0.06, 0.82), (0.20, 0.66), (0.26, 0.26), (0.40, 0.12), (0.60, 0.12), (0.74, 0.26), (0.80, 0.66),
                   (0.94, 0.82)], k[1])
        c.polygon([(0.16, 0.76), (0.27, 0.63), (0.32, 0.29), (0.43, 0.19), (0.57, 0.19), (0.68, 0.29), (0.73, 0.63),
                   (0.84, 0.76)], k[0])
        c.circle(0.5, 0.88, 0.11, k[1])
    elif shape == "vase":
        c.rect(0.30, 0.02, 0.70, 0.10, k[1])
        c.rect(0.38, 0.08, 0.62, 0.34, k[1])
        c.ellipse(0.5, 0.62, 0.46, 0.32, k[1])
        c.rect(0.30, 0.88, 0.70, 0.98, k[1])
        c.rect(0.43, 0.10, 0.57, 0.36, k[0])
        c.ellipse(0.5, 0.62, 0.39, 0.27, k[0])
        c.rect(0.12, 0.60, 0.88, 0.66, k[1])
    elif shape == "clock":
        c.circle(0.5, 0.5, 0.48, k[1])
        c.circle(0.5, 0.5, 0.40, k[0])
        for i in range(12):
            a = math.radians(i * 30)
            c.circle(0.5 + math.sin(a) * 0.33, 0.5 - math.cos(a) * 0.33, 0.03, k[1])
        c.line(0.5, 0.5, 0.5, 0.20, 0.07, k[1])
        c.line(0.5, 0.5, 0.72, 0.5, 0.07, k[1])
    elif shape == "mask":
        c.ellipse(0.5, 0.48, 0.48, 0.46, k[1])
        c.ellipse(0.5, 0.48, 0.42, 0.40, k[0])
        c.ellipse(0.30, 0.40, 0.12, 0.10, HOLE)
        c.ellipse(0.70, 0.40, 0.12, 0.10, HOLE)
        c.rect(0.36, 0.72, 0.64, 0.78, k[1])
        c.polygon([(0.46, 0.50), (0.54, 0.50), (0.50, 0.62)], k[1])
    elif shape == "gear":
        gear(c, k[0], k[1])
    elif shape in ("gear1", "gear2", "gear3"):
        gear(c, k[0], k[1], int(shape[-1]))
    elif shape == "piece":
        c.polygon([(0.08, 0.92), (0.08, 0.30), (0.30, 0.30), (0.30, 0.06), (0.62, 0.06), (0.62, 0.30), (0.92, 0.30),
                   (0.92, 0.92)], k[1])
        c.polygon([(0.16, 0.84), (0.16, 0.38), (0.38, 0.38), (0.38, 0.14), (0.54, 0.14), (0.54, 0.38), (0.84, 0.38),
                   (0.84, 0.84)], k[0])
    elif shape == "crank":
        c.line(0.18, 0.80, 0.70, 0.28, 0.18, k[1])
        c.line(0.18, 0.80, 0.70, 0.28, 0.10, k[0])
        c.rect(0.62, 0.06, 0.92, 0.40, k[1])
        c.rect(0.68, 0.12, 0.86, 0.34, k[0])
        c.circle(0.18, 0.80, 0.16, k[1])
        c.circle(0.18, 0.80, 0.08, HOLE)
    elif shape in ("box", "box_open"):
        c.rect(0.04, 0.40, 0.96, 0.96, k[1])
        c.rect(0.09, 0.46, 0.91, 0.90, k[0])
        c.rect(0.40, 0.58, 0.60, 0.74, k[1])
        c.circle(0.50, 0.66, 0.05, HOLE if shape == "box" else k[1])
        if shape == "box":
            c.rect(0.02, 0.28, 0.98, 0.42, k[2])
        else:
            c.rect(0.09, 0.40, 0.91, 0.46, k[3])
            c.polygon([(0.02, 0.40), (0.10, 0.04), (0.20, 0.04), (0.12, 0.40)], k[2])
            c.polygon(star_points(0.55, 0.22, 0.20, 0.08, c.w, c.h), k[3])
    elif shape == "spark":
        c.polygon(star_points(0.5, 0.53, 0.49, 0.21, c.w, c.h), k[1])
        c.polygon(star_points(0.5, 0.53, 0.38, 0.15, c.w, c.h), k[0])
    else:
        # The portals: a round plate with the picture of what lies behind.
        c.circle(0.5, 0.5, 0.49, k[0])
        if shape == "arrow":
            c.polygon([(0.16, 0.5), (0.48, 0.18), (0.48, 0.38), (0.82, 0.38), (0.82, 0.62), (0.48, 0.62),
                       (0.48, 0.82)], k[1])
        elif shape == "grid":
            for i, (x, y) in enumerate([(0.33, 0.33), (0.67, 0.33), (0.33, 0.67), (0.67, 0.67)]):
                c.polygon([(x, y - 0.14), (x + 0.14, y), (x, y + 0.14), (x - 0.14, y)], k[1 + i])
        elif shape == "tree":
            c.rect(0.44, 0.55, 0.56, 0.86, k[3])
            c.circle(0.5, 0.40, 0.28, k[1])
            for x, y in [(0.38, 0.34), (0.60, 0.30), (0.52, 0.50), (0.34, 0.52), (0.66, 0.48)]:
                c.circle(x, y, 0.055, k[2])
        elif shape == "tiles":
            for dx, dy in [(0.08, 0.06), (-0.06, -0.06)]:
                c.rect(0.28 + dx, 0.20 + dy, 0.72 + dx, 0.80 + dy, k[2])
                c.rect(0.31 + dx, 0.23 + dy, 0.69 + dx, 0.77 + dy, k[1])
            c.circle(0.44, 0.44, 0.12, k[3])
        elif shape == "bubbles":
            c.circle(0.36, 0.38, 0.15, k[1])
            c.circle(0.64, 0.38, 0.15, k[2])
            c.circle(0.50, 0.64, 0.15, k[3])
        elif shape == "chain":
            c.line(0.14, 0.66, 0.86, 0.66, 0.05, k[2])
            for i in range(4):
                c.circle(0.23 + 0.18 * i, 0.50, 0.085, k[1])
            c.polygon([(0.70, 0.74), (0.86, 0.74), (0.78, 0.88)], k[2])
        elif shape == "strings":
            pins = [(0.26, 0.30), (0.74, 0.30), (0.74, 0.70), (0.26, 0.70)]
            for (ax, ay), (bx, by) in [(pins[0], pins[2]), (pins[1], pins[3]), (pins[0], pins[1]), (pins[2], pins[3])]:
                c.line(ax, ay, bx, by, 0.05, k[2])
            for x, y in pins:
                c.circle(x, y, 0.09, k[1])
        elif shape == "star":
            c.polygon(star_points(0.5, 0.52, 0.40, 0.17, c.w, c.h), k[1])
        elif shape == "cog":
            inner = Canvas(c.w, c.h)
            gear(inner, k[1], k[0])
            for i, colour in enumerate(inner.px):
                if colour is not None:
                    c.px[i] = colour
        else:
            raise SystemExit("make-shapes.py: unknown shape '%s'" % shape)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main():
    if len(sys.argv) < 5:
        raise SystemExit(__doc__)
    shape, out, size = sys.argv[1], sys.argv[2], sys.argv[3]
    width, height = (int(n) for n in size.split("x"))
    colours = [int(text, 16) for text in sys.argv[4:]]
    canvas = Canvas(width, height)
    draw(shape, canvas, colours)
    # A transparent pixel keeps the first colour, so that filtering at an edge does not darken it.
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            colour = canvas.px[y * width + x]
            rgb = colours[0] if colour is None else colour
            rows += bytes([rgb >> 16 & 255, rgb >> 8 & 255, rgb & 255, 0 if colour is None else 255])
    with open(out, "wb") as file:
        file.write(b"\x89PNG\r\n\x1a\n")
        file.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        file.write(chunk(b"IDAT", zlib.compress(bytes(rows), 9)))
        file.write(chunk(b"IEND", b""))


main()
