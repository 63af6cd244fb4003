// The video chip's register file at 0x3C0000: VRAM access, the mode and
// auto-animation, the display-position timer, the interrupt acknowledge and
// the line counter; plus the vertical-blank event.
#include "exec/exec.h"
#include "main/main.h"
#include "video/video.h"
#include "video/video_internal.h"
#include <cstring>

uint16_t vram[65536];
uint16_t vram_address;
uint16_t vram_modulo = 1;
uint8_t video_mode;
uint8_t anim_disabled;
uint8_t anim_speed;
uint8_t anim_countdown;
uint8_t anim_counter;
uint32_t timer_reload;
int64_t timer_due = INT64_MAX;

static constexpr uint8_t MODE_TIMER_IRQ = 0x10;
static constexpr uint8_t MODE_RELOAD_ON_WRITE = 0x20;
static constexpr uint8_t MODE_RELOAD_AT_VBLANK = 0x40;
static constexpr uint8_t MODE_REPEAT = 0x80;

static int64_t timer_period() { return 2 * ((int64_t)timer_reload + 1); }

// Arms the timer one period from now, or idles it when the reload value
// means never. The running 68000 slice must end at the new due clock.
static void timer_reload_now() {
    if (timer_reload == 0xFFFFFFFFu) {
        timer_due = INT64_MAX;
        return;
    }
    timer_due = cpu_state.cycle_count + timer_period();
    cpu_stop_by(timer_due);
}

// Display line in bits 7-15 (lines 0-255 as 0x100-0x1FF, 256-263 as
// 0xF8-0xFF), the animation phase in bits 0-2.
static uint16_t line_counter() {
    int64_t line = (cpu_state.cycle_count - frame_start_clock) / LINE_CLOCKS;
    int64_t c = line + 0x100;
    if (c > 0x1FF) c = line - 8;
    return (uint16_t)(c << 7 | (anim_counter & 7));
}

uint16_t video_reg_read(uint32_t address) {
    switch (address & 6) {
    case 0:
    case 2:
        return vram[vram_index(vram_address)];
    case 4:
        return vram_modulo;
    default:
        return line_counter();
    }
}

void video_reg_write(uint32_t address, uint16_t value) {
    switch (address & 0xE) {
    case 0x0:
        vram_address = value;
        break;
    case 0x2:
        vram[vram_index(vram_address)] = value;
        vram_address = (uint16_t)(((vram_address + vram_modulo) & 0x7FFF) | (vram_address & 0x8000));
        break;
    case 0x4:
        vram_modulo = value;
        break;
    case 0x6:
        anim_speed = (uint8_t)(value >> 8);
        video_mode = (uint8_t)(value & 0xF0);
        anim_disabled = (value >> 3) & 1;
        break;
    case 0x8:
        timer_reload = (timer_reload & 0x0000FFFFu) | (uint32_t)value << 16;
        break;
    case 0xA:
        timer_reload = (timer_reload & 0xFFFF0000u) | value;
        if (video_mode & MODE_RELOAD_ON_WRITE) timer_reload_now();
        break;
    case 0xC:
        // Value bit 0 acknowledges level 3, bit 1 level 2, bit 2 level 1.
        if (value & 1) irq_pending &= (uint8_t)~4;
        if (value & 2) irq_pending &= (uint8_t)~2;
        if (value & 4) irq_pending &= (uint8_t)~1;
        sync_interpreter_irq();
        break;
    default:
        break;
    }
}

void video_reset() {
    std::memset(vram, 0, sizeof vram);
    vram_address = 0;
    vram_modulo = 1;
    anim_speed = 0;
    anim_countdown = 0;
    anim_counter = 0;
    anim_disabled = 0;
    video_mode = 0;
    timer_reload = 0;
    timer_due = INT64_MAX;
}

int64_t get_timer_due() { return timer_due; }

void timer_fire() {
    int64_t old_due = timer_due;
    timer_due = INT64_MAX;
    if (video_mode & MODE_TIMER_IRQ) irq_pending |= 2;
    // The repeat counts from the old due clock, so a late fire does not
    // drift the raster position of the next one.
    if ((video_mode & MODE_REPEAT) && timer_reload != 0xFFFFFFFFu && old_due != INT64_MAX) {
        timer_due = old_due + timer_period();
        cpu_stop_by(timer_due);
    }
}

void video_vblank() {
    irq_pending |= 1;
    if (!anim_disabled) {
        if (anim_countdown) {
            anim_countdown--;
        } else {
            anim_counter++;
            anim_countdown = anim_speed;
        }
    }
    if (video_mode & MODE_RELOAD_AT_VBLANK) timer_reload_now();
}
