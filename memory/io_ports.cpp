// The I/O block 0x300000-0x3FFFFF (less the video registers): input and
// status ports, the sound latches, the calendar's control port, the system
// latches and the watchdog. Every 128 KB block is mirrored throughout, and
// within a block only bit 0 of the address (even or odd) matters, except
// where noted. All inputs are active-low: a pressed button reads 0.
#include "main/input_state.h"
#include "memory/io_internal.h"
#include "memory/memory.h"
#include "sound/sound.h"
#include "video/video.h"
#include <cstring>

uint8_t io_input_state[INPUT_BYTES];
int32_t system_type_bit;

namespace {

constexpr uint32_t block_mask = 0xFE0000;

uint8_t low_when(uint8_t pressed, int bit) { return pressed ? 0 : (uint8_t)(1 << bit); }

uint8_t status_a() {
    return (uint8_t)(low_when(io_input_state[INPUT_COIN], 0) | low_when(io_input_state[INPUT_COIN2], 1) |
                     low_when(io_input_state[INPUT_SERVICE], 2) | 0x38 | rtc_tp() << 6 | rtc_data_out() << 7);
}

uint8_t status_b() {
    return (uint8_t)(low_when(io_input_state[INPUT_START], 0) | low_when(io_input_state[INPUT_SELECT], 1) |
                     low_when(io_input_state[INPUT_START2], 2) | low_when(io_input_state[INPUT_SELECT2], 3) |
                     0x70 | (system_type_bit ? 0x80 : 0));
}

// Latch n = (address >> 1) & 7; address bit 4 clear turns it on. The latches
// hold nothing themselves: each write throws its switch again.
void latch_write(uint32_t address) {
    int on = (address & 0x10) ? 0 : 1;
    switch ((address >> 1) & 7) {
    case 1:
        select_vector_page(on);
        break;
    case 5:
        fix_select(on);
        sound_select_rom(on);
        break;
    case 6:
        set_backup_ram_lock(on);
        break;
    case 7:
        palette_select_bank(on);
        break;
    default:  // latches 0, 2, 3, 4 switch nothing here
        break;
    }
}

}  // namespace

uint8_t port_read8(uint32_t address) {
    int odd = address & 1;
    switch (address & block_mask) {
    case 0x300000:
        if (!odd) return (uint8_t)~io_input_state[INPUT_P1];
        if (address & 0x80) return io_input_state[INPUT_TEST] ? 0x3F : 0xBF;
        return 0xFF;
    case 0x320000:
        return odd ? status_a() : sound_reply_read();
    case 0x340000:
        return odd ? 0xFF : (uint8_t)~io_input_state[INPUT_P2];
    case 0x380000:
        return odd ? 0xFF : status_b();
    default:
        return 0xFF;
    }
}

void port_write8(uint32_t address, uint8_t value) {
    int odd = address & 1;
    switch (address & block_mask) {
    case 0x300000:
        if (odd) watchdog_kick();
        break;
    case 0x320000:
        if (!odd) sound_command_write(value);
        break;
    case 0x380000:
        if (odd && (address & 0x7F) == 0x51) rtc_control_write(value);
        break;
    case 0x3A0000:
        if (odd) latch_write(address);
        break;
    default:
        break;
    }
}

void set_input_state(const input_state *state) { std::memcpy(io_input_state, state->bytes, sizeof io_input_state); }

void io_reset(int system_type) {
    system_type_bit = system_type;
    std::memset(io_input_state, 0, sizeof io_input_state);
    rtc_reset();
}
