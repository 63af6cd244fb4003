#!/usr/bin/env python3
"""Builds a complete tavrinox ROM set from our own sources.

Writes OUT/game/ with the game's files and OUT/system/ with the system's
files, under the names that the game descriptor and the loader use:

  game/game-p1.rom    68000 game program, first megabyte      1 MB, byte-swapped
  game/game-p2.rom    68000 game program, next four megabytes 4 MB, byte-swapped
  game/game-c1..c6    sprite ROM pairs (even bytes, odd bytes) 4 KB each, zero
  game/game-s1.rom    game fix tiles                          128 KB, zero
  game/game-m1.rom    game Z80 program                        at least 64 KB
  game/game-v1..v4    sample ROMs                             4 KB each, zero
  system/base-prog.rom  68000 system program at 0xC00000      128 KB, byte-swapped
  system/base-fix.rom   system fix tiles                      128 KB, zero
  system/base-snd.rom   system Z80 program                    128 KB
  system/base-zoom.rom  sprite vertical-shrink table          64 KB, generated

The 68000 program files hold every 16-bit word low byte first, the reverse
of the 68000's own order; the loader swaps them back. Any file can be
replaced by bytes of your own with --file NAME=PATH (copied unchanged).

68000 sources are assembled with `as -m68000`, linked in the order given so
that the first source's first bytes land at the start of the image (the
vector table), and turned into a flat binary with `objcopy -O binary`. Z80
sources are assembled with pasmo.
"""
import argparse
import os
import subprocess
import sys

SYSTEM_BASE = 0xC00000
SYSTEM_SIZE = 0x20000
GAME_P1_SIZE = 0x100000
GAME_P2_SIZE = 0x400000
SYSTEM_SOUND_SIZE = 0x20000
GAME_SOUND_MIN = 0x10000
FIX_SIZE = 0x20000
SPRITE_FILE_SIZE = 0x1000
SAMPLE_FILE_SIZE = 0x1000

GAME_FILES = ["game-p1.rom", "game-p2.rom"] + ["game-c%d.rom" % i for i in range(1, 7)] + \
    ["game-s1.rom", "game-m1.rom"] + ["game-v%d.rom" % i for i in range(1, 5)]
SYSTEM_FILES = ["base-prog.rom", "base-fix.rom", "base-snd.rom", "base-zoom.rom"]


def fail(message):
    sys.stderr.write("error: %s\n" % message)
    sys.exit(1)


def run(command):
    result = subprocess.run(command)
    if result.returncode != 0:
        fail("%s failed" % " ".join(command))


def assemble_68000(sources, base, work, name, tools):
    """Flat big-endian binary of the sources linked at base."""
    objects = []
    for i, source in enumerate(sources):
        obj = os.path.join(work, "%s-%d.o" % (name, i))
        run([tools.m68k_as, "-m68000", "-o", obj, source])
        objects.append(obj)
    script = os.path.join(work, name + ".ld")
    with open(script, "w") as f:
        f.write("SECTIONS {\n  . = 0x%X;\n  .text : { *(.text*) *(.rodata*) *(.data*) }\n"
                "  /DISCARD/ : { *(.comment) *(.note*) }\n}\n" % base)
    elf = os.path.join(work, name + ".elf")
    run([tools.m68k_ld, "-T", script, "-e", "0x%X" % base, "-o", elf] + objects)
    binary = os.path.join(work, name + ".bin")
    run([tools.m68k_objcopy, "-O", "binary", "-j", ".text", elf, binary])
    with open(binary, "rb") as f:
        return f.read()


def assemble_z80(source, work, name, tools):
    binary = os.path.join(work, name + ".bin")
    run([tools.pasmo, "--bin", source, binary])
    with open(binary, "rb") as f:
        return f.read()


def swap16(data):
    """Exchanges the two bytes of every 16-bit word (the length is even)."""
    out = bytearray(data)
    out[0::2], out[1::2] = data[1::2], data[0::2]
    return bytes(out)


def pad(data, size, what):
    if len(data) > size:
        fail("%s is %d bytes, more than the %d it may hold" % (what, len(data), size))
    return data + bytes(size - len(data))


def zoom_table():
    """Sprite vertical-shrink table, 256 rows of 256 bytes.

    Row v (vertical shrink v, the sprite's upper half drawn v + 1 lines
    tall), entry n (line n of that half): the source line
    s = min(255, n * 256 // (v + 1)) of the half's 256 lines, stored as the
    byte s, whose high nibble is the tile (s >> 4) and low nibble the row
    within it (s & 15). Row 255 is the identity; lines beyond v + 1 repeat
    the half's final line. Every entry is a valid tile and row.
    """
    table = bytearray(256 * 256)
    for v in range(256):
        for n in range(256):
            table[v * 256 + n] = min(255, n * 256 // (v + 1))
    return bytes(table)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", required=True, help="folder that receives game/ and system/")
    parser.add_argument("--system-asm", nargs="+", required=True, help="68000 sources of base-prog.rom")
    parser.add_argument("--game-asm", nargs="*", default=[], help="68000 sources of game-p1/p2.rom")
    parser.add_argument("--z80-asm", required=True, help="Z80 source of base-snd.rom")
    parser.add_argument("--game-z80-asm", help="Z80 source of game-m1.rom (default: --z80-asm)")
    parser.add_argument("--file", action="append", default=[], metavar="NAME=PATH",
                        help="use the bytes of PATH for the file NAME")
    parser.add_argument("--work", help="folder for intermediate files (default: OUT/work)")
    parser.add_argument("--as", dest="m68k_as", default="m68k-linux-gnu-as")
    parser.add_argument("--ld", dest="m68k_ld", default="m68k-linux-gnu-ld")
    parser.add_argument("--objcopy", dest="m68k_objcopy", default="m68k-linux-gnu-objcopy")
    parser.add_argument("--pasmo", default="pasmo")
    args = parser.parse_args()

    overrides = {}
    for item in args.file:
        name, sep, path = item.partition("=")
        if not sep or name not in GAME_FILES + SYSTEM_FILES:
            fail("--file wants NAME=PATH with NAME one of the set's files, not %r" % item)
        overrides[name] = path

    work = args.work or os.path.join(args.out, "work")
    os.makedirs(work, exist_ok=True)

    system = assemble_68000(args.system_asm, SYSTEM_BASE, work, "system", args)
    game = assemble_68000(args.game_asm, 0, work, "game", args) if args.game_asm else b""
    game = pad(game, GAME_P1_SIZE + GAME_P2_SIZE, "the game program")
    system_sound = assemble_z80(args.z80_asm, work, "system-sound", args)
    game_sound = assemble_z80(args.game_z80_asm, work, "game-sound", args) if args.game_z80_asm else system_sound
    if len(game_sound) < GAME_SOUND_MIN:
        game_sound = pad(game_sound, GAME_SOUND_MIN, "the game sound program")

    files = {
        "game-p1.rom": swap16(game[:GAME_P1_SIZE]),
        "game-p2.rom": swap16(game[GAME_P1_SIZE:]),
        "game-s1.rom": bytes(FIX_SIZE),
        "game-m1.rom": game_sound,
        "base-prog.rom": swap16(pad(system, SYSTEM_SIZE, "the system program")),
        "base-fix.rom": bytes(FIX_SIZE),
        "base-snd.rom": pad(system_sound, SYSTEM_SOUND_SIZE, "the system sound program"),
        "base-zoom.rom": zoom_table(),
    }
    for i in range(1, 7):
        files["game-c%d.rom" % i] = bytes(SPRITE_FILE_SIZE)
    for i in range(1, 5):
        files["game-v%d.rom" % i] = bytes(SAMPLE_FILE_SIZE)
    for name, path in overrides.items():
        with open(path, "rb") as f:
            files[name] = f.read()

    for folder, names in (("game", GAME_FILES), ("system", SYSTEM_FILES)):
        os.makedirs(os.path.join(args.out, folder), exist_ok=True)
        for name in names:
            with open(os.path.join(args.out, folder, name), "wb") as f:
                f.write(files[name])


if __name__ == "__main__":
    main()
