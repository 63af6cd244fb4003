// SSG engine of the YM2610: three tone generators, a 17-bit noise generator,
// the mixer, fixed or envelope volume through a logarithmic DAC, and the
// 32-step envelope generator with its 16 shapes. One tick is 16 input clocks:
// a tone flips every 2 x period ticks (8 MHz / (64 x period) Hz), the noise
// shifts every 4 x period ticks and the envelope steps every 2 x period ticks.
#include <algorithm>
#include <cstring>

#include "ym2610_engines.h"
#include "ym2610_tables.h"

namespace ymfm {

namespace {

void envelope_restart(ssg_engine &ssg) {
    ssg.env_pos = 0;
    ssg.env_hold = 0;
    ssg.env_up = (ssg.regs[13] >> 2) & 1;
    ssg.env_level = ssg.env_up ? 0 : 31;
}

inline void envelope_step(ssg_engine &ssg) {
    if (++ssg.env_pos > 31) {
        const uint8_t shape = ssg.regs[13] & 15;
        if (!(shape & 8)) {
            // Shapes 0-7: one ramp, then silence.
            ssg.env_hold = 1;
            ssg.env_level = 0;
            return;
        }
        if (shape & 1) {
            // Hold at the end of the ramp, or at its start when alternating.
            ssg.env_hold = 1;
            ssg.env_level = (((shape >> 2) ^ (shape >> 1)) & 1) ? 31 : 0;
            return;
        }
        if (shape & 2) ssg.env_up ^= 1;
        ssg.env_pos = 0;
    }
    ssg.env_level = ssg.env_up ? ssg.env_pos : 31 - ssg.env_pos;
}

inline uint32_t channel_level(const ssg_engine &ssg, int c) {
    uint8_t v = ssg.regs[8 + c];
    if (v & 0x10) return ssg.env_level;
    v &= 15;
    return v ? 2u * v + 1 : 0;
}

constexpr uint64_t k_never = ~uint64_t{0};

// Output of one tick with the current tone, noise, mixer and level state.
int32_t tick_output(const ssg_engine &ssg) {
    const uint32_t mix = ssg.regs[7], tone_dis = mix & 7, noise_dis = (mix >> 3) & 7;
    const uint32_t tones = ssg.tone_out[0] | (ssg.tone_out[1] << 1) | (ssg.tone_out[2] << 2);
    const uint32_t noise = (ssg.lfsr & 1) ? 7u : 0u;
    const uint32_t on = (tones | tone_dis) & (noise | noise_dis);
    int32_t out = 0;
    for (int c = 0; c < 3; c++)
        if ((on >> c) & 1) out += g_ssg_amp[channel_level(ssg, c)];
    return out;
}

void find_next(ssg_engine &ssg) {
    uint64_t n = k_never;
    for (uint32_t i = 0; i < SSG_COUNTERS; i++)
        if ((ssg.heard >> i) & 1) n = std::min(n, ssg.due[i]);
    ssg.next = n;
}

// A counter fires one period after it last fired; one already past a
// shortened period fires at the next tick.
void schedule(ssg_engine &ssg, uint32_t i) {
    ssg.due[i] = std::max(ssg.last[i] + ssg.period[i], ssg.now + 1);
}

inline void noise_shift(ssg_engine &ssg) {
    const uint32_t bit = (ssg.lfsr ^ (ssg.lfsr >> 3)) & 1;
    ssg.lfsr = (ssg.lfsr >> 1) | (bit << 16);
}

// The counters that can change the output: a tone that the mixer lets through
// on a channel with a level, the noise when it reaches such a channel, and
// the envelope when a channel follows it.
uint8_t heard_counters(const ssg_engine &ssg) {
    const uint32_t mix = ssg.regs[7];
    uint32_t heard = 0;
    for (uint32_t c = 0; c < 3; c++) {
        const uint8_t v = ssg.regs[8 + c];
        if (!(v & 0x1F)) continue;
        if (!((mix >> c) & 1)) heard |= 1u << c;
        if (!((mix >> (3 + c)) & 1)) heard |= 1u << SSG_NOISE;
        if (v & 0x10) heard |= 1u << SSG_ENV;
    }
    return static_cast<uint8_t>(heard);
}

// Applies every firing of an unheard counter up to now at once.
void catch_up(ssg_engine &ssg, uint32_t i) {
    if (ssg.due[i] > ssg.now) return;
    const uint64_t period = ssg.period[i];
    const uint64_t k = (ssg.now - ssg.due[i]) / period + 1;
    uint64_t last = ssg.due[i] + (k - 1) * period;
    if (i < 3) {
        ssg.tone_out[i] ^= static_cast<uint8_t>(k & 1);
    } else if (i == SSG_NOISE) {
        // The 17-bit generator repeats every 131,071 shifts.
        for (uint64_t n = k % 131071; n; n--) noise_shift(ssg);
    } else {
        // A repeating envelope is back where it was after 64 steps (two ramps);
        // the others hold within 32.
        const uint8_t shape = ssg.regs[13] & 15;
        const uint64_t steps = ((shape & 8) && !(shape & 1)) ? k % 64 : k;
        for (uint64_t j = 0; j < steps && !ssg.env_hold; j++) {
            envelope_step(ssg);
            if (ssg.env_hold) last = ssg.due[i] + j * period;
        }
        if (ssg.env_hold) {
            ssg.last[i] = last;
            ssg.due[i] = k_never;
            return;
        }
    }
    ssg.last[i] = last;
    ssg.due[i] = last + period;
}

}  // namespace

void ssg_reset(ssg_engine &ssg) {
    std::memset(&ssg, 0, sizeof ssg);
    for (int c = 0; c < 3; c++) ssg.period[c] = 2;
    ssg.period[SSG_NOISE] = 4;
    ssg.period[SSG_ENV] = 2;
    ssg.lfsr = 1;
    ssg.env_hold = 1;
    for (uint32_t i = 0; i < SSG_ENV; i++) schedule(ssg, i);
    ssg.due[SSG_ENV] = k_never;
    ssg.heard = heard_counters(ssg);
    find_next(ssg);
    ssg.out = tick_output(ssg);
}

void ssg_write(ssg_engine &ssg, uint8_t address, uint8_t data) {
    address &= 15;
    // An unheard counter whose period changes first runs to now on the old one.
    const int counter = address < 6 ? address >> 1
                        : address == 6 ? static_cast<int>(SSG_NOISE)
                        : (address == 11 || address == 12) ? static_cast<int>(SSG_ENV)
                                                           : -1;
    if (counter >= 0 && !((ssg.heard >> counter) & 1)) catch_up(ssg, static_cast<uint32_t>(counter));
    ssg.regs[address] = data;
    switch (address) {
    case 0: case 1: case 2: case 3: case 4: case 5: {
        int c = address >> 1;
        uint32_t p = ((ssg.regs[2 * c + 1] & 15u) << 8) | ssg.regs[2 * c];
        ssg.period[c] = 2 * (p ? p : 1);
        schedule(ssg, c);
        break;
    }
    case 6: {
        uint32_t p = data & 31u;
        ssg.period[SSG_NOISE] = 4 * (p ? p : 1);
        schedule(ssg, SSG_NOISE);
        break;
    }
    case 11: case 12: {
        uint32_t p = (static_cast<uint32_t>(ssg.regs[12]) << 8) | ssg.regs[11];
        ssg.period[SSG_ENV] = 2 * (p ? p : 1);
        if (!ssg.env_hold) schedule(ssg, SSG_ENV);
        break;
    }
    case 13:
        envelope_restart(ssg);
        ssg.last[SSG_ENV] = ssg.now;
        schedule(ssg, SSG_ENV);
        break;
    default: break;
    }
    const uint8_t heard = heard_counters(ssg);
    for (uint32_t i = 0; i < SSG_COUNTERS; i++)
        if (((heard & ~ssg.heard) >> i) & 1) catch_up(ssg, i);
    ssg.heard = heard;
    find_next(ssg);
    ssg.out = tick_output(ssg);
}

int32_t ssg_run(ssg_engine &ssg, uint32_t ticks, bool average) {
    // The output only changes when a heard counter fires; between firings every
    // tick shows the same output, and a tick shows the state after its own
    // firings.
    const uint64_t end = ssg.now + ticks;
    if (ssg.next > end) {
        ssg.now = end;
        return ssg.out;
    }
    int32_t sum = 0;
    while (ssg.next <= end) {
        const uint64_t t = ssg.next;
        sum += ssg.out * static_cast<int32_t>(t - ssg.now - 1);
        const uint32_t heard = ssg.heard;
        for (uint32_t c = 0; c < 3; c++) {
            if (!((heard >> c) & 1) || ssg.due[c] != t) continue;
            ssg.tone_out[c] ^= 1;
            ssg.last[c] = t;
            ssg.due[c] = t + ssg.period[c];
        }
        if (((heard >> SSG_NOISE) & 1) && ssg.due[SSG_NOISE] == t) {
            noise_shift(ssg);
            ssg.last[SSG_NOISE] = t;
            ssg.due[SSG_NOISE] = t + ssg.period[SSG_NOISE];
        }
        if (((heard >> SSG_ENV) & 1) && ssg.due[SSG_ENV] == t) {
            envelope_step(ssg);
            ssg.last[SSG_ENV] = t;
            ssg.due[SSG_ENV] = ssg.env_hold ? k_never : t + ssg.period[SSG_ENV];
        }
        ssg.now = t;
        find_next(ssg);
        ssg.out = tick_output(ssg);
        sum += ssg.out;
    }
    sum += ssg.out * static_cast<int32_t>(end - ssg.now);
    ssg.now = end;
    return average ? sum / static_cast<int32_t>(ticks) : ssg.out;
}

}  // namespace ymfm
