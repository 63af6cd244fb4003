// Tile conversion: the packed ROM formats as fixed byte vectors, the
// test-side packer as their inverse, and what gfx_init sets up.
#include "tests/video/tile_pack.h"
#include "video/video.h"
#include "video/video_internal.h"
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

// One pixel expected to be nonzero; expected_tile leaves every pixel not listed at 0.
struct pixel_at {
    int row, x, value;
};

// Takes (offset, byte) pairs and leaves the other packed bytes 0. The output starts as 0xEE, which
// no 4-bit pixel can equal, so a pixel the conversion fails to write shows up as a mismatch.
std::vector<uint8_t> converted_sprite(const std::vector<std::pair<int, uint8_t>> &bytes) {
    uint8_t packed[128] = {};
    for (auto [at, v] : bytes) packed[at] = v;
    std::vector<uint8_t> out(256, 0xEE);
    convert_sprite_tile(packed, out.data());
    return out;
}

std::vector<uint8_t> expected_tile(int width, int height, const std::vector<pixel_at> &pixels) {
    std::vector<uint8_t> out((size_t)width * height, 0);
    for (auto p : pixels) out[(size_t)p.row * width + p.x] = (uint8_t)p.value;
    return out;
}

TEST(TileConversion, SpriteBytesToPixels) {
    // Left half of row 0 in bytes 64-67, right half in bytes 0-3; planes of
    // value 1, 4, 2, 8 in bytes 0, 1, 2, 3; bit j is pixel j of the half.
    EXPECT_EQ(converted_sprite({{64, 0x01}, {65, 0x80}, {66, 0x01}, {67, 0x80}, {3, 0x01}}),
              expected_tile(16, 16, {{0, 0, 3}, {0, 7, 12}, {0, 8, 8}}));
    // Byte 5 is row 1, plane value 4, right half, so bit 2 lands at x = 8 + 2 = 10. Bytes 124 and
    // 127 both belong to the left half of row 15: 0xFF gives all eight pixels 8, and bit 4 of byte
    // 124 adds 1 at x = 4, making 9.
    EXPECT_EQ(converted_sprite({{1, 0x80}, {2, 0x02}, {5, 0x04}, {60, 0x01}, {124, 0x10}, {127, 0xFF}}),
              expected_tile(16, 16,
                            {{0, 15, 4}, {0, 9, 2}, {1, 10, 4}, {15, 8, 1}, {15, 0, 8}, {15, 1, 8},
                             {15, 2, 8}, {15, 3, 8}, {15, 4, 9}, {15, 5, 8}, {15, 6, 8}, {15, 7, 8}}));
}

TEST(TileConversion, FixBytesToPixels) {
    uint8_t packed[32] = {};
    // Each byte holds two pixels, the low nibble on the left, so 0x21 gives 1 then 2. The byte
    // columns are stored out of order: x 0-1 come from bytes 16-23, x 2-3 from 24-31, x 4-5 from
    // 0-7 and x 6-7 from 8-15.
    packed[16] = 0x21;
    packed[24] = 0x43;
    packed[0] = 0x65;
    packed[8] = 0x87;
    packed[23] = 0xF0;
    packed[31] = 0x0A;
    packed[7] = 0x30;
    packed[15] = 0x0C;
    std::vector<uint8_t> out(64, 0xEE);
    convert_fix_tile(packed, out.data());
    EXPECT_EQ(out, expected_tile(8, 8,
                                 {{0, 0, 1}, {0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}, {0, 5, 6},
                                  {0, 6, 7}, {0, 7, 8}, {7, 1, 15}, {7, 2, 10}, {7, 5, 3}, {7, 6, 12}}));
}

TEST(TileConversion, PackerIsTheInverse) {
    std::mt19937 rng(12345);
    for (int n = 0; n < 50; n++) {
        uint8_t px[256], packed[128], back[256];
        // Values must fit in 4 bits: pack_sprite_tile drops higher bits, and pack_fix_tile would
        // let them spill into the neighbouring pixel.
        for (auto &p : px) p = rng() & 0xF;
        pack_sprite_tile(px, packed);
        convert_sprite_tile(packed, back);
        ASSERT_TRUE(std::equal(px, px + 256, back));
        uint8_t fpx[64], fpacked[32], fback[64];
        for (auto &p : fpx) p = rng() & 0xF;
        pack_fix_tile(fpx, fpacked);
        convert_fix_tile(fpacked, fback);
        ASSERT_TRUE(std::equal(fpx, fpx + 64, fback));
    }
}

// ROM images for gfx_init with recognisable contents.
struct rom_set {
    // gfx_init gets no length for system_fix and zoom, so both must cover their fixed sizes: 4096
    // tiles x 32 bytes = 131072, and 65536 table bytes.
    std::vector<uint8_t> sprites, game_fix, system_fix = std::vector<uint8_t>(131072 + 64, 0),
                                            zoom = std::vector<uint8_t>(65536 + 16, 0);
};

class GfxInit : public ::testing::Test {
protected:
    void TearDown() override {
        // Some tests have already called gfx_free by now, so a repeated call has to be harmless.
        gfx_free();
        fix_select(1);
    }
    // A failed ASSERT here leaves only this helper; the calling test is marked failed but keeps
    // running.
    void init(rom_set &r) {
        ASSERT_EQ(gfx_init(r.sprites.data(), r.sprites.size(), r.game_fix.data(), r.game_fix.size(),
                           r.system_fix.data(), r.zoom.data()),
                  0);
    }
};

// The count is size / 128 rounded down. The mask is the smallest 2^n - 1 that covers the highest
// tile index: 5 tiles have indices 0-4 and need 7, while 0 or 1 tile needs 0.
TEST_F(GfxInit, SpriteCountsAndMasks) {
    struct row {
        uint64_t size;
        uint32_t count, mask;
    };
    const row rows[] = {
        {0, 0, 0},           {127, 0, 0},        {128, 1, 0},         {255, 1, 0},
        {2 * 128, 2, 1},     {3 * 128, 3, 3},    {4 * 128 + 5, 4, 3}, {5 * 128, 5, 7},
        {65536 * 128, 65536, 0xFFFF},            {65537 * 128, 65537, 0x1FFFF},
    };
    for (const row &r : rows) {
        rom_set roms;
        // Shrinking keeps the allocation, so even size 0 has a buffer behind data().
        roms.sprites.assign(r.size + 1, 0);
        roms.sprites.resize(r.size);
        init(roms);
        EXPECT_EQ(sprite_tile_count, r.count) << r.size;
        EXPECT_EQ(sprite_tile_mask, r.mask) << r.size;
        gfx_free();
    }
}

TEST_F(GfxInit, ConvertsEveryStoreAndFillsTheColours) {
    rom_set roms;
    std::mt19937 rng(7);
    std::vector<uint8_t> sprite_px(3 * 256), game_px(2 * 64), system_px(4096 * 64);
    for (auto &p : sprite_px) p = rng() & 0xF;
    for (auto &p : game_px) p = rng() & 0xF;
    for (auto &p : system_px) p = rng() & 0xF;
    roms.sprites.resize(3 * 128 + 100);  // the remainder below a tile is ignored
    for (int t = 0; t < 3; t++) pack_sprite_tile(&sprite_px[t * 256], &roms.sprites[t * 128]);
    roms.game_fix.resize(2 * 32 + 31);
    for (int t = 0; t < 2; t++) pack_fix_tile(&game_px[t * 64], &roms.game_fix[t * 32]);
    for (int t = 0; t < 4096; t++) pack_fix_tile(&system_px[t * 64], &roms.system_fix[t * 32]);
    // i * 31 alone repeats every 256 entries as a byte; adding i >> 8 makes rows differ, so entry
    // 0 is 0 and entry 256 is 1.
    for (size_t i = 0; i < roms.zoom.size(); i++) roms.zoom[i] = (uint8_t)(i * 31 + (i >> 8));
    palette_ram[1][77] = 0x1234;
    palette_argb[0][5] = 0;
    palette_argb[1][4095] = 0;

    init(roms);
    EXPECT_EQ(sprite_tile_count, 3u);
    EXPECT_TRUE(std::equal(sprite_px.begin(), sprite_px.end(), sprite_tiles));
    EXPECT_EQ(fix_game_tile_count, 2u);
    EXPECT_TRUE(std::equal(game_px.begin(), game_px.end(), fix_tiles_game));
    EXPECT_TRUE(std::equal(system_px.begin(), system_px.end(), fix_tiles_system));
    EXPECT_TRUE(std::equal(zoom_table, zoom_table + 65536, roms.zoom.begin()));
    // Even [1][77], whose palette word is 0x1234, gets the same colour: init fills a constant and
    // does not convert the words.
    for (int b = 0; b < 2; b++)
        for (int i = 0; i < 4096; i++) ASSERT_EQ(palette_argb[b][i], 0xFF040404u) << b << " " << i;
    EXPECT_EQ(palette_ram[1][77], 0x1234) << "the palette words stay";
    // palette_ram is global and survives init, so the test clears the word it set.
    palette_ram[1][77] = 0;
}

// Counts round down to whole 32-byte tiles: 31 bytes give 0, 33 give 1. With size 0 the vector may
// pass a null pointer, and init must still return 0.
TEST_F(GfxInit, GameFixSetMayBeEmptyOrShort) {
    const uint64_t sizes[] = {0, 31, 32, 33, 64};
    const uint64_t counts[] = {0, 0, 1, 1, 2};
    for (int i = 0; i < 5; i++) {
        rom_set roms;
        roms.game_fix.assign(sizes[i], 0x11);
        roms.sprites.assign(1, 0);
        init(roms);
        EXPECT_EQ(fix_game_tile_count, counts[i]) << sizes[i];
        gfx_free();
    }
}

// After a free the counts still describe the last load, so a nonzero count does not show that tile
// data exists; the pointers do.
TEST_F(GfxInit, FreeClearsThePointersAndKeepsTheCounts) {
    rom_set roms;
    roms.sprites.assign(2 * 128, 0);
    roms.game_fix.assign(64, 0);
    init(roms);
    gfx_free();
    EXPECT_EQ(sprite_tiles, nullptr);
    EXPECT_EQ(fix_tiles_game, nullptr);
    EXPECT_EQ(fix_tiles_system, nullptr);
    EXPECT_EQ(sprite_tile_count, 2u);
    EXPECT_EQ(fix_game_tile_count, 2u);
}

// The argument is stored as given, not reduced to 0 or 1, so code reading fix_source_system must
// test for nonzero rather than compare with 1.
TEST_F(GfxInit, FixSelectStoresItsArgument) {
    fix_select(0);
    EXPECT_EQ(fix_source_system, 0);
    fix_select(2);
    EXPECT_EQ(fix_source_system, 2) << "any nonzero value means the system set";
    fix_select(1);
    EXPECT_EQ(fix_source_system, 1);
}

}  // namespace
