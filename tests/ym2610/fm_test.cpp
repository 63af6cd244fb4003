// FM engine: algorithms and their carriers, feedback, LFO, channel 3 special
// mode and the channel mask, measured on the chip's outputs.
#include <cmath>

#include <gtest/gtest.h>

#include "ym_test_support.h"

namespace {

using ymt::chip_fixture;
using ymt::fm_voice;

std::vector<int32_t> left_of(const std::vector<ymfm::ym2610::output_data> &out) {
    std::vector<int32_t> l;
    for (const auto &o : out) l.push_back(o.data[0]);
    return l;
}

std::vector<int32_t> play(const fm_voice &v, uint8_t key_ops, uint32_t samples,
                          uint8_t lfo = 0) {
    chip_fixture f;
    if (lfo) f.w(0, 0x22, lfo);
    ymt::apply_writes(f, ymt::fm_voice_writes(v));
    f.w(0, 0x28, ymt::key_value(v.slot, key_ops));
    return left_of(f.run(samples));
}

int32_t peak(const std::vector<int32_t> &x, size_t from = 0) {
    int32_t m = 0;
    for (size_t i = from; i < x.size(); i++) m = std::max(m, std::abs(x[i]));
    return m;
}

// Which operators reach the output in each algorithm (bit 0 = OP1).
struct carrier_case {
    int alg;
    uint8_t carriers;
};

class CarrierTest : public ::testing::TestWithParam<carrier_case> {};

TEST_P(CarrierTest, OnlyCarriersAreHeard) {
    const carrier_case c = GetParam();
    for (int op = 0; op < 4; op++) {
        fm_voice v;
        v.alg = c.alg;
        v.audible_ops = static_cast<uint8_t>(1 << op);
        auto x = play(v, 0xF, 4000);
        bool carrier = (c.carriers >> op) & 1;
        if (carrier)
            EXPECT_GT(peak(x), 8000) << "algorithm " << c.alg << " OP" << op + 1;
        else
            EXPECT_EQ(peak(x), 0) << "algorithm " << c.alg << " OP" << op + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Algorithms, CarrierTest,
                         ::testing::Values(carrier_case{0, 0x8}, carrier_case{1, 0x8},
                                           carrier_case{2, 0x8}, carrier_case{3, 0x8},
                                           carrier_case{4, 0xA}, carrier_case{5, 0xE},
                                           carrier_case{6, 0xE}, carrier_case{7, 0xF}));

// A lone carrier is a sine at full scale; a modulator in front of it, or
// feedback on OP1, bends the waveform away from the sine.
TEST(FmWaveform, PureSineAndModulation) {
    fm_voice v;  // OP1 on algorithm 7, 440 Hz
    auto sine = play(v, 0xF, 4000);
    // The sine is read at the top 10 bits of the 20-bit phase, centred in its slot.
    const uint32_t step = (1038u << 4) >> 1;
    double worst = 0;
    for (size_t i = 0; i < sine.size(); i++) {
        const uint32_t phase = static_cast<uint32_t>(i * step) & 0xFFFFF;
        const double ideal = 8191.0 * std::sin(2 * M_PI * ((phase >> 10) + 0.5) / 1024);
        worst = std::max(worst, std::abs(sine[i] - ideal));
    }
    EXPECT_LT(worst, 8191 * 0.005);

    fm_voice fb = v;
    fb.fb = 6;
    auto bent = play(fb, 0xF, 4000);
    fm_voice mod = v;
    mod.alg = 4;  // OP1 -> OP2
    mod.audible_ops = 0x3;
    auto modulated = play(mod, 0xF, 4000);
    mod.audible_ops = 0x2;
    auto plain = play(mod, 0xF, 4000);
    double d_fb = 0, d_mod = 0;
    for (size_t i = 100; i < sine.size(); i++) {
        d_fb = std::max(d_fb, std::abs(static_cast<double>(bent[i] - sine[i])));
        d_mod = std::max(d_mod, std::abs(static_cast<double>(modulated[i] - plain[i])));
    }
    EXPECT_GT(d_fb, 2000);
    EXPECT_GT(d_mod, 2000);
    EXPECT_LE(peak(bent), 8191);
}

TEST(FmLfo, TremoloDepthFollowsAmsAndVibratoFollowsPms) {
    // AMS 3 with AM on: 126 attenuation steps of 0.09375 dB = 11.8 dB.
    fm_voice v;
    v.fnum = 1200;
    v.block = 6;  // about 2 kHz
    v.am_ops = 1;
    v.pan = 0xC0 | 0x30;
    auto x = play(v, 0xF, 55556, 0x08 | 7);  // LFO on, 72 Hz
    auto peaks = ymt::window_peaks(x, 1000, x.size(), 28);
    int32_t hi = *std::max_element(peaks.begin(), peaks.end());
    int32_t lo = *std::min_element(peaks.begin(), peaks.end());
    double depth = 20 * std::log10(static_cast<double>(hi) / lo);
    EXPECT_NEAR(depth, 11.8, 0.8);

    // AMS 0: no tremolo even with AM on.
    v.pan = 0xC0;
    x = play(v, 0xF, 20000, 0x08 | 7);
    peaks = ymt::window_peaks(x, 1000, x.size(), 28);
    EXPECT_LE(*std::max_element(peaks.begin(), peaks.end()) -
                  *std::min_element(peaks.begin(), peaks.end()),
              100);

    // PMS 7: +-80 cents at 3.98 Hz; 20 ms windows see most of the swing.
    fm_voice p;
    p.fnum = 1200;
    p.block = 6;
    p.pan = 0xC0 | 7;
    x = play(p, 0xF, 2 * 55556, 0x08 | 0);
    double fmin = 1e9, fmax = 0;
    for (size_t i = 0; i + 1111 <= x.size(); i += 1111) {
        double fq = ymt::measure_frequency(x, i, i + 1111);
        fmin = std::min(fmin, fq);
        fmax = std::max(fmax, fq);
    }
    double cents = 1200 * std::log2(fmax / fmin);
    EXPECT_GT(cents, 140);
    EXPECT_LT(cents, 165);
}

TEST(FmChannel3, SpecialModeGivesOperatorsTheirOwnFrequency) {
    for (bool special : {false, true}) {
        chip_fixture f;
        fm_voice v;
        v.slot = 2;  // channel 3
        ymt::apply_writes(f, ymt::fm_voice_writes(v));  // channel: 1038, block 4
        f.w(0, 0xAD, 5 << 3 | 4);                      // OP1's own: 1038, block 5
        f.w(0, 0xA9, 0x0E);
        f.w(0, 0x27, special ? 0x40 : 0x00);
        f.w(0, 0x28, ymt::key_value(2, 0xF));
        auto x = left_of(f.run(55556));
        double expected = 1038.0 * (special ? 32 : 16) / 2 * ymt::k_output_rate / (1 << 20);
        EXPECT_NEAR(ymt::measure_frequency(x, 0, x.size()), expected, expected * 0.002);
    }
}

TEST(FmChannelMask, OnlyMaskedSlotsSound) {
    for (int slot = 0; slot < 6; slot++) {
        fm_voice v;
        v.slot = slot;
        bool present = (0x36 >> slot) & 1;
        EXPECT_EQ(peak(play(v, 0xF, 2000)) > 0, present) << "slot " << slot;
    }
    // A chip built with all six slots plays slot 0 too.
    ymt::rom_host host;
    ymfm::ym2610 chip(host, 0x3F);
    fm_voice v;
    v.slot = 0;
    for (uint32_t x : ymt::fm_voice_writes(v)) {
        chip.write((x >> 16) * 2, static_cast<uint8_t>(x >> 8));
        chip.write((x >> 16) * 2 + 1, static_cast<uint8_t>(x));
    }
    chip.write(0, 0x28);
    chip.write(1, ymt::key_value(0, 0xF));
    std::vector<ymfm::ym2610::output_data> out(2000);
    chip.generate(out.data(), 2000);
    EXPECT_GT(peak(left_of(out)), 8000);
}

TEST(FmSsgEg, RepeatingSawtoothAndHold) {
    // SSG-EG shape 8 (repeating decay) keeps sounding; shape 9 decays once and
    // stays silent; shape 11 decays once and stays loud.
    for (uint8_t shape : {0x08, 0x09, 0x0B}) {
        chip_fixture f;
        fm_voice v;
        v.dr = 31;
        v.sl = 15;
        ymt::apply_writes(f, ymt::fm_voice_writes(v));
        f.w(0, 0x91, shape);
        f.w(0, 0x28, ymt::key_value(1, 0xF));
        auto x = left_of(f.run(20000));
        int32_t tail = peak(x, 15000);
        if (shape == 0x09) {
            EXPECT_EQ(tail, 0);
        } else if (shape == 0x0B) {
            EXPECT_GT(tail, 8000);
        } else {
            EXPECT_GT(tail, 2000);
        }
        if (shape == 0x08) {
            // The level keeps falling and jumping back: many peaks, many dips.
            auto peaks = ymt::window_peaks(x, 15000, 20000, 25);
            int rises = 0;
            for (size_t i = 1; i < peaks.size(); i++) rises += peaks[i] > peaks[i - 1] * 4;
            EXPECT_GT(rises, 3);
        }
    }
}

}  // namespace
