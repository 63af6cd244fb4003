#!/usr/bin/env python3
"""Checks a WAV file of the demo ROM set, read with Python's wave module.

usage: wav_check.py CHECK WAV FRAMES [SAMPLE_ROM | OTHER_WAV PRESS_FRAME]

CHECK is one of header, pitch, adpcm_a and adpcm_b (these two with the
sample ROM the run played from), press (with the run without the press). Prints what it
measured; exits 1 with the reason when a check fails.

The demo's 68000 program sends the driver a command at vertical blank n of
its schedule (tools/demo/sound_demo.s); blank n comes in frame n - 1, 574
clocks into its line step 241. One stereo frame of sound is made every
72 Z80 clocks (216 68000 clocks), so that command's time is at sample
((n - 1) x 202,752 + 240 x 768 + 574) / 216 of the file.
"""
import math
import os
import struct
import sys
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import adpcm  # noqa: E402
import demo_samples  # noqa: E402

RATE = 55555
FRAME_CLOCKS = 202752
VBLANK_CLOCK = 240 * 768 + 574
# Clocks from the command's vertical blank to the chip's key-on: the 68000's
# interrupt entry and handler, the Z80's NMI and command loop, and up to one
# ADPCM-A step (three samples). Measured at 8 or 9 samples; 16 allows room.
LATENCY = 16
FAILED = []


def fail(message):
    FAILED.append(message)
    print("FAIL: " + message)


def command_sample(blank):
    return ((blank - 1) * FRAME_CLOCKS + VBLANK_CLOCK) // 216


def frame_sample(frame):
    return frame * FRAME_CLOCKS // 216


def read(path):
    w = wave.open(path, "rb")
    params = (w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getcomptype())
    n = w.getnframes()
    data = w.readframes(n)
    w.close()
    samples = struct.unpack("<%dh" % (len(data) // 2), data)
    return params, n, list(samples[0::2]), list(samples[1::2])


def zero_crossing_frequency(x):
    mean = sum(x) / len(x)
    y = [v - mean for v in x]
    crossings = []
    for i in range(1, len(y)):
        if y[i - 1] < 0 <= y[i]:
            crossings.append(i - 1 + (-y[i - 1]) / (y[i] - y[i - 1]))
    if len(crossings) < 10:
        return 0.0
    return (len(crossings) - 1) * RATE / (crossings[-1] - crossings[0])


def fitted_error(signal, model):
    """Normalised error of signal against model after the best gain."""
    mm = sum(m * m for m in model)
    sm = sum(s * m for s, m in zip(signal, model))
    if mm == 0 or sm <= 0:
        return float("inf"), 0.0
    gain = sm / mm
    err = sum((s - gain * m) ** 2 for s, m in zip(signal, model))
    return math.sqrt(err / (gain * gain * mm)), gain


def best_lag(x, model, first, last, probe=1500):
    """The start in x (first ... last) where model fits best, found on the
    model's first samples, and the fit of the whole model there."""
    best = None
    for lag in range(max(0, first), last + 1):
        e, _ = fitted_error(x[lag:lag + probe], model[:probe])
        if best is None or e < best[1]:
            best = (lag, e)
    lag = best[0]
    e, g = fitted_error(x[lag:lag + len(model)], model)
    return lag, e, g


def held(values, times):
    out = []
    for v in values:
        out += [v] * times
    return out


def adpcm_b_on_output_grid(values, delta_n):
    """The chip's ADPCM-B output for a sequence of decoded values: a code
    every time the position passes 65,536 in steps of delta-N, linear
    interpolation in between."""
    out, pos, prev, cur, j = [], 0, 0, 0, 0
    while j < len(values):
        pos += delta_n
        if pos >= 0x10000:
            pos -= 0x10000
            prev, cur = cur, values[j]
            j += 1
        out.append(prev + ((cur - prev) * pos >> 16))
    return out


def check_header(path, frames):
    params, n, _, _ = read(path)
    if params != (2, 2, RATE, "NONE"):
        fail("format %r, want stereo 16-bit PCM at %d" % (params, RATE))
    with open(path, "rb") as f:
        head = f.read(44)
        size = os.fstat(f.fileno()).st_size
    riff, data = struct.unpack("<I", head[4:8])[0], struct.unpack("<I", head[40:44])[0]
    print("frames %d for %d video frames (%.2f each), data bytes %d, RIFF %d, file %d" %
          (n, frames, n / frames, data, riff, size))
    if data != 4 * n or riff != 36 + data or size != 44 + data:
        fail("header sizes do not match the file")
    expected = frames * FRAME_CLOCKS / 216.0
    if not expected - 1 < n <= expected + 1:
        fail("%d stereo frames, want %.2f" % (n, expected))


def check_pitch(path):
    _, _, left, right = read(path)
    fm_expected = 1038 * 2 ** 3 * (8e6 / 144) / 2 ** 20
    ssg_expected = 125000.0 / 284
    for name, blank, expected in (("FM note", 150, fm_expected), ("SSG tone", 185, ssg_expected)):
        # Skip the attack; stop well before the stop command 30 blanks later
        # (20 video frames of samples from 2,000 on).
        start = command_sample(blank) + 2000
        section = left[start:start + 20 * 938]
        if section != right[start:start + 20 * 938]:
            fail("%s: left and right differ" % name)
        f = zero_crossing_frequency(section)
        print("%s: %.3f Hz, programmed %.3f Hz (%+.3f%%)" % (name, f, expected, 100 * (f / expected - 1)))
        if abs(f / expected - 1) > 0.005:
            fail("%s at %.3f Hz, programmed %.3f Hz" % (name, f, expected))


def check_adpcm_a(path, rom):
    """Each drum alone, up to the next command of the schedule."""
    _, _, left, _ = read(path)
    inputs = demo_samples.sounds()
    for name, blank, next_blank in (("kick", 10, 25), ("snare", 25, 40)):
        _, first, size = demo_samples.SLOTS[name]
        codes = (command_sample(next_blank) - command_sample(blank) - LATENCY) // 3
        x = inputs[name][:codes]
        decoded = adpcm.decode_a(rom[first:first + size])[:codes]
        codec, _ = fitted_error(decoded, x)
        implied = command_sample(blank)
        lag, e, gain = best_lag(left, held(x, 3), implied - 200, implied + 200)
        print("%s: starts at sample %d, command implies %d; error %.4f after gain %.3f, codec's own %.4f" %
              (name, lag, implied, e, gain, codec))
        if not implied <= lag <= implied + LATENCY:
            fail("%s starts at sample %d, its command implies %d" % (name, lag, implied))
        if e > codec + 0.02:
            fail("%s decodes with error %.4f, the codec's own is %.4f" % (name, e, codec))


def check_adpcm_b(path, rom):
    _, _, left, _ = read(path)
    inputs = demo_samples.sounds()
    _, first, size = demo_samples.SLOTS["phrase"]
    x = inputs["phrase"]
    decoded = adpcm.decode_b(rom[first:first + size])
    model = adpcm_b_on_output_grid(x, 0x5555)
    codec, _ = fitted_error(adpcm_b_on_output_grid(decoded, 0x5555), model)
    implied = command_sample(40)
    lag, e, gain = best_lag(left, model, implied - 200, implied + 200)
    print("phrase: starts at sample %d, command implies %d; error %.4f after gain %.3f, codec's own %.4f" %
          (lag, implied, e, gain, codec))
    if not implied <= lag <= implied + LATENCY:
        fail("phrase starts at sample %d, its command implies %d" % (lag, implied))
    if e > codec + 0.02:
        fail("phrase decodes with error %.4f, the codec's own is %.4f" % (e, codec))


def check_press(path, other, press_frame):
    _, n, left, right = read(path)
    _, m, left2, right2 = read(other)
    if n != m:
        fail("lengths %d and %d differ" % (n, m))
    first = next((i for i in range(min(n, m)) if left[i] != left2[i] or right[i] != right2[i]), None)
    # The 68000 sees the press at the vertical blank of its first frame.
    implied = command_sample(press_frame + 1)
    print("first difference at sample %s; the press's frame starts at %d, its command implies %d" %
          (first, frame_sample(press_frame), implied))
    if first is None:
        fail("the press changed nothing")
    elif not implied <= first <= implied + 64:
        fail("the sound changes at sample %d, the press's command implies %d" % (first, implied))


def main():
    check, path, frames = sys.argv[1], sys.argv[2], int(sys.argv[3])
    if check == "header":
        check_header(path, frames)
    elif check == "pitch":
        check_pitch(path)
    elif check in ("adpcm_a", "adpcm_b"):
        with open(sys.argv[4], "rb") as f:
            rom = f.read()
        (check_adpcm_a if check == "adpcm_a" else check_adpcm_b)(path, rom)
    elif check == "press":
        check_press(path, sys.argv[4], int(sys.argv[5]))
    else:
        sys.exit("unknown check " + check)
    sys.exit(1 if FAILED else 0)


if __name__ == "__main__":
    main()
