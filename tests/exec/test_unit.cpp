// A tiny hand-written unit in the form of the generated ones: each routine
// checks its entry, counts clocks and instructions before its accesses,
// reaches memory through the page tables or the bus slow paths, and leaves
// by storing the next PC, by returning at its own entry, or by a tail call.
#include "tests/exec/test_unit.h"
#include "exec/exec.h"
#include "memory/memory.h"

namespace {

uint32_t read16(uint32_t a) {
    const uint32_t e = a & 0xFFFFFE;
    if (const uint8_t *p = page_read[e >> 16]) return uint32_t(p[e & 0xFFFF] << 8 | p[(e & 0xFFFF) + 1]);
    return bus_read16(e);
}

void write16(uint32_t a, uint32_t v) {
    const uint32_t e = a & 0xFFFFFE;
    if (uint8_t *p = page_write[e >> 16]) {
        p[e & 0xFFFF] = uint8_t(v >> 8);
        p[(e & 0xFFFF) + 1] = uint8_t(v);
        return;
    }
    bus_write16(e, v & 0xFFFF);
}

void count(int clocks) {
    cpu_state.cycle_count += clocks;
    cpu_state.instruction_count += 1;
}

// ADDQ.L #1,Dn
void addq1(uint32_t &reg) {
    const uint32_t r = reg + 1;
    cpu_state.flag_c = cpu_state.flag_x = r == 0;
    cpu_state.flag_v = r == 0x80000000u;
    cpu_state.flag_n = r >> 31;
    cpu_state.flag_z = r == 0;
    reg = r;
}

// RTE: pop SR and PC, then leave through the SR writer.
void rte() {
    count(20);
    const uint32_t sr = read16(cpu_state.a[7]);
    const uint32_t hi = read16(cpu_state.a[7] + 2);
    const uint32_t lo = read16(cpu_state.a[7] + 4);
    cpu_state.a[7] += 6;
    cpu_state.pc = hi << 16 | lo;
    cpu_set_sr(uint16_t(sr));
}

}  // namespace

// 0x000500: addq.l #1,d2 ; bra.s 0x000500
void routine_native_loop() {
    if (cpu_state.pc != 0x000500) fatal_bad_entry(cpu_state.pc);
    count(8);
    addq1(cpu_state.d[2]);
    count(10);  // a branch to its own entry: return with pc as found
}

// 0x000720: addq.l #1,d5 ; move.w #2,0x3C000C ; rte
void routine_level2_handler() {
    if (cpu_state.pc != 0x000720) fatal_bad_entry(cpu_state.pc);
    count(8);
    addq1(cpu_state.d[5]);
    count(20);
    cpu_state.flag_n = 0;
    cpu_state.flag_z = 0;
    cpu_state.flag_v = 0;
    cpu_state.flag_c = 0;
    write16(0x3C000C, 2);
    rte();
}

// 0x000980: move.w d0,0x3C0000 ; bra.s 0x000980
void routine_native_device_stop() {
    if (cpu_state.pc != 0x000980) fatal_bad_entry(cpu_state.pc);
    count(16);
    const uint32_t v = cpu_state.d[0] & 0xFFFF;
    cpu_state.flag_n = v >> 15;
    cpu_state.flag_z = v == 0;
    cpu_state.flag_v = 0;
    cpu_state.flag_c = 0;
    write16(0x3C0000, v);
    count(10);
}

// 0x200500 (bank window, bank 0): addq.l #1,d2 ; bra.s 0x200500
void routine_bank_loop() {
    if (cpu_state.pc != 0x200500) fatal_bad_entry(cpu_state.pc);
    count(8);
    addq1(cpu_state.d[2]);
    count(10);
}

// 0xC00400: addq.l #1,d3 ; bra.s 0xC00400
void routine_bios_start() {
    if (cpu_state.pc != 0xC00400) fatal_bad_entry(cpu_state.pc);
    count(8);
    addq1(cpu_state.d[3]);
    count(10);
}

const routine_entry test_entry_table[] = {
    {0x000500, routine_native_loop},
    {0x000720, routine_level2_handler},
    {0x000980, routine_native_device_stop},
    {0x200500, routine_bank_loop},
    {0xC00400, routine_bios_start},
};
const uint64_t test_entry_count = sizeof test_entry_table / sizeof test_entry_table[0];
