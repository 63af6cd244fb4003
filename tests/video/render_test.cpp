// Line renderer scenes. Every tile identifies what it shows: the column
// tile has colour index = source column, the row tile index = source row,
// and every palette entry encodes its bank, palette and index, so each
// expected pixel below is derived by hand from the sprite walk.
#include "tests/video/tile_pack.h"
#include "video/video.h"
#include "video/video_internal.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Sprite tiles of the test ROM.
enum : uint32_t {
    TILE_BLANK = 0,
    TILE_COLUMN = 1,  // pixel = x
    TILE_ROW = 2,     // pixel = row
    TILE_SOLID = 3,   // pixel = 5
    TILE_ANIM = 8,    // tiles 8-15: solid, pixel = tile - 7
    TEST_TILES = 16,
};
// Fix tiles of the system set: 1 pixel = x, 2 pixel = row + 1.
enum : uint32_t { FIX_COLUMN = 1, FIX_ROW = 2 };

constexpr uint32_t BACKDROP[2] = {0xFF0BAC0Du, 0xFF1BAC0Du};

uint32_t colour(int palette, int index, int bank = 0) {
    return 0xFF000000u | (uint32_t)bank << 20 | (uint32_t)palette << 8 | (uint32_t)index;
}

std::vector<uint8_t> sprite_rom(uint32_t tiles) {
    std::vector<uint8_t> rom(tiles * 128);
    for (uint32_t t = 0; t < tiles; t++) {
        uint8_t px[256] = {};
        for (int r = 0; r < 16; r++)
            for (int x = 0; x < 16; x++) {
                uint8_t v = 0;
                if (t == TILE_COLUMN) v = (uint8_t)x;
                if (t == TILE_ROW) v = (uint8_t)r;
                if (t == TILE_SOLID) v = 5;
                if (t >= TILE_ANIM) v = (uint8_t)(t - 7);
                px[16 * r + x] = v;
            }
        pack_sprite_tile(px, &rom[t * 128]);
    }
    return rom;
}

class Render : public ::testing::Test {
protected:
    std::vector<uint8_t> sprites = sprite_rom(TEST_TILES), game_fix, system_fix = std::vector<uint8_t>(131072, 0),
                         zoom = std::vector<uint8_t>(65536, 0);
    // One row between guard bands that must never be written.
    uint32_t buffer[64 + 320 + 64];
    uint32_t *const row = buffer + 64;

    void SetUp() override {
        uint8_t px[64];
        for (int i = 0; i < 64; i++) px[i] = (uint8_t)(i & 7);
        pack_fix_tile(px, &system_fix[FIX_COLUMN * 32]);
        for (int i = 0; i < 64; i++) px[i] = (uint8_t)(i / 8 + 1);
        pack_fix_tile(px, &system_fix[FIX_ROW * 32]);
        game_fix.assign(33, 0);  // one tile, solid 9
        for (int i = 0; i < 64; i++) px[i] = 9;
        pack_fix_tile(px, game_fix.data());
        // Vertical shrink 0xFF is the identity; row 3 has chosen entries.
        for (int n = 0; n < 256; n++) zoom[0xFF00 + n] = (uint8_t)n;
        const uint8_t row3[4] = {0x01, 0x15, 0x2A, 0x3F};
        std::memcpy(&zoom[0x300], row3, 4);
        reinit();
        video_reset();
        palette_select_bank(0);
        fix_select(1);
    }
    void TearDown() override {
        gfx_free();
        palette_select_bank(0);
        fix_select(1);
    }
    void reinit() {
        gfx_free();
        ASSERT_EQ(gfx_init(sprites.data(), sprites.size(), game_fix.data(), game_fix.size(), system_fix.data(),
                           zoom.data()),
                  0);
        for (int b = 0; b < 2; b++) {
            for (int i = 0; i < 4095; i++) palette_argb[b][i] = colour(i >> 4, i & 15, b);
            palette_argb[b][4095] = BACKDROP[b];
        }
    }

    // A sprite whose top is display line `top` (rows show lines 16-239).
    static void sprite(int j, int x, int top, int size, int h = 15, int v = 0xFF) {
        vram[VRAM_SPRITE_SHRINK + j] = (uint16_t)(h << 8 | v);
        vram[VRAM_SPRITE_HEIGHT + j] = (uint16_t)(((512 - top) & 0x1FF) << 7 | size);
        vram[VRAM_SPRITE_X + j] = (uint16_t)(x << 7);
    }
    static void chained(int j, int h = 15) {
        vram[VRAM_SPRITE_SHRINK + j] = (uint16_t)(h << 8 | 0x12);    // v is not taken from a chained sprite
        vram[VRAM_SPRITE_HEIGHT + j] = (uint16_t)(0x40 | 0x80 << 7 | 0x3F);  // nor Y or size
        vram[VRAM_SPRITE_X + j] = (uint16_t)(300 << 7);          // nor x
    }
    static void tile(int j, int n, uint32_t number, int palette, int flags = 0) {
        vram[64 * j + 2 * n] = (uint16_t)number;
        vram[64 * j + 2 * n + 1] = (uint16_t)(palette << 8 | ((number >> 16) & 0xF) << 4 | flags);
    }
    static void all_tiles(int j, uint32_t number, int flags = 0) {
        for (int n = 0; n < 32; n++) tile(j, n, number, n + 1, flags);
    }

    const uint32_t *draw(int y) {
        for (auto &p : buffer) p = 0xDEADBEEF;
        render_line(y, row);
        for (int i = -64; i < 0; i++) EXPECT_EQ(row[i], 0xDEADBEEFu) << "wrote before the row at " << i;
        for (int i = 320; i < 384; i++) EXPECT_EQ(row[i], 0xDEADBEEFu) << "wrote past the row at " << i;
        return row;
    }
    // Expects the row to be backdrop except where `drawn` says otherwise.
    void expect_row(int y, const std::vector<std::pair<int, uint32_t>> &drawn, int bank = 0) {
        std::vector<uint32_t> want(320, BACKDROP[bank]);
        for (auto [x, c] : drawn) want[x] = c;
        draw(y);
        for (int x = 0; x < 320; x++) EXPECT_EQ(row[x], want[x]) << "row " << y << " x " << x;
    }
};

// Column tile at x with shrink h: the kept source pixels in order.
std::vector<std::pair<int, uint32_t>> columns(int x, int palette, const std::vector<int> &source) {
    std::vector<std::pair<int, uint32_t>> out;
    for (size_t i = 0; i < source.size(); i++)
        if (source[i]) out.push_back({(x + (int)i) & 0x1FF, colour(palette, source[i])});
    return out;
}
std::vector<int> full() { return {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}; }

TEST_F(Render, EmptyTablesGiveBackdrop) {
    for (int y : {0, 100, 223}) expect_row(y, {});
}

TEST_F(Render, PlacementAndTransparency) {
    sprite(0, 100, 16, 1);
    tile(0, 0, TILE_COLUMN, 1);
    for (int y : {0, 7, 15}) expect_row(y, columns(100, 1, full()));  // pixel 0 is transparent
    expect_row(16, {});
}

TEST_F(Render, RowsFollowTheIdentityZoomAndVerticalFlip) {
    sprite(0, 40, 16, 2);
    all_tiles(0, TILE_ROW);
    for (int y = 0; y < 32; y++) {
        int r = y & 15;
        std::vector<std::pair<int, uint32_t>> want;
        if (r)
            for (int i = 0; i < 16; i++) want.push_back({40 + i, colour(y / 16 + 1, r)});
        expect_row(y, want);
    }
    all_tiles(0, TILE_ROW, 2);  // vertical flip
    for (int y : {0, 5, 15, 16, 31}) {
        int r = 15 - (y & 15);
        std::vector<std::pair<int, uint32_t>> want;
        if (r)
            for (int i = 0; i < 16; i++) want.push_back({40 + i, colour(y / 16 + 1, r)});
        expect_row(y, want);
    }
}

TEST_F(Render, HorizontalFlip) {
    sprite(0, 100, 16, 1);
    tile(0, 0, TILE_COLUMN, 1, 1);
    std::vector<int> flipped;
    for (int k = 0; k < 16; k++) flipped.push_back(15 - k);
    expect_row(0, columns(100, 1, flipped));
}

TEST_F(Render, LaterSpritesCoverEarlierOnes) {
    sprite(0, 100, 16, 1);
    tile(0, 0, TILE_SOLID, 7);
    sprite(1, 104, 16, 1);
    tile(1, 0, TILE_COLUMN, 2);
    std::vector<std::pair<int, uint32_t>> want;
    for (int i = 0; i < 16; i++) want.push_back({100 + i, colour(7, 5)});
    for (auto p : columns(104, 2, full())) want.push_back(p);  // 104 keeps sprite 0: transparent
    expect_row(0, want);
}

TEST_F(Render, ChainSteps) {
    struct item {
        int h;
        std::vector<int> source;
        int step;
    };
    const item rows[] = {
        {15, full(), 16},
        {7, {0, 2, 4, 6, 8, 10, 12, 14}, 8},
        {0, {8}, 1},
    };
    for (const item &r : rows) {
        video_reset();
        sprite(0, 100, 16, 1, r.h);
        chained(1, r.h);
        chained(2, r.h);
        for (int j = 0; j < 3; j++) tile(j, 0, TILE_COLUMN, j + 1);
        std::vector<std::pair<int, uint32_t>> want;
        for (int j = 0; j < 3; j++)
            for (auto p : columns(100 + j * r.step, j + 1, r.source)) want.push_back(p);
        expect_row(0, want);
    }
}

TEST_F(Render, ChainStepIsThePreviousSpritesWidth) {
    sprite(0, 50, 16, 1, 3);  // 4 wide: positions 2, 4, 8, 12
    chained(1, 15);
    chained(2, 0);
    for (int j = 0; j < 3; j++) tile(j, 0, TILE_COLUMN, j + 1);
    std::vector<std::pair<int, uint32_t>> want = columns(50, 1, {2, 4, 8, 12});
    for (auto p : columns(54, 2, full())) want.push_back(p);
    want.push_back({70, colour(3, 8)});
    expect_row(0, want);
}

TEST_F(Render, ChainTakesHeightAndShrinkFromItsHead) {
    sprite(0, 10, 16, 1);
    tile(0, 0, TILE_SOLID, 1);
    chained(1);
    tile(1, 0, TILE_SOLID, 2);
    std::vector<std::pair<int, uint32_t>> want;
    for (int i = 0; i < 32; i++) want.push_back({10 + i, colour(1 + i / 16, 5)});
    expect_row(15, want);
    expect_row(16, {});  // the head is one tile tall, so is the chain
}

TEST_F(Render, HorizontalShrinkKeepsTheMaskedPositions) {
    for (int h = 0; h < 16; h++) {
        std::vector<int> source;
        for (int k = 0; k < 16; k++)
            if (hshrink_mask[h][k]) source.push_back(k);
        ASSERT_EQ((int)source.size(), h + 1);
        for (int flip = 0; flip < 2; flip++) {
            video_reset();
            sprite(0, 200, 16, 1, h);
            tile(0, 0, TILE_COLUMN, 1, flip);
            std::vector<int> shown;
            for (int k : source) shown.push_back(flip ? 15 - k : k);
            expect_row(0, columns(200, 1, shown));
        }
    }
}

TEST(HshrinkMask, EachRowAddsTheNextPositionOfTheSpreadOrder) {
    const int order[16] = {8, 4, 12, 2, 14, 6, 10, 0, 9, 3, 15, 7, 13, 1, 11, 5};
    uint8_t want[16] = {};
    for (int h = 0; h < 16; h++) {
        want[order[h]] = 1;
        for (int k = 0; k < 16; k++) EXPECT_EQ(hshrink_mask[h][k], want[k]) << "h " << h << " k " << k;
    }
}

TEST_F(Render, ShrinkZeroDrawsPixelEightOrSeven) {
    sprite(0, 77, 16, 1, 0);
    tile(0, 0, TILE_COLUMN, 1);
    expect_row(0, {{77, colour(1, 8)}});
    tile(0, 0, TILE_COLUMN, 1, 1);
    expect_row(0, {{77, colour(1, 7)}});
}

TEST_F(Render, XWrapsFromTheLeftAndClipsAtTheRight) {
    struct item {
        int x;
        std::vector<std::pair<int, uint32_t>> want;
    };
    std::vector<item> rows = {
        {510, {}}, {497, {}}, {511, {}}, {505, {}}, {496, {}}, {320, {}}, {315, {}},
    };
    for (auto &r : rows) {
        std::vector<int> source;
        if (r.x >= 497) {
            // Pixels 512 - x ... 15 land on 0 ... x - 497.
            for (int k = 0; k < 16; k++) source.push_back(k >= 512 - r.x ? k : 0);
            r.want = columns(r.x, 1, source);
        } else if (r.x == 315) {
            for (int k = 0; k < 5; k++) r.want.push_back({315 + k, k ? colour(1, k) : BACKDROP[0]});
        }
    }
    for (auto &r : rows) {
        video_reset();
        sprite(0, r.x, 16, 1);
        tile(0, 0, TILE_COLUMN, 1);
        expect_row(0, r.want);
    }
    // Spelled out for x = 510: tile pixels 2-15 on positions 0-13.
    video_reset();
    sprite(0, 510, 16, 1);
    tile(0, 0, TILE_COLUMN, 1);
    draw(0);
    for (int p = 0; p < 14; p++) EXPECT_EQ(row[p], colour(1, p + 2));
    EXPECT_EQ(row[14], BACKDROP[0]);
}

TEST_F(Render, AtMost96SpritesALine) {
    // Sprites 0-95 sit off screen at x = 400 and are one tile tall; 96 is
    // visible and two tiles tall.
    for (int j = 0; j < 96; j++) {
        sprite(j, 400, 16, 1);
        tile(j, 0, TILE_SOLID, 1);
    }
    sprite(96, 10, 16, 2);
    tile(96, 0, TILE_SOLID, 2);
    tile(96, 1, TILE_SOLID, 2);
    expect_row(0, {});  // the 97th sprite of the line
    std::vector<std::pair<int, uint32_t>> want;
    for (int i = 0; i < 16; i++) want.push_back({10 + i, colour(2, 5)});
    expect_row(16, want);  // the only sprite of this line

    // The 96th sprite of a line is drawn.
    sprite(95, 200, 16, 1);
    for (int i = 0; i < 16; i++) want.push_back({200 + i, colour(1, 5)});
    want.erase(want.begin(), want.begin() + 16);
    expect_row(0, want);
}

TEST_F(Render, VerticalPositionAndWrap) {
    // Y code 0 means Y = 512: lines 0-15, which no row shows.
    vram[VRAM_SPRITE_HEIGHT] = 1;
    vram[VRAM_SPRITE_SHRINK] = 0x0FFF;
    tile(0, 0, TILE_SOLID, 1);
    for (int y = 0; y < 224; y++) {
        draw(y);
        ASSERT_EQ(row[0], BACKDROP[0]) << y;
    }
    // Y code 496 is Y = 16, the first row.
    sprite(0, 0, 16, 1);
    draw(0);
    EXPECT_EQ(row[0], colour(1, 5));
    draw(15);
    EXPECT_EQ(row[0], colour(1, 5));
    draw(16);
    EXPECT_EQ(row[0], BACKDROP[0]);
    // Y = 511, two tiles: lines 511 and 0-30, so line 16 is sprite line 17.
    sprite(0, 0, 511, 2);
    all_tiles(0, TILE_ROW);
    draw(0);
    EXPECT_EQ(row[0], colour(2, 1));
    draw(14);
    EXPECT_EQ(row[0], colour(2, 15));
    draw(15);
    EXPECT_EQ(row[0], BACKDROP[0]);
}

TEST_F(Render, LowerHalfMirrorsTheZoomTable) {
    // 32 tiles with the top at line 272: every row is in the lower half,
    // d = 256 + y, read from entry 0xFF00 + (255 - y) mirrored.
    sprite(0, 0, 272, 32);
    all_tiles(0, TILE_ROW);
    for (int y : {0, 1, 15, 17, 100, 223}) {
        int t = 16 + y / 16, r = y & 15;
        draw(y);
        EXPECT_EQ(row[0], r ? colour(t + 1, r) : BACKDROP[0]) << y;
    }
    zoom[0xFF00 + 255 - 1] = 0x00;  // row 1 now reads tile 0 row 0 mirrored
    reinit();
    draw(1);
    EXPECT_EQ(row[0], colour(32, 15));
}

TEST_F(Render, TallSpriteCyclesThroughItsShrinkRow) {
    // Size 33, v = 3: on every line, period 8: entries 0x300-0x303 upward,
    // then 0x303-0x300 mirrored.
    sprite(0, 0, 16, 33, 15, 3);
    all_tiles(0, TILE_ROW);
    const uint32_t want[8] = {colour(1, 1),  colour(2, 5),  colour(3, 10),  colour(4, 15),
                              BACKDROP[0],   colour(30, 5), colour(31, 10), colour(32, 14)};
    for (int y = 0; y < 224; y++) {
        draw(y);
        ASSERT_EQ(row[0], want[y % 8]) << y;
    }
    // A sprite of more than 32 tiles is 512 lines tall, wherever it starts.
    // Row 100 is line 116: d = 328, lower half, n = 72 ^ 0xFF = 183;
    // 183 mod 8 = 7 > 3, so n = 0 and the half flips back: entry 0x300.
    sprite(0, 0, 300, 40, 15, 3);
    draw(100);
    EXPECT_EQ(row[0], colour(1, 1));
}

TEST_F(Render, AutoAnimationReplacesTheLowTileBits) {
    struct item {
        uint32_t number;
        int flags, counter, index;
    };
    const item rows[] = {
        {TILE_ANIM, 8, 5, 6},      // 8-frame: 8 | 5 = tile 13
        {TILE_ANIM + 7, 8, 2, 3},  // low three bits replaced: tile 10
        {TILE_ANIM, 4, 5, 2},      // 4-frame: 8 | 1 = tile 9
        {TILE_ANIM + 3, 4, 6, 3},  // tile 10
        {TILE_ANIM, 12, 5, 6},     // 8-frame wins when both are set
        {TILE_ANIM + 2, 0, 5, 3},  // no animation
    };
    for (const item &r : rows) {
        video_reset();
        sprite(0, 0, 16, 1);
        tile(0, 0, r.number, 1, r.flags);
        anim_counter = (uint8_t)r.counter;
        anim_disabled = 1;  // a stopped counter still applies
        draw(0);
        EXPECT_EQ(row[0], colour(1, r.index)) << r.number << " flags " << r.flags;
    }
}

TEST_F(Render, TileNumbersAreMaskedThenSkipped) {
    sprite(0, 0, 16, 1);
    tile(0, 0, 0x10000 | TILE_COLUMN, 1);  // 16 tiles: mask 15
    draw(0);
    EXPECT_EQ(row[1], colour(1, 1));

    sprites = sprite_rom(5);  // mask 7
    reinit();
    tile(0, 0, 0xC, 1);  // masks to 4: drawn (blank in this ROM)
    tile(0, 1, 0xB, 1);  // masks to 3: the solid tile
    sprite(0, 0, 16, 2);
    draw(16);
    EXPECT_EQ(row[0], colour(1, 5));
    tile(0, 1, 0xD, 1);  // masks to 5: not below the count, skipped
    sprite(1, 0, 32, 1);
    tile(1, 0, TILE_SOLID, 9);
    sprite(2, 0, 16, 2);  // drawn over sprite 1 only if the tile were drawn
    all_tiles(2, 0xD);
    draw(16);
    EXPECT_EQ(row[0], colour(9, 5));

    sprites.clear();  // no tiles at all: every sprite is skipped
    reinit();
    draw(16);
    EXPECT_EQ(row[0], BACKDROP[0]);
}

TEST_F(Render, FixLayerCoversSpritesAndShowsThroughIndexZero) {
    sprite(0, 0, 16, 1);
    tile(0, 0, TILE_SOLID, 1);
    // Row 0 is display line 16: fix row 2, tile row 0.
    vram[VRAM_FIX_MAP + 0 * 32 + 2] = (uint16_t)(3 << 12 | FIX_COLUMN);
    vram[VRAM_FIX_MAP + 39 * 32 + 2] = (uint16_t)(4 << 12 | FIX_ROW);
    std::vector<std::pair<int, uint32_t>> want;
    for (int i = 0; i < 16; i++) want.push_back({i, colour(1, 5)});
    for (int p = 1; p < 8; p++) want.push_back({p, colour(3, p)});
    for (int p = 0; p < 8; p++) want.push_back({312 + p, colour(4, 1)});
    expect_row(0, want);
    // Row 7 is tile row 7 of the same fix row; row 8 is fix row 3.
    draw(7);
    EXPECT_EQ(row[319], colour(4, 8));
    draw(8);
    EXPECT_EQ(row[319], BACKDROP[0]);
    // Rows 0, 1, 30 and 31 of the fix map never show.
    vram[VRAM_FIX_MAP + 5 * 32 + 1] = FIX_ROW;
    vram[VRAM_FIX_MAP + 5 * 32 + 30] = FIX_ROW;
    draw(223);
    EXPECT_EQ(row[40], BACKDROP[0]);
    vram[VRAM_FIX_MAP + 5 * 32 + 29] = FIX_ROW;
    draw(223);  // line 239: fix row 29, tile row 7
    EXPECT_EQ(row[40], colour(0, 8));
}

TEST_F(Render, FixSetSelection) {
    vram[VRAM_FIX_MAP + 2] = (uint16_t)(2 << 12 | 0);
    vram[VRAM_FIX_MAP + 32 + 2] = (uint16_t)(2 << 12 | 1);
    vram[VRAM_FIX_MAP + 64 + 2] = (uint16_t)(2 << 12 | FIX_COLUMN);
    fix_select(0);  // the game set has one tile, solid 9
    draw(0);
    EXPECT_EQ(row[0], colour(2, 9));
    EXPECT_EQ(row[8], BACKDROP[0]) << "tile 1 is beyond the game set";
    fix_select(2);
    draw(0);
    EXPECT_EQ(row[0], BACKDROP[0]) << "system tile 0 is blank";
    EXPECT_EQ(row[17], colour(2, 1));
    game_fix.clear();
    reinit();
    fix_select(0);
    draw(0);
    EXPECT_EQ(row[0], BACKDROP[0]);
}

TEST_F(Render, FreedStoresDrawNothing) {
    // The counts stay after the stores are freed; drawing then must not
    // reach the freed stores.
    sprite(0, 0, 16, 1);
    tile(0, 0, TILE_SOLID, 1);
    vram[VRAM_FIX_MAP + 2] = (uint16_t)(2 << 12 | 0);
    vram[VRAM_FIX_MAP + 32 + 2] = (uint16_t)(2 << 12 | FIX_COLUMN);
    gfx_free();
    ASSERT_GT(sprite_tile_count, 0u);
    ASSERT_GT(fix_game_tile_count, 0u);
    for (int system : {1, 0}) {
        fix_select(system);
        expect_row(0, {});
    }
}

TEST_F(Render, PaletteBankSwitchBetweenRows) {
    sprite(0, 0, 16, 2);
    all_tiles(0, TILE_SOLID);
    palette_select_bank(0);
    draw(0);
    EXPECT_EQ(row[0], colour(1, 5, 0));
    EXPECT_EQ(row[100], BACKDROP[0]);
    palette_select_bank(1);
    draw(1);
    EXPECT_EQ(row[0], colour(1, 5, 1));
    EXPECT_EQ(row[100], BACKDROP[1]);
    // A palette write now lands in bank 1 only.
    palette_write(0x400000 + 2 * (16 + 5), 0x8000);
    draw(2);
    EXPECT_EQ(row[0], 0xFF000000u);
    palette_select_bank(0);
    draw(3);
    EXPECT_EQ(row[0], colour(1, 5, 0));
}

// The sprite walk and fix layer written out step by step as the machine
// defines them (bottom line, per-position mask walk with a wrapping pixel
// position), against the renderer on random video RAM.
void reference_line(int y, uint32_t *row) {
    const uint32_t *pal = palette_argb[palette_bank];
    const int L = y + 16;
    for (int i = 0; i < 320; i++) row[i] = pal[4095];
    int x = 0, size = 0, Y = 0, v = 0, h = 0, count = 0;
    for (int j = 0; j < 381; j++) {
        uint16_t shrink = vram[VRAM_SPRITE_SHRINK + j], height = vram[VRAM_SPRITE_HEIGHT + j];
        int prev_h = h;
        h = (shrink >> 8) & 0xF;
        if (height & 0x40) {
            x = (x + prev_h + 1) & 0x1FF;
        } else {
            x = vram[VRAM_SPRITE_X + j] >> 7;
            v = shrink & 0xFF;
            size = height & 0x3F;
            Y = 512 - (height >> 7);
        }
        if (size == 0) continue;
        int bottom = (Y + std::min(size, 32) * 16 - 1) & 0x1FF;
        bool on = Y <= bottom ? (Y <= L && L <= bottom) : (L >= Y || L <= bottom);
        if (!on) continue;
        if (++count > 96) break;
        if (x >= 320 && x <= 496) continue;
        int d = (L - Y) & 0x1FF, n = d & 0xFF;
        bool lower = d & 0x100;
        if (lower) n ^= 0xFF;
        if (size > 32) {
            int p = 2 * (v + 1), m = n % p;
            if (m > v) {
                n = p - 1 - m;
                lower = !lower;
            } else {
                n = m;
            }
        }
        uint8_t e = zoom_table[v * 256 + n];
        int t = e >> 4, r = e & 0xF;
        if (lower) {
            t ^= 0x1F;
            r ^= 0xF;
        }
        uint16_t w0 = vram[64 * j + 2 * t], w1 = vram[64 * j + 2 * t + 1];
        uint32_t number = w0 | (((uint32_t)w1 << 12) & 0xF0000);
        if (w1 & 8)
            number = (number & ~7u) | (anim_counter & 7);
        else if (w1 & 4)
            number = (number & ~3u) | (anim_counter & 3);
        if (w1 & 2) r ^= 0xF;
        number &= sprite_tile_mask;
        if (number >= sprite_tile_count) continue;
        int px = x;
        for (int k = 0; k < 16; k++) {
            if (!hshrink_mask[h][k]) continue;
            uint8_t pixel = sprite_tiles[number * 256 + r * 16 + ((w1 & 1) ? 15 - k : k)];
            if (px <= 319 && pixel) row[px] = pal[(w1 >> 8) * 16 + pixel];
            px = (px + 1) & 0x1FF;
        }
    }
    const uint8_t *set = fix_source_system ? fix_tiles_system : fix_tiles_game;
    uint64_t fix_count = fix_source_system ? 4096 : fix_game_tile_count;
    for (int c = 0; c < 40; c++) {
        uint16_t entry = vram[VRAM_FIX_MAP + 32 * c + (L >> 3)];
        if ((entry & 0xFFFu) >= fix_count) continue;
        for (int p = 0; p < 8; p++) {
            uint8_t pixel = set[(entry & 0xFFF) * 64 + (L & 7) * 8 + p];
            if (pixel) row[8 * c + p] = pal[(entry >> 12) * 16 + pixel];
        }
    }
}

// Every row of the scene against the walk, each drawn into the middle of a
// buffer that is compared whole, so a write before or past the row fails.
void expect_rows_match_the_walk(const std::string &scene) {
    constexpr int GUARD = 64;
    std::vector<uint32_t> got(GUARD + 320 + GUARD), want(GUARD + 320 + GUARD);
    for (int y = 0; y < 224; y++) {
        std::fill(got.begin(), got.end(), 0xDEADBEEFu);
        std::fill(want.begin(), want.end(), 0xDEADBEEFu);
        render_line(y, got.data() + GUARD);
        reference_line(y, want.data() + GUARD);
        for (int i = 0; i < (int)got.size(); i++)
            ASSERT_EQ(got[i], want[i]) << scene << " row " << y << " at " << i - GUARD;
    }
}

TEST(RenderReference, RandomScenesMatchTheStepByStepWalk) {
    std::mt19937 rng(99);
    for (int scene = 0; scene < 24; scene++) {
        // Tile counts that are and are not powers of two, fix sets of both kinds.
        const uint32_t tiles = 1 + rng() % 300;
        std::vector<uint8_t> sprites(tiles * 128 + rng() % 128), game_fix(rng() % 4000), system_fix(131072),
            zoom(65536);
        for (auto &b : sprites) b = (uint8_t)rng();
        for (auto &b : game_fix) b = (uint8_t)rng();
        for (auto &b : system_fix) b = (uint8_t)rng();
        for (auto &b : zoom) b = (uint8_t)rng();
        gfx_init(sprites.data(), sprites.size(), game_fix.data(), game_fix.size(), system_fix.data(), zoom.data());
        video_reset();
        for (int b = 0; b < 2; b++)
            for (int i = 0; i < 4096; i++) palette_argb[b][i] = 0xFF000000u | (uint32_t)rng();
        palette_select_bank((int)(rng() & 1));
        fix_select((int)(rng() & 1));
        anim_counter = (uint8_t)rng();
        for (int i = 0; i < 0x8000; i++) vram[i] = (uint16_t)rng();
        // Sparse scenes stay below the line limit, busy ones reach it.
        const unsigned off_in_16 = scene % 4 == 0 ? 1 : 13;
        for (int j = 0; j < 381; j++) {
            uint16_t height = (uint16_t)rng();
            if (rng() % 16 < off_in_16) height &= (uint16_t)~0x3F;
            if (rng() % 2) height = (uint16_t)((height & ~0x3F) | (rng() % 3 ? rng() % 9 : height & 0x3F));
            vram[VRAM_SPRITE_SHRINK + j] = (uint16_t)rng();
            vram[VRAM_SPRITE_HEIGHT + j] = height;
            vram[VRAM_SPRITE_X + j] = (uint16_t)rng();
        }
        // The words after the sprite tables hold no sprites.
        for (int i = 0x8000; i < 0x8800; i++)
            if ((i & 0x1FF) >= 381 || i >= 0x8600) vram[i] = (uint16_t)rng();
        expect_rows_match_the_walk("random scene " + std::to_string(scene));
        gfx_free();
    }
    palette_select_bank(0);
    fix_select(1);
}

// Scenes built to stress one part of the walk each: every sprite on every
// row, so the limit falls among them, with their x at the row's ends, long
// chains, heavy shrink and flips.
TEST(RenderReference, StressScenesMatchTheStepByStepWalk) {
    struct kind {
        const char *name;
        int heads_every;  // a head every n sprites, the rest chained
        int max_h;        // shrink 0 .. max_h, 15 unshrunk
        int flip_in_4;    // chance of each flip, in quarters
        bool ends;        // x at the row's ends, else anywhere
        bool tall;        // more than 32 tiles: on every row
    };
    const kind kinds[] = {
        {"limit at the row's ends", 1, 15, 2, true, true},
        {"limit at the ends, chained and shrunk", 3, 15, 2, true, true},
        {"heavy shrink", 2, 6, 2, true, false},
        {"flips", 1, 15, 4, false, false},
        {"flips and shrink", 1, 14, 2, false, true},
        {"long chains", 24, 15, 1, false, false},
        {"long shrunk chains from the left edge", 40, 10, 2, true, true},
    };
    std::mt19937 rng(7);
    // The ends: off the left edge (497-511), the first and last pixels,
    // and just off the right (320-330, counted but not drawn).
    auto end_x = [&] {
        const int ends[4][2] = {{497, 511}, {0, 12}, {300, 319}, {320, 330}};
        const int *r = ends[rng() % 4];
        return r[0] + (int)(rng() % (unsigned)(r[1] - r[0] + 1));
    };
    for (const kind &k : kinds) {
        for (int scene = 0; scene < 3; scene++) {
            const uint32_t tiles = 64 + rng() % 64;
            std::vector<uint8_t> sprites(tiles * 128), game_fix(64 * 32), system_fix(131072), zoom(65536);
            // Sparse tiles: transparent runs, and pixels of every index.
            for (auto &b : sprites) b = rng() % 3 ? 0 : (uint8_t)rng();
            for (auto &b : zoom) b = (uint8_t)rng();
            gfx_init(sprites.data(), sprites.size(), game_fix.data(), game_fix.size(), system_fix.data(), zoom.data());
            video_reset();
            for (int b = 0; b < 2; b++)
                for (int i = 0; i < 4096; i++) palette_argb[b][i] = 0xFF000000u | (uint32_t)rng();
            anim_counter = (uint8_t)rng();
            for (int i = 0; i < 0x7000; i++) vram[i] = (uint16_t)(rng() & ~0xCu);  // no auto-animation
            for (int j = 0; j < 381; j++) {
                const bool head = j % k.heads_every == 0;
                const int size = k.tall ? 33 + (int)(rng() % 31) : 1 + (int)(rng() % 14);
                const int top = k.tall ? (int)(rng() % 512) : 16 + (int)(rng() % 200);
                const int h = k.max_h == 15 && rng() % 4 ? 15 : (int)(rng() % (unsigned)(k.max_h + 1));
                vram[VRAM_SPRITE_SHRINK + j] = (uint16_t)(h << 8 | (rng() % 256));
                vram[VRAM_SPRITE_HEIGHT + j] = (uint16_t)((head ? 0 : 0x40) | ((512 - top) & 0x1FF) << 7 | size);
                vram[VRAM_SPRITE_X + j] = (uint16_t)((k.ends ? end_x() : (int)(rng() % 512)) << 7);
                for (int n = 0; n < 32; n++) {
                    uint16_t &w1 = vram[64 * j + 2 * n + 1];
                    w1 = (uint16_t)(w1 & ~3u);
                    if ((int)(rng() % 4) < k.flip_in_4) w1 |= 1;
                    if ((int)(rng() % 4) < k.flip_in_4) w1 |= 2;
                }
            }
            expect_rows_match_the_walk(std::string(k.name) + " " + std::to_string(scene));
            gfx_free();
        }
    }
}

}  // namespace
