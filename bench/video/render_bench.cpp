// Renders full frames of a busy scene: all 381 sprites in use, more than 96
// of them on most lines (so the per-line limit is reached), a mix of shrink,
// flips, chains and auto-animation, and a fix layer with tiles everywhere.
// Prints frames per second, nanoseconds per line, and the share of one
// 59.19 Hz frame that rendering takes.
#include "video/video.h"
#include "video/video_internal.h"
#include "tests/video/tile_pack.h"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

static uint32_t frame[224 * 320];

int main(int argc, char **argv) {
    int frames = argc > 1 ? std::atoi(argv[1]) : 2000;
    int tile_count = argc > 2 ? std::atoi(argv[2]) : 4096;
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
        vram[0x8000 + j] = (uint16_t)(h << 8 | v);
        vram[0x8200 + j] = (uint16_t)((chain ? 0x40 : 0) | ((512 - top) & 0x1FF) << 7 | size);
        vram[0x8400 + j] = (uint16_t)((rng() % 512) << 7);
        for (int n = 0; n < 32; n++) {
            vram[64 * j + 2 * n] = (uint16_t)(rng() % tile_count);
            vram[64 * j + 2 * n + 1] = (uint16_t)((rng() % 256) << 8 | (rng() % 16 == 0 ? 8 : 0) | (rng() & 3));
        }
    }
    for (int i = 0; i < 40 * 32; i++) vram[0x7000 + i] = (uint16_t)rng();

    // How busy the scene is: sprites on each line, before the limit.
    long on_lines = 0, limited = 0;
    for (int y = 0; y < 224; y++) {
        int line = y + 16, count = 0, size = 0, top = 0;
        for (int j = 0; j < 381; j++) {
            uint16_t hw = vram[0x8200 + j];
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

    for (int y = 0; y < 224; y++) render_line(y, frame + y * 320);  // warm up
    auto start = std::chrono::steady_clock::now();
    uint32_t check = 0;
    for (int f = 0; f < frames; f++) {
        anim_counter = (uint8_t)f;
        for (int y = 0; y < 224; y++) render_line(y, frame + y * 320);
        check += frame[(f * 7919) % (224 * 320)];
    }
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double fps = frames / s;
    std::printf("render_bench: %d frames, %.1f sprites on a line on average, %ld of 224 lines over the limit\n",
                frames, (double)on_lines / 224, limited);
    std::printf("render_bench: %.0f frames/s, %.0f ns/line, %.2f%% of a 59.19 Hz frame (checksum %08x)\n", fps,
                s * 1e9 / (frames * 224.0), 100.0 * 59.185606 / fps, check);
    gfx_free();
    return 0;
}
