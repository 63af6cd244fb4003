// Lines 9, B and D: SUB, SUBA, SUBX, CMP, CMPA, CMPM, EOR, ADD, ADDA, ADDX.
#include "ops_binary.h"

namespace m68k {
namespace {

// ADDA and SUBA: all 32 bits of An, a word source sign-extended; no flag.
template <bool SUB, int M, int S> void op_adda(uint32_t op) {
    // The operand is read before areg(ar), so with (An)+ or -(An) on the same register the sum
    // starts from the already stepped An.
    uint32_t s = sign_extend<S>(read_ea<M, S>(op & 7));
    int ar = (op >> 9) & 7;
    areg(ar) = SUB ? areg(ar) - s : areg(ar) + s;
}

template <int M, int S> void op_cmpa(uint32_t op) {
    // The compare is 32 bits wide for both sizes: a word source of 0x8000 is compared as
    // 0xFFFF8000.
    uint32_t s = sign_extend<S>(read_ea<M, S>(op & 7));
    alu_cmp<4>(s, areg((op >> 9) & 7));
}

// Dy,Dx or -(Ay),-(Ax): the source is read before the destination.
template <bool SUB, bool MEM, int S> void op_addx(uint32_t op) {
    int rx = (op >> 9) & 7, ry = op & 7;
    if constexpr (!MEM) {
        // Both operands are copied before set_dreg, so rx equal to ry needs no special case.
        uint32_t s = dreg(ry), d = dreg(rx);
        set_dreg<S>(rx, SUB ? alu_subx<S>(s, d) : alu_addx<S>(s, d));
    } else {
        areg(ry) -= step<S>(ry);
        uint32_t s = read<S>(areg(ry));
        // With rx equal to ry this step starts from the first one: the source lies one step below
        // the old An, and the destination, which also takes the result, two steps below.
        areg(rx) -= step<S>(rx);
        uint32_t d = read<S>(areg(rx));
        write<S>(areg(rx), SUB ? alu_subx<S>(s, d) : alu_addx<S>(s, d));
    }
}

// CMPM (Ay)+,(Ax)+: Ay first.
template <int S> void op_cmpm(uint32_t op) {
    int rx = (op >> 9) & 7, ry = op & 7;
    uint32_t s = read<S>(areg(ry));
    // Ay steps before Ax is read. If both are one register, two neighbouring operands are compared
    // and An ends two steps higher.
    areg(ry) += step<S>(ry);
    uint32_t d = read<S>(areg(rx));
    areg(rx) += step<S>(rx);
    alu_cmp<S>(s, d);
}

}  // namespace

op_entry decode_line9_b_d(uint32_t op) {
    int line = op >> 12, opmode = (op >> 6) & 7, m = mode_of(op & 63);
    if (m < 0) return {};
    bool sub = line == 9, cmp = line == 0xB;
    auto modes = [&](auto f) { return pick<mode_count>(m, f); };
    // Opmodes 3 and 7, the address-register forms, have to leave here: the size formula below
    // would make them 8 bytes wide.
    if (opmode == 3 || opmode == 7) {
        bool l = opmode == 7;
        int bytes = l ? 4 : 2;
        if (cmp) {
            handler h = modes([&]<int M>() -> handler { return l ? &op_cmpa<M, 4> : &op_cmpa<M, 2>; });
            return {h, 6 + ea_time(m, bytes)};
        }
        handler h = modes([&]<int M>() -> handler {
            if (sub) return l ? &op_adda<true, M, 4> : &op_adda<true, M, 2>;
            return l ? &op_adda<false, M, 4> : &op_adda<false, M, 2>;
        });
        // Against the published table: .L from a register 6, .W immediate 14.
        int cycles = l ? (m == m_imm ? 16 : 6 + ea_time(m, 4)) : (m == m_imm ? 14 : 8 + ea_time(m, 2));
        return {h, cycles};
    }
    int bytes = 1 << (opmode & 3);
    if (opmode < 3) {
        if (m == m_an && bytes == 1) return {};
        if (cmp) return {pick_ea_to_dn<k_cmp>(m, bytes), (bytes == 4 ? 6 : 4) + ea_time(m, bytes)};
        return {sub ? pick_ea_to_dn<k_sub>(m, bytes) : pick_ea_to_dn<k_add>(m, bytes), ea_to_dn_time(m, bytes)};
    }
    // Opmodes 4 to 6 of line B are EOR, except that address-register mode encodes CMPM.
    if (cmp) {
        if (m == m_an) {
            handler h = bytes == 1 ? &op_cmpm<1> : bytes == 2 ? &op_cmpm<2> : &op_cmpm<4>;
            return {h, bytes == 4 ? 20 : 12};
        }
        if (!is_data_alterable(m)) return {};
        int cycles = m == m_dn ? (bytes == 4 ? 8 : 4) : dn_to_ea_time(m, bytes);
        return {pick_dn_to_ea<k_eor>(m, bytes), cycles};
    }
    // ADDX and SUBX use the two register modes that ADD and SUB Dn,<ea> cannot have as
    // destination: Dn selects the register form, An the predecrement form.
    if (m == m_dn || m == m_an) {
        bool mem = m == m_an;
        handler h = pick<3>(opmode & 3, [&]<int Z>() -> handler {
            constexpr int S = 1 << Z;
            if (sub) return mem ? &op_addx<true, true, S> : &op_addx<true, false, S>;
            return mem ? &op_addx<false, true, S> : &op_addx<false, false, S>;
        });
        return {h, mem ? (bytes == 4 ? 30 : 18) : (bytes == 4 ? 8 : 4)};
    }
    if (!is_memory_alterable(m)) return {};
    return {sub ? pick_dn_to_ea<k_sub>(m, bytes) : pick_dn_to_ea<k_add>(m, bytes), dn_to_ea_time(m, bytes)};
}

}  // namespace m68k
