// Tables of the YM2610 model, computed from the chip's logarithmic arithmetic.
#include "ym2610_tables.h"

#include <cmath>

namespace ymfm {

// Fills the lookup tables that the sound engines share, working nearly all of them out from
// formulas at run time; only the detune table is written out as constants. The computed arrays
// hold zeros until ym2610_tables_init has run, so that call must come before any lookup. The sine
// and output tables work as a pair: attenuations are added as logarithms, then turned back into a
// linear magnitude.
uint16_t g_sine_log[512];
int16_t g_op_pow[k_op_pow_size];
uint8_t g_eg_shift[64];
uint8_t g_eg_inc[64][8];
int16_t g_pm[8][8][128];
uint16_t g_ssg_amp[32];
int32_t g_adpcm_a_gain[95];
int16_t g_adpcm_a_delta[49][16];
uint8_t g_adpcm_a_next[49][16];

uint8_t g_detune[4][32] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2,
     2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 8, 8},
    {1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5,
     5, 6, 6, 7, 8, 8, 9, 10, 11, 12, 13, 14, 16, 16, 16, 16},
    {2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7,
     8, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 20, 22, 22, 22, 22},
};

namespace {

// Increment patterns of the four rates in each group of four.
constexpr uint8_t k_eg_low[4][8] = {
    {0, 1, 0, 1, 0, 1, 0, 1}, {0, 1, 0, 1, 1, 1, 0, 1},
    {0, 1, 1, 1, 0, 1, 1, 1}, {0, 1, 1, 1, 1, 1, 1, 1}};
constexpr uint8_t k_eg_high[4][8] = {
    {1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 2, 1, 1, 1, 2},
    {1, 2, 1, 2, 1, 2, 1, 2}, {1, 2, 2, 2, 1, 2, 2, 2}};

// Vibrato depth of each PM sensitivity, in cents.
constexpr double k_pm_cents[8] = {0.0, 3.4, 6.7, 10.0, 14.0, 20.0, 40.0, 80.0};

void fill_tables() {
    const double pi = 3.14159265358979323846;
    // The half-step offset keeps the sine above zero, so the logarithm stays finite; entry 0 is
    // the largest, 2137.
    for (int i = 0; i < 512; i++) {
        double s = std::sin((i + 0.5) * pi / 512.0);
        g_sine_log[i] = static_cast<uint16_t>(std::lround(-std::log2(s) * 256.0));
    }
    for (uint32_t l = 0; l < k_op_pow_size; l++) {
        const long frac = std::lround(8191.0 * std::pow(2.0, -static_cast<double>(l & 0xFF) / 256.0));
        // The low 8 bits pick the fraction and the rest count halvings: l = 256 gives 8191 >> 1 =
        // 4095.
        g_op_pow[l] = static_cast<int16_t>(l < (13u << 8) ? frac >> (l >> 8) : 0);
    }

    // Rates 0 and 1 never move the envelope. From 48 up the shift stays 0 and the increments
    // double every four rates: rate 57 takes row 1 shifted by 2, giving 4, 4, 4, 8.
    for (int r = 0; r < 64; r++) {
        for (int k = 0; k < 8; k++) {
            uint8_t inc;
            if (r < 2)
                inc = 0;
            else if (r < 48)
                inc = k_eg_low[r & 3][k];
            else if (r < 60)
                inc = static_cast<uint8_t>(k_eg_high[r & 3][k] << ((r - 48) >> 2));
            else
                inc = 8;
            g_eg_inc[r][k] = inc;
        }
        g_eg_shift[r] = static_cast<uint8_t>(r < 48 ? 11 - (r >> 2) : 0);
    }

    for (int pms = 0; pms < 8; pms++)
        for (int h = 0; h < 8; h++)
            for (int f = 0; f < 128; f++) {
                double cents = k_pm_cents[pms] * h / 7.0;
                // Each entry covers 16 F-numbers, so the offset is worked out for the middle of
                // that range.
                double fnum = f * 16 + 8;
                g_pm[pms][h][f] = static_cast<int16_t>(
                    std::lround(fnum * (std::pow(2.0, cents / 1200.0) - 1.0)));
            }

    // Set apart because the formula would give about 19 here, not silence.
    g_ssg_amp[0] = 0;
    for (int i = 1; i < 32; i++)
        g_ssg_amp[i] =
            static_cast<uint16_t>(std::lround(4096.0 * std::pow(10.0, -(31 - i) * 1.5 / 20.0)));

    for (int i = 0; i < 95; i++)
        g_adpcm_a_gain[i] = static_cast<int32_t>(
            std::lround(15.0 * 8192.0 * std::pow(10.0, -0.75 * i / 20.0)));

    for (int i = 0; i < 49; i++)
        for (int n = 0; n < 16; n++) {
            // Shifting before the sign is applied keeps both directions equal: step 16 gives 30
            // for nibble 7 and -30 for nibble 15.
            const int delta = ((2 * (n & 7) + 1) * k_adpcm_a_steps[i]) >> 3;
            g_adpcm_a_delta[i][n] = static_cast<int16_t>((n & 8) ? -delta : delta);
            const int next = i + k_adpcm_a_index_shift[n & 7];
            // Clamping keeps the index within the 49 rows, so decoding can feed it straight back
            // in.
            g_adpcm_a_next[i][n] = static_cast<uint8_t>(next < 0 ? 0 : next > 48 ? 48 : next);
        }
}

}  // namespace

void ym2610_tables_init() {
    // The static initializer runs the fill on the first call only, even if several threads arrive
    // together.
    static const bool done = (fill_tables(), true);
    (void)done;
}

}  // namespace ymfm
