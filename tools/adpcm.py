#!/usr/bin/env python3
"""ADPCM-A and ADPCM-B encoders (and matching decoders) for the YM2610.

Both codecs store 4-bit codes, two a byte, high nibble first. A code's low
three bits give the size of the step taken, bit 3 its sign.

ADPCM-A: a 12-bit accumulator that wraps, a step size from a table of 49
entries, moved along the table by each code. Samples are in -2048 ... 2047.

ADPCM-B: a 16-bit accumulator that saturates, a step size that each code
scales by a factor in 64ths, kept within 127 ... 24576. Samples are in
-32768 ... 32767.

The encoders are greedy: for each input sample they take the code whose
decoded value lands nearest to it, running the decoder itself, so the bytes
decode to exactly what the encoder saw.
"""

A_STEPS = [16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41, 45, 50, 55, 60, 66, 73,
           80, 88, 97, 107, 118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307, 337, 371,
           408, 449, 494, 544, 598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552]
A_INDEX_SHIFT = [-1, -1, -1, -1, 2, 5, 7, 9]
B_STEP_SCALE = [57, 57, 57, 57, 77, 102, 128, 153]


def _a_next(acc, index, code):
    delta = ((2 * (code & 7) + 1) * A_STEPS[index]) >> 3
    if code & 8:
        delta = -delta
    acc = (((acc + delta) & 0xFFF) ^ 0x800) - 0x800
    index = min(48, max(0, index + A_INDEX_SHIFT[code & 7]))
    return acc, index


def _b_next(acc, step, code):
    diff = ((2 * (code & 7) + 1) * step) >> 3
    acc = acc - diff if code & 8 else acc + diff
    acc = min(32767, max(-32768, acc))
    step = min(24576, max(127, (step * B_STEP_SCALE[code & 7]) >> 6))
    return acc, step


def _pack(codes):
    if len(codes) % 2:
        codes = codes + [0]
    return bytes((codes[i] << 4) | codes[i + 1] for i in range(0, len(codes), 2))


def _unpack(data):
    codes = []
    for b in data:
        codes += [b >> 4, b & 15]
    return codes


def encode_a(samples):
    acc, index, codes = 0, 0, []
    for x in samples:
        best = None
        for code in range(16):
            a, i = _a_next(acc, index, code)
            err = abs(a - x)  # a code that wraps the accumulator lands far away
            if best is None or err < best[0]:
                best = (err, code, a, i)
        _, code, acc, index = best
        codes.append(code)
    return _pack(codes)


def decode_a(data):
    acc, index, out = 0, 0, []
    for code in _unpack(data):
        acc, index = _a_next(acc, index, code)
        out.append(acc)
    return out


def encode_b(samples):
    acc, step, codes = 0, 127, []
    for x in samples:
        best = None
        for code in range(16):
            a, s = _b_next(acc, step, code)
            err = abs(a - x)
            if best is None or err < best[0]:
                best = (err, code, a, s)
        _, code, acc, step = best
        codes.append(code)
    return _pack(codes)


def decode_b(data):
    acc, step, out = 0, 127, []
    for code in _unpack(data):
        acc, step = _b_next(acc, step, code)
        out.append(acc)
    return out
