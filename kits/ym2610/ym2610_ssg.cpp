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
    ssg.env_count = 0;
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

}  // namespace

void ssg_reset(ssg_engine &ssg) {
    std::memset(&ssg, 0, sizeof ssg);
    for (int c = 0; c < 3; c++) ssg.tone_period[c] = 2;
    ssg.noise_period = 4;
    ssg.env_period = 2;
    ssg.lfsr = 1;
    ssg.env_hold = 1;
}

void ssg_write(ssg_engine &ssg, uint8_t address, uint8_t data) {
    address &= 15;
    ssg.regs[address] = data;
    switch (address) {
    case 0: case 1: case 2: case 3: case 4: case 5: {
        int c = address >> 1;
        uint32_t p = ((ssg.regs[2 * c + 1] & 15u) << 8) | ssg.regs[2 * c];
        ssg.tone_period[c] = 2 * (p ? p : 1);
        break;
    }
    case 6: {
        uint32_t p = data & 31u;
        ssg.noise_period = 4 * (p ? p : 1);
        break;
    }
    case 11: case 12: {
        uint32_t p = (static_cast<uint32_t>(ssg.regs[12]) << 8) | ssg.regs[11];
        ssg.env_period = 2 * (p ? p : 1);
        break;
    }
    case 13: envelope_restart(ssg); break;
    default: break;
    }
}

// Output of one tick with the current tone, noise and envelope state.
inline int32_t tick_output(const ssg_engine &ssg, uint32_t tone_dis, uint32_t noise_dis) {
    const uint32_t tones = ssg.tone_out[0] | (ssg.tone_out[1] << 1) | (ssg.tone_out[2] << 2);
    const uint32_t noise = (ssg.lfsr & 1) ? 7u : 0u;
    const uint32_t on = (tones | tone_dis) & (noise | noise_dis);
    int32_t out = 0;
    for (int c = 0; c < 3; c++)
        if ((on >> c) & 1) out += g_ssg_amp[channel_level(ssg, c)];
    return out;
}

// Ticks until a counter next fires (a counter already past a shortened period
// fires at the next tick).
inline uint32_t ticks_left(uint32_t count, uint32_t period) {
    return period > count ? period - count : 1;
}

int32_t ssg_run(ssg_engine &ssg, uint32_t ticks, bool average) {
    const uint8_t mix = ssg.regs[7];
    const uint32_t tone_dis = mix & 7, noise_dis = (mix >> 3) & 7;
    // The state only changes when a counter fires, so the ticks are taken in
    // stretches up to the next firing, each tick showing the state after that
    // tick's events.
    int32_t out = tick_output(ssg, tone_dis, noise_dis);
    int32_t sum = 0;
    uint32_t remaining = ticks;
    while (remaining) {
        uint32_t n = remaining;
        for (int c = 0; c < 3; c++) n = std::min(n, ticks_left(ssg.tone_count[c], ssg.tone_period[c]));
        n = std::min(n, ticks_left(ssg.noise_count, ssg.noise_period));
        if (!ssg.env_hold) n = std::min(n, ticks_left(ssg.env_count, ssg.env_period));
        sum += out * static_cast<int32_t>(n - 1);
        for (int c = 0; c < 3; c++) {
            ssg.tone_count[c] += n;
            if (ssg.tone_count[c] >= ssg.tone_period[c]) {
                ssg.tone_count[c] = 0;
                ssg.tone_out[c] ^= 1;
            }
        }
        ssg.noise_count += n;
        if (ssg.noise_count >= ssg.noise_period) {
            ssg.noise_count = 0;
            uint32_t bit = (ssg.lfsr ^ (ssg.lfsr >> 3)) & 1;
            ssg.lfsr = (ssg.lfsr >> 1) | (bit << 16);
        }
        if (!ssg.env_hold) {
            ssg.env_count += n;
            if (ssg.env_count >= ssg.env_period) {
                ssg.env_count = 0;
                envelope_step(ssg);
            }
        }
        out = tick_output(ssg, tone_dis, noise_dis);
        sum += out;
        remaining -= n;
    }
    return average ? sum / static_cast<int32_t>(ticks) : out;
}

}  // namespace ymfm
