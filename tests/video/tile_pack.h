// Test-side packers: one byte per pixel to the ROM formats, the inverse of
// the start-up conversion, for building larger scenes.
#pragma once
#include <cstdint>
#include <vector>

// 16 x 16 pixels (row-major) to the 128-byte sprite ROM tile.
inline void pack_sprite_tile(const uint8_t *px, uint8_t *out) {
    for (int i = 0; i < 128; i++) out[i] = 0;
    for (int r = 0; r < 16; r++)
        for (int x = 0; x < 16; x++) {
            uint8_t c = px[16 * r + x];
            uint8_t *half = out + (x < 8 ? 64 : 0) + 4 * r;
            int bit = x & 7;
            // plane bytes: 0 has value 1, 2 value 2, 1 value 4, 3 value 8
            half[0] |= ((c >> 0) & 1) << bit;
            half[2] |= ((c >> 1) & 1) << bit;
            half[1] |= ((c >> 2) & 1) << bit;
            half[3] |= ((c >> 3) & 1) << bit;
        }
}

// 8 x 8 pixels (row-major) to the 32-byte fix ROM tile.
inline void pack_fix_tile(const uint8_t *px, uint8_t *out) {
    static const int group[4] = {16, 24, 0, 8};
    for (int r = 0; r < 8; r++)
        for (int g = 0; g < 4; g++) out[group[g] + r] = (uint8_t)(px[8 * r + 2 * g] | px[8 * r + 2 * g + 1] << 4);
}
