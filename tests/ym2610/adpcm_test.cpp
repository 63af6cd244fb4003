// ADPCM-A and ADPCM-B: exact decoding of hand-built nibble sequences against
// reference decoders, playback timing, end flags, levels and pan.
#include <cmath>

#include <gtest/gtest.h>

#include "ym_test_support.h"

namespace {

using ymt::chip_fixture;

// 256 bytes of nibbles that exercise every code, big jumps and the accumulator
// wrap of ADPCM-A (runs of large positive steps).
std::vector<uint8_t> test_bytes() {
    std::vector<uint8_t> b(256);
    uint32_t x = 12345;
    for (size_t i = 0; i < b.size(); i++) {
        x = x * 1103515245u + 12345u;
        b[i] = static_cast<uint8_t>(x >> 16);
    }
    for (size_t i = 100; i < 110; i++) b[i] = 0x77;  // climb until it wraps
    for (size_t i = 200; i < 206; i++) b[i] = 0xFF;
    return b;
}

std::vector<uint8_t> nibbles_of(const std::vector<uint8_t> &bytes) {
    std::vector<uint8_t> n;
    for (uint8_t b : bytes) {
        n.push_back(b >> 4);
        n.push_back(b & 15);
    }
    return n;
}

struct adpcm_a_fixture : chip_fixture {
    // Channel c plays bytes [0x100 x start, 0x100 x end + 0xFF].
    void setup(int c, uint16_t start, uint16_t end, uint8_t pan_level = 0xDF, uint8_t tl = 0x3F) {
        w(1, 0x01, tl);
        w(1, static_cast<uint8_t>(0x08 + c), pan_level);
        w(1, static_cast<uint8_t>(0x10 + c), start & 0xFF);
        w(1, static_cast<uint8_t>(0x18 + c), start >> 8);
        w(1, static_cast<uint8_t>(0x20 + c), end & 0xFF);
        w(1, static_cast<uint8_t>(0x28 + c), end >> 8);
    }
};

TEST(AdpcmA, DecodesExactlyAtAThirdOfTheOutputRate) {
    for (int c : {0, 5}) {
        adpcm_a_fixture f;
        f.host.accept[ymfm::ACCESS_ADPCM_B] = false;  // ADPCM-A must read as ADPCM-A
        auto bytes = test_bytes();
        f.host.rom.assign(0x200, 0);
        std::copy(bytes.begin(), bytes.end(), f.host.rom.begin() + 0x100);
        f.setup(c, 1, 1);
        f.w(1, 0x00, static_cast<uint8_t>(1 << c));
        const auto ref = ymt::ref_adpcm_a(nibbles_of(bytes));
        ASSERT_EQ(ref.size(), 512u);
        auto out = f.run(3 * 512);
        for (size_t i = 0; i < out.size(); i++) {
            // Full level (IL 31, ATL 63): 15 output units per accumulator step.
            ASSERT_EQ(out[i].data[0], 15 * ref[i / 3]) << "channel " << c << " output " << i;
            ASSERT_EQ(out[i].data[1], 15 * ref[i / 3]);
        }
        EXPECT_EQ(f.chip.read(2), 0) << "no end flag while the final nibble plays";
        auto after = f.run(6);
        EXPECT_EQ(after[0].data[0], 0);
        EXPECT_EQ(after[5].data[1], 0);
        EXPECT_EQ(f.chip.read(2), 1 << c);
        EXPECT_EQ(f.host.reads[ymfm::ACCESS_ADPCM_A], 256u) << "one read per byte";
        EXPECT_EQ(f.host.reads[ymfm::ACCESS_ADPCM_B], 0u);
    }
}

TEST(AdpcmA, EndFlagsClearAndMaskThroughRegister1C) {
    adpcm_a_fixture f;
    f.host.rom.assign(0x400, 0x11);
    f.setup(0, 0, 0);
    f.setup(1, 1, 1);
    f.w(1, 0x00, 0x03);
    f.run(3 * 512 + 3);
    EXPECT_EQ(f.chip.read(2), 0x03);
    f.w(0, 0x1C, 0x01);  // clear channel 0's flag and hold it clear
    EXPECT_EQ(f.chip.read(2), 0x02);
    f.w(1, 0x00, 0x03);
    f.run(3 * 512 + 3);
    EXPECT_EQ(f.chip.read(2), 0x02) << "masked flag stays clear";
    f.w(0, 0x1C, 0x00);
    EXPECT_EQ(f.chip.read(2), 0x02);
    f.w(1, 0x00, 0x01);
    f.run(3 * 512 + 3);
    EXPECT_EQ(f.chip.read(2), 0x03);
    f.w(0, 0x1C, 0xBF);
    f.w(0, 0x1C, 0x00);
    EXPECT_EQ(f.chip.read(2), 0x00);
}

TEST(AdpcmA, DumpStopsWithoutAFlag) {
    adpcm_a_fixture f;
    f.host.rom.assign(0x400, 0x44);
    f.setup(2, 0, 0);
    f.w(1, 0x00, 0x04);
    auto playing = f.run(30);
    EXPECT_NE(playing[29].data[0], 0);
    f.w(1, 0x00, 0x84);
    auto stopped = f.run(3 * 512);
    for (const auto &o : stopped) ASSERT_EQ(o.data[0], 0);
    EXPECT_EQ(f.chip.read(2), 0);
}

TEST(AdpcmA, LevelsAndPan) {
    // Constant rising nibbles; compare steady samples at different levels.
    auto play = [](uint8_t pan_level, uint8_t tl) {
        adpcm_a_fixture f;
        f.host.rom.assign(0x200, 0x10);  // +1, -1 ... around a small positive value
        f.host.rom[0] = 0x77;
        f.setup(0, 0, 0, pan_level, tl);
        f.w(1, 0x00, 0x01);
        return f.run(3)[0];
    };
    auto full = play(0xDF, 0x3F);
    ASSERT_GT(full.data[0], 0);
    auto il = play(0xDF - 8, 0x3F);   // instrument level 8 steps down: 6 dB
    auto atl = play(0xDF, 0x3F - 8);  // total level 8 steps down: 6 dB
    EXPECT_NEAR(20 * std::log10(static_cast<double>(full.data[0]) / il.data[0]), 6.0, 0.1);
    EXPECT_EQ(il.data[0], atl.data[0]);
    auto left = play(0x9F, 0x3F);
    EXPECT_EQ(left.data[0], full.data[0]);
    EXPECT_EQ(left.data[1], 0);
    auto right = play(0x5F, 0x3F);
    EXPECT_EQ(right.data[0], 0);
    EXPECT_EQ(right.data[1], full.data[1]);
}

struct adpcm_b_fixture : chip_fixture {
    void setup(uint16_t start, uint16_t end, uint16_t delta_n, uint8_t level = 0xFF,
               uint8_t pan = 0xC0) {
        w(0, 0x11, pan);
        w(0, 0x12, start & 0xFF);
        w(0, 0x13, start >> 8);
        w(0, 0x14, end & 0xFF);
        w(0, 0x15, end >> 8);
        w(0, 0x19, delta_n & 0xFF);
        w(0, 0x1A, delta_n >> 8);
        w(0, 0x1B, level);
    }
};

// The output between two decoded samples, linearly interpolated by the 16-bit
// position, then scaled by the level (255 = full: close to the 16-bit range).
std::vector<int32_t> expected_b(const std::vector<int32_t> &decoded, uint32_t delta_n,
                                size_t outputs, bool repeat, int level = 255) {
    std::vector<int32_t> out;
    uint32_t pos = 0;
    size_t consumed = 0;
    int32_t prev = 0, cur = 0;
    for (size_t i = 0; i < outputs; i++) {
        pos += delta_n;
        if (pos >= 0x10000) {
            pos -= 0x10000;
            if (consumed == decoded.size() && !repeat) break;
            prev = cur;
            cur = decoded[consumed % decoded.size()];
            consumed++;
        }
        int32_t v = prev + static_cast<int32_t>((static_cast<int64_t>(cur - prev) * pos) >> 16);
        out.push_back((v * level) >> 8);
    }
    return out;
}

TEST(AdpcmB, DecodesExactlyAtDeltaNRates) {
    for (uint32_t delta_n : {0xFFFFu, 0x8000u, 0x4000u, 0x1234u}) {
        adpcm_b_fixture f;
        f.host.accept[ymfm::ACCESS_ADPCM_A] = false;
        auto bytes = test_bytes();
        f.host.rom.assign(0x400, 0);
        std::copy(bytes.begin(), bytes.end(), f.host.rom.begin() + 0x200);
        f.setup(2, 2, static_cast<uint16_t>(delta_n));
        f.w(0, 0x10, 0x80);
        const auto decoded = ymt::ref_adpcm_b(nibbles_of(bytes));
        const size_t n = static_cast<size_t>(512.0 * 65536 / delta_n) + 2;
        const auto expected = expected_b(decoded, delta_n, n + 10, false);
        auto out = f.run(static_cast<uint32_t>(expected.size()));
        for (size_t i = 0; i < expected.size(); i++) {
            ASSERT_EQ(out[i].data[0], expected[i]) << "delta-N " << delta_n << " output " << i;
            ASSERT_EQ(out[i].data[1], expected[i]);
        }
        EXPECT_EQ(f.chip.read(2), 0);
        auto tail = f.run(4);
        EXPECT_EQ(tail[3].data[0], 0);
        EXPECT_EQ(f.chip.read(2), 0x80);
        EXPECT_EQ(f.host.reads[ymfm::ACCESS_ADPCM_B], 256u);
        EXPECT_EQ(f.host.reads[ymfm::ACCESS_ADPCM_A], 0u);
    }
}

TEST(AdpcmB, NearFullDeltaNTakesOneNibblePerOutput) {
    // delta-N / 65536 of the output rate: 0xFFFF, the largest value, consumes a
    // new nibble at every output but the first of each 65536.
    adpcm_b_fixture f;
    f.host.rom.assign(0x10000, 0x70);
    f.setup(0, 0xFF, 0xFFFF);
    f.w(0, 0x10, 0x80);
    f.run(40000);
    EXPECT_EQ(f.chip.read(2), 0);
    EXPECT_EQ(f.host.reads[ymfm::ACCESS_ADPCM_B], 20000u);  // 39,999 nibbles
}

TEST(AdpcmB, RepeatLoopsWithoutAFlagAndStopClears) {
    adpcm_b_fixture f;
    auto bytes = test_bytes();
    f.host.rom = bytes;
    f.setup(0, 0, 0x8000, 0xFF, 0x80);
    f.w(0, 0x10, 0x90);
    const auto decoded = ymt::ref_adpcm_b(nibbles_of(bytes));
    const auto expected = expected_b(decoded, 0x8000, 3000, true);
    auto out = f.run(3000);
    for (size_t i = 0; i < expected.size(); i++) {
        ASSERT_EQ(out[i].data[0], expected[i]) << i;
        ASSERT_EQ(out[i].data[1], 0) << "left only";
    }
    EXPECT_EQ(f.chip.read(2), 0);
    f.w(0, 0x10, 0x01);  // reset: stop
    auto stopped = f.run(10);
    EXPECT_EQ(stopped[9].data[0], 0);
    EXPECT_EQ(f.chip.read(2), 0);
}

TEST(AdpcmB, EndFlagClearsThroughRegister1C) {
    adpcm_b_fixture f;
    f.host.rom.assign(0x100, 0x08);
    f.setup(0, 0, 0xFFFF);
    f.w(0, 0x10, 0x80);
    f.run(600);
    EXPECT_EQ(f.chip.read(2), 0x80);
    f.w(0, 0x1C, 0x80);
    EXPECT_EQ(f.chip.read(2), 0x00);
    f.w(0, 0x10, 0x80);
    f.run(600);
    EXPECT_EQ(f.chip.read(2), 0x00) << "masked";
    f.w(0, 0x1C, 0x00);
    f.w(0, 0x10, 0x80);
    f.run(600);
    EXPECT_EQ(f.chip.read(2), 0x80);
}

TEST(AdpcmB, LevelScalesTheOutput) {
    adpcm_b_fixture f;
    f.host.rom.assign(0x100, 0x77);
    f.setup(0, 0, 0x8000, 0x80);
    f.w(0, 0x10, 0x80);
    auto half = f.run(40);
    const auto decoded = ymt::ref_adpcm_b(std::vector<uint8_t>(512, 7));
    const auto expected = expected_b(decoded, 0x8000, 40, false, 0x80);
    for (size_t i = 0; i < 40; i++) ASSERT_EQ(half[i].data[0], expected[i]);
}

// Level of a full-scale sample (12-bit ADPCM-A accumulator at 2048, 16-bit
// ADPCM-B accumulator at 32768, at full level) over the crest of a full-level FM
// carrier, both on the chip's left and right outputs. A reference model of the
// chip puts ADPCM-A 11.5 dB and ADPCM-B 12.1 dB above the FM note.
TEST(AdpcmLevel, BalanceAgainstAFullLevelFmNote) {
    chip_fixture fm;
    ymt::apply_writes(fm, ymt::fm_voice_writes(ymt::fm_voice{}));
    fm.w(0, 0x28, ymt::key_value(1, 0xF));
    double fm_crest[2] = {0, 0};
    for (const auto &o : fm.run(4000))
        for (int s = 0; s < 2; s++) fm_crest[s] = std::max(fm_crest[s], std::abs(1.0 * o.data[s]));
    ASSERT_GT(fm_crest[0], 8000);

    // Output units per accumulator unit, from the largest decoded magnitude.
    auto gain = [](const std::vector<ymfm::ym2610::output_data> &out,
                   const std::vector<int32_t> &ref, int side) {
        double o = 0, r = 0;
        for (const auto &x : out) o = std::max(o, std::abs(1.0 * x.data[side]));
        for (int32_t v : ref) r = std::max(r, std::abs(1.0 * v));
        return o / r;
    };
    const auto bytes = test_bytes();

    adpcm_a_fixture a;
    a.host.rom = bytes;
    a.setup(0, 0, 0);
    a.w(1, 0x00, 0x01);
    const auto a_out = a.run(3 * 512);
    const auto a_ref = ymt::ref_adpcm_a(nibbles_of(bytes));

    adpcm_b_fixture b;
    b.host.rom = bytes;
    b.setup(0, 0, 0x8000);
    b.w(0, 0x10, 0x80);
    const auto b_out = b.run(2 * 512);
    const auto b_ref = ymt::ref_adpcm_b(nibbles_of(bytes));

    for (int side = 0; side < 2; side++) {
        const double a_db = 20 * std::log10(gain(a_out, a_ref, side) * 2048 / fm_crest[side]);
        const double b_db = 20 * std::log10(gain(b_out, b_ref, side) * 32768 / fm_crest[side]);
        EXPECT_NEAR(a_db, 11.5, 1.0) << "side " << side;
        EXPECT_NEAR(b_db, 12.1, 1.0) << "side " << side;
    }
}

TEST(AdpcmLevel, LoudMixSaturatesInsteadOfWrapping) {
    // Six ADPCM-A channels climbing to near full scale together: the outputs
    // clip at the 16-bit limit and keep the sign of the sum.
    std::vector<int32_t> high(512, 1900);
    adpcm_a_fixture f;
    f.host.rom = ymt::encode_adpcm_a(high);
    for (int c = 0; c < 6; c++) f.setup(c, 0, 0);
    f.w(1, 0x00, 0x3F);
    auto out = f.run(3 * 256);
    int32_t hi = 0, lo = 0;
    for (size_t i = 30; i < out.size(); i++) {
        hi = std::max(hi, out[i].data[0]);
        lo = std::min(lo, out[i].data[0]);
    }
    EXPECT_EQ(hi, 32767);
    EXPECT_GE(lo, 0);
}

TEST(Reset, SilencesEverythingAndClearsFlags) {
    adpcm_a_fixture f;
    f.host.rom.assign(0x400, 0x33);
    f.setup(0, 0, 0);
    f.w(1, 0x00, 0x01);
    f.w(0, 0x11, 0xC0);
    f.w(0, 0x1B, 0xFF);
    f.w(0, 0x19, 0x00);
    f.w(0, 0x1A, 0x80);
    f.w(0, 0x10, 0x80);
    f.w(0, 0x07, 0x3E);
    f.w(0, 0x08, 0x0F);
    ymt::apply_writes(f, ymt::fm_voice_writes(ymt::fm_voice{}));
    f.w(0, 0x28, ymt::key_value(1, 0xF));
    f.run(3 * 600);
    ASSERT_NE(f.chip.read(2), 0);
    f.chip.reset();
    EXPECT_EQ(f.chip.read(2), 0);
    for (const auto &o : f.run(500)) {
        ASSERT_EQ(o.data[0], 0);
        ASSERT_EQ(o.data[1], 0);
        ASSERT_EQ(o.data[2], 0);
    }
}

}  // namespace
