#!/usr/bin/env python3
"""Writes the level file of the sample's match-3 board: one record of 5 x 5 active cells, figures of kinds 0 to
3 laid out without a line, a spawner in every cell of row 0 drawing kinds 0, 1 and 2 (never 3) while the
figures drop down, and kinds k matching id k drawn in their pictures' own colours.
The layout: dragging the kind-3 figure of column 3, row 2 onto column 2 makes the line of kind 3 in column 2,
rows 0 to 2; after it, kind 3 is gone from the board and a possible move is left whatever refills it."""
import itertools
import struct
import sys

GRID = ["01320",
        "12301",
        "20132",
        "01210",
        "12021"]
KINDS = 30
SPAWN_CHANCES = [30.0, 30.0, 40.0]


def lines(grid):
    rows, columns = len(grid), len(grid[0])
    found = set()
    for r in range(rows):
        for c in range(columns):
            for dc, dr in ((1, 0), (0, 1)):
                cells = [(c + i * dc, r + i * dr) for i in range(3)]
                if all(x < columns and y < rows for x, y in cells):
                    kinds = {grid[y][x] for x, y in cells}
                    if len(kinds) == 1 and "." not in kinds:
                        found |= set(cells)
    return found


def swapped(grid, a, b):
    rows = [list(row) for row in grid]
    (ac, ar), (bc, br) = a, b
    rows[ar][ac], rows[br][bc] = rows[br][bc], rows[ar][ac]
    return ["".join(row) for row in rows]


def has_move(grid):
    for r in range(5):
        for c in range(5):
            for other in ((c + 1, r), (c, r + 1)):
                if other[0] < 5 and other[1] < 5 and grid[r][c] != grid[other[1]][other[0]]:
                    if lines(swapped(grid, (c, r), other)):
                        return True
    return False


def check():
    assert not lines(GRID), "the level starts with a line"
    after = swapped(GRID, (3, 2), (2, 2))
    assert lines(after) == {(2, 0), (2, 1), (2, 2)}, lines(after)
    for refill in itertools.product("012", repeat=3):
        board = [list(row) for row in after]
        for r in range(3):
            board[r][2] = refill[r]
        board = ["".join(row) for row in board]
        assert "3" not in "".join(board)
        assert has_move(board), board


def cell(kind, spawner):
    chances = SPAWN_CHANCES + [0.0] * (KINDS - len(SPAWN_CHANCES)) if spawner else [0.0] * KINDS
    data = struct.pack("<B3xiB3x4BBB6x", 1, kind, 1 if spawner else 0, 0, 0, 1 if spawner else 0, 0, 0, 0)
    return data + struct.pack("<30i", *([-1] * KINDS)) + struct.pack("<30f", *chances)


def empty_cell():
    return struct.pack("<B3xiB3x4BBB6x", 0, -1, 0, 0, 0, 0, 0, 0, 0) + struct.pack("<30i", *([-1] * KINDS)) + \
        struct.pack("<30f", *([0.0] * KINDS))


def record():
    data = struct.pack("<iifi", 5, 5, 0.0, 2)
    for r in range(20):
        for c in range(20):
            data += cell(int(GRID[r][c]), r == 0) if r < 5 and c < 5 else empty_cell()
    for k in range(KINDS):
        data += struct.pack("<iI", k, 0xFFFFFFFF)
    assert len(data) == 105856
    return data


check()
body = record()
header = struct.pack("<III20xi12x", 0x4D334900, 1, 48 + len(body), 1)
with open(sys.argv[1], "wb") as out:
    out.write(header + body)
