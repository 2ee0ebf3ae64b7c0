#!/usr/bin/env python3
"""Writes the sample game's pointer sheet: 4 x 4 cells of 32 x 32 pixels, cell i a ring of colour COLOURS[i]
between 5 and 13 pixels from the cell's centre (16, 16), transparent elsewhere, so the point under the
pointer stays visible."""
import struct
import sys
import zlib

COLOURS = [0xE8E8E8, 0x4A90E2, 0xF5D142, 0x5CC45C, 0xF08A24, 0xC04FD0, 0x40D0D0, 0xD04040,
           0x8080FF, 0x80FF80, 0xFF8080, 0x808080, 0xFFFFFF, 0x202020, 0xFF2090, 0x20A0A0]
CELL = 32


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


rows = bytearray()
for y in range(4 * CELL):
    rows.append(0)  # no filter
    for x in range(4 * CELL):
        index = (y // CELL) * 4 + x // CELL
        dx, dy = x % CELL - 16, y % CELL - 16
        inside = 25 <= dx * dx + dy * dy <= 169
        colour = COLOURS[index]
        rows += bytes([colour >> 16 & 255, colour >> 8 & 255, colour & 255, 255 if inside else 0])
with open(sys.argv[1], "wb") as out:
    out.write(b"\x89PNG\r\n\x1a\n")
    out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", 4 * CELL, 4 * CELL, 8, 6, 0, 0, 0)))
    out.write(chunk(b"IDAT", zlib.compress(bytes(rows), 9)))
    out.write(chunk(b"IEND", b""))
