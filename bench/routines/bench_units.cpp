// The benchmark workload (bench_loop.s) as a generated unit: one routine with
// the program's start and its two loop heads as entries. The loops keep the
// registers, condition codes and counters they use in host locals and make
// their accesses in place; cpu_state holds all of them at every call of a bus
// slow path and at every exit, and the deadline is read again after each such
// call, since a device may lower it. ADD.L's condition codes are worked out
// from its operands only where they can be seen: at an exit or a slow-path
// call before the next instruction that replaces them.
#include "routines/routines.h"

// start $000400, outer $000406, inner $000410
void bench_000400() {
    const uint32_t pc = cpu_state.pc;
    uint32_t d0 = cpu_state.d[0], d1 = cpu_state.d[1], d2 = cpu_state.d[2];
    uint32_t d6 = cpu_state.d[6], d7 = cpu_state.d[7], a0 = cpu_state.a[0];
    int64_t clocks = cpu_state.cycle_count, deadline = cpu_state.run_deadline;
    uint64_t count = cpu_state.instruction_count;
    uint8_t fx = cpu_state.flag_x, fn = cpu_state.flag_n, fz = cpu_state.flag_z, fv = cpu_state.flag_v,
            fc = cpu_state.flag_c;
    // The operands of the latest ADD.L D0,D2, while its codes stand.
    bool codes_of_add = false;
    uint32_t add_src = 0, add_dst = 0;
    auto settle_codes = [&] {
        if (!codes_of_add) return;
        const uint32_t r = add_src + add_dst;
        fx = fc = r < add_src;
        fv = (uint8_t)(((add_src ^ r) & (add_dst ^ r)) >> 31);
        fn = (uint8_t)(r >> 31);
        fz = r == 0;
        codes_of_add = false;
    };
    auto store = [&] {
        settle_codes();
        cpu_state.d[0] = d0;
        cpu_state.d[1] = d1;
        cpu_state.d[2] = d2;
        cpu_state.d[6] = d6;
        cpu_state.d[7] = d7;
        cpu_state.a[0] = a0;
        cpu_state.cycle_count = clocks;
        cpu_state.instruction_count = count;
        cpu_state.flag_x = fx;
        cpu_state.flag_n = fn;
        cpu_state.flag_z = fz;
        cpu_state.flag_v = fv;
        cpu_state.flag_c = fc;
    };
    if (pc == 0x000406) goto e_000406;
    if (pc < 0x000406) {
        if (pc == 0x000400) goto e_000400;
    } else {
        if (pc == 0x000410) goto e_000410;
    }
    fatal_bad_entry(pc);
e_000400:
    // MOVE.L #20000,D6
    d6 = 20000;
    fn = fz = fv = fc = 0;
    clocks += 12;
    count += 1;
e_000406:
    // LEA $100000,A0; MOVE.W #255,D7
    a0 = 0x100000;
    d7 = (d7 & 0xFFFF0000u) | 0x00FF;
    codes_of_add = false;
    fn = fz = fv = fc = 0;
    clocks += 12 + 8;
    count += 2;
e_000410:
    // MOVE.W (A0),D0
    clocks += 8;
    count += 1;
    {
        const uint32_t e = a0 & 0xFFFFFE;
        uint32_t w;
        if (const uint8_t *p = page_read[e >> 16]) {
            uint16_t half;
            std::memcpy(&half, p + (e & 0xFFFF), sizeof half);
            w = __builtin_bswap16(half);
        } else {
            store();
            w = bus_read16(e);
            deadline = cpu_state.run_deadline;
        }
        // ADD.W D6,D0; MOVE.W D0,D1; LSR.W #3,D1; EOR.W D1,D0; ROL.W #5,D0;
        // ADD.W D7,D0; NOT.W D1; AND.W D1,D0 (ADD.L's condition codes
        // replace theirs)
        w = (w + d6) & 0xFFFF;
        const uint32_t shifted = w >> 3;
        w ^= shifted;
        w = ((w << 5) | (w >> 11)) & 0xFFFF;
        w = (w + d7) & 0xFFFF;
        const uint32_t inverted = ~shifted & 0xFFFF;
        d1 = (d1 & 0xFFFF0000u) | inverted;
        d0 = (d0 & 0xFFFF0000u) | (w & inverted);
    }
    // MOVE.W D0,(A0)+
    clocks += 4 + 4 + 12 + 4 + 16 + 4 + 4 + 4 + 8;
    count += 9;
    {
        const uint32_t e = a0 & 0xFFFFFE;
        if (uint8_t *p = page_write[e >> 16]) {
            const uint16_t half = __builtin_bswap16((uint16_t)d0);
            std::memcpy(p + (e & 0xFFFF), &half, sizeof half);
        } else {
            store();
            bus_write16(e, d0 & 0xFFFF);
            deadline = cpu_state.run_deadline;
        }
        a0 += 2;
    }
    // ADD.L D0,D2
    add_src = d0;
    add_dst = d2;
    codes_of_add = true;
    d2 += d0;
    // DBRA D7,$000410
    {
        const uint32_t w = (d7 - 1) & 0xFFFF;
        d7 = (d7 & 0xFFFF0000u) | w;
        if (w != 0xFFFF) {
            clocks += 6 + 10;
            count += 2;
            if (clocks >= deadline) {
                store();
                cpu_state.pc = 0x000410;
                return;
            }
            goto e_000410;
        }
    }
    // SUBQ.L #1,D6; BNE.S $000406
    codes_of_add = false;
    {
        const uint32_t r = d6 - 1;
        fx = fc = d6 < 1;
        fv = (uint8_t)(((1 ^ d6) & (d6 ^ r)) >> 31);
        fn = (uint8_t)(r >> 31);
        fz = r == 0;
        d6 = r;
    }
    if (!fz) {
        clocks += 6 + 14 + 8 + 10;
        count += 4;
        if (clocks >= deadline) {
            store();
            cpu_state.pc = 0x000406;
            return;
        }
        goto e_000406;
    }
    // MOVE.L D2,$100200; the STOP behind it is the interpreter's
    clocks += 6 + 14 + 8 + 8 + 20;
    count += 5;
    fn = (uint8_t)(d2 >> 31);
    fz = d2 == 0;
    fv = fc = 0;
    store();
    mem_write32(0x100200, d2);
    cpu_state.pc = 0x000434;
}
