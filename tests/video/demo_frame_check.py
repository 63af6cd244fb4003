#!/usr/bin/env python3
"""Runs the demo ROM set for two frames, saves frame 1 as a PNG and checks,
by an independent decode, pixels derived by hand from tools/demo/video.s:
the backdrop split by the display-position timer, the font text with its
shadow, a ball sprite and the frame count printed at vertical blank.

usage: demo_frame_check.py TAVRINOX DEMO_ROMS PNG_DECODE_PY WORK_DIR
"""
import os
import subprocess
import sys


def argb(word):
    """Colour of a palette word, as the video chip converts it."""
    n = 0 if word & 0x8000 else 1
    r = ((word >> 8) & 0xF) << 2 | ((word >> 14) & 1) << 1 | n
    g = ((word >> 4) & 0xF) << 2 | ((word >> 13) & 1) << 1 | n
    b = (word & 0xF) << 2 | ((word >> 12) & 1) << 1 | n
    return (r * 255 // 63, g * 255 // 63, b * 255 // 63)


def main():
    tavrinox, roms, decoder, work = sys.argv[1:5]
    shot = os.path.join(work, "demo-frame-1.png")
    rgb = os.path.join(work, "demo-frame-1.rgb")
    run = subprocess.run([tavrinox, "--rom-path", os.path.join(roms, "game"),
                          "--bios-path", os.path.join(roms, "system"),
                          "--headless", "--frames", "2", "--screenshot", "1:" + shot],
                         capture_output=True, text=True)
    sys.stderr.write(run.stderr)
    if run.returncode != 0:
        sys.exit("tavrinox exited with %d" % run.returncode)
    size = subprocess.run([sys.executable, decoder, shot, rgb], capture_output=True, text=True)
    if size.returncode != 0 or size.stdout.split() != ["320", "224"]:
        sys.exit("screenshot is not a 320 x 224 PNG: %s %s" % (size.stdout, size.stderr))
    data = open(rgb, "rb").read()

    def pixel(x, y):
        i = 3 * (320 * y + x)
        return tuple(data[i:i + 3])

    top, low = argb(0x4126), argb(0x0164)
    white, black = argb(0x7FFF), argb(0x8000)
    checks = [
        # The timer expires at display line 136, the clock of screen row
        # 120's step; its interrupt is taken in the next step's run, so row
        # 121 is the first with the lower backdrop.
        ((0, 0), top), ((0, 120), top), ((0, 121), low), ((319, 223), low),
        # 'T' of the title: fix column 10, row 4 = screen rows 16-23; glyph
        # row 0 at pixels 1-5, the shadow one pixel right and down.
        ((81, 16), white), ((85, 16), white), ((80, 16), top), ((83, 17), white), ((82, 17), black),
        ((86, 17), black),
        # Ball 1 at x 40, rows 48-63: tile pixel (7, 7), 2.8 from the highlight
        # at (5, 5), has colour 1 + int(2.8 x 1.25) = 4
        # of palette 2; the corner pixel (0, 0) is transparent.
        ((47, 55), argb(0x4DB7)), ((40, 48), top),
        # Frame count "0001" at fix columns 20-23 of row 26 (rows 192-199):
        # '0' row 0 at pixels 1-3 of column 20, '1' row 0 at pixel 3 of column 23.
        ((162, 192), white), ((164, 192), white), ((187, 192), white), ((186, 192), low),
    ]
    bad = [(xy, pixel(*xy), want) for xy, want in checks if pixel(*xy) != want]
    for xy, got, want in bad:
        print("pixel %s is %s, expected %s" % (xy, got, want))
    if bad:
        sys.exit(1)
    print("demo frame: %d pixel checks passed" % len(checks))


main()
