#!/usr/bin/env python3
"""The demo's sample sounds, synthesised here, and the sample ROM made of them.

Three ADPCM-A drums (kick, snare, hi-hat) and one ADPCM-B phrase (a plucked
A major arpeggio), each filling a fixed slot of the sample ROM so that the
demo sound driver (tools/demo/sound.asm) can name their addresses as
constants. Slots are in 256-byte units, as the chip's address registers are;
every slot is played from its first byte to its last.

Both codecs play one code per sample: ADPCM-A at a third of the chip's
output rate (18,518 a second), ADPCM-B here at delta-N 0x5555, the same rate.
Everything is computed from fixed formulas and a fixed pseudo-random
sequence, so the ROM is the same on every build.
"""
import math

import adpcm

RATE = 55555.0 / 3
# name: (codec, first byte, bytes)
SLOTS = {
    "kick": ("a", 0x0000, 0x0800),
    "snare": ("a", 0x0800, 0x0800),
    "hat": ("a", 0x1000, 0x0400),
    "phrase": ("b", 0x2000, 0x4000),
}
ROM_SIZE = 0x6000
A_PEAK = 1700.0
B_PEAK = 16000.0


def _noise(count, seed):
    """Uniform values in -1 ... 1 from a 32-bit linear congruential sequence."""
    out, x = [], seed
    for _ in range(count):
        x = (x * 1664525 + 1013904223) & 0xFFFFFFFF
        out.append((x >> 8) / float(1 << 23) - 1.0)
    return out


def _kick(n):
    out, phase = [], 0.0
    for i in range(n):
        t = i / RATE
        freq = 45.0 + 110.0 * math.exp(-t * 30.0)
        phase += 2 * math.pi * freq / RATE
        out.append(math.sin(phase) * math.exp(-t * 14.0) * min(1.0, t * 2000.0))
    return out


def _snare(n):
    noise = _noise(n, 12345)
    out = []
    for i in range(n):
        t = i / RATE
        body = math.sin(2 * math.pi * 190.0 * t) * math.exp(-t * 30.0)
        out.append((0.55 * noise[i] * math.exp(-t * 18.0) + 0.45 * body) * min(1.0, t * 3000.0))
    return out


def _hat(n):
    noise = _noise(n + 1, 777)
    return [0.5 * (noise[i + 1] - noise[i]) * math.exp(-i / RATE * 45.0) for i in range(n)]


def _phrase(n):
    notes = [220.0, 277.18, 329.63, 440.0]
    part = n // len(notes)
    out = []
    for i in range(n):
        k = min(i // part, len(notes) - 1)
        t = (i - k * part) / RATE
        f = notes[k]
        v = (math.sin(2 * math.pi * f * t) + 0.5 * math.sin(4 * math.pi * f * t)
             + 0.25 * math.sin(6 * math.pi * f * t)) / 1.75
        env = min(1.0, t * 200.0) * math.exp(-t * 3.0)
        # The final note fades out before the slot ends.
        if i > n - part // 4:
            env *= (n - i) / (part // 4)
        out.append(v * env)
    return out


def _scaled(values, peak):
    top = max(abs(v) for v in values)
    return [int(round(v * peak / top)) for v in values]


def sounds():
    """Each slot's encoder input: integer samples, one per code."""
    makers = {"kick": _kick, "snare": _snare, "hat": _hat, "phrase": _phrase}
    result = {}
    for name, (codec, _, size) in SLOTS.items():
        n = size * 2
        result[name] = _scaled(makers[name](n), A_PEAK if codec == "a" else B_PEAK)
    return result


def sample_rom():
    rom = bytearray(ROM_SIZE)
    for name, samples in sounds().items():
        codec, first, size = SLOTS[name]
        data = adpcm.encode_a(samples) if codec == "a" else adpcm.encode_b(samples)
        assert len(data) == size
        rom[first:first + size] = data
    return bytes(rom)


if __name__ == "__main__":
    import sys
    if len(sys.argv) != 2:
        sys.exit("usage: demo_samples.py SAMPLE_ROM_FILE")
    with open(sys.argv[1], "wb") as f:
        f.write(sample_rom())
