// The processor state, the public operations, the execution loop and the
// exception and interrupt entries.
#include <cstring>

#include "cpu.h"
#include "decode.h"

unsigned int m68k_stop_word;

namespace m68k {

cpu_state cpu;
handler op_table[65536];
uint8_t cycle_table[65536];

namespace {

bool tables_built;

void op_illegal(uint32_t) { exception(vec_illegal, cpu.pc - 2); }
void op_line_a(uint32_t) { exception(vec_line_a, cpu.pc - 2); }
void op_line_f(uint32_t) { exception(vec_line_f, cpu.pc - 2); }

op_entry decode(uint32_t op) {
    switch (op >> 12) {
    case 0x0: return decode_line0(op);
    case 0x1: case 0x2: case 0x3: case 0x7: return decode_move(op);
    case 0x4: return decode_line4(op);
    case 0x5: case 0x6: return decode_line5_6(op);
    case 0x8: case 0xC: return decode_line8_c(op);
    case 0x9: case 0xB: case 0xD: return decode_line9_b_d(op);
    case 0xA: return {op_line_a, 34};
    case 0xE: return decode_line_e(op);
    default: return {op_line_f, 34};
    }
}

void build_tables() {
    for (uint32_t op = 0; op < 65536; op++) {
        op_entry e = decode(op);
        if (!e.fn) e = {op_illegal, 34};
        op_table[op] = e.fn;
        cycle_table[op] = (uint8_t)e.cycles;
    }
    tables_built = true;
}

void take_interrupt() {
    uint32_t level = cpu.irq_level;
    cpu.nmi_edge = 0;
    m68k_stop_word &= ~M68K_STOP_STOPPED;
    uint32_t old = get_sr();
    set_sr((old & 0x1F) | 0x2000 | level << 8);
    push32(cpu.pc);
    push16(old);
    cpu.pc = read<4>((vec_autovector + level) * 4);
    cpu.used += 44;
}

// The general call: interrupt entries, the stop word, budgets of many
// instructions.  Kept out of m68k_execute so that stepping pays for none of
// its set-up.
__attribute__((noinline)) int run_slice(int cycles) {
    cpu.used = 0;
    cpu.limit = cycles;
    if (m68k_stop_word) {
        if ((m68k_stop_word & M68K_STOP_HALTED) || !cpu.irq_due) return 0;
        take_interrupt();
    }
    for (;;) {
        if (cpu.irq_due) take_interrupt();
        cpu.run_until = cpu.limit;
        do {
            uint32_t op = fetch16();
            cpu.used += cycle_table[op];
            op_table[op](op);
        } while (cpu.used < cpu.run_until);
        if (cpu.used >= cpu.limit) return cpu.used;
    }
}

}  // namespace

void exception(int vec, uint32_t stacked_pc) {
    uint32_t old = get_sr();
    set_sr((old & 0x071F) | 0x2000);
    push32(stacked_pc);
    push16(old);
    cpu.pc = read<4>((uint32_t)vec * 4);
}

bool defined_opcode(uint32_t op) {
    if (!tables_built) build_tables();
    handler h = op_table[op & 0xFFFF];
    return h != op_illegal && h != op_line_a && h != op_line_f;
}

void privilege_violation(uint32_t op) {
    cpu.used += 34 - cycle_table[op];
    exception(vec_privilege, cpu.pc - 2);
}

}  // namespace m68k

using namespace m68k;

extern "C" {

void m68k_init(void) {
    if (!tables_built) build_tables();
    std::memset(&cpu, 0, sizeof cpu);
    cpu.s = 1;
    cpu.mask = 7;
    cpu.z = 1;
    m68k_stop_word = 0;
}

// Empty: the kit is a 68000 only, so there is nothing to switch.
void m68k_set_cpu_type(unsigned int) {}

void m68k_set_reg(int id, unsigned int value) {
    if (id >= 0 && id < 16) cpu.r[id] = value;
    else if (id == M68K_REG_PC) cpu.pc = value;
    else if (id == M68K_REG_SR) {
        set_ccr(value);
        cpu.t = (value >> 15) & 1;
        cpu.s = (value >> 13) & 1;
        cpu.mask = (value >> 8) & 7;
        // Noted for the next m68k_execute; nothing is taken here.
        cpu.irq_due = interrupt_due();
    } else if (id == M68K_REG_USP) {
        if (cpu.s) cpu.other_sp = value;
        else cpu.r[15] = value;
    } else if (id == M68K_REG_SSP) {
        if (cpu.s) cpu.r[15] = value;
        else cpu.other_sp = value;
    }
}

unsigned int m68k_get_reg(void *, int id) {
    // The PC first: it is read after every stepped instruction.
    if (id == M68K_REG_PC) return cpu.pc;
    if ((unsigned)id < 16) return cpu.r[id];
    switch (id) {
    case M68K_REG_SR: return get_sr();
    case M68K_REG_USP: return cpu.s ? cpu.other_sp : cpu.r[15];
    case M68K_REG_SSP: return cpu.s ? cpu.r[15] : cpu.other_sp;
    default: return 0;
    }
}

int m68k_execute(int cycles) {
    // Stepping one instruction with nothing to take before it: every
    // instruction takes at least one clock, so the budget is spent after it
    // whatever the handler does to the call's limits.
    if (cycles <= 1 && !(m68k_stop_word | cpu.irq_due)) {
        uint32_t op = fetch16();
        cpu.used = cycle_table[op];
        op_table[op](op);
        return cpu.used;
    }
    return run_slice(cycles);
}

void m68k_end_timeslice(void) { end_run(); }

void m68k_set_irq(unsigned int level) {
    if (level > 7) level = 7;
    // Level 7 cannot be masked: a rise to it is taken once even at mask 7.
    if (level < 7) cpu.nmi_edge = 0;
    else if (cpu.irq_level < 7) cpu.nmi_edge = 1;
    cpu.irq_level = level;
    recheck_interrupts();
}

}  // extern "C"
