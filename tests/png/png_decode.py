#!/usr/bin/env python3
"""Independent PNG decoder used as a test oracle: checks the signature and
every chunk CRC, inflates the IDAT data with zlib (which checks the Adler-32),
undoes the row filters and writes the pixels as packed RGB bytes.

usage: png_decode.py IN.png OUT.rgb   (prints "WIDTH HEIGHT" on success)
"""
import struct
import sys
import zlib


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def main():
    data = open(sys.argv[1], "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit("bad signature")
    pos, idat, ihdr, ended = 8, b"", None, False
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        ctype = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        (crc,) = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        if zlib.crc32(ctype + body) != crc:
            sys.exit("bad CRC in %r" % ctype)
        if ctype == b"IHDR":
            ihdr = struct.unpack(">IIBBBBB", body)
        elif ctype == b"IDAT":
            idat += body
        elif ctype == b"IEND":
            ended = True
        pos += 12 + length
    if not ended or pos != len(data):
        sys.exit("missing IEND or trailing bytes")
    width, height, depth, colour, _, _, interlace = ihdr
    if depth != 8 or colour != 2 or interlace != 0:
        sys.exit("unexpected IHDR %r" % (ihdr,))
    raw = zlib.decompress(idat)
    stride = 3 * width
    if len(raw) != (stride + 1) * height:
        sys.exit("bad image data length")
    out, prev = bytearray(), bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 3] if i >= 3 else 0
            b = prev[i]
            c = prev[i - 3] if i >= 3 else 0
            if f == 1:
                line[i] = (line[i] + a) & 0xFF
            elif f == 2:
                line[i] = (line[i] + b) & 0xFF
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif f == 4:
                line[i] = (line[i] + paeth(a, b, c)) & 0xFF
            elif f != 0:
                sys.exit("bad filter type")
        out += line
        prev = line
    open(sys.argv[2], "wb").write(out)
    print(width, height)


main()
