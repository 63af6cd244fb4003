// Start-up conversion of the packed 4-bit sprite and fix tiles into one
// byte per pixel, the vertical-shrink table, and the fix set selection.
#include "video/video.h"
#include "video/video_internal.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

uint8_t *sprite_tiles;
uint32_t sprite_tile_count;
uint32_t sprite_tile_mask;
uint8_t *fix_tiles_system;
uint8_t *fix_tiles_game;
uint64_t fix_game_tile_count;
uint8_t zoom_table[65536];
int32_t fix_source_system = 1;

// Spreads the eight bits of b into the low bit of the eight bytes of a
// word: bit j becomes bit 8j.
static inline uint64_t spread_bits(uint8_t b) {
    uint64_t x = b;
    x = (x | x << 28) & 0x0000000F0000000Full;
    x = (x | x << 14) & 0x0003000300030003ull;
    x = (x | x << 7) & 0x0101010101010101ull;
    return x;
}

static inline void convert_half_row(const uint8_t *p, uint8_t *out) {
    // Planes: byte 0 value 1, byte 2 value 2, byte 1 value 4, byte 3 value 8.
    uint64_t w = spread_bits(p[0]) | spread_bits(p[2]) << 1 | spread_bits(p[1]) << 2 |
                 spread_bits(p[3]) << 3;
    for (int j = 0; j < 8; j++) out[j] = (uint8_t)(w >> (8 * j));
}

void convert_sprite_tile(const uint8_t *packed, uint8_t *out) {
    for (int r = 0; r < 16; r++) {
        convert_half_row(packed + 64 + 4 * r, out + 16 * r);
        convert_half_row(packed + 4 * r, out + 16 * r + 8);
    }
}

void convert_fix_tile(const uint8_t *packed, uint8_t *out) {
    static const int group[4] = {16, 24, 0, 8};  // pixel pairs 0-1, 2-3, 4-5, 6-7
    for (int r = 0; r < 8; r++)
        for (int g = 0; g < 4; g++) {
            uint8_t b = packed[group[g] + r];
            out[8 * r + 2 * g] = b & 0xF;
            out[8 * r + 2 * g + 1] = b >> 4;
        }
}

int gfx_init(const uint8_t *sprite_rom, uint64_t sprite_size, const uint8_t *game_fix_rom,
             uint64_t game_fix_size, const uint8_t *system_fix_rom, const uint8_t *zoom_rom) {
    uint64_t tiles = sprite_size / 128;
    uint64_t game_tiles = game_fix_size / 32;
    // One allocation of at least a byte each, so an empty set is a valid
    // pointer with a count of 0.
    sprite_tiles = (uint8_t *)std::malloc(tiles * 256 + 1);
    fix_tiles_game = (uint8_t *)std::malloc(game_tiles * 64 + 1);
    fix_tiles_system = (uint8_t *)std::malloc(4096 * 64);
    if (!sprite_tiles || !fix_tiles_game || !fix_tiles_system) {
        std::fprintf(stderr, "error: out of memory converting the graphics tiles\n");
        gfx_free();
        sprite_tile_count = 0;
        sprite_tile_mask = 0;
        fix_game_tile_count = 0;
        return -1;
    }

    for (uint64_t t = 0; t < tiles; t++) convert_sprite_tile(sprite_rom + t * 128, sprite_tiles + t * 256);
    sprite_tile_count = (uint32_t)tiles;
    sprite_tile_mask = 0;
    if (sprite_tile_count > 1) {
        uint32_t p = 2;
        while (p < sprite_tile_count) p *= 2;
        sprite_tile_mask = p - 1;
    }

    for (uint64_t t = 0; t < game_tiles; t++) convert_fix_tile(game_fix_rom + t * 32, fix_tiles_game + t * 64);
    fix_game_tile_count = game_tiles;
    for (uint32_t t = 0; t < 4096; t++) convert_fix_tile(system_fix_rom + t * 32, fix_tiles_system + t * 64);

    std::memcpy(zoom_table, zoom_rom, sizeof zoom_table);
    for (int b = 0; b < 2; b++)
        for (int i = 0; i < 4096; i++) palette_argb[b][i] = 0xFF040404u;
    return 0;
}

void gfx_free() {
    std::free(sprite_tiles);
    std::free(fix_tiles_game);
    std::free(fix_tiles_system);
    sprite_tiles = nullptr;
    fix_tiles_game = nullptr;
    fix_tiles_system = nullptr;
}

void fix_select(int system) { fix_source_system = system; }
