// Lines 1-3 and 7: MOVE.B, MOVE.L, MOVE.W, MOVEA and MOVEQ.
#include "decode.h"

namespace m68k {
namespace {

// The source is read in full before the destination address is formed, so source extension words
// are fetched first and the source's (An)+ or -(An) change is seen by the destination.
template <int SM, int DM, int S> void op_move(uint32_t op) {
    uint32_t v = read_ea<SM, S>(op & 7);
    int dr = (op >> 9) & 7;
    flags_logic<S>(v);
    if constexpr (DM == m_dn) {
        set_dreg<S>(dr, v);
    } else if constexpr (DM == m_predec && S == 4) {
        // The register drops by the full 4 first, so write_long_predec gets the final address.
        areg(dr) -= 4;
        write_long_predec(areg(dr), v);
    } else {
        write<S>(ea_address<DM, S>(dr), v);
    }
}

template <int SM, int S> void op_movea(uint32_t op) {
    // A word source fills all 32 bits, 0x8000 giving 0xFFFF8000, and no flag changes.
    areg((op >> 9) & 7) = sign_extend<S>(read_ea<SM, S>(op & 7));
}

void op_moveq(uint32_t op) {
    uint32_t v = (uint32_t)(int32_t)(int8_t)op;
    dreg((op >> 9) & 7) = v;
    flags_logic<4>(v);
}

// A destination counts its address calculation like a source, -(An) as (An).
int dest_time(int m, int bytes) { return ea_time(m == m_predec ? m_ind : m, bytes); }

}  // namespace

op_entry decode_move(uint32_t op) {
    if ((op >> 12) == 7) return op & 0x100 ? op_entry{} : op_entry{op_moveq, 4};
    int size = (int)(op >> 12);
    int bytes = size == 1 ? 1 : size == 3 ? 2 : 4;
    int sm = mode_of(op & 63);
    // The destination field holds register above mode, the reverse of the source field, so both
    // are swapped back for mode_of. 0x2080 gives mode 2, register 0.
    int dm = mode_of(((op >> 9) & 7) | ((op >> 3) & 0x38));
    if (sm < 0 || (sm == m_an && bytes == 1)) return {};
    if (dm == m_an) {
        if (bytes == 1) return {};
        handler h = pick<mode_count>(sm, [&]<int M>() -> handler {
            return bytes == 2 ? &op_movea<M, 2> : &op_movea<M, 4>;
        });
        return {h, 4 + ea_time(sm, bytes)};
    }
    if (!is_data_alterable(dm)) return {};
    // Both modes travel in one index, which the lambda splits again by division and remainder.
    handler h = pick<mode_count * mode_count>(sm * mode_count + dm, [&]<int I>() -> handler {
        constexpr int SM = I / mode_count, DM = I % mode_count;
        if (bytes == 1) return &op_move<SM, DM, 1>;
        if (bytes == 2) return &op_move<SM, DM, 2>;
        return &op_move<SM, DM, 4>;
    });
    return {h, 4 + ea_time(sm, bytes) + dest_time(dm, bytes)};
}

}  // namespace m68k
