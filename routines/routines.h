// Recompiled routines: everything a generated translation unit compiles
// against, and the entry table that the program entry hands on.
//
// A generated unit includes this header and nothing else. It gets the 68000
// state block, the page tables, the four bus slow paths, the executive's
// status-register writer, exception entry and bad-entry stop, and its own
// private copies of the unit helpers below (static inline: internal linkage,
// so every unit carries its own and no unit can reach another's).
//
// Helpers take the source operand first and the destination second
// (alu_sub16(1, x) is x - 1), take and return values zero-extended in 32
// bits, count no clocks and no instructions (the calling routine has added
// both before it calls), and reach memory only through the page entry of
// each access, read at the moment of the access.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "exec/exec.h"
#include "memory/memory.h"

extern const routine_entry *const entry_table;
extern const uint64_t entry_count;

// Generated code sets neighbouring condition bytes with one wider store and
// indexes D0-A7 as one array; both rest on this layout.
static_assert(offsetof(cpu_state_block, flag_n) == offsetof(cpu_state_block, flag_x) + 1 &&
                  offsetof(cpu_state_block, flag_z) == offsetof(cpu_state_block, flag_x) + 2 &&
                  offsetof(cpu_state_block, flag_v) == offsetof(cpu_state_block, flag_x) + 3 &&
                  offsetof(cpu_state_block, flag_c) == offsetof(cpu_state_block, flag_x) + 4,
              "condition bytes must be consecutive in the order X N Z V C");
static_assert(offsetof(cpu_state_block, a) == offsetof(cpu_state_block, d) + 32,
              "A0-A7 must follow D0-D7");
static_assert(std::endian::native == std::endian::little,
              "the merged condition-byte store values are written for a little-endian host");

// Merged condition-byte stores. `first` is the lowest of the neighbouring
// bytes; byte k of v (k = 0 the lowest-addressed) goes to first[k], each 0
// or 1. For instance flags_store32(&cpu_state.flag_n, 0x00000100) sets
// N = 0, Z = 1, V = 0, C = 0. The copy makes the wide store well defined.
static inline void flags_store16(uint8_t *first, uint16_t v) { std::memcpy(first, &v, sizeof v); }
static inline void flags_store32(uint8_t *first, uint32_t v) { std::memcpy(first, &v, sizeof v); }

// The check at every backward branch to a held target, made after the
// branch's clocks and count have been added: once the run's deadline is
// reached, store the loop head (an entry address) and tell the routine to
// return. Used as `if (deadline_exit(0x000412)) return;`.
static inline bool deadline_exit(uint32_t target) {
    if (cpu_state.cycle_count < cpu_state.run_deadline) return false;
    cpu_state.pc = target;
    return true;
}

// ---- unit helpers: add, subtract, compare ----------------------------------

static inline uint32_t alu_add8(uint32_t src, uint32_t dst) {
    uint32_t s = src & 0xFF, d = dst & 0xFF, sum = s + d, r = sum & 0xFF;
    cpu_state.flag_c = cpu_state.flag_x = (uint8_t)(sum >> 8);
    cpu_state.flag_v = (uint8_t)((((s ^ r) & (d ^ r)) >> 7) & 1);
    cpu_state.flag_n = (uint8_t)(r >> 7);
    cpu_state.flag_z = r == 0;
    return r;
}

static inline uint32_t alu_add16(uint32_t src, uint32_t dst) {
    uint32_t s = src & 0xFFFF, d = dst & 0xFFFF, sum = s + d, r = sum & 0xFFFF;
    cpu_state.flag_c = cpu_state.flag_x = (uint8_t)(sum >> 16);
    cpu_state.flag_v = (uint8_t)((((s ^ r) & (d ^ r)) >> 15) & 1);
    cpu_state.flag_n = (uint8_t)(r >> 15);
    cpu_state.flag_z = r == 0;
    return r;
}

static inline uint32_t alu_add32(uint32_t src, uint32_t dst) {
    uint64_t sum = (uint64_t)src + dst;
    uint32_t r = (uint32_t)sum;
    cpu_state.flag_c = cpu_state.flag_x = (uint8_t)(sum >> 32);
    cpu_state.flag_v = (uint8_t)(((src ^ r) & (dst ^ r)) >> 31);
    cpu_state.flag_n = (uint8_t)(r >> 31);
    cpu_state.flag_z = r == 0;
    return r;
}

static inline uint32_t alu_sub8(uint32_t src, uint32_t dst) {
    uint32_t s = src & 0xFF, d = dst & 0xFF, r = (d - s) & 0xFF;
    cpu_state.flag_c = cpu_state.flag_x = d < s;
    cpu_state.flag_v = (uint8_t)((((s ^ d) & (d ^ r)) >> 7) & 1);
    cpu_state.flag_n = (uint8_t)(r >> 7);
    cpu_state.flag_z = r == 0;
    return r;
}

static inline uint32_t alu_sub16(uint32_t src, uint32_t dst) {
    uint32_t s = src & 0xFFFF, d = dst & 0xFFFF, r = (d - s) & 0xFFFF;
    cpu_state.flag_c = cpu_state.flag_x = d < s;
    cpu_state.flag_v = (uint8_t)((((s ^ d) & (d ^ r)) >> 15) & 1);
    cpu_state.flag_n = (uint8_t)(r >> 15);
    cpu_state.flag_z = r == 0;
    return r;
}

static inline uint32_t alu_sub32(uint32_t src, uint32_t dst) {
    uint32_t r = dst - src;
    cpu_state.flag_c = cpu_state.flag_x = dst < src;
    cpu_state.flag_v = (uint8_t)(((src ^ dst) & (dst ^ r)) >> 31);
    cpu_state.flag_n = (uint8_t)(r >> 31);
    cpu_state.flag_z = r == 0;
    return r;
}

static inline void alu_cmp8(uint32_t src, uint32_t dst) {
    uint32_t s = src & 0xFF, d = dst & 0xFF, r = (d - s) & 0xFF;
    cpu_state.flag_c = d < s;
    cpu_state.flag_v = (uint8_t)((((s ^ d) & (d ^ r)) >> 7) & 1);
    cpu_state.flag_n = (uint8_t)(r >> 7);
    cpu_state.flag_z = r == 0;
}

static inline void alu_cmp16(uint32_t src, uint32_t dst) {
    uint32_t s = src & 0xFFFF, d = dst & 0xFFFF, r = (d - s) & 0xFFFF;
    cpu_state.flag_c = d < s;
    cpu_state.flag_v = (uint8_t)((((s ^ d) & (d ^ r)) >> 15) & 1);
    cpu_state.flag_n = (uint8_t)(r >> 15);
    cpu_state.flag_z = r == 0;
}

static inline void alu_cmp32(uint32_t src, uint32_t dst) {
    uint32_t r = dst - src;
    cpu_state.flag_c = dst < src;
    cpu_state.flag_v = (uint8_t)(((src ^ dst) & (dst ^ r)) >> 31);
    cpu_state.flag_n = (uint8_t)(r >> 31);
    cpu_state.flag_z = r == 0;
}

// ---- BCD subtract, divide --------------------------------------------------

// dst - src - X in BCD. N and V, undefined on the 68000, get the values the
// interpreter gives them, so that verification agrees; Z is only cleared.
static inline uint32_t alu_sbcd8(uint32_t src, uint32_t dst) {
    int32_t lo = (int32_t)(dst & 0x0F) - (int32_t)(src & 0x0F) - (int32_t)cpu_state.flag_x;
    uint32_t t = (uint32_t)lo > 9 ? (uint32_t)(lo - 6) : (uint32_t)lo;
    t = t + (dst & 0xF0) - (src & 0xF0);
    if (t > 0x99) {
        cpu_state.flag_c = cpu_state.flag_x = 1;
        t += 0xA0;
    } else {
        cpu_state.flag_c = cpu_state.flag_x = 0;
    }
    uint32_t r = t & 0xFF;
    cpu_state.flag_v = (uint8_t)(((~(uint32_t)lo & r) >> 7) & 1);
    cpu_state.flag_n = (uint8_t)(r >> 7);
    if (r != 0) cpu_state.flag_z = 0;
    return r;
}

// DIVU.W: the whole register divided by a 16-bit divisor that the caller
// has tested for 0. A quotient above 16 bits is an overflow: V set and C
// cleared, as on the 68000, with the register, X, N and Z left alone.
static inline uint32_t alu_divu16(uint32_t divisor, uint32_t *reg) {
    uint32_t dividend = *reg, d = divisor & 0xFFFF;
    uint32_t q = dividend / d, m = dividend % d;
    if (q > 0xFFFF) {
        cpu_state.flag_v = 1;
        cpu_state.flag_c = 0;
        return 1;
    }
    *reg = m << 16 | q;
    cpu_state.flag_n = (uint8_t)(q >> 15);
    cpu_state.flag_z = q == 0;
    cpu_state.flag_v = 0;
    cpu_state.flag_c = 0;
    return 1;
}

// ---- arithmetic shift left -------------------------------------------------

// ASL.W by a register: count is the register's value AND 63.
static inline uint32_t alu_asl16(uint32_t value, uint32_t count) {
    uint32_t v = value & 0xFFFF;
    if (count == 0) {
        cpu_state.flag_c = 0;
        cpu_state.flag_v = 0;
        cpu_state.flag_n = (uint8_t)(v >> 15);
        cpu_state.flag_z = v == 0;
        return v;
    }
    if (count < 16) {
        uint32_t s = v << count, r = s & 0xFFFF;
        uint32_t top = (0xFFFFu << (15 - count)) & 0xFFFF;  // bits 15-count..15
        cpu_state.flag_c = cpu_state.flag_x = (uint8_t)((s >> 16) & 1);
        cpu_state.flag_v = (v & top) != 0 && (v & top) != top;
        cpu_state.flag_n = (uint8_t)(r >> 15);
        cpu_state.flag_z = r == 0;
        return r;
    }
    cpu_state.flag_c = cpu_state.flag_x = count == 16 ? (uint8_t)(v & 1) : 0;
    cpu_state.flag_v = v != 0;
    cpu_state.flag_n = 0;
    cpu_state.flag_z = 1;
    return 0;
}

// ASL.W by a constant count of 1 to 15.
static inline uint32_t alu_asl16_nz(uint32_t value, uint32_t count) {
    uint32_t v = value & 0xFFFF, s = v << count, r = s & 0xFFFF;
    uint32_t top = (0xFFFFu << (15 - count)) & 0xFFFF;
    cpu_state.flag_c = cpu_state.flag_x = (uint8_t)((s >> 16) & 1);
    cpu_state.flag_v = (v & top) != 0 && (v & top) != top;
    cpu_state.flag_n = (uint8_t)(r >> 15);
    cpu_state.flag_z = r == 0;
    return r;
}

// ASL.L #8.
static inline uint32_t alu_asl32_8(uint32_t value) {
    uint32_t r = value << 8, top9 = value >> 23;
    cpu_state.flag_c = cpu_state.flag_x = (uint8_t)((value >> 24) & 1);
    cpu_state.flag_v = top9 != 0 && top9 != 0x1FF;
    cpu_state.flag_n = (uint8_t)(r >> 31);
    cpu_state.flag_z = r == 0;
    return r;
}

// ---- memory and stack ------------------------------------------------------
// Every access cuts its address to 24 bits (a word to the even address
// below), reads the page entry now, and goes to the bus slow path when the
// entry is null. A long is two word accesses, high word (lower address)
// first, each with its own entry.

static inline uint32_t mem_read8(uint32_t a) {
    uint32_t e = a & 0xFFFFFF;
    const uint8_t *p = page_read[e >> 16];
    if (p) return p[e & 0xFFFF];
    return bus_read8(e) & 0xFFu;
}

static inline uint32_t mem_read16(uint32_t a) {
    uint32_t e = a & 0xFFFFFE;
    const uint8_t *p = page_read[e >> 16];
    if (p) {
        uint16_t w;
        std::memcpy(&w, p + (e & 0xFFFF), sizeof w);
        return __builtin_bswap16(w);
    }
    return bus_read16(e) & 0xFFFFu;
}

static inline uint32_t mem_read32(uint32_t a) {
    uint32_t hi = mem_read16(a);
    uint32_t lo = mem_read16(a + 2);
    return hi << 16 | lo;
}

static inline void mem_write8(uint32_t a, uint32_t v) {
    uint32_t e = a & 0xFFFFFF;
    uint8_t *p = page_write[e >> 16];
    if (p) {
        p[e & 0xFFFF] = (uint8_t)v;
        return;
    }
    bus_write8(e, v & 0xFF);
}

static inline void mem_write16(uint32_t a, uint32_t v) {
    uint32_t e = a & 0xFFFFFE;
    uint8_t *p = page_write[e >> 16];
    if (p) {
        uint16_t w = __builtin_bswap16((uint16_t)v);
        std::memcpy(p + (e & 0xFFFF), &w, sizeof w);
        return;
    }
    bus_write16(e, v & 0xFFFF);
}

static inline void mem_write32(uint32_t a, uint32_t v) {
    mem_write16(a, v >> 16);
    mem_write16(a + 2, v & 0xFFFF);
}

// A7 is lowered before the two word writes and raised after the two reads.
static inline void stack_push32(uint32_t v) {
    cpu_state.a[7] -= 4;
    mem_write16(cpu_state.a[7], v >> 16);
    mem_write16(cpu_state.a[7] + 2, v & 0xFFFF);
}

static inline uint32_t stack_pop32() {
    uint32_t hi = mem_read16(cpu_state.a[7]);
    uint32_t lo = mem_read16(cpu_state.a[7] + 2);
    cpu_state.a[7] += 4;
    return hi << 16 | lo;
}
