// Internal state of the 68000 interpreter and the inline pieces every
// instruction handler is built from: memory access, effective addresses,
// condition codes and exception entry.
#pragma once

#include <cstdint>

#include "m68k.h"

namespace m68k {

// Condition codes are kept in the form the handlers produce most cheaply:
//   n: N is bit 31          z: Z is set when z == 0
//   v: V is bit 31          c, x: 0 or 1
struct cpu_state {
    uint32_t r[16];     // D0-D7 then A0-A7; A7 is the active stack pointer
    uint32_t pc;        // all 32 bits; only fetch addresses are cut to 24
    uint32_t other_sp;  // USP while s = 1, SSP while s = 0
    uint32_t x, n, z, v, c;
    uint32_t s, t, mask;
    uint32_t irq_level;
    uint32_t nmi_edge;  // a rise of the level to 7, taken once
    // interrupt_due() kept up to date by every write of the mask, the level
    // and nmi_edge, so that starting a call tests one word.
    uint32_t irq_due;
    int used;           // clocks used in the current m68k_execute call
    int limit;          // the call's budget; 0 ends it after this instruction
    // The inner loop runs while used < run_until: normally the budget, lowered
    // to INT_MIN when an interrupt may have become due, so that the loop
    // stops to take it without testing for interrupts at every instruction.
    int run_until;
};

extern cpu_state cpu;

using handler = void (*)(uint32_t op);

constexpr uint32_t address_mask = 0xFFFFFF;

// ---- sizes ---------------------------------------------------------------

template <int S> constexpr uint32_t size_mask = S == 1 ? 0xFFu : S == 2 ? 0xFFFFu : 0xFFFFFFFFu;
// Moves a result's top bit to bit 31.
template <int S> constexpr int top_shift = 32 - 8 * S;

template <int S> inline uint32_t sign_extend(uint32_t v) {
    if constexpr (S == 1) return (uint32_t)(int32_t)(int8_t)v;
    else if constexpr (S == 2) return (uint32_t)(int32_t)(int16_t)v;
    else return v;
}

// Bits set in a 16-bit value, by table: no library call on hosts that lack a
// population-count instruction.
struct bit_counts {
    uint8_t n[256];
    constexpr bit_counts() : n() {
        for (int i = 0; i < 256; i++) n[i] = (uint8_t)((i & 1) + (i >= 2 ? n[i / 2] : 0));
    }
};
inline constexpr bit_counts bit_count_table{};

inline int bits_set16(uint32_t v) { return bit_count_table.n[v & 0xFF] + bit_count_table.n[(v >> 8) & 0xFF]; }

inline uint32_t& dreg(int i) { return cpu.r[i]; }
inline uint32_t& areg(int i) { return cpu.r[8 + i]; }

// Replaces the low byte, word or all of Dn.
template <int S> inline void set_dreg(int i, uint32_t v) {
    if constexpr (S == 4) cpu.r[i] = v;
    else cpu.r[i] = (cpu.r[i] & ~size_mask<S>) | (v & size_mask<S>);
}

// (An)+ and -(An) step: A7 stays even for byte accesses.
template <int S> inline uint32_t step(int reg) {
    if constexpr (S == 1) return reg == 7 ? 2 : 1;
    else return S;
}

// ---- memory --------------------------------------------------------------

template <int S> inline uint32_t read(uint32_t a) {
    a &= address_mask;
    if constexpr (S == 1) return m68k_read_memory_8(a) & 0xFF;
    else if constexpr (S == 2) return m68k_read_memory_16(a) & 0xFFFF;
    else return m68k_read_memory_32(a);
}

template <int S> inline uint32_t read_pcrel(uint32_t a) {
    a &= address_mask;
    if constexpr (S == 1) return m68k_read_pcrelative_8(a) & 0xFF;
    else if constexpr (S == 2) return m68k_read_pcrelative_16(a) & 0xFFFF;
    else return m68k_read_pcrelative_32(a);
}

template <int S> inline void write(uint32_t a, uint32_t v) {
    a &= address_mask;
    if constexpr (S == 1) m68k_write_memory_8(a, v & 0xFF);
    else if constexpr (S == 2) m68k_write_memory_16(a, v & 0xFFFF);
    else m68k_write_memory_32(a, v);
}

// The long store of MOVE.L and MOVEM.L to -(An): low word first.
inline void write_long_predec(uint32_t a, uint32_t v) {
    m68k_write_memory_16((a + 2) & address_mask, v & 0xFFFF);
    m68k_write_memory_16(a & address_mask, v >> 16);
}

inline uint32_t fetch16() {
    uint32_t v = m68k_read_immediate_16(cpu.pc & address_mask) & 0xFFFF;
    cpu.pc += 2;
    return v;
}

inline uint32_t fetch32() {
    uint32_t v = m68k_read_immediate_32(cpu.pc & address_mask);
    cpu.pc += 4;
    return v;
}

// An immediate operand: a byte is the low half of its extension word.
template <int S> inline uint32_t fetch_imm() {
    if constexpr (S == 4) return fetch32();
    else if constexpr (S == 2) return fetch16();
    else return fetch16() & 0xFF;
}

inline void push32(uint32_t v) {
    cpu.r[15] -= 4;
    write<4>(cpu.r[15], v);
}

inline void push16(uint32_t v) {
    cpu.r[15] -= 2;
    write<2>(cpu.r[15], v);
}

inline uint32_t pop32() {
    uint32_t v = read<4>(cpu.r[15]);
    cpu.r[15] += 4;
    return v;
}

inline uint32_t pop16() {
    uint32_t v = read<2>(cpu.r[15]);
    cpu.r[15] += 2;
    return v;
}

// ---- effective addresses -------------------------------------------------

// Addressing modes in the order of the mode field, mode 7 spread by register.
enum ea_mode : int {
    m_dn, m_an, m_ind, m_postinc, m_predec, m_disp, m_index,
    m_absw, m_absl, m_pcdisp, m_pcindex, m_imm, mode_count
};

// Mode of a 6-bit effective-address field, or -1 for none.
inline int mode_of(uint32_t ea) {
    uint32_t m = (ea >> 3) & 7, r = ea & 7;
    if (m < 7) return (int)m;
    return r <= 4 ? (int)(m_absw + r) : -1;
}

constexpr bool is_memory(int m) { return m >= m_ind; }
constexpr bool is_pc_relative(int m) { return m == m_pcdisp || m == m_pcindex; }
// Data alterable: every mode but An, PC-relative and immediate.
constexpr bool is_data_alterable(int m) { return m == m_dn || (m >= m_ind && m <= m_absl); }
constexpr bool is_memory_alterable(int m) { return m >= m_ind && m <= m_absl; }
constexpr bool is_data(int m) { return m != m_an && m >= 0; }
constexpr bool is_control(int m) {
    return m == m_ind || m == m_disp || m == m_index || m == m_absw || m == m_absl || m == m_pcdisp ||
           m == m_pcindex;
}
constexpr bool is_alterable(int m) { return m >= 0 && m <= m_absl; }

// Effective-address calculation time, bytes and words or longs.
constexpr int ea_time(int m, int size) {
    constexpr int bw[mode_count] = {0, 0, 4, 4, 6, 8, 10, 8, 12, 8, 10, 4};
    constexpr int l[mode_count] = {0, 0, 8, 8, 10, 12, 14, 12, 16, 12, 14, 8};
    return size == 4 ? l[m] : bw[m];
}

// A brief extension word: Xn.W or Xn.L plus an 8-bit displacement.
__attribute__((always_inline)) inline uint32_t indexed(uint32_t base) {
    uint32_t ext = fetch16();
    uint32_t xn = cpu.r[(ext >> 12) & 15];
    if (!(ext & 0x800)) xn = (uint32_t)(int32_t)(int16_t)xn;
    return base + xn + (uint32_t)(int32_t)(int8_t)ext;
}

// The address of a memory operand, with the register step of (An)+ and -(An).
template <int M, int S> inline uint32_t ea_address(int reg) {
    if constexpr (M == m_ind) return areg(reg);
    else if constexpr (M == m_postinc) {
        uint32_t a = areg(reg);
        areg(reg) = a + step<S>(reg);
        return a;
    } else if constexpr (M == m_predec) return areg(reg) -= step<S>(reg);
    else if constexpr (M == m_disp) {
        uint32_t base = areg(reg);
        return base + (uint32_t)(int32_t)(int16_t)fetch16();
    } else if constexpr (M == m_index) return indexed(areg(reg));
    else if constexpr (M == m_absw) return (uint32_t)(int32_t)(int16_t)fetch16();
    else if constexpr (M == m_absl) return fetch32();
    else if constexpr (M == m_pcdisp) {
        uint32_t base = cpu.pc;
        return base + (uint32_t)(int32_t)(int16_t)fetch16();
    } else if constexpr (M == m_pcindex) return indexed(cpu.pc);
    else return 0;  // register and immediate operands have no address
}

// Reads a source operand, zero-extended from its size.
template <int M, int S> inline uint32_t read_ea(int reg) {
    if constexpr (M == m_dn) return dreg(reg) & size_mask<S>;
    else if constexpr (M == m_an) return areg(reg) & size_mask<S>;
    else if constexpr (M == m_imm) return fetch_imm<S>();
    else if constexpr (is_pc_relative(M)) return read_pcrel<S>(ea_address<M, S>(reg));
    else return read<S>(ea_address<M, S>(reg));
}

// ---- condition codes -----------------------------------------------------

template <int S> inline void set_nz(uint32_t r) { cpu.n = cpu.z = r << top_shift<S>; }

template <int S> inline void flags_logic(uint32_t r) {
    set_nz<S>(r);
    cpu.v = 0;
    cpu.c = 0;
}

// Carry and borrow out of the operation's size, taken from a 64-bit sum or
// difference of the operands cut to that size.
template <int S> inline uint32_t carry_of(uint32_t s, uint32_t d, uint32_t in) {
    return (uint32_t)(((uint64_t)(d & size_mask<S>) + (s & size_mask<S>) + in) >> (8 * S));
}

template <int S> inline uint32_t borrow_of(uint32_t s, uint32_t d, uint32_t in) {
    return (uint32_t)(((uint64_t)(d & size_mask<S>) - (s & size_mask<S>) - in) >> 63);
}

template <int S> inline uint32_t alu_add(uint32_t s, uint32_t d) {
    uint32_t r = d + s;
    set_nz<S>(r);
    cpu.v = ((s ^ r) & (d ^ r)) << top_shift<S>;
    cpu.x = cpu.c = carry_of<S>(s, d, 0);
    return r & size_mask<S>;
}

template <int S> inline uint32_t alu_sub(uint32_t s, uint32_t d) {
    uint32_t r = d - s;
    set_nz<S>(r);
    cpu.v = ((s ^ d) & (r ^ d)) << top_shift<S>;
    cpu.x = cpu.c = borrow_of<S>(s, d, 0);
    return r & size_mask<S>;
}

template <int S> inline void alu_cmp(uint32_t s, uint32_t d) {
    uint32_t r = d - s;
    set_nz<S>(r);
    cpu.v = ((s ^ d) & (r ^ d)) << top_shift<S>;
    cpu.c = borrow_of<S>(s, d, 0);
}

// ADDX and SUBX: Z is only ever cleared.
template <int S> inline uint32_t alu_addx(uint32_t s, uint32_t d) {
    uint32_t r = d + s + cpu.x;
    cpu.n = r << top_shift<S>;
    cpu.z |= r << top_shift<S>;
    cpu.v = ((s ^ r) & (d ^ r)) << top_shift<S>;
    cpu.x = cpu.c = carry_of<S>(s, d, cpu.x);
    return r & size_mask<S>;
}

template <int S> inline uint32_t alu_subx(uint32_t s, uint32_t d) {
    uint32_t r = d - s - cpu.x;
    cpu.n = r << top_shift<S>;
    cpu.z |= r << top_shift<S>;
    cpu.v = ((s ^ d) & (r ^ d)) << top_shift<S>;
    cpu.x = cpu.c = borrow_of<S>(s, d, cpu.x);
    return r & size_mask<S>;
}

// The two-operand operations of the immediate, OR/AND, SUB/ADD, CMP and EOR
// groups, by kind; the result is cut to the size (CMP gives the destination).
enum alu_kind : int { k_or, k_and, k_sub, k_add, k_eor, k_cmp };

template <int K, int S> inline uint32_t alu_op(uint32_t s, uint32_t d) {
    if constexpr (K == k_or || K == k_and || K == k_eor) {
        uint32_t r = K == k_or ? d | s : K == k_and ? d & s : d ^ s;
        flags_logic<S>(r);
        return r & size_mask<S>;
    } else if constexpr (K == k_sub) return alu_sub<S>(s, d);
    else if constexpr (K == k_add) return alu_add<S>(s, d);
    else {
        alu_cmp<S>(s, d);
        return d;
    }
}

inline uint32_t flag_n() { return cpu.n >> 31; }
inline uint32_t flag_z() { return cpu.z == 0; }
inline uint32_t flag_v() { return cpu.v >> 31; }

// The 68000's sixteen conditions, by the 4-bit condition field.
template <int CC> inline bool condition() {
    if constexpr (CC == 0) return true;
    else if constexpr (CC == 1) return false;
    else if constexpr (CC == 2) return !cpu.c && cpu.z;             // HI
    else if constexpr (CC == 3) return cpu.c || !cpu.z;             // LS
    else if constexpr (CC == 4) return !cpu.c;                      // CC
    else if constexpr (CC == 5) return cpu.c;                       // CS
    else if constexpr (CC == 6) return cpu.z;                       // NE
    else if constexpr (CC == 7) return !cpu.z;                      // EQ
    else if constexpr (CC == 8) return !(cpu.v >> 31);              // VC
    else if constexpr (CC == 9) return cpu.v >> 31;                 // VS
    else if constexpr (CC == 10) return !(cpu.n >> 31);             // PL
    else if constexpr (CC == 11) return cpu.n >> 31;                // MI
    else if constexpr (CC == 12) return !((cpu.n ^ cpu.v) >> 31);   // GE
    else if constexpr (CC == 13) return (cpu.n ^ cpu.v) >> 31;      // LT
    else if constexpr (CC == 14) return !((cpu.n ^ cpu.v) >> 31) && cpu.z;  // GT
    else return ((cpu.n ^ cpu.v) >> 31) || !cpu.z;                  // LE
}

inline uint32_t get_ccr() {
    return cpu.x << 4 | flag_n() << 3 | flag_z() << 2 | flag_v() << 1 | cpu.c;
}

inline uint32_t get_sr() { return cpu.t << 15 | cpu.s << 13 | cpu.mask << 8 | get_ccr(); }

inline void set_ccr(uint32_t v) {
    cpu.x = (v >> 4) & 1;
    cpu.n = (v & 8) << 28;
    cpu.z = ~v & 4;
    cpu.v = (v & 2) << 30;
    cpu.c = v & 1;
}

inline bool interrupt_due() { return cpu.irq_level > cpu.mask || cpu.nmi_edge; }

// After a write of the mask, the level or nmi_edge: refreshes irq_due and
// ends the inner loop after the current instruction when an interrupt is due.
inline void recheck_interrupts() {
    cpu.irq_due = interrupt_due();
    if (cpu.irq_due) cpu.run_until = INT32_MIN;
}

// Ends the current m68k_execute call after the current instruction.
inline void end_run() { cpu.limit = cpu.run_until = 0; }

// Writes T, S, the mask and the flags; a change of S exchanges A7 with the
// stack pointer held aside, as an instruction that writes SR does.
inline void set_sr(uint32_t v) {
    set_ccr(v);
    cpu.t = (v >> 15) & 1;
    cpu.mask = (v >> 8) & 7;
    uint32_t s = (v >> 13) & 1;
    if (s != cpu.s) {
        uint32_t sp = cpu.r[15];
        cpu.r[15] = cpu.other_sp;
        cpu.other_sp = sp;
        cpu.s = s;
    }
    recheck_interrupts();
}

// ---- exceptions ----------------------------------------------------------

enum vector : int {
    vec_illegal = 4, vec_zero_divide = 5, vec_chk = 6, vec_trapv = 7, vec_privilege = 8,
    vec_line_a = 10, vec_line_f = 11, vec_autovector = 24, vec_trap = 32
};

// Enters supervisor mode, stacks the PC and the old SR and loads the PC from
// the vector; the clocks are the caller's.
void exception(int vec, uint32_t stacked_pc);

// True when the word is an instruction of the 68000, not one that raises the
// illegal-instruction, line-A or line-F exception.
bool defined_opcode(uint32_t op);

// Privilege violation raised by the instruction word just fetched: the whole
// exception takes 34 clocks instead of the instruction's table time.
void privilege_violation(uint32_t op);

}  // namespace m68k
