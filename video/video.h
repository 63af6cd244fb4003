// Video: registers and video RAM, display-position timer, vertical blank,
// palette, tile conversion and the line renderer.
#pragma once
#include <cstdint>

// --- The display and its timing (constants) ---

// The visible picture: 320 x 224 pixels, display lines 16 to 239.
inline constexpr int32_t SCREEN_WIDTH = 320, SCREEN_HEIGHT = 224;
// 68000 clocks: 768 a display line, 264 lines a frame.
inline constexpr int64_t CPU_CLOCKS_PER_SECOND = 12000000;
inline constexpr int64_t LINE_CLOCKS = 768, FRAME_LINES = 264, FRAME_CLOCKS = LINE_CLOCKS * FRAME_LINES;
// CPU_CLOCKS_PER_SECOND / FRAME_CLOCKS, as the pacing reckons it.
inline constexpr double FRAMES_PER_SECOND = 59.185606;

// --- Video RAM areas (read by render.cpp) ---

// Video RAM word indexes of the areas the line renderer reads. Sprite j's
// tile map is the 64 words from 64 x j; its attribute words are one per
// sprite in each table; the fix map is 40 columns of 32 rows, column-major.
inline constexpr uint32_t VRAM_SPRITE_SHRINK = 0x8000;  // horizontal and vertical shrink
inline constexpr uint32_t VRAM_SPRITE_HEIGHT = 0x8200;  // Y code, chain bit and size
inline constexpr uint32_t VRAM_SPRITE_X = 0x8400;       // x in bits 15-7
inline constexpr uint32_t VRAM_FIX_MAP = 0x7000;        // column c, row r at 32c + r

// --- Registers, display-position timer and vertical blank (video_regs.cpp) ---

uint16_t video_reg_read(uint32_t address);
void video_reg_write(uint32_t address, uint16_t value);
void video_reset();
int64_t get_timer_due();
void timer_fire();
void video_vblank();

// --- Palette (palette.cpp) ---

uint16_t palette_read(uint32_t address);
void palette_write(uint32_t address, uint16_t value);
void palette_select_bank(int bank);

// --- Tile conversion and the fix-tile switch (tiles.cpp) ---

int gfx_init(const uint8_t *sprite_rom, uint64_t sprite_size, const uint8_t *game_fix_rom,
             uint64_t game_fix_size, const uint8_t *system_fix_rom, const uint8_t *zoom_rom);
void gfx_free();
void fix_select(int system);

// --- Line renderer (render.cpp) ---

void render_line(int y, uint32_t *row);
