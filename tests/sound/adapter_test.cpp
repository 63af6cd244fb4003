// The host adapter: sample memory as one space over the loaded regions, and
// the mix of one chip output into a stereo frame.
#include "sound_fixture.h"

namespace {

// Checks sample reads through the chip's external read callback, then the sum and clamp of one
// output frame, and last a whole tone from register writes to the sample ring. The read tests
// place marker bytes in their regions, so a wrong offset or region shows up as a wrong value.
struct Adapter : SoundFixture {};

TEST_F(Adapter, SampleRomsFormOneSpaceRegionZeroFirst) {
    std::vector<uint8_t> a(0x400000), b(0x400000);
    // The markers sit on the seams: address 0x3FFFFF is the last byte of region 0, 0x400000 is
    // offset 0 of region 1, and 0x7FFFFF is its last byte. From 0x800000 on, reads give 0.
    a[0x3FFFFF] = 0x11;
    b[0] = 0x22;
    b[0x3FFFFF] = 0x33;
    const uint8_t *regions[2] = {a.data(), b.data()};
    uint64_t sizes[2] = {a.size(), b.size()};
    ASSERT_EQ(ym_init(regions, sizes, 2), 0);
    corvane_ym &ym = *ym_instance;
    struct {
        ymfm::access_class type;
        uint32_t address;
        uint8_t value;
    } cases[] = {
        {ymfm::ACCESS_ADPCM_A, 0x3FFFFF, 0x11}, {ymfm::ACCESS_ADPCM_B, 0x3FFFFF, 0x11},
        {ymfm::ACCESS_ADPCM_A, 0x400000, 0x22}, {ymfm::ACCESS_ADPCM_B, 0x7FFFFF, 0x33},
        {ymfm::ACCESS_ADPCM_A, 0x800000, 0},    {ymfm::ACCESS_ADPCM_B, 0xFFFFFFFF, 0},
        {ymfm::ACCESS_IO, 0x3FFFFF, 0},         {ymfm::ACCESS_PCM, 0x400000, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ym.ymfm_external_read(c.type, c.address), c.value) << c.type << " " << std::hex << c.address;

    ASSERT_EQ(ym_init(regions, sizes, 0), 0);
    EXPECT_EQ(ym.ymfm_external_read(ymfm::ACCESS_ADPCM_A, 0x3FFFFF), 0) << "no regions";
}

TEST_F(Adapter, ACountOfNineKeepsTheFirstEightRegions) {
    std::vector<std::vector<uint8_t>> roms(9, std::vector<uint8_t>(16));
    const uint8_t *regions[9];
    uint64_t sizes[9];
    for (int i = 0; i < 9; i++) {
        // Each region carries its number plus one, so address 7 * 16 + 5 = 117 reads 8 from the
        // eighth region, while 133 would fall in the dropped ninth and reads 0.
        roms[i][5] = (uint8_t)(i + 1);
        regions[i] = roms[i].data();
        sizes[i] = 16;
    }
    ASSERT_EQ(ym_init(regions, sizes, 9), 0);
    EXPECT_EQ(ym_instance->sample_regions.count, 8);
    EXPECT_EQ(ym_instance->ymfm_external_read(ymfm::ACCESS_ADPCM_A, 7 * 16 + 5), 8);
    EXPECT_EQ(ym_instance->ymfm_external_read(ymfm::ACCESS_ADPCM_A, 8 * 16 + 5), 0);
}

TEST(Mix, SsgJoinsBothSidesAndTheSumsClamp) {
    // In the first row 30000 + 5000 = 35000 clamps to 32767, while -30000 + 5000 = -25000 passes
    // unchanged.
    struct {
        int32_t left, right, ssg;
        int16_t out_left, out_right;
    } cases[] = {
        {30000, -30000, 5000, 32767, -25000},
        {30000, -30000, -5000, 25000, -32768},
        {100, 200, 3, 103, 203},
        {INT32_MAX / 2, INT32_MIN / 2, 0, 32767, -32768},
        {32767, -32768, 0, 32767, -32768},
    };
    for (const auto &c : cases) {
        const stereo_frame f = ym_mix(c.left, c.right, c.ssg);
        EXPECT_EQ(f.left, c.out_left);
        EXPECT_EQ(f.right, c.out_right);
    }
}

TEST_F(Adapter, AnSsgToneReachesBothSides) {
    start();
    chip(0, 0x00, 0x40);  // tone A period 0x40
    chip(0, 0x07, 0x3E);  // tone A on, everything else off
    chip(0, 0x08, 0x0F);
    // Enough clocks for the 2000 frames read below, at 72 clocks a frame.
    z80_clock = 2000 * 72;
    sample_catch_up();
    int32_t peak = 0;
    for (uint64_t i = 0; i < 2000; i++) {
        EXPECT_EQ(sample_ring[i].left, sample_ring[i].right);
        peak = std::max(peak, (int32_t)std::abs(sample_ring[i].left));
    }
    // Without this, a silent ring would pass, since zeros are equal on both sides.
    EXPECT_GT(peak, 1000);
}

}  // namespace
