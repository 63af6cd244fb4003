// Wrappers (linked with -Wl,--wrap=...) that record each call, then pass it
// on to the real function.
#include "tests/routines/probe.h"
#include "exec/exec.h"

std::vector<bus_event> bus_events;
std::vector<exec_event> exec_events;

extern "C" {
// These are the Itanium-mangled symbols written out (j is uint32_t, t uint16_t, i int32_t); extern
// "C" keeps the compiler from mangling them again. A changed parameter type in a wrapped function
// changes its symbol, and these names and the link options must follow.
uint8_t __real__Z9bus_read8j(uint32_t address);
uint16_t __real__Z10bus_read16j(uint32_t address);
void __real__Z10bus_write8jj(uint32_t address, uint32_t value);
void __real__Z11bus_write16jj(uint32_t address, uint32_t value);
void __real__Z10cpu_set_srt(uint16_t sr);
void __real__Z13cpu_exceptionij(int32_t vector, uint32_t stacked_pc);

// A read is recorded after the real call because its value is not known earlier.
uint8_t __wrap__Z9bus_read8j(uint32_t address) {
    uint8_t v = __real__Z9bus_read8j(address);
    bus_events.push_back({false, 1, address, v, cpu_state.cycle_count, cpu_state.instruction_count});
    return v;
}
uint16_t __wrap__Z10bus_read16j(uint32_t address) {
    uint16_t v = __real__Z10bus_read16j(address);
    bus_events.push_back({false, 2, address, v, cpu_state.cycle_count, cpu_state.instruction_count});
    return v;
}
// A write is recorded before it is passed on, so the counters are taken before the real function
// can change them.
void __wrap__Z10bus_write8jj(uint32_t address, uint32_t value) {
    bus_events.push_back({true, 1, address, value, cpu_state.cycle_count, cpu_state.instruction_count});
    __real__Z10bus_write8jj(address, value);
}
void __wrap__Z11bus_write16jj(uint32_t address, uint32_t value) {
    bus_events.push_back({true, 2, address, value, cpu_state.cycle_count, cpu_state.instruction_count});
    __real__Z11bus_write16jj(address, value);
}
// Recorded ahead of the real call for the same reason; stacked_pc has no meaning here and is
// stored as 0.
void __wrap__Z10cpu_set_srt(uint16_t sr) {
    exec_events.push_back({false, sr, 0, cpu_state.cycle_count, cpu_state.instruction_count});
    __real__Z10cpu_set_srt(sr);
}
void __wrap__Z13cpu_exceptionij(int32_t vector, uint32_t stacked_pc) {
    exec_events.push_back({true, (uint32_t)vector, stacked_pc, cpu_state.cycle_count, cpu_state.instruction_count});
    __real__Z13cpu_exceptionij(vector, stacked_pc);
}
}
