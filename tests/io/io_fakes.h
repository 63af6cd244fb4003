// Stand-ins for the map, video, sound and executive calls that the I/O
// ports make: each call is logged by name and argument.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct switch_call {
    std::string name;
    int arg;
    bool operator==(const switch_call &) const = default;
};

extern std::vector<switch_call> switch_calls;
extern uint8_t fake_sound_reply;

// Clears the log and the clock, and resets the ports with system type 1.
void reset_io_world();
