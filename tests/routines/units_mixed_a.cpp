// Routines of programs/mixed.s, first unit: start-up, the main call sequence,
// the status-register and user-mode section, and the fill and sum loops.
#include "routines/routines.h"

// start $000400, clear $00040A (the loop head)
void mixed_000400() {
    // The routine has two entries: a full start at $000400, and the loop head $00040A, where a run
    // that left at the deadline is taken up again. A pc that is neither label goes to
    // fatal_bad_entry.
    const uint32_t pc = cpu_state.pc;
    if (pc == 0x000400) goto e_000400;
    if (pc == 0x00040A) goto e_00040A;
    fatal_bad_entry(pc);
e_000400:
    // LEA $100000,A0; MOVE.W #15,D7
    cpu_state.a[0] = 0x100000;
    // MOVE.W replaces only the low word, so the upper half of D7 stays as it was. The count 15
    // gives 16 passes, because DBRA ends at -1 and not at 0.
    cpu_state.d[7] = (cpu_state.d[7] & 0xFFFF0000u) | 0x000F;
    flags_store32(&cpu_state.flag_n, 0x00000000);
    cpu_state.cycle_count += 12 + 8;
    cpu_state.instruction_count += 2;
e_00040A:
    // CLR.W (A0)+
    cpu_state.cycle_count += 12;
    cpu_state.instruction_count += 1;
    // The clock and instruction count are raised before the write, so a bus access sees counters
    // that include its own instruction.
    mem_write16(cpu_state.a[0], 0);
    cpu_state.a[0] += 2;
    // The four bytes from flag_n on are N, Z, V and C, lowest byte first. 0x00000100 therefore
    // sets Z alone; X is outside the store and keeps its value.
    flags_store32(&cpu_state.flag_n, 0x00000100);
    // DBRA D7,$00040A
    {
        uint32_t w = (cpu_state.d[7] - 1) & 0xFFFF;
        cpu_state.d[7] = (cpu_state.d[7] & 0xFFFF0000u) | w;
        if (w != 0xFFFF) {
            cpu_state.cycle_count += 10;
            cpu_state.instruction_count += 1;
            // A deadline exit leaves the loop head in pc. A0 and D7 are already stored, so a later
            // call at $00040A goes on with the next word.
            if (deadline_exit(0x00040A)) return;
            goto e_00040A;
        }
    }
    // BSR.W $000462
    cpu_state.cycle_count += 14 + 18;
    // The expired DBRA (14 clocks) and the BSR (18) are counted together, as no bus access lies
    // between them. The push below must come after both.
    cpu_state.instruction_count += 2;
    // The stacked $000414 is an entry of mixed_000414. The RTS of mixed_000462 pops it into pc,
    // which brings control back there.
    stack_push32(0x000414);
    cpu_state.pc = 0x000462;
}

// ret_fill $000414, ret_sum $000418, ret_copy $000422
void mixed_000414() {
    const uint32_t pc = cpu_state.pc;
    if (pc == 0x000418) goto e_000418;
    if (pc < 0x000418) {
        if (pc == 0x000414) goto e_000414;
    } else {
        if (pc == 0x000422) goto e_000422;
    }
    fatal_bad_entry(pc);
e_000414:
    // BSR.W $00047A
    cpu_state.cycle_count += 18;
    cpu_state.instruction_count += 1;
    stack_push32(0x000418);
    cpu_state.pc = 0x00047A;
    return;
e_000418:
    // MOVE.L D0,$100100
    cpu_state.cycle_count += 20;
    cpu_state.instruction_count += 1;
    mem_write32(0x100100, cpu_state.d[0]);
    cpu_state.flag_n = (uint8_t)(cpu_state.d[0] >> 31);
    cpu_state.flag_z = cpu_state.d[0] == 0;
    flags_store16(&cpu_state.flag_v, 0);
    // BSR.W $00048C
    cpu_state.cycle_count += 18;
    cpu_state.instruction_count += 1;
    stack_push32(0x000422);
    cpu_state.pc = 0x00048C;
    return;
e_000422:
    // JSR $0004B0
    cpu_state.cycle_count += 20;
    cpu_state.instruction_count += 1;
    // The stub at $0004B0 jumps on without touching the stack, so this address is popped by the
    // RTS at the end of the call run, at $0004C0.
    stack_push32(0x000428);
    cpu_state.pc = 0x0004B0;
}

// ret_calls $000428, after_sr $000434, after_ori $000438, after_andi
// $00043C, after_ill $000440, after_user $00044E
void mixed_000428() {
    const uint32_t pc = cpu_state.pc;
    if (pc == 0x00043C) goto e_00043C;
    if (pc < 0x00043C) {
        if (pc == 0x000434) goto e_000434;
        if (pc < 0x000434) {
            if (pc == 0x000428) goto e_000428;
        } else {
            if (pc == 0x000438) goto e_000438;
        }
    } else {
        if (pc == 0x00044E) goto e_00044E;
        if (pc < 0x00044E) {
            if (pc == 0x000440) goto e_000440;
        }
    }
    fatal_bad_entry(pc);
e_000428:
    // MOVEA.L #$0010F000,A3; MOVE A3,USP; MOVE #$2000,SR
    cpu_state.a[3] = 0x0010F000;
    // The user stack pointer lies in other_sp while S is set and in a[7] otherwise. The $0010F000
    // stored here becomes A7 when e_000440 later clears S.
    if (cpu_state.flag_s)
        cpu_state.other_sp = cpu_state.a[3];
    else
        cpu_state.a[7] = cpu_state.a[3];
    cpu_state.cycle_count += 12 + 4 + 16;
    cpu_state.instruction_count += 3;
    // The routine returns after an SR write instead of falling into the next label, so the caller
    // gets control back with the new mode and mask in force.
    cpu_set_sr(0x2000);
    cpu_state.pc = 0x000434;
    return;
e_000434:
    // ORI #$0700,SR
    cpu_state.cycle_count += 20;
    // The SR image is put together from separate fields: T in bit 15, S in 13, the mask from 8, X
    // N Z V C in 4 to 0. After the write of $2000 above, the OR gives $2700, which is mask 7.
    cpu_state.instruction_count += 1;
    cpu_set_sr((uint16_t)(((uint32_t)cpu_state.flag_t << 15 | (uint32_t)cpu_state.flag_s << 13 |
                           (uint32_t)cpu_state.int_mask << 8 | (uint32_t)cpu_state.flag_x << 4 |
                           (uint32_t)cpu_state.flag_n << 3 | (uint32_t)cpu_state.flag_z << 2 |
                           (uint32_t)cpu_state.flag_v << 1 | cpu_state.flag_c) |
                          0x0700));
    cpu_state.pc = 0x000438;
    return;
e_000438:
    // ANDI #$F8FF,SR
    cpu_state.cycle_count += 20;
    // Clearing bits 8 to 10 takes $2700 back to $2000: the mask drops to 0 while mode and
    // condition codes stay.
    cpu_state.instruction_count += 1;
    cpu_set_sr((uint16_t)(((uint32_t)cpu_state.flag_t << 15 | (uint32_t)cpu_state.flag_s << 13 |
                           (uint32_t)cpu_state.int_mask << 8 | (uint32_t)cpu_state.flag_x << 4 |
                           (uint32_t)cpu_state.flag_n << 3 | (uint32_t)cpu_state.flag_z << 2 |
                           (uint32_t)cpu_state.flag_v << 1 | cpu_state.flag_c) &
                          0xF8FF));
    cpu_state.pc = 0x00043C;
    return;
e_00043C:
    // MOVEQ #-1,D4; ILLEGAL
    cpu_state.d[4] = 0xFFFFFFFF;
    flags_store32(&cpu_state.flag_n, 0x00000001);
    cpu_state.cycle_count += 4 + 0;
    cpu_state.instruction_count += 2;
    // The stacked PC is the address of the ILLEGAL itself. The handler mixed_0004CA adds 2 to it,
    // which gives $000440, the next label here.
    return cpu_exception(4, 0x00043E);
e_000440:
    // MOVE SR,D4
    cpu_state.d[4] = (cpu_state.d[4] & 0xFFFF0000u) |
                     ((uint32_t)cpu_state.flag_t << 15 | (uint32_t)cpu_state.flag_s << 13 |
                      (uint32_t)cpu_state.int_mask << 8 | (uint32_t)cpu_state.flag_x << 4 |
                      (uint32_t)cpu_state.flag_n << 3 | (uint32_t)cpu_state.flag_z << 2 |
                      (uint32_t)cpu_state.flag_v << 1 | cpu_state.flag_c);
    // ANDI #$10,CCR: X stays, N Z V C cleared; ORI #$05,CCR: Z and C set
    flags_store32(&cpu_state.flag_n, 0x01000100);
    // MOVE #$0000,SR
    cpu_state.cycle_count += 6 + 20 + 20 + 16;
    // Clocks of 6 + 20 + 20 + 16 make 62 for the four instructions. They must be added before
    // cpu_set_sr, where the tests read the counters.
    cpu_state.instruction_count += 4;
    // Clearing S swaps the two stack pointers, so the pushes at $00044E go to the user stack. The
    // Z and C set just above are overwritten by this write too.
    cpu_set_sr(0x0000);
    cpu_state.pc = 0x00044E;
    return;
e_00044E:
    // MOVE.L #$12345678,-(A7): low word first
    cpu_state.cycle_count += 20;
    cpu_state.instruction_count += 1;
    // With A7 at $10F000, $5678 goes to $10EFFE and then $1234 to $10EFFC. Memory ends up the same
    // in either order, but the order of the bus accesses differs.
    cpu_state.a[7] -= 4;
    mem_write16(cpu_state.a[7] + 2, 0x5678);
    mem_write16(cpu_state.a[7], 0x1234);
    flags_store32(&cpu_state.flag_n, 0x00000000);
    // MOVE.L (A7)+,D5
    cpu_state.cycle_count += 12;
    cpu_state.instruction_count += 1;
    cpu_state.d[5] = mem_read32(cpu_state.a[7]);
    cpu_state.a[7] += 4;
    // V and C need no store here, since the MOVE before cleared them and nothing in between sets
    // them.
    cpu_state.flag_n = (uint8_t)(cpu_state.d[5] >> 31);
    cpu_state.flag_z = cpu_state.d[5] == 0;
    // ILLEGAL
    cpu_state.instruction_count += 1;
    return cpu_exception(4, 0x000456);
}

// after_trap $00045A; leaves before the STOP, which the interpreter runs
void mixed_00045A() {
    const uint32_t pc = cpu_state.pc;
    if (pc != 0x00045A) fatal_bad_entry(pc);
    // MOVE USP,A4; MOVEQ #$55,D6
    cpu_state.a[4] = cpu_state.flag_s ? cpu_state.other_sp : cpu_state.a[7];
    cpu_state.d[6] = 0x55;
    flags_store32(&cpu_state.flag_n, 0x00000000);
    cpu_state.cycle_count += 4 + 4;
    cpu_state.instruction_count += 2;
    cpu_state.pc = 0x00045E;
}

// fill $000462, fill_loop $00046C
void mixed_000462() {
    const uint32_t pc = cpu_state.pc;
    if (pc == 0x000462) goto e_000462;
    if (pc == 0x00046C) goto e_00046C;
    fatal_bad_entry(pc);
e_000462:
    // LEA $100000,A0; MOVEQ #1,D0; MOVEQ #15,D7
    cpu_state.a[0] = 0x100000;
    cpu_state.d[0] = 1;
    cpu_state.d[7] = 15;
    flags_store32(&cpu_state.flag_n, 0x00000000);
    cpu_state.cycle_count += 12 + 4 + 4;
    cpu_state.instruction_count += 3;
e_00046C:
    // MOVE.W D0,(A0)+
    cpu_state.cycle_count += 8;
    cpu_state.instruction_count += 1;
    mem_write16(cpu_state.a[0], cpu_state.d[0]);
    cpu_state.a[0] += 2;
    // ADD.W D0,D0; EOR.W D7,D0; ADDQ.W #3,D0 (its flags stand)
    {
        // Example for the first pass, D0 = 1 and D7 = 15: doubled 2, EOR 15 gives 13, plus 3 gives
        // 16. The next pass, with D7 = 14, gives 49. The EOR needs D7 before DBRA lowers it.
        uint32_t w = (cpu_state.d[0] + cpu_state.d[0]) & 0xFFFF;
        w ^= cpu_state.d[7] & 0xFFFF;
        w = alu_add16(3, w);
        cpu_state.d[0] = (cpu_state.d[0] & 0xFFFF0000u) | w;
    }
    // DBRA D7,$00046C
    {
        uint32_t w = (cpu_state.d[7] - 1) & 0xFFFF;
        cpu_state.d[7] = (cpu_state.d[7] & 0xFFFF0000u) | w;
        if (w != 0xFFFF) {
            // The three register operations are counted late, together with the DBRA, but still
            // ahead of deadline_exit, which judges the clock.
            cpu_state.cycle_count += 4 + 4 + 4 + 10;
            cpu_state.instruction_count += 4;
            if (deadline_exit(0x00046C)) return;
            goto e_00046C;
        }
    }
    // RTS
    cpu_state.cycle_count += 4 + 4 + 4 + 14 + 16;
    cpu_state.instruction_count += 5;
    cpu_state.pc = stack_pop32();
}

// sum $00047A, sum_loop $000484
void mixed_00047A() {
    const uint32_t pc = cpu_state.pc;
    if (pc == 0x00047A) goto e_00047A;
    if (pc == 0x000484) goto e_000484;
    fatal_bad_entry(pc);
e_00047A:
    // LEA $100000,A0; MOVEQ #0,D0; MOVEQ #15,D7
    cpu_state.a[0] = 0x100000;
    cpu_state.d[0] = 0;
    cpu_state.d[7] = 15;
    flags_store32(&cpu_state.flag_n, 0x00000000);
    cpu_state.cycle_count += 12 + 4 + 4;
    cpu_state.instruction_count += 3;
e_000484:
    // ADD.W (A0)+,D0
    cpu_state.cycle_count += 8;
    cpu_state.instruction_count += 1;
    {
        uint32_t v = mem_read16(cpu_state.a[0]);
        cpu_state.a[0] += 2;
        // The sum wraps at 16 bits and leaves the upper half of D0 alone. DBRA and RTS change no
        // flags, so those of the last ADD.W reach the caller.
        cpu_state.d[0] = (cpu_state.d[0] & 0xFFFF0000u) | alu_add16(v, cpu_state.d[0]);
    }
    // DBRA D7,$000484
    {
        uint32_t w = (cpu_state.d[7] - 1) & 0xFFFF;
        cpu_state.d[7] = (cpu_state.d[7] & 0xFFFF0000u) | w;
        if (w != 0xFFFF) {
            cpu_state.cycle_count += 10;
            cpu_state.instruction_count += 1;
            if (deadline_exit(0x000484)) return;
            goto e_000484;
        }
    }
    // RTS
    cpu_state.cycle_count += 14 + 16;
    cpu_state.instruction_count += 2;
    cpu_state.pc = stack_pop32();
}
