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

// Amplitude of the sine at frequency hz in x[from, to), through a Hann window.
double tone_amplitude(const std::vector<int32_t> &x, size_t from, size_t to, double hz) {
    double re = 0, im = 0;
    const size_t n = to - from;
    for (size_t i = 0; i < n; i++) {
        const double w = 0.5 - 0.5 * std::cos(2 * M_PI * i / n);
        const double a = 2 * M_PI * hz * i / ymt::k_output_rate;
        re += w * x[from + i] * std::cos(a);
        im += w * x[from + i] * std::sin(a);
    }
    return 4 * std::hypot(re, im) / n;
}

TEST(FmChannel3, SpecialModeGivesAllFourOperatorsTheirOwnFrequency) {
    // On algorithm 7 every operator is a carrier. In special mode OP1 takes its
    // frequency from 0xA9/0xAD, OP2 from 0xAA/0xAE, OP3 from 0xA8/0xAC and OP4
    // from the channel's 0xA2/0xA6. 0xA8/0xAC belong to channel 3 although their
    // low bits name channel slot 0, which the YM2610 lacks.
    chip_fixture f;
    fm_voice v;
    v.slot = 2;
    v.audible_ops = 0xF;
    ymt::apply_writes(f, ymt::fm_voice_writes(v));
    for (uint8_t r : {0x42, 0x46, 0x4A, 0x4E}) f.w(0, r, 20);  // 15 dB down each
    const struct {
        uint8_t high, low;
        int fnum;
    } freq[4] = {{0xAD, 0xA9, 600}, {0xAE, 0xAA, 800}, {0xAC, 0xA8, 1000}, {0xA6, 0xA2, 1200}};
    for (const auto &q : freq) {
        f.w(0, q.high, static_cast<uint8_t>(4 << 3 | q.fnum >> 8));
        f.w(0, q.low, static_cast<uint8_t>(q.fnum & 0xFF));
    }
    f.w(0, 0x27, 0x40);
    f.w(0, 0x28, ymt::key_value(2, 0xF));
    auto x = left_of(f.run(55556));
    const double expected = 8191 * std::pow(10.0, -15 / 20.0);
    for (const auto &q : freq) {
        const double hz = q.fnum * 8.0 * ymt::k_output_rate / (1 << 20);
        const double a = tone_amplitude(x, 1000, x.size(), hz);
        EXPECT_NEAR(20 * std::log10(a / expected), 0.0, 0.5) << "register 0x" << std::hex
                                                             << int(q.low) << ": " << a;
    }
}

// Algorithm 7 with four full-level carriers against the same four carriers
// played one at a time on algorithm 0 (OP4 alone, modulators silent) and added.
struct carrier_sum_case {
    int mul[4];  // OP1-OP4
};

class CarrierSumTest : public ::testing::TestWithParam<carrier_sum_case> {};

TEST_P(CarrierSumTest, CarriersAddWithoutClippingInsideTheChannel) {
    const carrier_sum_case c = GetParam();
    constexpr uint8_t mul_reg[4] = {0x31, 0x39, 0x35, 0x3D};  // OP1-OP4 of channel slot 1
    const uint32_t n = 8000;
    chip_fixture f;
    fm_voice v;
    v.audible_ops = 0xF;
    ymt::apply_writes(f, ymt::fm_voice_writes(v));
    for (int op = 0; op < 4; op++) f.w(0, mul_reg[op], static_cast<uint8_t>(c.mul[op]));
    f.w(0, 0x28, ymt::key_value(1, 0xF));
    auto all = left_of(f.run(n));

    std::vector<double> sum(n, 0.0);
    for (int op = 0; op < 4; op++) {
        fm_voice one;
        one.alg = 0;
        one.audible_ops = 0x8;
        one.mul = c.mul[op];
        auto x = play(one, 0xF, n);
        for (uint32_t i = 0; i < n; i++) sum[i] += x[i];
    }
    double e_all = 0, e_sum = 0;
    for (uint32_t i = 0; i < n; i++) {
        e_all += static_cast<double>(all[i]) * all[i];
        e_sum += sum[i] * sum[i];
    }
    EXPECT_NEAR(10 * std::log10(e_all / e_sum), 0.0, 0.5);
}

INSTANTIATE_TEST_SUITE_P(Multiples, CarrierSumTest,
                         ::testing::Values(carrier_sum_case{{1, 1, 1, 1}},
                                           carrier_sum_case{{1, 2, 3, 4}},
                                           carrier_sum_case{{2, 2, 5, 5}}));

TEST(FmOutput, LoudChannelsSaturateAtTheOutputLimit) {
    // Four channels of four in-phase full-level carriers: 16 x 8191 at the
    // crest, far past the 16-bit output, which clips there and keeps its sign.
    chip_fixture f;
    for (int slot : {1, 2, 4, 5}) {
        fm_voice v;
        v.slot = slot;
        v.audible_ops = 0xF;
        ymt::apply_writes(f, ymt::fm_voice_writes(v));
    }
    for (int slot : {1, 2, 4, 5}) f.w(0, 0x28, ymt::key_value(slot, 0xF));
    auto out = f.run(4000);
    int32_t lo = 0, hi = 0;
    for (size_t i = 0; i < out.size(); i++) {
        const int32_t l = out[i].data[0];
        lo = std::min(lo, l);
        hi = std::max(hi, l);
        ASSERT_EQ(l, out[i].data[1]);
    }
    EXPECT_EQ(hi, 32767);
    EXPECT_EQ(lo, -32768);
}

// The LFO steps through its 128-step waveform once every (published period - 1)
// samples, the published periods of rates 0-7 being 109, 78, 72, 68, 63, 45, 9
// and 6 samples a step. The tremolo is measured on a carrier at a quarter of the
// output rate, whose every other sample is a crest.
class LfoRateTest : public ::testing::TestWithParam<int> {};

TEST_P(LfoRateTest, TremoloRepeatsEvery128StepsOfThePeriodLessOne) {
    constexpr int published[8] = {109, 78, 72, 68, 63, 45, 9, 6};
    const int rate = GetParam();
    const double expected = ymt::k_output_rate / (128.0 * (published[rate] - 1));
    fm_voice v;
    v.fnum = 1024;
    v.block = 7;
    v.mul = 4;  // phase step 2^18: four samples a cycle
    v.am_ops = 1;
    v.pan = 0xC0 | 0x30;  // AMS 3
    const uint32_t n = static_cast<uint32_t>(12 * ymt::k_output_rate / expected);
    auto x = play(v, 0xF, n, static_cast<uint8_t>(0x08 | rate));
    auto env = ymt::window_peaks(x, 0, x.size(), 4);
    const double got = ymt::measure_frequency(env, 0, env.size()) / 4;
    EXPECT_NEAR(got, expected, expected * 0.005) << "rate " << rate;
}

INSTANTIATE_TEST_SUITE_P(Rates, LfoRateTest, ::testing::Values(0, 3, 5, 6, 7));

TEST(FmKeyOn, ANoteAfterItsReleaseHasDiedSoundsLikeTheFirst) {
    // Instant attack, no decay and full feedback: a key-on restarts the phase
    // and the envelope from silence, so every note is the same, however long
    // the channel lay silent and however soon the next note follows.
    chip_fixture f;
    fm_voice v;
    v.fb = 7;
    v.alg = 4;
    v.audible_ops = 0xF;
    ymt::apply_writes(f, ymt::fm_voice_writes(v));
    const uint8_t on = ymt::key_value(1, 0xF), off = ymt::key_value(1, 0);
    f.w(0, 0x28, on);
    const auto first = left_of(f.run(3000));
    ASSERT_GT(peak(first), 8000);
    for (uint32_t gap : {20000u, 1u, 2u, 3u}) {
        f.w(0, 0x28, off);
        const auto release = left_of(f.run(2000));
        ASSERT_EQ(peak(release, 1000), 0) << "release rate 15 dies within 1000 outputs";
        f.run(gap);
        f.w(0, 0x28, on);
        EXPECT_EQ(left_of(f.run(3000)), first) << "after " << gap;
    }
}

// A channel rests only once all four operators are silent. On algorithm 7
// only the slow operator is heard; the others, muted, release fast. Which
// operator is the slow one must not matter.
class RestingTest : public ::testing::TestWithParam<int> {};

TEST_P(RestingTest, AChannelSoundsUntilItsLastOperatorHasDied) {
    constexpr uint8_t release_reg[4] = {0x81, 0x89, 0x85, 0x8D};  // OP1-OP4 of channel slot 1
    const int slow = GetParam();
    fm_voice v;
    v.audible_ops = static_cast<uint8_t>(1 << slow);
    auto release = [&](uint8_t others_rr) {
        chip_fixture f;
        ymt::apply_writes(f, ymt::fm_voice_writes(v));
        for (int op = 0; op < 4; op++) f.w(0, release_reg[op], op == slow ? 9 : others_rr);
        f.w(0, 0x28, ymt::key_value(1, 0xF));
        f.run(1000);
        f.w(0, 0x28, ymt::key_value(1, 0));
        return left_of(f.run(12000));
    };
    // Muted operators put out nothing, so how fast they die is not heard.
    const auto all_slow = release(9);
    ASSERT_GT(peak(all_slow, 2000), 1000) << "long after a release at rate 15 (300 outputs)";
    ASSERT_EQ(peak(all_slow, 11000), 0);
    EXPECT_EQ(release(15), all_slow);

    // Keyed on alone on a resting channel, it sounds at once.
    chip_fixture f;
    ymt::apply_writes(f, ymt::fm_voice_writes(v));
    f.w(0, 0x28, ymt::key_value(1, static_cast<uint8_t>(1 << slow)));
    EXPECT_GT(peak(left_of(f.run(100))), 8000);
}

INSTANTIATE_TEST_SUITE_P(SlowOperator, RestingTest, ::testing::Values(0, 1, 2, 3));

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
