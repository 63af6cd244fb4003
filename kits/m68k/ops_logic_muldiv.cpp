// Lines 8 and C: OR, AND, DIVU, DIVS, MULU, MULS, SBCD, ABCD and EXG.

#include "ops_binary.h"

namespace m68k {
namespace {

// BCD arithmetic on bytes.  Motorola leaves N and V undefined; here N is
// bit 7 of the result and V bit 7 of the result ANDed with the complement
// of the uncorrected low-digit sum or difference.  Z is only ever cleared.
uint32_t bcd_add(uint32_t s, uint32_t d) {
    uint32_t lo = (s & 0x0F) + (d & 0x0F) + cpu.x;
    uint32_t t = lo > 9 ? lo + 6 : lo;
    t += (s & 0xF0) + (d & 0xF0);
    cpu.x = cpu.c = t > 0x99;
    if (cpu.c) t -= 0xA0;
    uint32_t r = t & 0xFF;
    cpu.v = (~lo & r) << 24;
    cpu.n = r << 24;
    cpu.z |= r;
    return r;
}

uint32_t bcd_sub(uint32_t s, uint32_t d) {
    uint32_t lo = (d & 0x0F) - (s & 0x0F) - cpu.x;
    uint32_t t = lo > 9 ? lo - 6 : lo;
    t += (d & 0xF0) - (s & 0xF0);
    cpu.x = cpu.c = t > 0x99;
    if (cpu.c) t += 0xA0;
    uint32_t r = t & 0xFF;
    cpu.v = (~lo & r) << 24;
    cpu.n = r << 24;
    cpu.z |= r;
    return r;
}

// Dy,Dx or -(Ay),-(Ax): the source is read before the destination.
template <bool SUB, bool MEM> void op_bcd(uint32_t op) {
    int rx = (op >> 9) & 7, ry = op & 7;
    if constexpr (!MEM) {
        uint32_t s = dreg(ry) & 0xFF, d = dreg(rx) & 0xFF;
        set_dreg<1>(rx, SUB ? bcd_sub(s, d) : bcd_add(s, d));
    } else {
        areg(ry) -= step<1>(ry);
        uint32_t s = read<1>(areg(ry));
        areg(rx) -= step<1>(rx);
        uint32_t d = read<1>(areg(rx));
        write<1>(areg(rx), SUB ? bcd_sub(s, d) : bcd_add(s, d));
    }
}

// 38 clocks plus 2 for each 1 bit of the multiplier (MULU) or each change
// between neighbouring bits of it with a 0 below bit 0 (MULS).
template <bool SIGNED, int M> void op_mul(uint32_t op) {
    uint32_t s = read_ea<M, 2>(op & 7);
    int dr = (op >> 9) & 7;
    uint32_t r;
    if constexpr (SIGNED) {
        r = (uint32_t)((int32_t)(int16_t)s * (int32_t)(int16_t)dreg(dr));
        cpu.used += 2 * bits_set16((s ^ (s << 1)) & 0xFFFF);
    } else {
        r = s * (dreg(dr) & 0xFFFF);
        cpu.used += 2 * bits_set16(s);
    }
    dreg(dr) = r;
    flags_logic<4>(r);
}

// Overflow sets V and clears C; N, Z, X and the register stay.  A zero
// divisor takes vector 5, 38 clocks plus the operand's in all.
template <bool SIGNED, int M> void op_div(uint32_t op) {
    uint32_t s = read_ea<M, 2>(op & 7);
    int dr = (op >> 9) & 7;
    if (s == 0) {
        cpu.used += 38 - (SIGNED ? 158 : 140);
        exception(vec_zero_divide, cpu.pc);
        return;
    }
    uint32_t q, m;
    if constexpr (SIGNED) {
        int32_t dividend = (int32_t)dreg(dr), divisor = (int16_t)s;
        if (dividend == INT32_MIN && divisor == -1) {
            cpu.v = 1u << 31;
            cpu.c = 0;
            return;
        }
        int32_t sq = dividend / divisor;
        if (sq < -32768 || sq > 32767) {
            cpu.v = 1u << 31;
            cpu.c = 0;
            return;
        }
        q = (uint32_t)sq;
        m = (uint32_t)(dividend % divisor);
    } else {
        uint32_t dividend = dreg(dr);
        q = dividend / s;
        if (q > 0xFFFF) {
            cpu.v = 1u << 31;
            cpu.c = 0;
            return;
        }
        m = dividend % s;
    }
    dreg(dr) = (m & 0xFFFF) << 16 | (q & 0xFFFF);
    flags_logic<2>(q);
}

void op_exg_dd(uint32_t op) {
    uint32_t t = dreg((op >> 9) & 7);
    dreg((op >> 9) & 7) = dreg(op & 7);
    dreg(op & 7) = t;
}

void op_exg_aa(uint32_t op) {
    uint32_t t = areg((op >> 9) & 7);
    areg((op >> 9) & 7) = areg(op & 7);
    areg(op & 7) = t;
}

void op_exg_da(uint32_t op) {
    uint32_t t = dreg((op >> 9) & 7);
    dreg((op >> 9) & 7) = areg(op & 7);
    areg(op & 7) = t;
}

}  // namespace

op_entry decode_line8_c(uint32_t op) {
    bool is_and = (op >> 12) == 0xC;
    int opmode = (op >> 6) & 7, m = mode_of(op & 63);
    if (m < 0) return {};
    auto modes = [&](auto f) { return pick<mode_count>(m, f); };
    if (opmode == 3 || opmode == 7) {
        if (!is_data(m)) return {};
        bool sign = opmode == 7;
        if (is_and) {
            handler h = modes([&]<int M>() -> handler { return sign ? &op_mul<true, M> : &op_mul<false, M>; });
            return {h, 38 + ea_time(m, 2)};
        }
        handler h = modes([&]<int M>() -> handler { return sign ? &op_div<true, M> : &op_div<false, M>; });
        return {h, (sign ? 158 : 140) + ea_time(m, 2)};
    }
    int bytes = 1 << (opmode & 3);
    if (opmode < 3) {
        if (!is_data(m)) return {};
        return {is_and ? pick_ea_to_dn<k_and>(m, bytes) : pick_ea_to_dn<k_or>(m, bytes), ea_to_dn_time(m, bytes)};
    }
    if (m == m_dn || m == m_an) {
        bool mem = m == m_an;
        if (opmode == 4) {
            handler h = is_and ? (mem ? &op_bcd<false, true> : &op_bcd<false, false>)
                               : (mem ? &op_bcd<true, true> : &op_bcd<true, false>);
            return {h, mem ? 18 : 6};
        }
        if (!is_and) return {};
        if (opmode == 5) return {mem ? op_exg_aa : op_exg_dd, 6};
        if (mem) return {op_exg_da, 6};
        return {};
    }
    if (!is_memory_alterable(m)) return {};
    return {is_and ? pick_dn_to_ea<k_and>(m, bytes) : pick_dn_to_ea<k_or>(m, bytes), dn_to_ea_time(m, bytes)};
}

}  // namespace m68k
