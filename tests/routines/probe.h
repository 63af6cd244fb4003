// Records every call of the four bus slow paths, with the counters as the
// caller left them, for tests that check what a routine hands to the bus and
// when. The test executable links with --wrap for the four functions.
#pragma once
#include <cstdint>
#include <vector>

struct bus_event {
    bool is_write;
    int size;  // bytes
    uint32_t address;
    uint32_t value;
    int64_t cycle_count;
    uint64_t instruction_count;
};

extern std::vector<bus_event> bus_events;
