/*
 * Records each device access in one shared list and answers with values computed from the address,
 * or from a small palette array that keeps what was written. Tests reset this state first, then
 * compare the list with the calls they expect.
 */
#include "tests/memory/fake_devices.h"
#include <cstring>
#include "memory/memory.h"
#include "video/video.h"

std::vector<device_call> device_calls;
uint16_t fake_palette[0x1000];
std::function<void(uint32_t, uint16_t)> on_video_write;
int64_t watchdog_deadline = 0;

uint16_t fake_video_word(uint32_t address) { return uint16_t(0xB000 | (address & 0x0FFF)); }
uint8_t fake_port_byte(uint32_t address) { return uint8_t(0x40 ^ address); }

// Leaves watchdog_deadline alone; a test that checks it sets its own starting value.
void reset_fake_devices() {
    device_calls.clear();
    std::memset(fake_palette, 0, sizeof fake_palette);
    on_video_write = nullptr;
}

uint16_t video_reg_read(uint32_t address) {
    device_calls.push_back({"video_read", address, 0});
    return fake_video_word(address);
}

void video_reg_write(uint32_t address, uint16_t value) {
    device_calls.push_back({"video_write", address, value});
    // Calling an empty std::function throws, hence the check. The hook already finds its own write
    // in the log.
    if (on_video_write) on_video_write(address, value);
}

uint16_t palette_read(uint32_t address) {
    device_calls.push_back({"palette_read", address, 0});
    // Drops the lane bit and repeats every 8 KB: 0x400002 is entry 1 and 0x7FFFFE is entry 0xFFF.
    return fake_palette[(address & 0x1FFF) >> 1];
}

void palette_write(uint32_t address, uint16_t value) {
    device_calls.push_back({"palette_write", address, value});
    fake_palette[(address & 0x1FFF) >> 1] = value;
}

uint8_t port_read8(uint32_t address) {
    device_calls.push_back({"port_read", address, 0});
    return fake_port_byte(address);
}

void port_write8(uint32_t address, uint8_t value) { device_calls.push_back({"port_write", address, value}); }
