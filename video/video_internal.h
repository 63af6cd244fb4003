// Video state shared between the register file, the palette, the tile
// stores and the line renderer; tests include it to set up scenes.
#pragma once
#include <cstdint>

// Video RAM: 0x0000-0x7FFF as they are, 0x8000-0x87FF mirrored through
// 0x8000-0xFFFF for any index with bit 15 set.
extern uint16_t vram[65536];
extern uint16_t vram_address;
extern uint16_t vram_modulo;
extern uint8_t video_mode;  // 0x10 timer irq, 0x20 reload on low word, 0x40 reload at vblank, 0x80 repeat
extern uint8_t anim_disabled;
extern uint8_t anim_speed;
extern uint8_t anim_countdown;
extern uint8_t anim_counter;
extern uint32_t timer_reload;  // period is 2 x (reload + 1) clocks; 0xFFFFFFFF never
extern int64_t timer_due;      // INT64_MAX when idle

// The word index a VRAM address register value reaches.
inline uint32_t vram_index(uint32_t address) {
    return (address & 0x8000) ? 0x8000 | (address & 0x7FF) : address & 0x7FFF;
}

// Palette: two banks of 4,096 colour words and their 0xAARRGGBB colours.
extern uint16_t palette_ram[2][4096];
extern uint32_t palette_argb[2][4096];
extern int32_t palette_bank;
uint32_t palette_convert(uint16_t word);

// Converted tiles: sprites 16 x 16 and fix 8 x 8, one colour index a byte.
extern uint8_t *sprite_tiles;
extern uint32_t sprite_tile_count;
extern uint32_t sprite_tile_mask;
extern uint8_t *fix_tiles_system;  // always 4,096 tiles once converted
extern uint8_t *fix_tiles_game;
extern uint64_t fix_game_tile_count;
extern uint8_t zoom_table[65536];
extern int32_t fix_source_system;

// Packed ROM tile (128 or 32 bytes) to one byte per pixel (256 or 64).
void convert_sprite_tile(const uint8_t *packed, uint8_t *out);
void convert_fix_tile(const uint8_t *packed, uint8_t *out);

// Which of the 16 positions of a tile row horizontal shrink h keeps.
extern const uint8_t hshrink_mask[16][16];
