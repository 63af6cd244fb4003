// The 68000 state block and the four operations that change S, T and the
// interrupt mask: the SR writer, exception entry, interrupt entry and reset.
#include <cstddef>
#include "exec/exec_internal.h"

cpu_state_block cpu_state;

// Generated routines address the block by these offsets, store neighbouring
// condition bytes with one wider store and index D0-A7 as one array.
static_assert(offsetof(cpu_state_block, instruction_count) == 0);
static_assert(offsetof(cpu_state_block, run_deadline) == 8);
static_assert(offsetof(cpu_state_block, cycle_count) == 16);
static_assert(offsetof(cpu_state_block, d) == 24);
static_assert(offsetof(cpu_state_block, r) == 24);
static_assert(offsetof(cpu_state_block, a) == 56);
static_assert(offsetof(cpu_state_block, other_sp) == 88);
static_assert(offsetof(cpu_state_block, pc) == 92);
static_assert(offsetof(cpu_state_block, flag_x) == 96);
static_assert(offsetof(cpu_state_block, flag_n) == 97);
static_assert(offsetof(cpu_state_block, flag_z) == 98);
static_assert(offsetof(cpu_state_block, flag_v) == 99);
static_assert(offsetof(cpu_state_block, flag_c) == 100);
static_assert(offsetof(cpu_state_block, flag_s) == 101);
static_assert(offsetof(cpu_state_block, flag_t) == 102);
static_assert(offsetof(cpu_state_block, int_mask) == 103);
static_assert(offsetof(cpu_state_block, stopped) == 104);

uint16_t sr_image() {
    const cpu_state_block &s = cpu_state;
    return uint16_t(s.flag_t << 15 | s.flag_s << 13 | (s.int_mask & 7) << 8 | s.flag_x << 4 | s.flag_n << 3 |
                    s.flag_z << 2 | s.flag_v << 1 | s.flag_c);
}

static void swap_stacks() {
    const uint32_t sp = cpu_state.a[7];
    cpu_state.a[7] = cpu_state.other_sp;
    cpu_state.other_sp = sp;
}

void cpu_set_sr(uint16_t sr) {
    if (((sr >> 13) & 1) != cpu_state.flag_s) swap_stacks();
    store_sr_bytes(sr);
}

// The six-byte short frame: the PC (high word at A7 - 4 first, then the low
// word), then the SR word below it. A7 keeps all its bits; only each
// access's address is cut.
static void push_frame(uint32_t pc, uint16_t sr) {
    cpu_state.a[7] -= 4;
    exec_write16(cpu_state.a[7], uint16_t(pc >> 16));
    exec_write16(cpu_state.a[7] + 2, uint16_t(pc));
    cpu_state.a[7] -= 2;
    exec_write16(cpu_state.a[7], sr);
}

void cpu_exception(int32_t vector, uint32_t stacked_pc) {
    const uint16_t old = sr_image();
    if (!cpu_state.flag_s) {
        cpu_state.flag_s = 1;
        swap_stacks();
    }
    cpu_state.flag_t = 0;
    push_frame(stacked_pc, old);
    cpu_state.pc = exec_read32(uint32_t(vector) * 4);
    cpu_state.cycle_count += 34;  // flat, whatever the vector
}

void cpu_take_interrupt(int level) {
    const uint16_t old = sr_image();
    cpu_state.stopped = 0;
    cpu_set_sr(uint16_t(0x2000 | level << 8 | (old & 0x1F)));
    push_frame(cpu_state.pc, old);
    cpu_state.pc = exec_read32(0x60 + 4 * uint32_t(level));
    cpu_state.cycle_count += 44;
}

void cpu_reset() {
    for (uint32_t &r : cpu_state.r) r = 0;
    cpu_state.other_sp = 0;
    cpu_state.pc = 0;
    cpu_state.flag_x = cpu_state.flag_n = cpu_state.flag_z = cpu_state.flag_v = cpu_state.flag_c = 0;
    cpu_state.flag_t = 0;
    cpu_state.stopped = 0;
    cpu_state.flag_s = 1;
    cpu_state.int_mask = 7;
    cpu_state.a[7] = exec_read32(0);
    cpu_state.pc = exec_read32(4);
}
