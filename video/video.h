// Video: registers and video RAM, display-position timer, vertical blank,
// palette, tile conversion and the line renderer.
#pragma once
#include <cstdint>

uint16_t video_reg_read(uint32_t address);
void video_reg_write(uint32_t address, uint16_t value);
void video_reset();
int64_t get_timer_due();
void timer_fire();
void video_vblank();

uint16_t palette_read(uint32_t address);
void palette_write(uint32_t address, uint16_t value);
void palette_select_bank(int bank);

int gfx_init(const uint8_t *sprite_rom, uint64_t sprite_size, const uint8_t *game_fix_rom,
             uint64_t game_fix_size, const uint8_t *system_fix_rom, const uint8_t *zoom_rom);
void gfx_free();
void fix_select(int system);

void render_line(int y, uint32_t *row);
