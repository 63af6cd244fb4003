// Routines of programs/mixed.s, second unit: the register save and long
// stores, the jump stub, the run of calls behind an offset table, the two
// small subroutines and the exception handlers.
#include "routines/routines.h"

// copy $00048C
void mixed_00048C() {
    const uint32_t pc = cpu_state.pc;
    if (pc != 0x00048C) fatal_bad_entry(pc);
    // MOVEM.L D0-D1/A0,-(A7): from the highest register down, low word first
    cpu_state.cycle_count += 8 + 8 * 3;
    cpu_state.instruction_count += 1;
    {
        uint32_t a = cpu_state.a[7];
        a -= 4;
        mem_write16(a + 2, cpu_state.a[0] & 0xFFFF);
        mem_write16(a, cpu_state.a[0] >> 16);
        a -= 4;
        mem_write16(a + 2, cpu_state.d[1] & 0xFFFF);
        mem_write16(a, cpu_state.d[1] >> 16);
        a -= 4;
        mem_write16(a + 2, cpu_state.d[0] & 0xFFFF);
        mem_write16(a, cpu_state.d[0] >> 16);
        cpu_state.a[7] = a;
    }
    // MOVE.L #$11112222,D1; LEA $100120,A1; MOVE.L D1,-(A1)
    cpu_state.d[1] = 0x11112222;
    cpu_state.a[1] = 0x100120;
    cpu_state.cycle_count += 12 + 12 + 12;
    cpu_state.instruction_count += 3;
    cpu_state.a[1] -= 4;
    mem_write16(cpu_state.a[1] + 2, 0x2222);
    mem_write16(cpu_state.a[1], 0x1111);
    // ORI.L #$80000001,-(A1): both halves read, then both written, high first
    cpu_state.cycle_count += 30;
    cpu_state.instruction_count += 1;
    cpu_state.a[1] -= 4;
    {
        uint32_t v = mem_read32(cpu_state.a[1]) | 0x80000001;
        mem_write32(cpu_state.a[1], v);
    }
    // MOVE.L (A1)+,D2
    cpu_state.cycle_count += 12;
    cpu_state.instruction_count += 1;
    cpu_state.d[2] = mem_read32(cpu_state.a[1]);
    cpu_state.a[1] += 4;
    // EORI.W #$FFFF,(A1)
    cpu_state.cycle_count += 16;
    cpu_state.instruction_count += 1;
    {
        uint32_t w = mem_read16(cpu_state.a[1]) ^ 0xFFFF;
        mem_write16(cpu_state.a[1], w);
        cpu_state.flag_n = (uint8_t)(w >> 15);
        cpu_state.flag_z = w == 0;
        flags_store16(&cpu_state.flag_v, 0);
    }
    // MOVEM.L (A7)+,D0-D1/A0
    cpu_state.cycle_count += 12 + 8 * 3;
    cpu_state.instruction_count += 1;
    {
        uint32_t a = cpu_state.a[7];
        cpu_state.d[0] = mem_read32(a);
        a += 4;
        cpu_state.d[1] = mem_read32(a);
        a += 4;
        cpu_state.a[0] = mem_read32(a);
        a += 4;
        cpu_state.a[7] = a;
    }
    // RTS
    cpu_state.cycle_count += 16;
    cpu_state.instruction_count += 1;
    cpu_state.pc = stack_pop32();
}

// stub $0004B0: a jump stub
void mixed_0004B0() {
    const uint32_t pc = cpu_state.pc;
    if (pc != 0x0004B0) fatal_bad_entry(pc);
    // JMP $0004B6
    cpu_state.cycle_count += 12;
    cpu_state.instruction_count += 1;
    cpu_state.pc = 0x0004B6;
}

// calls $0004B6, c1 $0004B8, c2 $0004BA, c3 $0004BC, c4 $0004BE, c5 $0004C0:
// one dense run, dispatched through an offset table
#define SLOT(label) (int32_t)((char *)&&label - (char *)&&table_base)
void mixed_0004B6() {
    const uint32_t pc = cpu_state.pc;
    static const int32_t table[11] = {
        SLOT(e_0004B6), SLOT(bad), SLOT(e_0004B8), SLOT(bad), SLOT(e_0004BA), SLOT(bad),
        SLOT(e_0004BC), SLOT(bad), SLOT(e_0004BE), SLOT(bad), SLOT(e_0004C0),
    };
    {
        uint32_t i = pc - 0x0004B6;
        if (i > 0x0004C0 - 0x0004B6) goto bad;
        goto *((char *)&&table_base + table[i]);
    }
table_base:
bad:
    fatal_bad_entry(pc);
e_0004B6:
    // BSR.S $0004C2
    cpu_state.cycle_count += 18;
    cpu_state.instruction_count += 1;
    stack_push32(0x0004B8);
    cpu_state.pc = 0x0004C2;
    return;
e_0004B8:
    // BSR.S $0004C2
    cpu_state.cycle_count += 18;
    cpu_state.instruction_count += 1;
    stack_push32(0x0004BA);
    cpu_state.pc = 0x0004C2;
    return;
e_0004BA:
    // BSR.S $0004C2
    cpu_state.cycle_count += 18;
    cpu_state.instruction_count += 1;
    stack_push32(0x0004BC);
    cpu_state.pc = 0x0004C2;
    return;
e_0004BC:
    // BSR.S $0004C6
    cpu_state.cycle_count += 18;
    cpu_state.instruction_count += 1;
    stack_push32(0x0004BE);
    cpu_state.pc = 0x0004C6;
    return;
e_0004BE:
    // BSR.S $0004C2
    cpu_state.cycle_count += 18;
    cpu_state.instruction_count += 1;
    stack_push32(0x0004C0);
    cpu_state.pc = 0x0004C2;
    return;
e_0004C0:
    // RTS
    cpu_state.cycle_count += 16;
    cpu_state.instruction_count += 1;
    cpu_state.pc = stack_pop32();
}
#undef SLOT

// incr $0004C2
void mixed_0004C2() {
    const uint32_t pc = cpu_state.pc;
    if (pc != 0x0004C2) fatal_bad_entry(pc);
    // ADDQ.W #1,D3; RTS
    cpu_state.d[3] = (cpu_state.d[3] & 0xFFFF0000u) | alu_add16(1, cpu_state.d[3]);
    cpu_state.cycle_count += 4 + 16;
    cpu_state.instruction_count += 2;
    cpu_state.pc = stack_pop32();
}

// decr $0004C6
void mixed_0004C6() {
    const uint32_t pc = cpu_state.pc;
    if (pc != 0x0004C6) fatal_bad_entry(pc);
    // SUBQ.W #2,D3; RTS
    cpu_state.d[3] = (cpu_state.d[3] & 0xFFFF0000u) | alu_sub16(2, cpu_state.d[3]);
    cpu_state.cycle_count += 4 + 16;
    cpu_state.instruction_count += 2;
    cpu_state.pc = stack_pop32();
}

// h_illegal $0004CA: steps the stacked PC over the opcode and returns
void mixed_0004CA() {
    const uint32_t pc = cpu_state.pc;
    if (pc != 0x0004CA) fatal_bad_entry(pc);
    // ADDQ.L #2,2(A7)
    cpu_state.cycle_count += 24;
    cpu_state.instruction_count += 1;
    {
        uint32_t a = cpu_state.a[7] + 2;
        uint32_t v = alu_add32(2, mem_read32(a));
        mem_write32(a, v);
    }
    // RTE
    cpu_state.cycle_count += 20;
    cpu_state.instruction_count += 1;
    {
        uint32_t sr = mem_read16(cpu_state.a[7]);
        cpu_state.a[7] += 2;
        uint32_t target = mem_read32(cpu_state.a[7]);
        cpu_state.a[7] += 4;
        cpu_state.pc = target;
        return cpu_set_sr((uint16_t)sr);
    }
}

// h_trap0 $0004D0: returns to supervisor mode
void mixed_0004D0() {
    const uint32_t pc = cpu_state.pc;
    if (pc != 0x0004D0) fatal_bad_entry(pc);
    // ORI.W #$2000,(A7)
    cpu_state.cycle_count += 16;
    cpu_state.instruction_count += 1;
    {
        uint32_t w = mem_read16(cpu_state.a[7]) | 0x2000;
        mem_write16(cpu_state.a[7], w);
        cpu_state.flag_n = (uint8_t)(w >> 15);
        cpu_state.flag_z = w == 0;
        flags_store16(&cpu_state.flag_v, 0);
    }
    // RTE
    cpu_state.cycle_count += 20;
    cpu_state.instruction_count += 1;
    {
        uint32_t sr = mem_read16(cpu_state.a[7]);
        cpu_state.a[7] += 2;
        uint32_t target = mem_read32(cpu_state.a[7]);
        cpu_state.a[7] += 4;
        cpu_state.pc = target;
        return cpu_set_sr((uint16_t)sr);
    }
}
