// SSG: logarithmic DAC, the 16 envelope shapes, mixer and noise.
#include <cmath>

#include <gtest/gtest.h>

#include "ym_test_support.h"

namespace {

using ymt::chip_fixture;

std::vector<int32_t> ssg_of(const std::vector<ymfm::ym2610::output_data> &out) {
    std::vector<int32_t> s;
    for (const auto &o : out) s.push_back(o.data[2]);
    return s;
}

// With tone and noise off in the mixer a channel puts out its level as a
// constant, so the output shows the DAC and the envelope directly.
TEST(SsgDac, FixedLevelsAre3dBApartAndZeroIsSilent) {
    chip_fixture f;
    f.w(0, 0x07, 0x3F);
    std::vector<double> level(16);
    for (int v = 0; v < 16; v++) {
        f.w(0, 0x08, static_cast<uint8_t>(v));
        level[v] = f.run(2)[1].data[2];
    }
    EXPECT_EQ(level[0], 0);
    for (int v = 2; v < 16; v++)
        EXPECT_NEAR(20 * std::log10(level[v] / level[v - 1]), 3.0, 0.15) << v;
    // Left and right FM outputs stay silent.
    auto out = f.run(10);
    EXPECT_EQ(out[5].data[0], 0);
    EXPECT_EQ(out[5].data[1], 0);
}

// Expected envelope level after k steps for each shape (bits: 8 continue,
// 4 attack, 2 alternate, 1 hold), from the shape diagrams.
int shape_level(int shape, int k) {
    const bool up = (shape & 4) != 0;
    const int cycle = k / 32, pos = k % 32;
    if (cycle == 0) return up ? pos : 31 - pos;
    if (!(shape & 8)) return 0;
    if (shape & 1) return (up != ((shape & 2) != 0)) ? 31 : 0;
    const bool dir = (shape & 2) ? (up != (cycle & 1)) : up;
    return dir ? pos : 31 - pos;
}

TEST(SsgEnvelope, AllSixteenShapes) {
    // Envelope period 9: one step every 18 ticks of 16 clocks, so every even
    // output (9 ticks) lies inside one step and shows that step's level alone.
    auto levels_after = [](uint8_t shape) {
        chip_fixture f;
        f.w(0, 0x07, 0x3F);
        f.w(0, 0x0B, 9);
        f.w(0, 0x0C, 0);
        f.w(0, 0x08, 0x10);
        f.w(0, 0x0D, shape);
        auto s = ssg_of(f.run(2 * 96));
        std::vector<int32_t> even;
        for (size_t i = 0; i < s.size(); i += 2) even.push_back(s[i]);
        return even;
    };
    // The rising ramp of shape 13 gives the 32 DAC levels.
    auto dac = levels_after(0x0D);
    ASSERT_EQ(dac.size(), 96u);
    EXPECT_EQ(dac[0], 0);
    for (int i = 2; i < 32; i++) {
        ASSERT_GT(dac[i], dac[i - 1]);
        EXPECT_NEAR(20 * std::log10(static_cast<double>(dac[i]) / dac[i - 1]), 1.5,
                    i < 8 ? 0.5 : 0.1)  // the quietest levels are only a few units
            << i;
    }
    for (int shape = 0; shape < 16; shape++) {
        auto got = levels_after(static_cast<uint8_t>(shape));
        for (int k = 0; k < 96; k++)
            ASSERT_EQ(got[k], dac[shape_level(shape, k)]) << "shape " << shape << " step " << k;
    }
}

TEST(SsgEnvelope, WritingTheShapeRestartsIt) {
    chip_fixture f;
    f.w(0, 0x07, 0x3F);
    f.w(0, 0x0B, 9);
    f.w(0, 0x08, 0x10);
    f.w(0, 0x0D, 0x08);
    auto a = ssg_of(f.run(40));
    f.w(0, 0x0D, 0x08);
    auto b = ssg_of(f.run(40));
    EXPECT_EQ(a, b);
}

TEST(SsgMixer, NoiseIsIrregularAndGatedByTheMixer) {
    chip_fixture f;
    f.w(0, 0x08, 0x0F);
    f.w(0, 0x06, 1);
    f.w(0, 0x07, 0x37);  // noise on A only
    auto s = ssg_of(f.run(20000));
    int32_t lo = *std::min_element(s.begin(), s.end()), hi = *std::max_element(s.begin(), s.end());
    EXPECT_EQ(lo, 0);
    EXPECT_GT(hi, 3000);
    // No short period: the noise is not a repeating pattern of 1000 outputs.
    int same = 0;
    for (size_t i = 0; i + 1000 < s.size(); i++) same += s[i] == s[i + 1000];
    EXPECT_LT(same, static_cast<int>(s.size()) * 3 / 4);

    f.w(0, 0x07, 0x3F);  // noise off again: constant level
    auto c = ssg_of(f.run(100));
    EXPECT_EQ(*std::min_element(c.begin() + 2, c.end()), *std::max_element(c.begin() + 2, c.end()));
}

// Each output averages its nine ticks: a tone flipping every six ticks, far
// faster than the outputs, keeps its mean at half its level, and every
// output mixes both halves of the wave.
TEST(SsgTone, ShortPeriodAveragesToHalfItsLevel) {
    chip_fixture f;
    f.w(0, 0x07, 0x3F);
    f.w(0, 0x08, 0x0F);
    const int32_t level = f.run(2)[1].data[2];
    f.w(0, 0x00, 3);
    f.w(0, 0x07, 0x3E);
    const auto s = ssg_of(f.run(1200));
    double sum = 0;
    for (int32_t x : s) {
        sum += x;
        ASSERT_GT(x, 0);
        ASSERT_LT(x, level);
    }
    EXPECT_NEAR(sum / 1200, level / 2.0, level * 0.01);
}

// The tone, noise and envelope generators run on whether or not a channel
// lets them be heard: after a long silence the output is the one of a chip
// that was never silenced, also when both are given a new period halfway
// through the silence.
struct silence_case {
    const char *name;
    std::vector<std::pair<uint8_t, uint8_t>> setup, mute, unmute;
    uint32_t silent;  // outputs
    std::vector<std::pair<uint8_t, uint8_t>> halfway = {};
};

class SsgSilenceTest : public ::testing::TestWithParam<silence_case> {};

TEST_P(SsgSilenceTest, GeneratorsRunOnWhileUnheard) {
    const silence_case &c = GetParam();
    chip_fixture heard, silenced;
    for (const auto &[r, v] : c.setup) {
        heard.w(0, r, v);
        silenced.w(0, r, v);
    }
    heard.run(1000);
    silenced.run(1000);
    for (const auto &[r, v] : c.mute) silenced.w(0, r, v);
    heard.run(c.silent / 2);
    auto quiet = ssg_of(silenced.run(c.silent / 2));
    for (const auto &[r, v] : c.halfway) {
        heard.w(0, r, v);
        silenced.w(0, r, v);
    }
    heard.run(c.silent - c.silent / 2);
    const auto rest = ssg_of(silenced.run(c.silent - c.silent / 2));
    quiet.insert(quiet.end(), rest.begin(), rest.end());
    EXPECT_EQ(*std::max_element(quiet.begin() + 1, quiet.end()), 0);
    for (const auto &[r, v] : c.unmute) silenced.w(0, r, v);
    EXPECT_EQ(ssg_of(heard.run(20000)), ssg_of(silenced.run(20000))) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Generators, SsgSilenceTest,
    ::testing::Values(
        // Tone A at period 0x123 (a flip every 582 ticks), silenced by its
        // level for two lengths half a flip apart: one sees an odd count.
        silence_case{"tone", {{0x00, 0x23}, {0x01, 0x01}, {0x07, 0x3E}, {0x08, 0x0F}},
                     {{0x08, 0x00}}, {{0x08, 0x0F}}, 100003},
        silence_case{"tone half a flip later", {{0x00, 0x23}, {0x01, 0x01}, {0x07, 0x3E}, {0x08, 0x0F}},
                     {{0x08, 0x00}}, {{0x08, 0x0F}}, 100003 + 32},
        // Noise at period 1 on A, silenced by the mixer for more shifts than its
        // 131,071-shift cycle.
        silence_case{"noise", {{0x06, 0x01}, {0x07, 0x37}, {0x08, 0x0F}},
                     {{0x07, 0x3F}, {0x08, 0x00}}, {{0x07, 0x37}, {0x08, 0x0F}}, 70001},
        // A repeating triangle envelope on A, silenced by leaving envelope mode.
        silence_case{"envelope", {{0x07, 0x3F}, {0x0B, 0x03}, {0x0C, 0x00}, {0x0D, 0x0A}, {0x08, 0x10}},
                     {{0x08, 0x00}}, {{0x08, 0x10}}, 50001},
        // A single rise to full level, silenced while it rises and heard again
        // after it holds there.
        silence_case{"envelope hold", {{0x07, 0x3F}, {0x0B, 0x00}, {0x0C, 0x04}, {0x0D, 0x0D}, {0x08, 0x10}},
                     {{0x08, 0x00}}, {{0x08, 0x10}}, 30001},
        // The new period counts from the counter's last firing on the old one.
        silence_case{"tone period change", {{0x00, 0x23}, {0x01, 0x01}, {0x07, 0x3E}, {0x08, 0x0F}},
                     {{0x08, 0x00}}, {{0x08, 0x0F}}, 100003, {{0x00, 0x45}}},
        silence_case{"envelope period change",
                     {{0x07, 0x3F}, {0x0B, 0x03}, {0x0C, 0x00}, {0x0D, 0x0A}, {0x08, 0x10}},
                     {{0x08, 0x00}}, {{0x08, 0x10}}, 50001, {{0x0B, 0x05}}}),
    [](const ::testing::TestParamInfo<silence_case> &info) {
        std::string n = info.param.name;
        for (char &ch : n) if (ch == ' ') ch = '_';
        return n;
    });

TEST(SsgRegisters, ReadBackThroughTheDataPort) {
    chip_fixture f;
    f.w(0, 0x0B, 0x5A);
    f.chip.write(0, 0x0B);
    EXPECT_EQ(f.chip.read(1), 0x5A);
}

}  // namespace
