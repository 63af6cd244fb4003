// The line renderer as it was before its sprite rows were drawn through a
// line buffer of colour numbers: the benchmark's baseline, run side by side
// with render_line on the same scene. Not part of the program.
#include "bench/video/render_baseline.h"
#include "video/video.h"
#include "video/video_internal.h"
#include <cstddef>

// For each flip and shrink, the source pixel of the i-th kept position, so
// drawing walks h + 1 output pixels with no mask test.
struct shrink_sources {
    uint8_t pixel[2][16][16];
};

static shrink_sources build_shrink_sources() {
    shrink_sources s{};
    for (int h = 0; h < 16; h++) {
        int n = 0;
        for (int k = 0; k < 16; k++)
            if (hshrink_mask[h][k]) {
                s.pixel[0][h][n] = (uint8_t)k;
                s.pixel[1][h][n] = (uint8_t)(15 - k);
                n++;
            }
    }
    return s;
}

// Built at start-up: the mask table is defined with the renderer.
static const shrink_sources shrink_source = build_shrink_sources();

static constexpr int SPRITES = 381;
static constexpr int SPRITES_PER_LINE = 96;

// Draws kept positions first..end-1 of one tile row; out is the pixel of
// position first.
static inline void draw_shrunk(uint32_t *__restrict out, const uint8_t *__restrict src,
                               const uint8_t *__restrict source, const uint32_t *__restrict colours, int first,
                               int end) {
    for (int i = first; i < end; i++) {
        uint8_t p = src[source[i]];
        if (p) out[i - first] = colours[p];
    }
}

// The common unshrunk case: all sixteen pixels, in order or mirrored.
static inline void draw_full(uint32_t *__restrict out, const uint8_t *__restrict src,
                             const uint32_t *__restrict colours, int first, int end, bool flip) {
    if (flip) {
        for (int i = first; i < end; i++) {
            uint8_t p = src[15 - i];
            if (p) out[i - first] = colours[p];
        }
    } else {
        for (int i = first; i < end; i++) {
            uint8_t p = src[i];
            if (p) out[i - first] = colours[p];
        }
    }
}

static void baseline_draw_sprites(int line, const uint32_t *pal, uint32_t *row) {
    // The counts outlive the stores at shutdown; no store, nothing to draw.
    if (!sprite_tiles) return;
    const uint16_t *shrink_words = vram + VRAM_SPRITE_SHRINK;
    const uint16_t *height_words = vram + VRAM_SPRITE_HEIGHT;
    const uint16_t *x_words = vram + VRAM_SPRITE_X;
    int x = 0, size = 0, top = 0, v = 0, h = 0, on_line = 0;

    for (int j = 0; j < SPRITES; j++) {
        uint16_t shrink = shrink_words[j];
        uint16_t height = height_words[j];
        int prev_h = h;
        h = (shrink >> 8) & 0xF;
        if (height & 0x40) {
            // Chained: one tile column to the right of the previous sprite.
            x = (x + prev_h + 1) & 0x1FF;
        } else {
            x = x_words[j] >> 7;
            v = shrink & 0xFF;
            size = height & 0x3F;
            top = 512 - (height >> 7);
        }
        if (size == 0) continue;

        // The sprite covers lines top .. top + height - 1, wrapping past
        // line 511; so the line is on it when its distance below the top,
        // counted modulo 512, is less than the height.
        int d = (line - top) & 0x1FF;
        if (d >= (size < 32 ? size : 32) * 16) continue;
        if (++on_line > SPRITES_PER_LINE) break;
        if (x >= 320 && x <= 496) continue;

        int n = d & 0xFF;
        bool lower = d & 0x100;
        if (lower) n ^= 0xFF;  // the lower half mirrors the upper half
        if (size > 32) {
            int period = 2 * (v + 1);
            int m = n % period;
            if (m > v) {
                n = period - 1 - m;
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

        uint16_t w0 = vram[64 * j + 2 * t];
        uint16_t w1 = vram[64 * j + 2 * t + 1];
        uint32_t tile = w0 | (((uint32_t)w1 << 12) & 0xF0000);
        if (w1 & 8)
            tile = (tile & ~7u) | (anim_counter & 7);
        else if (w1 & 4)
            tile = (tile & ~3u) | (anim_counter & 3);
        if (w1 & 2) r ^= 0xF;
        tile &= sprite_tile_mask;
        if (tile >= sprite_tile_count) continue;

        const uint8_t *src = sprite_tiles + (size_t)tile * 256 + r * 16;
        const uint32_t *colours = pal + (w1 >> 8) * 16;
        const uint8_t *source = shrink_source.pixel[w1 & 1][h];
        // Kept positions i land on x + i (mod 512); only 0-319 are drawn.
        int width = h + 1, first, end;
        if (x <= 319) {
            first = 0;
            end = 320 - x < width ? 320 - x : width;
        } else {
            first = 512 - x;  // x 497-511 starts off the left edge
            end = width;
        }
        uint32_t *out = row + (x <= 319 ? x : x - 512) + first;
        if (h == 15)
            draw_full(out, src, colours, first, end, w1 & 1);
        else
            draw_shrunk(out, src, source, colours, first, end);
    }
}

static void baseline_draw_fix(int line, const uint32_t *pal, uint32_t *row) {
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
    int tile_row = line & 7;
    for (int c = 0; c < 40; c++) {
        uint16_t e = map[32 * c];
        uint32_t tile = e & 0xFFF;
        if (tile >= count) continue;
        const uint8_t *src = set + (size_t)tile * 64 + tile_row * 8;
        const uint32_t *colours = pal + (e >> 12) * 16;
        uint32_t *out = row + 8 * c;
        for (int p = 0; p < 8; p++)
            if (src[p]) out[p] = colours[src[p]];
    }
}

void baseline_render_line(int y, uint32_t *row) {
    const uint32_t *pal = palette_argb[palette_bank];
    const int line = y + 16;
    const uint32_t backdrop = pal[4095];
    for (int i = 0; i < 320; i++) row[i] = backdrop;
    baseline_draw_sprites(line, pal, row);
    baseline_draw_fix(line, pal, row);
}
