// Records every call of the four bus slow paths and of cpu_set_sr and
// cpu_exception, with the counters as the caller left them, for tests that
// check what a routine hands on and when. The test executable links with
// the wrap options of PROBE_WRAP (tests/routines/CMakeLists.txt); each call
// is passed on to the real function after it is recorded.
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

struct exec_event {
    bool is_exception;    // else a cpu_set_sr call
    uint32_t value;       // the SR value, or the vector number
    uint32_t stacked_pc;  // exceptions only
    int64_t cycle_count;
    uint64_t instruction_count;
};

extern std::vector<bus_event> bus_events;
extern std::vector<exec_event> exec_events;
