// The line renderer: backdrop, up to 96 sprites of the line in sprite-table
// order, then the fix layer, into one row of the frame buffer.
//
// The row is first built as colour numbers (palette x 16 + index) in a
// line buffer with room on both sides, so that a sprite row is blended
// sixteen positions at a time with no clipping and no branch on a pixel; the
// colours are looked up once per position at the end. The backdrop is colour
// number 4,095, the same entry that palette 255 index 15 reads. The work is
// done in passes: the walk finds the line's sprites, the placing works out
// each one's tile row and position, the drawing blends them in order. The
// passes are kept out of line, each with the registers to itself.
#include "video/video.h"
#include "video/video_internal.h"
#include <cstddef>
#include <cstring>

// Row h keeps the first h + 1 positions of 8, 4, 12, 2, 14, 6, 10, 0, 9, 3,
// 15, 7, 13, 1, 11, 5, so that a shrunk tile drops pixels evenly.
constexpr uint8_t hshrink_mask[16][16] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0},
    {0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0},
    {0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0},
    {0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0, 0, 1, 0, 1, 0},
    {0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0},
    {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0},
    {1, 0, 1, 0, 1, 0, 1, 0, 1, 1, 1, 0, 1, 0, 1, 0},
    {1, 0, 1, 1, 1, 0, 1, 0, 1, 1, 1, 0, 1, 0, 1, 0},
    {1, 0, 1, 1, 1, 0, 1, 0, 1, 1, 1, 0, 1, 0, 1, 1},
    {1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1, 0, 1, 0, 1, 1},
    {1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1},
    {1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1},
    {1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
};

namespace {

// For each flip and shrink, the source pixel of the i-th kept position;
// positions past the h + 1 kept ones read byte 16, which is transparent.
struct shrink_sources {
    uint8_t pixel[2][16][16];
};

constexpr shrink_sources build_shrink_sources() {
    shrink_sources s{};
    for (int h = 0; h < 16; h++) {
        int n = 0;
        for (int k = 0; k < 16; k++)
            if (hshrink_mask[h][k]) {
                s.pixel[0][h][n] = (uint8_t)k;
                s.pixel[1][h][n] = (uint8_t)(15 - k);
                n++;
            }
        for (; n < 16; n++) s.pixel[0][h][n] = s.pixel[1][h][n] = 16;
    }
    return s;
}

constexpr shrink_sources shrink_source = build_shrink_sources();

constexpr int SPRITES = 381;
constexpr int SPRITES_PER_LINE = 96;
constexpr uint16_t BACKDROP = 4095;

// The line buffer: positions -16 to 335. A sprite at x 497-511 is drawn from
// x - 512 and one at x <= 319 may reach 334; only 0-319 are kept.
constexpr int PAD = 16;
struct line_buffer {
    alignas(16) uint16_t colour[PAD + SCREEN_WIDTH + PAD];
    uint16_t *at(int position) { return colour + PAD + position; }
};

typedef uint8_t pixels8 __attribute__((vector_size(8)));
typedef uint16_t colours8 __attribute__((vector_size(16)));

// Eight colour indices (byte i of bits = position i) over out[0..7]: index
// 0 keeps what is there, any other becomes base + index. Always blending
// costs less than testing for transparent runs, which mispredicts.
inline void blend8(uint16_t *out, uint64_t bits, uint16_t base) {
    pixels8 p8;
    std::memcpy(&p8, &bits, 8);
    colours8 p = __builtin_convertvector(p8, colours8);
    colours8 old;
    std::memcpy(&old, out, 16);
    colours8 drawn = p != 0 ? p | base : old;
    std::memcpy(out, &drawn, 16);
}

inline void blend16(uint16_t *out, uint64_t left, uint64_t right, uint16_t base) {
    blend8(out, left, base);
    blend8(out + 8, right, base);
}

typedef uint16_t words8 __attribute__((vector_size(16)));
typedef int16_t flags8 __attribute__((vector_size(16)));

// Bit k set for each lane k whose flag is set (all ones) in a, bit 8 + k
// for each lane k set in b.
inline uint32_t lane_bits(flags8 a, flags8 b) {
    words8 m = ((words8)a & (words8){1, 2, 4, 8, 16, 32, 64, 128}) |
               ((words8)b & (words8){0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000, 0x4000, 0x8000});
    m |= __builtin_shufflevector(m, m, 4, 5, 6, 7, 0, 1, 2, 3);
    m |= __builtin_shufflevector(m, m, 2, 3, 0, 1, 6, 7, 4, 5);
    m |= __builtin_shufflevector(m, m, 1, 0, 3, 2, 5, 4, 7, 6);
    return m[0];
}

// The numbers of the sprites on the line, in table order, up to the 96th
// (the 97th ends the walk); their count. A chained sprite keeps its head's
// height and position, so it is on the line exactly when its head is.
__attribute__((noinline)) int find_line_sprites(int line, uint16_t *found) {
    const uint16_t *height_words = vram + VRAM_SPRITE_HEIGHT;
    int count = 0;
    uint64_t carry = 0;  // whether the run at the end of the previous 64 is on
    for (int first = 0; first < SPRITES; first += 64) {
        // Bit k of each mask: sprite first + k is a head, or a head on the
        // line. The last eight read the words after sprite 380 too.
        uint64_t heads = 0, on_heads = 0;
        for (int k = 0; k < 64 && first + k < SPRITES; k += 8) {
            words8 height;
            std::memcpy(&height, height_words + first + k, 16);
            const flags8 head = (height & 0x40) == 0;
            // The sprite covers the lines top .. top + min(size, 32) x 16 - 1
            // with top = 512 - Y code, wrapping past line 511: the line is on
            // it when its distance below the top, counted modulo 512 (so at
            // most 511), is less than size x 16.
            const flags8 lines = (flags8)((height & 0x3F) << 4);
            const flags8 d = (flags8)((height >> 7) + (uint16_t)(line - 512)) & 0x1FF;
            const uint32_t bits = lane_bits(head, head & (d < lines));
            heads |= (uint64_t)(bits & 0xFF) << k;
            on_heads |= (uint64_t)(bits >> 8) << k;
        }
        if (first + 64 > SPRITES) {
            // Past sprite 380: heads that are never on the line.
            const uint64_t real = ~0ull >> (first + 64 - SPRITES);
            heads |= ~real;
            on_heads &= real;
        }
        // Each on head's run of chained sprites: the sum ripples through the
        // chained bits that follow the head and flips them.
        const uint64_t chained = ~heads;
        const uint64_t on = on_heads | (((chained + (on_heads << 1) + carry) ^ chained) & chained);
        carry = on >> 63;
        for (uint64_t bits = on; bits; bits &= bits - 1) {
            const int j = first + __builtin_ctzll(bits);
            // Its tile map, which the placing reads.
            __builtin_prefetch(vram + 64 * j);
            __builtin_prefetch(vram + 64 * j + 32);
            found[count++] = (uint16_t)j;
            if (count == SPRITES_PER_LINE) return count;
        }
    }
    return count;
}

// One sprite row ready to draw: where its tile row is, where it lands and
// with which colours and shrink.
struct sprite_row {
    const uint8_t *src;  // the converted tile row
    int32_t at;          // line buffer index of the first kept position
    uint16_t base;       // palette x 16
    uint8_t h;           // horizontal shrink
    uint8_t flip;        // horizontal flip
};

// Where each sprite of the line draws, in table order; the number of rows.
// The tile rows are fetched ahead of the drawing, since they lie anywhere in
// the store.
__attribute__((noinline)) int place_sprites(int line, const uint16_t *found, int count, sprite_row *rows) {
    const uint16_t *shrink_words = vram + VRAM_SPRITE_SHRINK;
    const uint16_t *height_words = vram + VRAM_SPRITE_HEIGHT;
    const uint16_t *x_words = vram + VRAM_SPRITE_X;
    const uint32_t anim8 = anim_counter & 7, anim4 = anim_counter & 3;
    const uint32_t tile_mask = sprite_tile_mask, tile_count = sprite_tile_count;
    int placed = 0;
    // A chained sprite on the line follows its predecessor in the list,
    // which is on the line too, having the same height and position; it
    // also shares the tile index and row within its tile column.
    int x = 0, h = 0, t = 0, row = 0;
    for (int i = 0; i < count; i++) {
        const int j = found[i];
        const uint16_t shrink = shrink_words[j];
        const uint16_t height = height_words[j];
        const int prev_h = h;
        h = (shrink >> 8) & 0xF;
        if (height & 0x40) {
            // One tile column to the right of the previous sprite.
            x = (x + prev_h + 1) & 0x1FF;
        } else {
            x = x_words[j] >> 7;
            const int v = shrink & 0xFF;
            const int size = height & 0x3F;
            const int d = (line - 512 + (height >> 7)) & 0x1FF;
            // The lower half (d 256-511) mirrors the upper half.
            int flip_half = -(d >> 8);
            int n = (d ^ flip_half) & 0xFF;
            if (size > 32) {
                const int period = 2 * (v + 1);
                const int m = n % period;
                if (m > v) {
                    n = period - 1 - m;
                    flip_half = ~flip_half;
                } else {
                    n = m;
                }
            }
            const uint8_t e = zoom_table[v * 256 + n];
            t = (e >> 4) ^ (flip_half & 0x1F);
            row = (e & 0xF) ^ (flip_half & 0xF);
        }
        if (x >= 320 && x <= 496) continue;  // counted, not drawn

        const uint16_t w0 = vram[64 * j + 2 * t];
        const uint16_t w1 = vram[64 * j + 2 * t + 1];
        uint32_t tile = w0 | (((uint32_t)w1 << 12) & 0xF0000);
        if (w1 & 8)
            tile = (tile & ~7u) | anim8;
        else if (w1 & 4)
            tile = (tile & ~3u) | anim4;
        const int r = row ^ ((w1 & 2) ? 0xF : 0);
        tile &= tile_mask;

        if (tile >= tile_count) continue;
        const uint8_t *src = sprite_tiles + (size_t)tile * 256 + r * 16;
        __builtin_prefetch(src);
        // Kept positions i land on x + i (mod 512); x 497-511 starts off the
        // left edge.
        const int position = x <= 319 ? x : x - 512;
        rows[placed++] = {src, position, (uint16_t)((w1 >> 8) * 16), (uint8_t)h, (uint8_t)(w1 & 1)};
    }
    return placed;
}

__attribute__((noinline)) void draw_sprites(int line, line_buffer &buf) {
    // The counts outlive the stores at shutdown; no store, nothing to draw.
    if (!sprite_tiles) return;
    uint16_t found[SPRITES_PER_LINE];
    sprite_row rows[SPRITES_PER_LINE];
    const int count = place_sprites(line, found, find_line_sprites(line, found), rows);
    for (int i = 0; i < count; i++) {
        const sprite_row &s = rows[i];
        uint64_t left, right;
        std::memcpy(&left, s.src, 8);
        std::memcpy(&right, s.src + 8, 8);
        if (s.h == 15) {
            // Mirrored without a branch: in a busy scene flips are as
            // likely as not.
            const uint64_t flip = -(uint64_t)s.flip;
            const uint64_t l = (left & ~flip) | (__builtin_bswap64(right) & flip);
            right = (right & ~flip) | (__builtin_bswap64(left) & flip);
            left = l;
        } else {
            // The kept pixels gathered in order; the rest read byte 16, 0.
            alignas(16) uint8_t row[32] = {};
            std::memcpy(row, s.src, 16);
            const uint8_t *source = shrink_source.pixel[s.flip][s.h];
            left = right = 0;
            for (int k = 0; k < 8; k++) {
                left |= (uint64_t)row[source[k]] << 8 * k;
                right |= (uint64_t)row[source[k + 8]] << 8 * k;
            }
        }
        blend16(buf.at(s.at), left, right, s.base);
    }
}

__attribute__((noinline)) void draw_fix(int line, line_buffer &buf) {
    const uint8_t *set;
    uint64_t count;
    if (fix_source_system) {
        set = fix_tiles_system;
        count = 4096;
    } else {
        set = fix_tiles_game;
        count = fix_game_tile_count;
    }
    if (!set) return;  // before conversion or after the stores are freed
    const uint16_t *map = vram + VRAM_FIX_MAP + (line >> 3);
    const int tile_row = line & 7;
    for (int c = 0; c < 40; c++) {
        const uint16_t e = map[32 * c];
        const uint32_t tile = e & 0xFFF;
        if (tile >= count) continue;
        uint64_t bits;
        std::memcpy(&bits, set + (size_t)tile * 64 + tile_row * 8, 8);
        if (bits) blend8(buf.at(8 * c), bits, (uint16_t)((e >> 12) * 16));
    }
}

}  // namespace

void render_line(int y, uint32_t *row) {
    const uint32_t *pal = palette_argb[palette_bank];
    const int line = y + 16;
    line_buffer buf;
    uint16_t *colour = buf.at(0);
    for (int i = 0; i < SCREEN_WIDTH; i++) colour[i] = BACKDROP;
    draw_sprites(line, buf);
    draw_fix(line, buf);
    for (int i = 0; i < SCREEN_WIDTH; i += 4) {
        uint64_t four;
        std::memcpy(&four, colour + i, 8);
        row[i] = pal[four & 0xFFFF];
        row[i + 1] = pal[(four >> 16) & 0xFFFF];
        row[i + 2] = pal[(four >> 32) & 0xFFFF];
        row[i + 3] = pal[four >> 48];
    }
}
