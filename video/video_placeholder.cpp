// Placeholder video until the video chip is built: registers read as all
// ones, the timer never fires and every row is drawn black.
#include "video/video.h"
#include <cstdint>

uint16_t video_reg_read(uint32_t) { return 0xFFFF; }
void video_reg_write(uint32_t, uint16_t) {}
void video_reset() {}
int64_t get_timer_due() { return INT64_MAX; }
void timer_fire() {}
void video_vblank() {}
uint16_t palette_read(uint32_t) { return 0xFFFF; }
void palette_write(uint32_t, uint16_t) {}
void palette_select_bank(int) {}
int gfx_init(const uint8_t *, uint64_t, const uint8_t *, uint64_t, const uint8_t *, const uint8_t *) { return 0; }
void gfx_free() {}
void fix_select(int) {}
void render_line(int, uint32_t *row) {
    for (int x = 0; x < 320; x++) row[x] = 0xFF000000u;
}
