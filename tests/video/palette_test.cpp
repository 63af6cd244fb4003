// Palette: colour conversion, index mirroring and the two banks.
#include "video/video.h"
#include "video/video_internal.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

class Palette : public ::testing::Test {
protected:
    void SetUp() override { palette_select_bank(0); }
    // The selected bank is global, so it is put back to 0 for tests that follow.
    void TearDown() override { palette_select_bank(0); }
};

// Each channel is a 6-bit value v turned into v * 255 / 63. For 0x0F00 red has its four high bits
// set, bit 14 clear and the dark bit 15 clear, which counts as 1: 111101 is 61, giving 246 or F6.
// Green and blue are 000001, giving 04.
TEST_F(Palette, WorkedColourValues) {
    struct row {
        uint16_t word;
        uint32_t argb;
    };
    const row rows[] = {
        {0x0000, 0xFF040404}, {0x7FFF, 0xFFFFFFFF}, {0x8000, 0xFF000000},
        {0xFFFF, 0xFFFAFAFA}, {0x0F00, 0xFFF60404}, {0x4F00, 0xFFFF0404},
        {0x8F00, 0xFFF20000}, {0x1000, 0xFF04040C},
        // each channel alone: green from bits 7-4 and 13, blue from 3-0 and 12
        {0x20F0, 0xFF04FF04}, {0x900F, 0xFF0000FA},
    };
    for (const row &r : rows) {
        EXPECT_EQ(palette_convert(r.word), r.argb) << std::hex << r.word;
        palette_write(0x400000, r.word);
        EXPECT_EQ(palette_argb[0][0], r.argb) << "writes convert at once";
    }
}

TEST_F(Palette, ConversionIsMonotonicPerChannel) {
    // Red as a 6-bit value: bits 11-8 high, bit 14 next, inverted dark last.
    uint32_t last = 0;
    for (int r6 = 0; r6 < 64; r6++) {
        uint16_t w = (uint16_t)(((r6 >> 2) & 0xF) << 8 | ((r6 >> 1) & 1) << 14 | ((r6 & 1) ? 0 : 0x8000));
        uint32_t red = (palette_convert(w) >> 16) & 0xFF;
        EXPECT_EQ(red, (uint32_t)(r6 * 255 / 63)) << r6;
        if (r6) {
            EXPECT_GT(red, last);
        }
        last = red;
    }
}

TEST_F(Palette, IndexRepeatsEvery8KB) {
    palette_write(0x400000, 0x1234);
    // One bank has 4,096 words, or 0x2000 bytes, so this step comes back to index 0 each time.
    for (uint32_t a = 0x400000; a <= 0x7FFFFF; a += 0x2000) ASSERT_EQ(palette_read(a), 0x1234) << std::hex << a;
    palette_write(0x7FFFFE, 0x4321);  // index 4,095
    EXPECT_EQ(palette_ram[0][4095], 0x4321);
    EXPECT_EQ(palette_read(0x401FFE), 0x4321);
    EXPECT_EQ(palette_read(0x400001), 0x1234) << "bit 0 is not part of the index";
}

// Both banks are written at index 8 (0x10 / 2). Bank 0 is read again last, to show that the write
// to bank 1 left it alone.
TEST_F(Palette, BanksAreSeparate) {
    palette_select_bank(0);
    palette_write(0x400010, 0x0F00);
    palette_select_bank(1);
    palette_write(0x400010, 0x00F0);
    EXPECT_EQ(palette_read(0x400010), 0x00F0);
    EXPECT_EQ(palette_argb[1][8], palette_convert(0x00F0));
    palette_select_bank(0);
    EXPECT_EQ(palette_read(0x400010), 0x0F00);
    EXPECT_EQ(palette_argb[0][8], palette_convert(0x0F00));
}

TEST_F(Palette, SelectUsesBitZero) {
    const int args[] = {0, 1, 2, 3, -1};
    // -1 has bit 0 set in two's complement, so it selects bank 1, as 3 does.
    const int bank[] = {0, 1, 0, 1, 1};
    for (int i = 0; i < 5; i++) {
        palette_select_bank(args[i]);
        EXPECT_EQ(palette_bank, bank[i]) << args[i];
    }
}

}  // namespace
