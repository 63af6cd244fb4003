// Routines of programs/cases.s, first unit: the driver, which calls every
// case in turn and stores what it leaves, and the cases of the worked clock
// examples (scale, tst_add, roxr_jmp) and the loop that leaves at a deadline
// into another routine's entry (clear).
#include "routines/routines.h"

// The driver: cases $000400 and the return point behind every call.
void cases_000400() {
    // Every call in the driver returns from the C++ function, so the place to go on is known from
    // pc alone. The tests form a binary search over the 19 entry addresses: $000442 is found at
    // the second comparison, $000400 at the fifth.
    const uint32_t pc = cpu_state.pc;
    if (pc == 0x00047A) goto e_00047A;
    if (pc < 0x00047A) {
        if (pc == 0x000442) goto e_000442;
        if (pc < 0x000442) {
            if (pc == 0x00041A) goto e_00041A;
            if (pc < 0x00041A) {
                if (pc == 0x000412) goto e_000412;
                if (pc < 0x000412) {
                    if (pc == 0x000400) goto e_000400;
                }
            } else {
                if (pc == 0x000430) goto e_000430;
            }
        } else {
            if (pc == 0x000462) goto e_000462;
            if (pc < 0x000462) {
                if (pc == 0x000456) goto e_000456;
                if (pc < 0x000456) {
                    if (pc == 0x00044A) goto e_00044A;
                }
            } else {
                if (pc == 0x00046C) goto e_00046C;
            }
        }
    } else {
        if (pc == 0x0004A6) goto e_0004A6;
        if (pc < 0x0004A6) {
            if (pc == 0x000496) goto e_000496;
            if (pc < 0x000496) {
                if (pc == 0x00048C) goto e_00048C;
                if (pc < 0x00048C) {
                    if (pc == 0x000484) goto e_000484;
                }
            } else {
                if (pc == 0x0004A0) goto e_0004A0;
            }
        } else {
            if (pc == 0x0004B6) goto e_0004B6;
            if (pc < 0x0004B6) {
                if (pc == 0x0004AE) goto e_0004AE;
                if (pc < 0x0004AE) {
                    if (pc == 0x0004AA) goto e_0004AA;
                }
            } else {
                if (pc == 0x0004BA) goto e_0004BA;
            }
        }
    }
    // Reached when no comparison matched. The code of e_000400 follows directly, so this call must
    // not return.
    fatal_bad_entry(pc);
e_000400:
    // LEA $100300,A5; MOVEQ #16,D0; MOVE.L #$123456FF,D1; BSR.W $0004C8
    cpu_state.a[5] = 0x100300;
    // D0 = 16 is the largest value that takes the BLS path in cases_0004C8. The upper bytes of D1
    // are filled so that the ANDI.W there has something to clear in bits 8-15 and something to
    // keep above them.
    cpu_state.d[0] = 16;
    cpu_state.d[1] = 0x123456FF;
    // One store sets four neighbouring flag bytes, N in the lowest, then Z, V and C: 0x00000001
    // means N alone and 0x00000100 means Z alone. X lies outside and keeps its value, as MOVE and
    // MOVEQ require.
    flags_store32(&cpu_state.flag_n, 0x00000000);
    cpu_state.cycle_count += 12 + 4 + 12 + 18;
    cpu_state.instruction_count += 4;
    // The return address goes into 68000 memory, not onto the host stack, because the tests
    // compare RAM with an interpreter run. BSR.W at $00040E is 4 bytes long, hence $000412. The
    // RTS of the callee pops it into pc, and the table leads back to e_000412.
    stack_push32(0x000412);
    cpu_state.pc = 0x0004C8;
    return;
e_000412:
    // MOVE.L D0,(A5)+
    cpu_state.cycle_count += 12;
    cpu_state.instruction_count += 1;
    mem_write32(cpu_state.a[5], cpu_state.d[0]);
    cpu_state.a[5] += 4;
    // MOVEQ #17,D0; BSR.W $0004C8
    cpu_state.d[0] = 17;
    flags_store32(&cpu_state.flag_n, 0x00000000);
    cpu_state.cycle_count += 4 + 18;
    cpu_state.instruction_count += 2;
    stack_push32(0x00041A);
    cpu_state.pc = 0x0004C8;
    return;
e_00041A:
    // MOVE.L D0,(A5)+
    cpu_state.cycle_count += 12;
    cpu_state.instruction_count += 1;
    mem_write32(cpu_state.a[5], cpu_state.d[0]);
    cpu_state.a[5] += 4;
    // LEA $100400,A0; MOVE.L #$7FFFFFFF,8(A0)
    cpu_state.a[0] = 0x100400;
    cpu_state.cycle_count += 12 + 24;
    cpu_state.instruction_count += 2;
    // This longword at $100408 is the operand of both ADD.L in cases_0004E0, chosen one below the
    // signed overflow.
    mem_write32(cpu_state.a[0] + 8, 0x7FFFFFFF);
    // MOVEQ #1,D3; BSR.W $0004E0
    cpu_state.d[3] = 1;
    // Z must be clear on entry to cases_0004E0, or its BEQ returns at once without adding.
    flags_store32(&cpu_state.flag_n, 0x00000000);
    cpu_state.cycle_count += 4 + 18;
    cpu_state.instruction_count += 2;
    stack_push32(0x000430);
    cpu_state.pc = 0x0004E0;
    return;
e_000430:
    // MOVE SR,(A5)+
    cpu_state.cycle_count += 12;
    cpu_state.instruction_count += 1;
    // Packs the flags as cases_0004E0 left them, since RTS changes none. N from the second
    // addition with S and mask 7 gives $2708.
    mem_write16(cpu_state.a[5], (uint32_t)cpu_state.flag_t << 15 | (uint32_t)cpu_state.flag_s << 13 |
                                    (uint32_t)cpu_state.int_mask << 8 | (uint32_t)cpu_state.flag_x << 4 |
                                    (uint32_t)cpu_state.flag_n << 3 | (uint32_t)cpu_state.flag_z << 2 |
                                    (uint32_t)cpu_state.flag_v << 1 | cpu_state.flag_c);
    cpu_state.a[5] += 2;
    // MOVE.L #$80,D0; ORI #$10,CCR; JMP $0004F4
    cpu_state.d[0] = 0x80;
    flags_store32(&cpu_state.flag_n, 0x00000000);
    // ORI #$10,CCR touches X alone, so it comes after the store that clears N, Z, V and C. X then
    // enters the rotate as its 33rd bit.
    cpu_state.flag_x = 1;
    cpu_state.cycle_count += 12 + 20 + 12;
    cpu_state.instruction_count += 3;
    // A JMP pushes nothing; cases_0004F4 comes back by a jump to $000442 of its own.
    cpu_state.pc = 0x0004F4;
    return;
e_000442:
    // MOVE.L D0,(A5)+
    cpu_state.cycle_count += 12;
    cpu_state.instruction_count += 1;
    mem_write32(cpu_state.a[5], cpu_state.d[0]);
    cpu_state.a[5] += 4;
    // Here the flags of the MOVE.L are needed, because the MOVE SR behind it reads them. X still
    // comes from the rotate.
    cpu_state.flag_n = (uint8_t)(cpu_state.d[0] >> 31);
    cpu_state.flag_z = cpu_state.d[0] == 0;
    flags_store16(&cpu_state.flag_v, 0);
    // MOVE SR,(A5)+
    cpu_state.cycle_count += 12;
    cpu_state.instruction_count += 1;
    mem_write16(cpu_state.a[5], (uint32_t)cpu_state.flag_t << 15 | (uint32_t)cpu_state.flag_s << 13 |
                                    (uint32_t)cpu_state.int_mask << 8 | (uint32_t)cpu_state.flag_x << 4 |
                                    (uint32_t)cpu_state.flag_n << 3 | (uint32_t)cpu_state.flag_z << 2 |
                                    (uint32_t)cpu_state.flag_v << 1 | cpu_state.flag_c);
    cpu_state.a[5] += 2;
    // BSR.W $0004FC
    cpu_state.cycle_count += 18;
    cpu_state.instruction_count += 1;
    stack_push32(0x00044A);
    cpu_state.pc = 0x0004FC;
    return;
e_00044A:
    // MOVE.L #1000,D0; MOVEQ #0,D1; BSR.W $00050C
    cpu_state.d[0] = 1000;
    cpu_state.d[1] = 0;
    flags_store32(&cpu_state.flag_n, 0x00000100);
    cpu_state.cycle_count += 12 + 4 + 18;
    cpu_state.instruction_count += 3;
    stack_push32(0x000456);
    cpu_state.pc = 0x00050C;
    return;
e_000456:
    // MOVEQ #3,D1; MOVE.L #$30000,D0; BSR.W $00050C
    cpu_state.d[1] = 3;
    // $30000 / 3 = $10000 does not fit a 16-bit quotient, which makes this the overflow case;
    // e_000462 stores the resulting SR.
    cpu_state.d[0] = 0x30000;
    flags_store32(&cpu_state.flag_n, 0x00000000);
    cpu_state.cycle_count += 4 + 12 + 18;
    cpu_state.instruction_count += 3;
    stack_push32(0x000462);
    cpu_state.pc = 0x00050C;
    return;
e_000462:
    // MOVE SR,(A5)+
    cpu_state.cycle_count += 12;
    cpu_state.instruction_count += 1;
    mem_write16(cpu_state.a[5], (uint32_t)cpu_state.flag_t << 15 | (uint32_t)cpu_state.flag_s << 13 |
                                    (uint32_t)cpu_state.int_mask << 8 | (uint32_t)cpu_state.flag_x << 4 |
                                    (uint32_t)cpu_state.flag_n << 3 | (uint32_t)cpu_state.flag_z << 2 |
                                    (uint32_t)cpu_state.flag_v << 1 | cpu_state.flag_c);
    cpu_state.a[5] += 2;
    // MOVEQ #2,D1; MOVEQ #7,D0; BSR.W $00050C
    cpu_state.d[1] = 2;
    // 7 / 2 gives quotient 3 in the low word and remainder 1 in the high word, $00010003.
    cpu_state.d[0] = 7;
    flags_store32(&cpu_state.flag_n, 0x00000000);
    cpu_state.cycle_count += 4 + 4 + 18;
    cpu_state.instruction_count += 3;
    stack_push32(0x00046C);
    cpu_state.pc = 0x00050C;
    return;
e_00046C:
    // MOVE.L D0,(A5)+
    cpu_state.cycle_count += 12;
    cpu_state.instruction_count += 1;
    mem_write32(cpu_state.a[5], cpu_state.d[0]);
    cpu_state.a[5] += 4;
    // MOVE.L #$80000000,D0; MOVEQ #-1,D1; BSR.W $000510
    cpu_state.d[0] = 0x80000000;
    cpu_state.d[1] = 0xFFFFFFFF;
    flags_store32(&cpu_state.flag_n, 0x00000001);
    cpu_state.cycle_count += 12 + 4 + 18;
    cpu_state.instruction_count += 3;
    stack_push32(0x00047A);
    cpu_state.pc = 0x000510;
    return;
e_00047A:
    // MOVE SR,(A5)+
    cpu_state.cycle_count += 12;
    cpu_state.instruction_count += 1;
    mem_write16(cpu_state.a[5], (uint32_t)cpu_state.flag_t << 15 | (uint32_t)cpu_state.flag_s << 13 |
                                    (uint32_t)cpu_state.int_mask << 8 | (uint32_t)cpu_state.flag_x << 4 |
                                    (uint32_t)cpu_state.flag_n << 3 | (uint32_t)cpu_state.flag_z << 2 |
                                    (uint32_t)cpu_state.flag_v << 1 | cpu_state.flag_c);
    cpu_state.a[5] += 2;
    // MOVEQ #-7,D0; MOVEQ #2,D1; BSR.W $000510
    cpu_state.d[0] = 0xFFFFFFF9;
    cpu_state.d[1] = 2;
    flags_store32(&cpu_state.flag_n, 0x00000000);
    cpu_state.cycle_count += 4 + 4 + 18;
    cpu_state.instruction_count += 3;
    stack_push32(0x000484);
    cpu_state.pc = 0x000510;
    return;
e_000484:
    // MOVE.L D0,(A5)+
    cpu_state.cycle_count += 12;
    cpu_state.instruction_count += 1;
    mem_write32(cpu_state.a[5], cpu_state.d[0]);
    cpu_state.a[5] += 4;
    // MOVEQ #0,D1; BSR.W $000510
    cpu_state.d[1] = 0;
    flags_store32(&cpu_state.flag_n, 0x00000100);
    cpu_state.cycle_count += 4 + 18;
    cpu_state.instruction_count += 2;
    stack_push32(0x00048C);
    cpu_state.pc = 0x000510;
    return;
e_00048C:
    // MOVEQ #0,D3; MOVEQ #5,D2; MOVEQ #-5,D4; BSR.W $000514
    cpu_state.d[3] = 0;
    cpu_state.d[2] = 5;
    // Loaded last so that N is set on entry to cases_000514; the SR stored next, $270C, shows that
    // N survives the CHK while Z is set.
    cpu_state.d[4] = 0xFFFFFFFB;
    flags_store32(&cpu_state.flag_n, 0x00000001);
    cpu_state.cycle_count += 4 + 4 + 4 + 18;
    cpu_state.instruction_count += 4;
    stack_push32(0x000496);
    cpu_state.pc = 0x000514;
    return;
e_000496:
    // MOVE SR,(A5)+
    cpu_state.cycle_count += 12;
    cpu_state.instruction_count += 1;
    mem_write16(cpu_state.a[5], (uint32_t)cpu_state.flag_t << 15 | (uint32_t)cpu_state.flag_s << 13 |
                                    (uint32_t)cpu_state.int_mask << 8 | (uint32_t)cpu_state.flag_x << 4 |
                                    (uint32_t)cpu_state.flag_n << 3 | (uint32_t)cpu_state.flag_z << 2 |
                                    (uint32_t)cpu_state.flag_v << 1 | cpu_state.flag_c);
    cpu_state.a[5] += 2;
    // MOVE.W #$FFFF,D3; BSR.W $000514
    cpu_state.d[3] = (cpu_state.d[3] & 0xFFFF0000u) | 0xFFFF;
    flags_store32(&cpu_state.flag_n, 0x00000001);
    cpu_state.cycle_count += 8 + 18;
    cpu_state.instruction_count += 2;
    stack_push32(0x0004A0);
    cpu_state.pc = 0x000514;
    return;
e_0004A0:
    // MOVEQ #6,D3; BSR.W $000514
    cpu_state.d[3] = 6;
    flags_store32(&cpu_state.flag_n, 0x00000000);
    cpu_state.cycle_count += 4 + 18;
    cpu_state.instruction_count += 2;
    stack_push32(0x0004A6);
    cpu_state.pc = 0x000514;
    return;
e_0004A6:
    // BSR.W $000518
    cpu_state.cycle_count += 18;
    cpu_state.instruction_count += 1;
    stack_push32(0x0004AA);
    cpu_state.pc = 0x000518;
    return;
e_0004AA:
    // BSR.W $00051C
    cpu_state.cycle_count += 18;
    cpu_state.instruction_count += 1;
    stack_push32(0x0004AE);
    cpu_state.pc = 0x00051C;
    return;
e_0004AE:
    // MOVEQ #16,D0; JSR $000524
    cpu_state.d[0] = 16;
    flags_store32(&cpu_state.flag_n, 0x00000000);
    cpu_state.cycle_count += 4 + 20;
    cpu_state.instruction_count += 2;
    stack_push32(0x0004B6);
    cpu_state.pc = 0x000524;
    return;
e_0004B6:
    // BSR.W $00052A
    cpu_state.cycle_count += 18;
    cpu_state.instruction_count += 1;
    stack_push32(0x0004BA);
    cpu_state.pc = 0x00052A;
    return;
e_0004BA:
    // MOVE SR,(A5)+
    cpu_state.cycle_count += 12;
    cpu_state.instruction_count += 1;
    mem_write16(cpu_state.a[5], (uint32_t)cpu_state.flag_t << 15 | (uint32_t)cpu_state.flag_s << 13 |
                                    (uint32_t)cpu_state.int_mask << 8 | (uint32_t)cpu_state.flag_x << 4 |
                                    (uint32_t)cpu_state.flag_n << 3 | (uint32_t)cpu_state.flag_z << 2 |
                                    (uint32_t)cpu_state.flag_v << 1 | cpu_state.flag_c);
    cpu_state.a[5] += 2;
    // TST.B $800001: read although MOVE.L replaces its condition codes
    cpu_state.cycle_count += 16;
    cpu_state.instruction_count += 1;
    // The value is dropped but the read must stay: page $80 has no memory in the test machine, so
    // the access reaches the bus slow path, where it can be observed.
    mem_read8(0x800001);
    // MOVE.L A5,D7; the STOP behind it is left to the interpreter
    cpu_state.d[7] = cpu_state.a[5];
    cpu_state.flag_n = (uint8_t)(cpu_state.d[7] >> 31);
    cpu_state.flag_z = cpu_state.d[7] == 0;
    flags_store16(&cpu_state.flag_v, 0);
    cpu_state.cycle_count += 4;
    cpu_state.instruction_count += 1;
    // Leaves pc on the STOP, which has no table entry. D7 holds the end of the results: 32 bytes
    // from $100300 give $100320.
    cpu_state.pc = 0x0004C4;
}

// scale $0004C8: the first worked example of the clock accounting
void cases_0004C8() {
    const uint32_t pc = cpu_state.pc;
    if (pc != 0x0004C8) fatal_bad_entry(pc);
    // CMPI.W #16,D0; BLS.S $0004D4
    alu_cmp16(16, cpu_state.d[0]);
    // C or Z after comparing with 16 means the low word of D0 is at most 16, unsigned. The branch
    // target $0004D4 lies inside this function and needs no table entry.
    if (cpu_state.flag_c | cpu_state.flag_z) {
        // ANDI.W #$FF,D1; MULU.W D1,D0; LSR.L #8,D0; ADDQ.W #1,D0 (its flags stand)
        cpu_state.d[1] &= 0xFFFF00FFu;
        // With D0 = 16 and D1 = $123456FF, the mask leaves $123400FF and the product is 16 * 255 =
        // 4080. Shifted right by 8 that is 15, and the ADDQ makes it 16.
        cpu_state.d[0] = (cpu_state.d[0] & 0xFFFF) * (cpu_state.d[1] & 0xFFFF);
        cpu_state.d[0] >>= 8;
        cpu_state.d[0] = (cpu_state.d[0] & 0xFFFF0000u) | alu_add16(1, cpu_state.d[0]);
        // RTS
        cpu_state.cycle_count += 8 + 10 + 8 + 38 + 24 + 4 + 16;
        cpu_state.instruction_count += 7;
        cpu_state.pc = stack_pop32();
        return;
    }
    // MOVE.W #$20,D0; RTS
    cpu_state.d[0] = (cpu_state.d[0] & 0xFFFF0000u) | 0x0020;
    flags_store32(&cpu_state.flag_n, 0x00000000);
    cpu_state.cycle_count += 8 + 8 + 8 + 16;
    cpu_state.instruction_count += 4;
    cpu_state.pc = stack_pop32();
}

// tst_add $0004E0: the second worked example
void cases_0004E0() {
    const uint32_t pc = cpu_state.pc;
    if (pc != 0x0004E0) fatal_bad_entry(pc);
    // BEQ.S $0004F2
    if (cpu_state.flag_z) {
        // A taken branch costs 10 clocks and an untaken one 8, so the BEQ is charged separately on
        // each path.
        cpu_state.cycle_count += 10 + 16;
        cpu_state.instruction_count += 2;
        cpu_state.pc = stack_pop32();
        return;
    }
    // MOVEQ #3,D2; TST.B 4(A0)
    cpu_state.d[2] = 3;
    // Covers the untaken BEQ, the MOVEQ and the TST.B, and stands before the read so that a slow
    // path sees all three counted. MOVEQ's flags are left out because TST.B replaces them.
    cpu_state.cycle_count += 8 + 4 + 12;
    cpu_state.instruction_count += 3;
    {
        uint32_t b = mem_read8(cpu_state.a[0] + 4);
        cpu_state.flag_n = (uint8_t)(b >> 7);
        cpu_state.flag_z = b == 0;
        flags_store16(&cpu_state.flag_v, 0);
    }
    // BNE.S $0004F2
    if (!cpu_state.flag_z) {
        cpu_state.cycle_count += 10 + 16;
        cpu_state.instruction_count += 2;
        cpu_state.pc = stack_pop32();
        return;
    }
    // ADD.L D2,8(A0)
    cpu_state.cycle_count += 8 + 24;
    cpu_state.instruction_count += 2;
    {
        uint32_t a = cpu_state.a[0] + 8;
        // $7FFFFFFF + 3 = $80000002 sets N and V.
        mem_write32(a, alu_add32(cpu_state.d[2], mem_read32(a)));
    }
    // ADD.L D2,8(A0)
    cpu_state.cycle_count += 24;
    cpu_state.instruction_count += 1;
    {
        uint32_t a = cpu_state.a[0] + 8;
        // Reads memory again instead of reusing the first sum, so both bus accesses of each ADD.L
        // take place. $80000002 + 3 = $80000005 leaves N set and V clear, and these are the flags
        // the driver stores.
        mem_write32(a, alu_add32(cpu_state.d[2], mem_read32(a)));
    }
    // RTS
    cpu_state.cycle_count += 16;
    cpu_state.instruction_count += 1;
    cpu_state.pc = stack_pop32();
}

// roxr_jmp $0004F4: the third worked example
void cases_0004F4() {
    const uint32_t pc = cpu_state.pc;
    if (pc != 0x0004F4) fatal_bad_entry(pc);
    // ROXR.L #7,D0: X above bit 31, 33 bits rotated
    {
        // With X = 1 and D0 = $80, v is $100000080. Shifting right by 7 gives $02000001; the part
        // shifted left by 26 lies wholly above bit 32 and is masked off. Bit 32 of the result is
        // 0, so X and C end up clear. The 33-bit value shifted by 26 still fits 64 bits.
        uint64_t v = (uint64_t)cpu_state.flag_x << 32 | cpu_state.d[0];
        uint64_t r = ((v >> 7) | (v << (33 - 7))) & 0x1FFFFFFFFull;
        cpu_state.d[0] = (uint32_t)r;
        cpu_state.flag_x = cpu_state.flag_c = (uint8_t)(r >> 32);
        cpu_state.flag_n = (uint8_t)(cpu_state.d[0] >> 31);
        cpu_state.flag_z = cpu_state.d[0] == 0;
        cpu_state.flag_v = 0;
    }
    // JMP $000442
    cpu_state.cycle_count += 22 + 12;
    cpu_state.instruction_count += 2;
    cpu_state.pc = 0x000442;
}

// clear $0004FC: its loop's deadline exit names clear_loop, the entry of the
// next routine, which holds its own copy of the loop
void cases_0004FC() {
    const uint32_t pc = cpu_state.pc;
    if (pc != 0x0004FC) fatal_bad_entry(pc);
    // LEA $100200,A0; MOVEQ #7,D7
    cpu_state.a[0] = 0x100200;
    cpu_state.d[7] = 7;
    cpu_state.cycle_count += 12 + 4;
    cpu_state.instruction_count += 2;
l_000504:
    // CLR.W (A0)+
    cpu_state.cycle_count += 12;
    cpu_state.instruction_count += 1;
    mem_write16(cpu_state.a[0], 0);
    cpu_state.a[0] += 2;
    // Stored on each pass, not just at the end, because the loop can be left after any taken DBRA
    // and the flags must then be right. DBRA itself changes none.
    flags_store32(&cpu_state.flag_n, 0x00000100);
    // DBRA D7,$000504
    {
        // DBRA works on the low word alone: 0 wraps to $FFFF, which ends the loop, and the upper
        // half of D7 is kept.
        uint32_t w = (cpu_state.d[7] - 1) & 0xFFFF;
        cpu_state.d[7] = (cpu_state.d[7] & 0xFFFF0000u) | w;
        if (w != 0xFFFF) {
            cpu_state.cycle_count += 10;
            cpu_state.instruction_count += 1;
            // Checked once the DBRA is counted and D7 written back, so the state is complete for a
            // resume at $000504. The table sends that address to cases_000504, which goes on with
            // the current A0 and D7; a restart at $0004FC would load both afresh.
            if (deadline_exit(0x000504)) return;
            goto l_000504;
        }
    }
    // RTS
    cpu_state.cycle_count += 14 + 16;
    cpu_state.instruction_count += 2;
    cpu_state.pc = stack_pop32();
}

// clear_loop $000504
void cases_000504() {
    // Takes A0 and D7 as it finds them and sets up neither, so it can pick up the loop at any
    // pass.
    const uint32_t pc = cpu_state.pc;
    if (pc != 0x000504) fatal_bad_entry(pc);
e_000504:
    // CLR.W (A0)+
    cpu_state.cycle_count += 12;
    cpu_state.instruction_count += 1;
    mem_write16(cpu_state.a[0], 0);
    cpu_state.a[0] += 2;
    flags_store32(&cpu_state.flag_n, 0x00000100);
    // DBRA D7,$000504
    {
        uint32_t w = (cpu_state.d[7] - 1) & 0xFFFF;
        cpu_state.d[7] = (cpu_state.d[7] & 0xFFFF0000u) | w;
        if (w != 0xFFFF) {
            cpu_state.cycle_count += 10;
            cpu_state.instruction_count += 1;
            // Names this routine's own entry, so with one-clock slices each further pass is a
            // fresh call of this function.
            if (deadline_exit(0x000504)) return;
            goto e_000504;
        }
    }
    // RTS
    cpu_state.cycle_count += 14 + 16;
    cpu_state.instruction_count += 2;
    // Pops the return address that the driver pushed for cases_0004FC; leaving the loop in between
    // does not touch the 68000 stack.
    cpu_state.pc = stack_pop32();
}
