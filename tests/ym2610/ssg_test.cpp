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

TEST(SsgRegisters, ReadBackThroughTheDataPort) {
    chip_fixture f;
    f.w(0, 0x0B, 0x5A);
    f.chip.write(0, 0x0B);
    EXPECT_EQ(f.chip.read(1), 0x5A);
}

}  // namespace
