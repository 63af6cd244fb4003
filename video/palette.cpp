// Palette RAM: two banks of 4,096 colour words, with each word converted
// once on write into the 0xAARRGGBB table the renderer draws from.
#include "video/video.h"
#include "video/video_internal.h"

uint16_t palette_ram[2][4096];
uint32_t palette_argb[2][4096];
int32_t palette_bank;

// Colour word: bit 15 dark, bits 14/13/12 the lowest bit of the 5-bit red,
// green and blue, bits 11-8/7-4/3-0 their upper four bits. The dark bit
// supplies the sixth (lowest) bit of each component, inverted.
uint32_t palette_convert(uint16_t v) {
    uint32_t n = (v & 0x8000) ? 0 : 1;
    uint32_t r6 = ((v >> 8) & 0xF) << 2 | ((v >> 14) & 1) << 1 | n;
    uint32_t g6 = ((v >> 4) & 0xF) << 2 | ((v >> 13) & 1) << 1 | n;
    uint32_t b6 = (v & 0xF) << 2 | ((v >> 12) & 1) << 1 | n;
    uint32_t r8 = r6 * 255 / 63, g8 = g6 * 255 / 63, b8 = b6 * 255 / 63;
    return 0xFF000000u | r8 << 16 | g8 << 8 | b8;
}

uint16_t palette_read(uint32_t address) {
    return palette_ram[palette_bank][(address >> 1) & 0xFFF];
}

void palette_write(uint32_t address, uint16_t value) {
    uint32_t i = (address >> 1) & 0xFFF;
    palette_ram[palette_bank][i] = value;
    palette_argb[palette_bank][i] = palette_convert(value);
}

void palette_select_bank(int bank) { palette_bank = bank & 1; }
