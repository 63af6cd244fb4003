// Handlers shared by the OR/AND, SUB/ADD and CMP/EOR lines: an operation
// between an effective address and a data register, either way round.
#pragma once

#include "decode.h"

namespace m68k {

template <int K, int M, int S> void op_ea_to_dn(uint32_t op) {
    uint32_t s = read_ea<M, S>(op & 7);
    int dr = (op >> 9) & 7;
    uint32_t r = alu_op<K, S>(s, dreg(dr));
    if constexpr (K != k_cmp) set_dreg<S>(dr, r);
}

// The destination is memory, or a data register for EOR.
template <int K, int M, int S> void op_dn_to_ea(uint32_t op) {
    uint32_t s = dreg((op >> 9) & 7);
    int reg = op & 7;
    if constexpr (M == m_dn) {
        set_dreg<S>(reg, alu_op<K, S>(s, dreg(reg)));
    } else {
        uint32_t a = ea_address<M, S>(reg);
        write<S>(a, alu_op<K, S>(s, read<S>(a)));
    }
}

template <int K> handler pick_ea_to_dn(int m, int bytes) {
    return pick<mode_count>(m, [&]<int M>() -> handler {
        if (bytes == 1) return &op_ea_to_dn<K, M, 1>;
        if (bytes == 2) return &op_ea_to_dn<K, M, 2>;
        return &op_ea_to_dn<K, M, 4>;
    });
}

template <int K> handler pick_dn_to_ea(int m, int bytes) {
    return pick<mode_count>(m, [&]<int M>() -> handler {
        if (bytes == 1) return &op_dn_to_ea<K, M, 1>;
        if (bytes == 2) return &op_dn_to_ea<K, M, 2>;
        return &op_dn_to_ea<K, M, 4>;
    });
}

// Clocks of ADD, SUB, AND, OR <ea>,Dn.  Against the published table, an
// immediate byte or word source takes 10 and a register long source 6.
inline int ea_to_dn_time(int m, int bytes) {
    if (m == m_imm) return bytes == 4 ? 16 : 10;
    return (bytes == 4 ? 6 : 4) + ea_time(m, bytes);
}

inline int dn_to_ea_time(int m, int bytes) { return (bytes == 4 ? 12 : 8) + ea_time(m, bytes); }

}  // namespace m68k
