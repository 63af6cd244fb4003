// Translations of programs/broken.s in the generated form, each with one
// deliberate fault that the verify replay must report.
#include "routines/routines.h"

// skipped_read $000400: the TST.B read is left out
void broken_000400() {
    const uint32_t pc = cpu_state.pc;
    if (pc != 0x000400) fatal_bad_entry(pc);
    // TST.B (A0); MOVE.W (A1),D0
    cpu_state.cycle_count += 8 + 8;
    cpu_state.instruction_count += 2;
    {
        uint32_t w = mem_read16(cpu_state.a[1]);
        cpu_state.d[0] = (cpu_state.d[0] & 0xFFFF0000u) | w;
        cpu_state.flag_n = (uint8_t)(w >> 15);
        cpu_state.flag_z = w == 0;
        flags_store16(&cpu_state.flag_v, 0);
    }
    // JMP $000456
    cpu_state.cycle_count += 12;
    cpu_state.instruction_count += 1;
    cpu_state.pc = 0x000456;
}

// swapped_halves $00040A: MOVE.L to (A0) writes its low word first
void broken_00040A() {
    const uint32_t pc = cpu_state.pc;
    if (pc != 0x00040A) fatal_bad_entry(pc);
    // MOVE.L D0,(A0)
    cpu_state.cycle_count += 12;
    cpu_state.instruction_count += 1;
    mem_write16(cpu_state.a[0] + 2, cpu_state.d[0] & 0xFFFF);
    mem_write16(cpu_state.a[0], cpu_state.d[0] >> 16);
    cpu_state.flag_n = (uint8_t)(cpu_state.d[0] >> 31);
    cpu_state.flag_z = cpu_state.d[0] == 0;
    flags_store16(&cpu_state.flag_v, 0);
    // JMP $000456
    cpu_state.cycle_count += 12;
    cpu_state.instruction_count += 1;
    cpu_state.pc = 0x000456;
}

// miscounted $000412: three instructions counted as two
void broken_000412() {
    const uint32_t pc = cpu_state.pc;
    if (pc != 0x000412) fatal_bad_entry(pc);
    // ADDQ.W #1,D0; ADDQ.W #1,D0; JMP $000456
    cpu_state.d[0] = (cpu_state.d[0] & 0xFFFF0000u) | alu_add16(1, cpu_state.d[0]);
    cpu_state.d[0] = (cpu_state.d[0] & 0xFFFF0000u) | alu_add16(1, cpu_state.d[0]);
    cpu_state.cycle_count += 4 + 4 + 12;
    cpu_state.instruction_count += 2;
    cpu_state.pc = 0x000456;
}

// wrong_flag $00041C: ADDQ leaves X alone
void broken_00041C() {
    const uint32_t pc = cpu_state.pc;
    if (pc != 0x00041C) fatal_bad_entry(pc);
    // ADDQ.W #1,D0; JMP $000456
    {
        uint8_t x = cpu_state.flag_x;
        cpu_state.d[0] = (cpu_state.d[0] & 0xFFFF0000u) | alu_add16(1, cpu_state.d[0]);
        cpu_state.flag_x = x;
    }
    cpu_state.cycle_count += 4 + 12;
    cpu_state.instruction_count += 2;
    cpu_state.pc = 0x000456;
}

// missing_write $000424: the second MOVE.W stores nothing
void broken_000424() {
    const uint32_t pc = cpu_state.pc;
    if (pc != 0x000424) fatal_bad_entry(pc);
    // MOVE.W D0,(A0)
    cpu_state.cycle_count += 8;
    cpu_state.instruction_count += 1;
    mem_write16(cpu_state.a[0], cpu_state.d[0]);
    // MOVE.W D1,2(A0)
    cpu_state.flag_n = (uint8_t)((cpu_state.d[1] >> 15) & 1);
    cpu_state.flag_z = (cpu_state.d[1] & 0xFFFF) == 0;
    flags_store16(&cpu_state.flag_v, 0);
    // JMP $000456
    cpu_state.cycle_count += 12 + 12;
    cpu_state.instruction_count += 2;
    cpu_state.pc = 0x000456;
}

// long_record $000430: 66 accesses, the last long store with its halves
// swapped
void broken_000430() {
    const uint32_t pc = cpu_state.pc;
    if (pc != 0x000430) fatal_bad_entry(pc);
    // MOVEM.L D0-D7/A0-A6,-(A7)
    cpu_state.cycle_count += 8 + 8 * 15;
    cpu_state.instruction_count += 1;
    {
        uint32_t a = cpu_state.a[7];
        for (int r = 14; r >= 0; r--) {
            a -= 4;
            mem_write16(a + 2, cpu_state.r[r] & 0xFFFF);
            mem_write16(a, cpu_state.r[r] >> 16);
        }
        cpu_state.a[7] = a;
    }
    // MOVEM.L (A7)+,D0-D7/A0-A6
    cpu_state.cycle_count += 12 + 8 * 15;
    cpu_state.instruction_count += 1;
    {
        uint32_t a = cpu_state.a[7];
        for (int r = 0; r <= 14; r++) {
            cpu_state.r[r] = mem_read32(a);
            a += 4;
        }
        cpu_state.a[7] = a;
    }
    // MOVE.L D0,(A0)
    cpu_state.cycle_count += 12;
    cpu_state.instruction_count += 1;
    mem_write32(cpu_state.a[0], cpu_state.d[0]);
    // MOVE.L D1,4(A0)
    cpu_state.cycle_count += 16;
    cpu_state.instruction_count += 1;
    mem_write32(cpu_state.a[0] + 4, cpu_state.d[1]);
    // MOVE.L D2,8(A0)
    cpu_state.cycle_count += 16;
    cpu_state.instruction_count += 1;
    mem_write16(cpu_state.a[0] + 10, cpu_state.d[2] & 0xFFFF);
    mem_write16(cpu_state.a[0] + 8, cpu_state.d[2] >> 16);
    cpu_state.flag_n = (uint8_t)(cpu_state.d[2] >> 31);
    cpu_state.flag_z = cpu_state.d[2] == 0;
    flags_store16(&cpu_state.flag_v, 0);
    // JMP $000456
    cpu_state.cycle_count += 12;
    cpu_state.instruction_count += 1;
    cpu_state.pc = 0x000456;
}

// long_run $000448, long_run_loop $00044A: 102 instructions, the last MOVEQ
// with the wrong value
void broken_000448() {
    const uint32_t pc = cpu_state.pc;
    if (pc == 0x000448) goto e_000448;
    if (pc == 0x00044A) goto e_00044A;
    fatal_bad_entry(pc);
e_000448:
    // MOVEQ #98,D7
    cpu_state.d[7] = 98;
    flags_store32(&cpu_state.flag_n, 0x00000000);
    cpu_state.cycle_count += 4;
    cpu_state.instruction_count += 1;
e_00044A:
    // DBRA D7,$00044A
    {
        uint32_t w = (cpu_state.d[7] - 1) & 0xFFFF;
        cpu_state.d[7] = (cpu_state.d[7] & 0xFFFF0000u) | w;
        if (w != 0xFFFF) {
            cpu_state.cycle_count += 10;
            cpu_state.instruction_count += 1;
            if (deadline_exit(0x00044A)) return;
            goto e_00044A;
        }
    }
    // MOVEQ #1,D6 (stored as 2); JMP $000456
    cpu_state.d[6] = 2;
    flags_store32(&cpu_state.flag_n, 0x00000000);
    cpu_state.cycle_count += 14 + 4 + 12;
    cpu_state.instruction_count += 3;
    cpu_state.pc = 0x000456;
}

// extra_read $000480: one read more than the three MOVE.W make
void broken_000480() {
    const uint32_t pc = cpu_state.pc;
    if (pc != 0x000480) fatal_bad_entry(pc);
    // MOVE.W (A1),D0, three times
    for (int i = 0; i < 3; i++) {
        cpu_state.cycle_count += 8;
        cpu_state.instruction_count += 1;
        uint32_t w = mem_read16(cpu_state.a[1]);
        if (i == 2) mem_read16(cpu_state.a[1]);
        cpu_state.d[0] = (cpu_state.d[0] & 0xFFFF0000u) | w;
        cpu_state.flag_n = (uint8_t)(w >> 15);
        cpu_state.flag_z = w == 0;
        flags_store16(&cpu_state.flag_v, 0);
    }
    // JMP $000456
    cpu_state.cycle_count += 12;
    cpu_state.instruction_count += 1;
    cpu_state.pc = 0x000456;
}

// unseen_fields $00048C: the jump right, but T, the stop state and PC bits
// 24-31 set, none of which the check compares
void broken_00048C() {
    const uint32_t pc = cpu_state.pc;
    if (pc != 0x00048C) fatal_bad_entry(pc);
    // JMP $000456
    cpu_state.cycle_count += 12;
    cpu_state.instruction_count += 1;
    cpu_state.flag_t = 1;
    cpu_state.stopped = 1;
    cpu_state.pc = 0x7F000456;
}

// odd_word $000492: a correct translation; the word access at an odd
// address is made at the even address below, where the interpreter names
// the odd one
void broken_000492() {
    const uint32_t pc = cpu_state.pc;
    if (pc != 0x000492) fatal_bad_entry(pc);
    // MOVE.W (1,A1),D0
    cpu_state.cycle_count += 12;
    cpu_state.instruction_count += 1;
    {
        uint32_t w = mem_read16(cpu_state.a[1] + 1);
        cpu_state.d[0] = (cpu_state.d[0] & 0xFFFF0000u) | w;
        cpu_state.flag_n = (uint8_t)(w >> 15);
        cpu_state.flag_z = w == 0;
        flags_store16(&cpu_state.flag_v, 0);
    }
    // JMP $000456
    cpu_state.cycle_count += 12;
    cpu_state.instruction_count += 1;
    cpu_state.pc = 0x000456;
}

// wrong_value $0004C0: the word written is one more than D0's
void broken_0004C0() {
    const uint32_t pc = cpu_state.pc;
    if (pc != 0x0004C0) fatal_bad_entry(pc);
    // MOVE.W D0,(A0)
    cpu_state.cycle_count += 8;
    cpu_state.instruction_count += 1;
    mem_write16(cpu_state.a[0], (cpu_state.d[0] + 1) & 0xFFFF);
    cpu_state.flag_n = (uint8_t)((cpu_state.d[0] >> 15) & 1);
    cpu_state.flag_z = (cpu_state.d[0] & 0xFFFF) == 0;
    flags_store16(&cpu_state.flag_v, 0);
    // JMP $000456
    cpu_state.cycle_count += 12;
    cpu_state.instruction_count += 1;
    cpu_state.pc = 0x000456;
}

// byte_read $0004C8: the word read made as a byte read of the same address
void broken_0004C8() {
    const uint32_t pc = cpu_state.pc;
    if (pc != 0x0004C8) fatal_bad_entry(pc);
    // MOVE.W (A1),D0
    cpu_state.cycle_count += 8;
    cpu_state.instruction_count += 1;
    {
        uint32_t w = mem_read8(cpu_state.a[1]);
        cpu_state.d[0] = (cpu_state.d[0] & 0xFFFF0000u) | w;
        cpu_state.flag_n = 0;
        cpu_state.flag_z = w == 0;
        flags_store16(&cpu_state.flag_v, 0);
    }
    // JMP $000456
    cpu_state.cycle_count += 12;
    cpu_state.instruction_count += 1;
    cpu_state.pc = 0x000456;
}

// byte_write $0004D0: the word write made as a byte write of the same
// address and value (right whenever D0's low word is below $100)
void broken_0004D0() {
    const uint32_t pc = cpu_state.pc;
    if (pc != 0x0004D0) fatal_bad_entry(pc);
    // MOVE.W D0,(A0)
    cpu_state.cycle_count += 8;
    cpu_state.instruction_count += 1;
    mem_write8(cpu_state.a[0], cpu_state.d[0] & 0xFF);
    cpu_state.flag_n = (uint8_t)((cpu_state.d[0] >> 15) & 1);
    cpu_state.flag_z = (cpu_state.d[0] & 0xFFFF) == 0;
    flags_store16(&cpu_state.flag_v, 0);
    // JMP $000456
    cpu_state.cycle_count += 12;
    cpu_state.instruction_count += 1;
    cpu_state.pc = 0x000456;
}

// last_read $0004D8: the second MOVE.W reuses the first one's word
void broken_0004D8() {
    const uint32_t pc = cpu_state.pc;
    if (pc != 0x0004D8) fatal_bad_entry(pc);
    // MOVE.W (A1),D0; MOVE.W (A1),D1
    cpu_state.cycle_count += 8 + 8;
    cpu_state.instruction_count += 2;
    {
        uint32_t w = mem_read16(cpu_state.a[1]);
        cpu_state.d[0] = (cpu_state.d[0] & 0xFFFF0000u) | w;
        cpu_state.d[1] = (cpu_state.d[1] & 0xFFFF0000u) | w;
        cpu_state.flag_n = (uint8_t)(w >> 15);
        cpu_state.flag_z = w == 0;
        flags_store16(&cpu_state.flag_v, 0);
    }
    // JMP $000456
    cpu_state.cycle_count += 12;
    cpu_state.instruction_count += 1;
    cpu_state.pc = 0x000456;
}

// user_sp $0004E2: MOVE to USP takes A0 instead of A1
void broken_0004E2() {
    const uint32_t pc = cpu_state.pc;
    if (pc != 0x0004E2) fatal_bad_entry(pc);
    // MOVE.L A1,USP; JMP $000456
    cpu_state.other_sp = cpu_state.a[0];
    cpu_state.cycle_count += 4 + 12;
    cpu_state.instruction_count += 2;
    cpu_state.pc = 0x000456;
}

// user_mode $0004EA: clearing S exchanges the stack pointers but leaves S set
void broken_0004EA() {
    const uint32_t pc = cpu_state.pc;
    if (pc != 0x0004EA) fatal_bad_entry(pc);
    // ANDI.W #$DFFF,SR; JMP $000456
    const uint32_t sp = cpu_state.a[7];
    cpu_state.a[7] = cpu_state.other_sp;
    cpu_state.other_sp = sp;
    cpu_state.cycle_count += 20 + 12;
    cpu_state.instruction_count += 2;
    cpu_state.pc = 0x000456;
}

// mask_low $0004F4: clearing the interrupt mask leaves it alone
void broken_0004F4() {
    const uint32_t pc = cpu_state.pc;
    if (pc != 0x0004F4) fatal_bad_entry(pc);
    // ANDI.W #$F8FF,SR; JMP $000456
    cpu_state.cycle_count += 20 + 12;
    cpu_state.instruction_count += 2;
    cpu_state.pc = 0x000456;
}
