#!/usr/bin/env python3
"""Draws the demo ROM set's graphics: our own 8 x 8 font as the system fix
tiles and a handful of 16 x 16 sprite tiles, in the platform's packed formats.

usage: make_demo_tiles.py OUT_FOLDER

Writes into OUT_FOLDER:
  base-fix.rom   131,072 bytes: 4,096 fix tiles; tile = character code for
                 the font (space to 'Z'), every other tile blank. Font pixels
                 use colour 1, their shadow (one pixel right and down) colour 2.
  game-c1.rom    even bytes of the sprite image, 4,096 bytes
  game-c2.rom    odd bytes, 4,096 bytes: 64 sprite tiles:
                   0 blank, 1 shaded ball (colours 1-15, 1 the highlight),
                   2 framed block (1 frame, 2/3 checks), 3 ring (colour 1),
                   8-15 a bar turning in eight steps (1 bar, 2 hub),
                   every other tile blank.

Formats. Fix tile: 32 bytes, four groups of eight, byte r of a group for
row r, the left pixel of a pair in the low nibble; the groups hold pixel
pairs 4-5, 6-7, 0-1, 2-3 in that order. Sprite tile: 128 bytes of the image,
bytes 0-63 the right half (pixels 8-15) and 64-127 the left half of rows
0-15, four bytes a half row; bit j of each byte is pixel j of the half, and
bytes 0, 2, 1, 3 carry the colour bits of value 1, 2, 4, 8.
"""
import math
import os
import sys

# 5 x 7 glyphs, '#' set. Drawn for this demo.
FONT = {
    " ": ["     "] * 7,
    "0": [" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "],
    "1": ["  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "],
    "2": [" ### ", "#   #", "    #", "  ## ", " #   ", "#    ", "#####"],
    "3": ["#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "],
    "4": ["   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "],
    "5": ["#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "],
    "6": ["  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "],
    "7": ["#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "],
    "8": [" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "],
    "9": [" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "],
    "A": [" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    "B": ["#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "],
    "C": [" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "],
    "D": ["#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "],
    "E": ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"],
    "F": ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "],
    "G": [" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ####"],
    "H": ["#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    "I": [" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "],
    "J": ["  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "],
    "K": ["#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"],
    "L": ["#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"],
    "M": ["#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"],
    "N": ["#   #", "#   #", "##  #", "# # #", "#  ##", "#   #", "#   #"],
    "O": [" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    "P": ["#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "],
    "Q": [" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"],
    "R": ["#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"],
    "S": [" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "],
    "T": ["#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "],
    "U": ["#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    "V": ["#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "],
    "W": ["#   #", "#   #", "#   #", "# # #", "# # #", "# # #", " # # "],
    "X": ["#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"],
    "Y": ["#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "],
    "Z": ["#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"],
    ".": ["     ", "     ", "     ", "     ", "     ", " ##  ", " ##  "],
    ":": ["     ", " ##  ", " ##  ", "     ", " ##  ", " ##  ", "     "],
    "-": ["     ", "     ", "     ", "#####", "     ", "     ", "     "],
    "!": ["  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "     ", "  #  "],
    "/": ["    #", "    #", "   # ", "  #  ", " #   ", "#    ", "#    "],
}


def glyph_pixels(rows):
    """8 x 8 colour indices: the glyph at columns 1-5, rows 0-6, shadowed."""
    px = [[0] * 8 for _ in range(8)]
    for y, line in enumerate(rows):
        for x, c in enumerate(line):
            if c == "#":
                px[y][x + 1] = 1
    for y in range(7, 0, -1):
        for x in range(7, 0, -1):
            if px[y][x] == 0 and px[y - 1][x - 1] == 1:
                px[y][x] = 2
    return px


def pack_fix(px):
    out = bytearray(32)
    group = (16, 24, 0, 8)  # pixel pairs 0-1, 2-3, 4-5, 6-7
    for r in range(8):
        for g in range(4):
            out[group[g] + r] = px[r][2 * g] | px[r][2 * g + 1] << 4
    return bytes(out)


def pack_sprite(px):
    out = bytearray(128)
    for r in range(16):
        for x in range(16):
            c = px[r][x]
            half = (64 if x < 8 else 0) + 4 * r
            bit = 1 << (x & 7)
            if c & 1:
                out[half + 0] |= bit
            if c & 2:
                out[half + 2] |= bit
            if c & 4:
                out[half + 1] |= bit
            if c & 8:
                out[half + 3] |= bit
    return bytes(out)


def ball():
    px = [[0] * 16 for _ in range(16)]
    for y in range(16):
        for x in range(16):
            if (x - 7.5) ** 2 + (y - 7.5) ** 2 <= 7.6 ** 2:
                d = math.hypot(x - 5.0, y - 5.0)  # highlight up and to the left
                px[y][x] = 1 + min(14, int(d * 1.25))
    return px


def block():
    px = [[0] * 16 for _ in range(16)]
    for y in range(16):
        for x in range(16):
            if x in (0, 15) or y in (0, 15):
                px[y][x] = 1
            else:
                px[y][x] = 2 + ((x // 4 + y // 4) & 1)
    return px


def ring():
    px = [[0] * 16 for _ in range(16)]
    for y in range(16):
        for x in range(16):
            if 5.0 <= math.hypot(x - 7.5, y - 7.5) <= 7.5:
                px[y][x] = 1
    return px


def bar(step):
    """A bar through the centre, turned by step x 22.5 degrees."""
    a = step * math.pi / 8
    dx, dy = math.cos(a), math.sin(a)
    px = [[0] * 16 for _ in range(16)]
    for y in range(16):
        for x in range(16):
            cx, cy = x - 7.5, y - 7.5
            along = cx * dx + cy * dy
            across = -cx * dy + cy * dx
            if abs(across) <= 1.3 and abs(along) <= 7.5:
                px[y][x] = 1
            if math.hypot(cx, cy) <= 2.0:
                px[y][x] = 2
    return px


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_demo_tiles.py OUT_FOLDER")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)

    fix = bytearray(4096 * 32)
    for ch, rows in FONT.items():
        code = ord(ch)
        fix[code * 32:(code + 1) * 32] = pack_fix(glyph_pixels(rows))
    with open(os.path.join(out, "base-fix.rom"), "wb") as f:
        f.write(fix)

    tiles = [None] * 64
    tiles[1], tiles[2], tiles[3] = ball(), block(), ring()
    for k in range(8):
        tiles[8 + k] = bar(k)
    image = bytearray()
    for t in tiles:
        image += pack_sprite(t) if t else bytes(128)
    with open(os.path.join(out, "game-c1.rom"), "wb") as f:
        f.write(image[0::2])
    with open(os.path.join(out, "game-c2.rom"), "wb") as f:
        f.write(image[1::2])


if __name__ == "__main__":
    main()
