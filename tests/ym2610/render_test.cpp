// End to end through ym_render: scripts of register writes rendered to WAV and
// measured: tone frequencies, pan, release, envelope timing, ADPCM-A playback.
#include <cmath>

#include <gtest/gtest.h>

#include "ym_test_support.h"

namespace {

using ymt::fm_voice;

constexpr double fs = ymt::k_output_rate;

std::string fm_script(const fm_voice &v, uint32_t frames_on, uint32_t frames_off) {
    std::string s = ymt::script_writes(ymt::fm_voice_writes(v));
    char line[128];
    std::snprintf(line, sizeof line, "w 0 0x28 0x%02X\nwait %u\nw 0 0x28 0x%02X\nwait %u\n",
                  ymt::key_value(v.slot, 0xF), frames_on, ymt::key_value(v.slot, 0), frames_off);
    return s + line;
}

struct ssg_case {
    uint32_t period;
};
class SsgToneTest : public ::testing::TestWithParam<ssg_case> {};

TEST_P(SsgToneTest, FrequencyIs125kHzOverPeriod) {
    const uint32_t p = GetParam().period;
    char s[256];
    std::snprintf(s, sizeof s,
                  "w 0 0x00 0x%02X\nw 0 0x01 0x%02X\nw 0 0x07 0x3E\nw 0 0x08 0x0F\nwait 111112\n",
                  p & 0xFF, p >> 8);
    ymt::wav_data wav;
    ASSERT_TRUE(ymt::render_script("ssg_tone_" + std::to_string(p), s, wav));
    ASSERT_EQ(wav.left.size(), 111112u);
    const double expected = 125000.0 / p;
    EXPECT_NEAR(ymt::measure_frequency(wav.left, 0, wav.left.size()), expected, expected * 0.002);
    EXPECT_EQ(wav.left, wav.right) << "the SSG is mono";
}

INSTANTIATE_TEST_SUITE_P(Periods, SsgToneTest,
                         ::testing::Values(ssg_case{0x11C}, ssg_case{0x40}, ssg_case{0x1C},
                                           ssg_case{0xFFF}, ssg_case{0x100}));

struct fm_case {
    int fnum, block, mul;
};
class FmToneTest : public ::testing::TestWithParam<fm_case> {};

TEST_P(FmToneTest, FrequencyFromBlockFnumAndMultiple) {
    const fm_case c = GetParam();
    fm_voice v;
    v.fnum = c.fnum;
    v.block = c.block;
    v.mul = c.mul;
    ymt::wav_data wav;
    ASSERT_TRUE(ymt::render_script("fm_tone_" + std::to_string(c.fnum) + "_" +
                                       std::to_string(c.block) + "_" + std::to_string(c.mul),
                                   fm_script(v, 55556, 0), wav));
    // f = F-number x 2^(block - 1) x multiple x fs / 2^20, multiple 0 meaning 1/2.
    const double mul = c.mul ? c.mul : 0.5;
    const double expected = c.fnum * std::pow(2.0, c.block - 1) * mul * fs / (1 << 20);
    EXPECT_NEAR(ymt::measure_frequency(wav.left, 0, wav.left.size()), expected, expected * 0.002);
    auto peaks = ymt::window_peaks(wav.left, 2000, wav.left.size(), 2000);
    EXPECT_GT(*std::min_element(peaks.begin(), peaks.end()), 8000);
}

INSTANTIATE_TEST_SUITE_P(Pitches, FmToneTest,
                         ::testing::Values(fm_case{1038, 4, 1}, fm_case{617, 5, 2},
                                           fm_case{1000, 3, 0}, fm_case{1200, 6, 3},
                                           fm_case{2047, 2, 15}, fm_case{700, 1, 1}));

TEST(RenderPan, OneSideOnlyLeavesTheOtherSilent) {
    for (uint8_t pan : {0x80, 0x40}) {
        fm_voice v;
        v.slot = 5;  // a bank 1 channel
        v.pan = pan;
        ymt::wav_data wav;
        ASSERT_TRUE(ymt::render_script("pan_" + std::to_string(pan), fm_script(v, 20000, 0), wav));
        const auto &on = pan == 0x80 ? wav.left : wav.right;
        const auto &off = pan == 0x80 ? wav.right : wav.left;
        EXPECT_GT(*std::max_element(on.begin(), on.end()), 8000);
        EXPECT_TRUE(std::all_of(off.begin(), off.end(), [](int32_t x) { return x == 0; }));
    }
}

TEST(RenderRelease, KeyOffDecaysToSilence) {
    // Release rate 8 with key scaling 0 at block 1: rate 4 x 8 + 2 = 34. Rate 32
    // takes 6.9 ms x 2^((60 - 32) / 4) for the 96 dB ramp, and the rates between
    // two multiples of 4 step up by a quarter each (34: 1.5 times as fast). The
    // output reaches zero at 78 dB (attenuation 832 of 1023).
    fm_voice v;
    v.block = 1;
    v.mul = 8;  // 440 Hz with key code below 8
    v.rr = 8;
    ymt::wav_data wav;
    ASSERT_TRUE(ymt::render_script("release", fm_script(v, 10000, 60000), wav));
    auto peaks = ymt::window_peaks(wav.left, 10000, wav.left.size(), 256);
    for (size_t i = 1; i < peaks.size(); i++) ASSERT_LE(peaks[i], peaks[i - 1]) << i;
    size_t silent_from = wav.left.size();
    while (silent_from > 10000 && wav.left[silent_from - 1] == 0 && wav.right[silent_from - 1] == 0)
        silent_from--;
    ASSERT_LT(silent_from, wav.left.size()) << "never silent";
    const double t = (silent_from - 10000) / fs;
    const double expected = 1023.0 / 8 * 3 / fs * std::pow(2.0, (60 - 32) / 4.0) / 1.5 * 832 / 1023;
    EXPECT_NEAR(t, expected, expected * 0.05);

    // The fastest release silences within a few milliseconds.
    v.rr = 15;
    ASSERT_TRUE(ymt::render_script("release_fast", fm_script(v, 10000, 5000), wav));
    for (size_t i = 10000 + 500; i < wav.left.size(); i++) ASSERT_EQ(wav.left[i], 0) << i;
}

// Time from the start to the first window whose peak is at or below the target.
double time_to_fall(const std::vector<int32_t> &x, size_t from, double target) {
    const size_t window = 64;
    for (size_t i = from; i + window <= x.size(); i += window) {
        int32_t m = 0;
        for (size_t j = i; j < i + window; j++) m = std::max(m, std::abs(x[j]));
        if (m <= target) return (i - from + window / 2) / fs;
    }
    return -1;
}

TEST(RenderEnvelope, DecayIsMonotoneAndTakesItsTime) {
    // Decay rates R (key code below 8, so rate 2R): 96 dB take
    // 6.9 ms x 2^((60 - 2R) / 4); -48 dB is halfway.
    for (int dr : {14, 16, 18, 20}) {
        fm_voice v;
        v.block = 1;
        v.mul = 8;
        v.dr = dr;
        v.sl = 15;
        ymt::wav_data wav;
        ASSERT_TRUE(ymt::render_script("decay_" + std::to_string(dr), fm_script(v, 100000, 0), wav));
        auto peaks = ymt::window_peaks(wav.left, 0, wav.left.size(), 256);
        for (size_t i = 1; i < peaks.size(); i++) ASSERT_LE(peaks[i], peaks[i - 1]) << i;
        const double full = 1023.0 / 8 * 3 / fs * std::pow(2.0, (60 - 2 * dr) / 4.0);
        const double t = time_to_fall(wav.left, 0, 8191 * std::pow(10.0, -48 / 20.0));
        EXPECT_NEAR(t, full / 2, full / 2 * 0.05) << "DR " << dr;
    }
}

TEST(RenderEnvelope, AttackRisesMonotonicallyInItsTime) {
    // Attack: each step takes (attenuation + 1) / 16, rounded up, off the
    // attenuation. At a rate r that is a multiple of 4 below 48 the envelope
    // steps once every 2 x 2^(11 - r/4) envelope clocks of 3 samples
    // (increments 0,1,0,1... at every 2^(11 - r/4)-th clock), and at rate 48
    // at every clock; full level comes after the steps of that recurrence.
    int updates = 0;
    for (int att = 1023; att > 0; updates++) att -= (att + 1 + 15) / 16;
    for (int ar : {16, 20, 24}) {
        fm_voice v;
        v.block = 1;
        v.mul = 8;
        v.ar = ar;
        ymt::wav_data wav;
        ASSERT_TRUE(ymt::render_script("attack_" + std::to_string(ar), fm_script(v, 60000, 0), wav));
        auto peaks = ymt::window_peaks(wav.left, 0, wav.left.size(), 128);
        for (size_t i = 1; i < peaks.size(); i++) ASSERT_GE(peaks[i], peaks[i - 1]) << i;
        size_t full = 0;
        while (full < wav.left.size() && std::abs(wav.left[full]) < 8150) full++;
        const int rate = 2 * ar;
        const double clocks_per_update = 2.0 * std::pow(2.0, 11 - rate / 4);
        const double expected = updates * clocks_per_update * 3 / fs;
        // The peak of the sine lands anywhere in the last update's cycle.
        EXPECT_NEAR(full / fs, expected, expected * 0.1 + 440.0 / fs) << "AR " << ar;
    }
}

TEST(RenderAdpcmA, EncodedToneFromARomFilePlaysAtItsPitch) {
    // 1 kHz at the ADPCM-A rate (fs / 3), half a second, then the sample ends.
    std::vector<int32_t> tone;
    for (int i = 0; i < 9216; i++)
        tone.push_back(static_cast<int32_t>(std::lround(1500 * std::sin(2 * M_PI * 1000.0 * i / (fs / 3)))));
    auto bytes = ymt::encode_adpcm_a(tone);
    bytes.resize(0x1200, 0x08);
    std::vector<uint8_t> rom(0x1000 + bytes.size(), 0);
    std::copy(bytes.begin(), bytes.end(), rom.begin() + 0x1000);
    ASSERT_TRUE(ymt::write_file(ymt::scratch_path("adpcm_tone.rom"), rom));
    const std::string script =
        "rom adpcm_tone.rom\n"
        "w 1 0x01 0x3F\nw 1 0x08 0xDF\n"
        "w 1 0x10 0x10\nw 1 0x18 0x00\n"  // start 0x1000
        "w 1 0x20 0x21\nw 1 0x28 0x00\n"  // end 0x21FF
        "w 1 0x00 0x01\nwait 40000\n";
    ymt::wav_data wav;
    ASSERT_TRUE(ymt::render_script("adpcm_tone", script, wav));
    EXPECT_NEAR(ymt::measure_frequency(wav.left, 300, 27000), 1000.0, 2.0);
    auto peaks = ymt::window_peaks(wav.left, 300, 27000, 1000);
    for (int32_t p : peaks) EXPECT_NEAR(p, 15 * 1500, 15 * 150);
    // After the sample (3 x 2 x 0x1200 outputs) the channel is silent.
    for (size_t i = 3 * 2 * 0x1200 + 3; i < wav.left.size(); i++) ASSERT_EQ(wav.left[i], 0) << i;
}

TEST(RenderTool, RejectsABadScript) {
    ymt::wav_data wav;
    EXPECT_FALSE(ymt::render_script("bad", "w 0 0x100 0\n", wav));
    EXPECT_FALSE(ymt::render_script("bad2", "jump 3\n", wav));
}

}  // namespace
