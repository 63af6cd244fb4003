// Stand-ins for the devices behind the bus slow paths: they answer with
// known values and log every call, so the tests can see the decode order
// and the byte lanes.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct device_call {
    std::string device;  // "video_read", "video_write", "palette_read", ...
    uint32_t address;
    uint32_t value;
    bool operator==(const device_call &) const = default;
};

extern std::vector<device_call> device_calls;
extern uint16_t fake_palette[0x1000];  // 8 KB of palette words

// What a video register read returns for an address.
uint16_t fake_video_word(uint32_t address);
// What a port read returns for an address.
uint8_t fake_port_byte(uint32_t address);

// Optional hook run after a video register write is logged.
extern std::function<void(uint32_t, uint16_t)> on_video_write;

void reset_fake_devices();
