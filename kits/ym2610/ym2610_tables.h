// Precomputed tables shared by every YM2610 instance; filled once by
// ym2610_tables_init before the first chip runs.
#pragma once

#include <cstdint>

namespace ymfm {

// -log2(sin) of the first half of the sine, x256, by 10-bit phase (0-511).
extern uint16_t g_sine_log[512];
// Operator output magnitude 2^(-l/256) x 8191 (the fraction rounded, then
// shifted by the whole octaves) for a log attenuation l: the sine's log plus
// the level x 4. Past 13 octaves it is 0. Sized for the largest sine log
// (2137) plus the largest level (0x3FF x 4).
inline constexpr uint32_t k_op_pow_size = 2176 + 4096;
extern int16_t g_op_pow[k_op_pow_size];
// Envelope: for each rate 0-63, the counter shift and eight increments.
extern uint8_t g_eg_shift[64];
extern uint8_t g_eg_inc[64][8];
// Detune by detune 0-3 and key code 0-31, in phase-increment units.
extern uint8_t g_detune[4][32];
// Vibrato: F-number offset by PM sensitivity, waveform height 0-7 and F-number >> 4.
extern int16_t g_pm[8][8][128];
// SSG DAC: amplitude of the 32 levels, 1.5 dB apart, level 0 silent.
extern uint16_t g_ssg_amp[32];
// ADPCM-A level: output units per accumulator unit, in 1/8192, for attenuation
// 0-94 in 0.75 dB steps; full level gives 15 units per accumulator unit.
extern int32_t g_adpcm_a_gain[95];

inline constexpr int16_t k_adpcm_a_steps[49] = {
    16,  17,  19,  21,  23,  25,  28,  31,  34,  37,  41,  45,   50,   55,   60,   66,   73,
    80,  88,  97,  107, 118, 130, 143, 157, 173, 190, 209, 230,  253,  279,  307,  337,  371,
    408, 449, 494, 544, 598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552};
inline constexpr int8_t k_adpcm_a_index_shift[8] = {-1, -1, -1, -1, 2, 5, 7, 9};
// ADPCM-A decoding by step index 0-48 and nibble: the signed accumulator change
// and the next step index.
extern int16_t g_adpcm_a_delta[49][16];
extern uint8_t g_adpcm_a_next[49][16];
inline constexpr uint8_t k_adpcm_b_step_scale[8] = {57, 57, 57, 57, 77, 102, 128, 153};

void ym2610_tables_init();

}  // namespace ymfm
