// Routines of programs/cases.s, second unit: division, CHK, line F and
// illegal opcodes, the jump stub, status-register writes, a branch to its
// own entry, a jump to an odd address and the two exception handlers.
#include "routines/routines.h"

// div_u $00050C, div_u_end $00050E
void cases_00050C() {
    const uint32_t pc = cpu_state.pc;
    if (pc == 0x00050C) goto e_00050C;
    if (pc == 0x00050E) goto e_00050E;
    fatal_bad_entry(pc);
e_00050C:
    // DIVU.W D1,D0
    cpu_state.cycle_count += 140;
    cpu_state.instruction_count += 1;
    if ((cpu_state.d[1] & 0xFFFF) == 0) return cpu_exception(5, 0x00050E);
    if (!alu_divu16(cpu_state.d[1] & 0xFFFF, &cpu_state.d[0])) return cpu_exception(5, 0x00050E);
e_00050E:
    // RTS
    cpu_state.cycle_count += 16;
    cpu_state.instruction_count += 1;
    cpu_state.pc = stack_pop32();
}

// div_s $000510, div_s_end $000512
void cases_000510() {
    const uint32_t pc = cpu_state.pc;
    if (pc == 0x000510) goto e_000510;
    if (pc == 0x000512) goto e_000512;
    fatal_bad_entry(pc);
e_000510:
    // DIVS.W D1,D0: a quotient outside 16 bits, 0x80000000 / -1 included,
    // is an overflow (V set, C cleared, D0 kept)
    cpu_state.cycle_count += 158;
    cpu_state.instruction_count += 1;
    {
        int32_t divisor = (int16_t)(cpu_state.d[1] & 0xFFFF);
        if (divisor == 0) return cpu_exception(5, 0x000512);
        int64_t dividend = (int32_t)cpu_state.d[0];
        int64_t q = dividend / divisor, m = dividend % divisor;
        if (q < -32768 || q > 32767) {
            cpu_state.flag_v = 1;
            cpu_state.flag_c = 0;
        } else {
            cpu_state.d[0] = ((uint32_t)m & 0xFFFF) << 16 | ((uint32_t)q & 0xFFFF);
            cpu_state.flag_n = (uint8_t)(((uint32_t)q >> 15) & 1);
            cpu_state.flag_z = q == 0;
            flags_store16(&cpu_state.flag_v, 0);
        }
    }
e_000512:
    // RTS
    cpu_state.cycle_count += 16;
    cpu_state.instruction_count += 1;
    cpu_state.pc = stack_pop32();
}

// bound $000514, bound_end $000516
void cases_000514() {
    const uint32_t pc = cpu_state.pc;
    if (pc == 0x000514) goto e_000514;
    if (pc == 0x000516) goto e_000516;
    fatal_bad_entry(pc);
e_000514:
    // CHK.W D2,D3
    cpu_state.cycle_count += 10;
    cpu_state.instruction_count += 1;
    {
        int32_t v = (int16_t)(cpu_state.d[3] & 0xFFFF), bound = (int16_t)(cpu_state.d[2] & 0xFFFF);
        cpu_state.flag_z = v == 0;
        flags_store16(&cpu_state.flag_v, 0);
        if (v < 0 || v > bound) {
            cpu_state.flag_n = v < 0;
            return cpu_exception(6, 0x000516);
        }
    }
e_000516:
    // RTS
    cpu_state.cycle_count += 16;
    cpu_state.instruction_count += 1;
    cpu_state.pc = stack_pop32();
}

// line_f $000518, and the RTS behind the opcode $00051A
void cases_000518() {
    const uint32_t pc = cpu_state.pc;
    if (pc == 0x000518) goto e_000518;
    if (pc == 0x00051A) goto e_00051A;
    fatal_bad_entry(pc);
e_000518:
    // $F200: a line-F opcode
    cpu_state.cycle_count += 4;
    cpu_state.instruction_count += 1;
    return cpu_exception(11, 0x000518);
e_00051A:
    // RTS
    cpu_state.cycle_count += 16;
    cpu_state.instruction_count += 1;
    cpu_state.pc = stack_pop32();
}

// skip_illegal $00051C, and the RTS behind the illegal opcode $000522
void cases_00051C() {
    const uint32_t pc = cpu_state.pc;
    if (pc == 0x00051C) goto e_00051C;
    if (pc == 0x000522) goto e_000522;
    fatal_bad_entry(pc);
e_00051C:
    // BRA.S $000520; ILLEGAL
    cpu_state.cycle_count += 10 + 0;
    cpu_state.instruction_count += 2;
    return cpu_exception(4, 0x000520);
e_000522:
    // RTS
    cpu_state.cycle_count += 16;
    cpu_state.instruction_count += 1;
    cpu_state.pc = stack_pop32();
}

// stub $000524: a jump stub
void cases_000524() {
    const uint32_t pc = cpu_state.pc;
    if (pc != 0x000524) fatal_bad_entry(pc);
    // JMP $0004C8
    cpu_state.cycle_count += 12;
    cpu_state.instruction_count += 1;
    cpu_state.pc = 0x0004C8;
}

// sr_writes $00052A, sr_1 $000530, sr_2 $000534, sr_3 $000538
void cases_00052A() {
    const uint32_t pc = cpu_state.pc;
    if (pc == 0x000530) goto e_000530;
    if (pc < 0x000530) {
        if (pc == 0x00052A) goto e_00052A;
    } else {
        if (pc == 0x000534) goto e_000534;
        if (pc > 0x000534) {
            if (pc == 0x000538) goto e_000538;
        }
    }
    fatal_bad_entry(pc);
e_00052A:
    // MOVE.W #$2700,-(A7)
    cpu_state.cycle_count += 12;
    cpu_state.instruction_count += 1;
    cpu_state.a[7] -= 2;
    mem_write16(cpu_state.a[7], 0x2700);
    flags_store32(&cpu_state.flag_n, 0x00000000);
    // MOVE.W (A7)+,SR
    cpu_state.cycle_count += 16;
    cpu_state.instruction_count += 1;
    {
        uint32_t sr = mem_read16(cpu_state.a[7]);
        cpu_state.a[7] += 2;
        cpu_set_sr((uint16_t)sr);
    }
    cpu_state.pc = 0x000530;
    return;
e_000530:
    // ORI #$0060,SR: bits the SR lacks are passed on
    cpu_state.cycle_count += 20;
    cpu_state.instruction_count += 1;
    cpu_set_sr((uint16_t)(((uint32_t)cpu_state.flag_t << 15 | (uint32_t)cpu_state.flag_s << 13 |
                           (uint32_t)cpu_state.int_mask << 8 | (uint32_t)cpu_state.flag_x << 4 |
                           (uint32_t)cpu_state.flag_n << 3 | (uint32_t)cpu_state.flag_z << 2 |
                           (uint32_t)cpu_state.flag_v << 1 | cpu_state.flag_c) |
                          0x0060));
    cpu_state.pc = 0x000534;
    return;
e_000534:
    // ANDI #$F0FF,SR
    cpu_state.cycle_count += 20;
    cpu_state.instruction_count += 1;
    cpu_set_sr((uint16_t)(((uint32_t)cpu_state.flag_t << 15 | (uint32_t)cpu_state.flag_s << 13 |
                           (uint32_t)cpu_state.int_mask << 8 | (uint32_t)cpu_state.flag_x << 4 |
                           (uint32_t)cpu_state.flag_n << 3 | (uint32_t)cpu_state.flag_z << 2 |
                           (uint32_t)cpu_state.flag_v << 1 | cpu_state.flag_c) &
                          0xF0FF));
    cpu_state.pc = 0x000538;
    return;
e_000538:
    // RTS
    cpu_state.cycle_count += 16;
    cpu_state.instruction_count += 1;
    cpu_state.pc = stack_pop32();
}

// spin $00053A: a branch to its own entry returns with pc unchanged
void cases_00053A() {
    const uint32_t pc = cpu_state.pc;
    if (pc != 0x00053A) fatal_bad_entry(pc);
    // BRA.S $00053A
    cpu_state.cycle_count += 10;
    cpu_state.instruction_count += 1;
}

// odd_jump $00053C: the odd target is stored as it is
void cases_00053C() {
    const uint32_t pc = cpu_state.pc;
    if (pc != 0x00053C) fatal_bad_entry(pc);
    // JMP $000413
    cpu_state.cycle_count += 12;
    cpu_state.instruction_count += 1;
    cpu_state.pc = 0x000413;
}

// h_skip $000542: steps the stacked PC over the opcode and returns
void cases_000542() {
    const uint32_t pc = cpu_state.pc;
    if (pc != 0x000542) fatal_bad_entry(pc);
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

// h_resume $000548: counts the exception and returns behind the instruction
void cases_000548() {
    const uint32_t pc = cpu_state.pc;
    if (pc != 0x000548) fatal_bad_entry(pc);
    // ADDQ.W #1,D6; RTE
    cpu_state.d[6] = (cpu_state.d[6] & 0xFFFF0000u) | alu_add16(1, cpu_state.d[6]);
    cpu_state.cycle_count += 4 + 20;
    cpu_state.instruction_count += 2;
    {
        uint32_t sr = mem_read16(cpu_state.a[7]);
        cpu_state.a[7] += 2;
        uint32_t target = mem_read32(cpu_state.a[7]);
        cpu_state.a[7] += 4;
        cpu_state.pc = target;
        return cpu_set_sr((uint16_t)sr);
    }
}
