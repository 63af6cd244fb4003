// Line 0: ORI, ANDI, SUBI, ADDI, EORI, CMPI (also to CCR and SR), the bit
// operations BTST, BCHG, BCLR, BSET by immediate and by register, and MOVEP.
#include "decode.h"

namespace m68k {
namespace {

template <int K, int M, int S> void op_immediate(uint32_t op) {
    // The immediate comes first in the instruction stream, so it has to be fetched before
    // ea_address or dreg is used; any extension words of the address follow it.
    uint32_t s = fetch_imm<S>();
    int reg = op & 7;
    if constexpr (M == m_dn) {
        uint32_t r = alu_op<K, S>(s, dreg(reg));
        if constexpr (K != k_cmp) set_dreg<S>(reg, r);
    } else {
        // The address is worked out once and serves both read and write, so (An)+ and -(An) step
        // An a single time.
        uint32_t a = ea_address<M, S>(reg);
        uint32_t r = alu_op<K, S>(s, read<S>(a));
        if constexpr (K != k_cmp) write<S>(a, r);
    }
}

template <int K> void op_immediate_ccr(uint32_t) {
    // The immediate takes a whole word of the instruction stream, of which only the low byte
    // counts.
    uint32_t v = fetch16() & 0xFF, ccr = get_ccr();
    set_ccr(K == k_or ? ccr | v : K == k_and ? ccr & v : ccr ^ v);
}

template <int K> void op_immediate_sr(uint32_t op) {
    // In user mode the handler leaves before fetch16, with the immediate unread and SR not yet
    // touched.
    if (!cpu.s) return privilege_violation(op);
    uint32_t v = fetch16(), sr = get_sr();
    set_sr(K == k_or ? sr | v : K == k_and ? sr & v : sr ^ v);
}

// The values equal bits 7-6 of the opcode and also index the cycle tables in decode_bit, so their
// order is fixed.
enum bit_kind : int { b_tst, b_chg, b_clr, b_set };

// A register operand tests bit n AND 31 of the long, memory bit n AND 7 of
// the byte; the bit number is taken before the operand changes.
template <int K, bool IMM, int M> void op_bit(uint32_t op) {
    uint32_t bit = IMM ? fetch16() : dreg((op >> 9) & 7);
    int reg = op & 7;
    if constexpr (M == m_dn) {
        uint32_t m = 1u << (bit & 31), v = dreg(reg);
        // cpu.z holds a value, not a flag: Z counts as set when it is 0. Bit number 35 on a
        // register gives mask 1 << 3, so cpu.z is 8 or 0.
        cpu.z = v & m;
        if constexpr (K == b_chg) dreg(reg) = v ^ m;
        else if constexpr (K == b_clr) dreg(reg) = v & ~m;
        else if constexpr (K == b_set) dreg(reg) = v | m;
    } else {
        uint32_t m = 1u << (bit & 7);
        if constexpr (K == b_tst) {
            // BTST also accepts PC-relative and, with Dn, immediate operands, which cannot be
            // written, so it goes through read_ea and needs no address.
            cpu.z = read_ea<M, 1>(reg) & m;
        } else {
            uint32_t a = ea_address<M, 1>(reg), v = read<1>(a);
            cpu.z = v & m;
            write<1>(a, K == b_chg ? v ^ m : K == b_clr ? v & ~m : v | m);
        }
    }
}

// MOVEP: every other byte from (d16,An), highest-order byte first.
template <int OPMODE> void op_movep(uint32_t op) {
    int dr = (op >> 9) & 7;
    uint32_t base = areg(op & 7);
    uint32_t a = base + (uint32_t)(int32_t)(int16_t)fetch16();
    if constexpr (OPMODE == 4) {
        // The high byte is read in a statement of its own because C++ does not fix the order in
        // which the operands of | are evaluated.
        uint32_t hi = read<1>(a);
        set_dreg<2>(dr, hi << 8 | read<1>(a + 2));
    } else if constexpr (OPMODE == 5) {
        uint32_t v = read<1>(a) << 24;
        v |= read<1>(a + 2) << 16;
        v |= read<1>(a + 4) << 8;
        dreg(dr) = v | read<1>(a + 6);
    } else if constexpr (OPMODE == 6) {
        // With 0x1234 in the low word, 0x12 goes to a and 0x34 to a + 2; the bytes between are not
        // touched.
        uint32_t v = dreg(dr);
        write<1>(a, v >> 8);
        write<1>(a + 2, v);
    } else {
        uint32_t v = dreg(dr);
        write<1>(a, v >> 24);
        write<1>(a + 2, v >> 16);
        write<1>(a + 4, v >> 8);
        write<1>(a + 6, v);
    }
}

op_entry decode_immediate(uint32_t op) {
    int kind = (op >> 9) & 7, size = (op >> 6) & 3;
    // Indexed by bits 11-9. Entry 4 belongs to the bit operations, which decode_line0 sends to
    // decode_bit, and entry 7 has no operation.
    static constexpr int kinds[8] = {k_or, k_and, k_sub, k_add, -1, k_eor, k_cmp, -1};
    int k = kinds[kind];
    if (k < 0 || size == 3) return {};
    // 0x3C is the immediate mode, which as a destination stands for CCR (byte) or SR (word). The
    // test must precede is_data_alterable, which turns that mode down.
    if ((op & 63) == 0x3C && (k == k_or || k == k_and || k == k_eor)) {
        if (size == 0)
            return {pick<6>(k, []<int K>() -> handler { return &op_immediate_ccr<K>; }), 20};
        if (size == 1) return {pick<6>(k, []<int K>() -> handler { return &op_immediate_sr<K>; }), 20};
        return {};
    }
    int m = mode_of(op & 63);
    if (!is_data_alterable(m)) return {};
    int bytes = size == 0 ? 1 : size == 1 ? 2 : 4;
    int cycles;
    // CMPI writes nothing back, so a long in memory costs 12 plus the address time against 20 for
    // the others.
    if (k == k_cmp) cycles = m == m_dn ? (bytes == 4 ? 14 : 8) : (bytes == 4 ? 12 : 8) + ea_time(m, bytes);
    else if (m == m_dn) cycles = bytes == 4 ? (k == k_and ? 14 : 16) : 8;
    else cycles = (bytes == 4 ? 20 : 12) + ea_time(m, bytes);
    handler h = pick<6>(k, [&]<int K>() -> handler {
        return pick<mode_count>(m, [&]<int M>() -> handler {
            if (size == 0) return &op_immediate<K, M, 1>;
            if (size == 1) return &op_immediate<K, M, 2>;
            return &op_immediate<K, M, 4>;
        });
    });
    return {h, cycles};
}

op_entry decode_bit(uint32_t op, bool imm) {
    int k = (op >> 6) & 3, m = mode_of(op & 63);
    if (k == b_tst) {
        // BTST only reads, so it allows more modes than the other three; an immediate operand is
        // valid only when the bit number is in Dn.
        if (!is_data(m) || (imm && m == m_imm)) return {};
    } else if (!is_data_alterable(m)) {
        return {};
    }
    int cycles;
    if (m == m_dn) {
        // Each immediate form costs 4 clocks more than its register form, for the extra word that
        // holds the bit number.
        static constexpr int by_reg[4] = {6, 8, 10, 8}, by_imm[4] = {10, 12, 14, 12};
        cycles = imm ? by_imm[k] : by_reg[k];
    } else {
        cycles = (imm ? (k == b_tst ? 8 : 12) : (k == b_tst ? 4 : 8)) + ea_time(m, 1);
        // BTST Dn,#imm is no memory access: the 68000 takes 10.
        if (m == m_imm) cycles = 10;
    }
    handler h = pick<4>(k, [&]<int K>() -> handler {
        return pick<mode_count>(m, [&]<int M>() -> handler {
            return imm ? &op_bit<K, true, M> : &op_bit<K, false, M>;
        });
    });
    return {h, cycles};
}

}  // namespace

op_entry decode_line0(uint32_t op) {
    if (op & 0x100) {
        // Address-register mode is no operand for a bit operation; with bit 8 set it encodes
        // MOVEP.
        if (((op >> 3) & 7) == 1) {
            int opmode = (op >> 6) & 7;
            // Bit 8 is the top bit of opmode, so O is 4 to 7 here; the nullptr branch only keeps
            // op_movep from being instantiated for lower values.
            return {pick<8>(opmode, []<int O>() -> handler {
                        if constexpr (O >= 4) return &op_movep<O>;
                        else return nullptr;
                    }),
                    opmode & 1 ? 24 : 16};
        }
        return decode_bit(op, false);
    }
    if (((op >> 9) & 7) == 4) return decode_bit(op, true);
    return decode_immediate(op);
}

}  // namespace m68k
