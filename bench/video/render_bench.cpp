// Renders full frames of a busy scene: all 381 sprites in use, more than 96
// of them on most lines (so the per-line limit is reached), a mix of shrink,
// flips, chains and auto-animation, and a fix layer with tiles everywhere.
// render_line and the renderer it replaced (render_baseline.cpp) draw the
// same frames, which must be equal, and are timed in turns in one run; the
// best of the rounds counts. Then the same without the fix layer, as a game
// shows its sprites. Prints frames per second, nanoseconds per line, the
// share of one 59.19 Hz frame that rendering takes, and the speed-up.
// Run: render_bench [frames a round] [sprite tiles] [rounds]
#include "bench/video/render_baseline.h"
#include "video/video.h"
#include "video/video_internal.h"
#include "tests/video/tile_pack.h"
#include <chrono>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <random>
#include <vector>

static uint32_t frame[224 * 320], baseline_frame[224 * 320];

using renderer = void (*)(int, uint32_t *);

// Seconds for `frames` frames, the animation counter stepping each frame.
static double time_frames(renderer draw, uint32_t *out, int frames) {
    auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; f++) {
        anim_counter = (uint8_t)f;
        for (int y = 0; y < 224; y++) draw(y, out + y * 320);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

static void measure(const char *scene, int frames, int rounds) {
    // Both renderers draw every animation phase alike.
    for (int f = 0; f < 8; f++) {
        anim_counter = (uint8_t)f;
        for (int y = 0; y < 224; y++) {
            render_line(y, frame + y * 320);
            baseline_render_line(y, baseline_frame + y * 320);
        }
        if (std::memcmp(frame, baseline_frame, sizeof frame) != 0) {
            std::fprintf(stderr, "error: %s: render_line and the baseline differ\n", scene);
            std::exit(1);
        }
    }
    double best = 1e9, best_baseline = 1e9;
    for (int r = 0; r < rounds; r++) {
        best_baseline = std::min(best_baseline, time_frames(baseline_render_line, baseline_frame, frames));
        best = std::min(best, time_frames(render_line, frame, frames));
    }
    std::printf("render_bench: %s, %d frames a round, best of %d rounds:\n", scene, frames, rounds);
    for (auto [name, s] : {std::pair{"baseline   ", best_baseline}, std::pair{"render_line", best}})
        std::printf("  %s %7.0f frames/s  %5.0f ns/line  %5.2f%% of a 59.19 Hz frame\n", name, frames / s,
                    s * 1e9 / (frames * 224.0), 100.0 * 59.185606 * s / frames);
    std::printf("  speed-up %.2fx\n", best_baseline / best);
}

int main(int argc, char **argv) {
    int frames = argc > 1 ? std::atoi(argv[1]) : 10;
    int tile_count = argc > 2 ? std::atoi(argv[2]) : 4096;
    int rounds = argc > 3 ? std::atoi(argv[3]) : 100;
    std::mt19937 rng(2024);

    // 4,096 sprite tiles, each a disc of random colours on a transparent
    // ground (as drawn sprites are), and fix sets of random pixels.
    std::vector<uint8_t> sprites(4096 * 128), game_fix(1024 * 32), system_fix(131072), zoom(65536);
    for (int t = 0; t < 4096; t++) {
        uint8_t px[256];
        int cx = (int)(rng() % 16), cy = (int)(rng() % 16), r2 = 16 + (int)(rng() % 100);
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++)
                px[16 * y + x] = (x - cx) * (x - cx) + (y - cy) * (y - cy) < r2 ? (uint8_t)(1 + rng() % 15) : 0;
        pack_sprite_tile(px, &sprites[t * 128]);
    }
    for (auto &b : system_fix) b = (uint8_t)rng();
    for (auto &b : game_fix) b = (uint8_t)rng();
    for (int v = 0; v < 256; v++)
        for (int n = 0; n < 256; n++) zoom[v * 256 + n] = (uint8_t)(n * (v + 1) / 256);
    gfx_init(sprites.data(), sprites.size(), game_fix.data(), game_fix.size(), system_fix.data(), zoom.data());
    video_reset();
    for (int i = 0; i < 8192; i++) palette_write(0x400000 + 2 * (i & 4095), (uint16_t)rng());

    for (int j = 0; j < 381; j++) {
        bool chain = j % 4 != 0;  // chains of four columns
        int h = j % 7 == 0 ? (int)(rng() % 16) : 15;
        int v = j % 5 == 0 ? 0x80 + (int)(rng() % 128) : 0xFF;
        int size = 4 + (int)(rng() % 5);  // 64-128 lines tall
        int top = 16 + (int)(rng() % 224);
        vram[VRAM_SPRITE_SHRINK + j] = (uint16_t)(h << 8 | v);
        vram[VRAM_SPRITE_HEIGHT + j] = (uint16_t)((chain ? 0x40 : 0) | ((512 - top) & 0x1FF) << 7 | size);
        vram[VRAM_SPRITE_X + j] = (uint16_t)((rng() % 512) << 7);
        for (int n = 0; n < 32; n++) {
            vram[64 * j + 2 * n] = (uint16_t)(rng() % tile_count);
            vram[64 * j + 2 * n + 1] = (uint16_t)((rng() % 256) << 8 | (rng() % 16 == 0 ? 8 : 0) | (rng() & 3));
        }
    }
    for (int i = 0; i < 40 * 32; i++) vram[VRAM_FIX_MAP + i] = (uint16_t)rng();

    // How busy the scene is: sprites on each line, before the limit.
    long on_lines = 0, limited = 0;
    for (int y = 0; y < 224; y++) {
        int line = y + 16, count = 0, size = 0, top = 0;
        for (int j = 0; j < 381; j++) {
            uint16_t hw = vram[VRAM_SPRITE_HEIGHT + j];
            if (!(hw & 0x40)) {
                size = hw & 0x3F;
                top = 512 - (hw >> 7);
            }
            if (!size) continue;
            int bottom = (top + (size < 32 ? size : 32) * 16 - 1) & 0x1FF;
            bool on = top <= bottom ? (line >= top && line <= bottom) : (line >= top || line <= bottom);
            count += on;
        }
        on_lines += count < 96 ? count : 96;
        limited += count > 96;
    }

    std::printf("render_bench: %.1f sprites on a line on average, %ld of 224 lines over the limit\n",
                (double)on_lines / 224, limited);
    measure("heavy scene", frames, rounds);
    // The game's fix set has 1,024 tiles: tile 4,095 draws nothing.
    fix_select(0);
    for (int i = 0; i < 40 * 32; i++) vram[VRAM_FIX_MAP + i] = 0x0FFF;
    measure("heavy scene, no fix layer", frames, rounds);
    gfx_free();
    return 0;
}
