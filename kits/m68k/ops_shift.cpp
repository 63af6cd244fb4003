// Line E: ASL, ASR, LSL, LSR, ROXL, ROXR, ROL, ROR on registers and on
// memory words.
#include "decode.h"

namespace m68k {
namespace {

// The order must match the opcode's two kind bits, since decode_line_e uses those bits directly as
// K.
enum shift_kind : int { s_as, s_ls, s_rox, s_ro };

// x shifted by n (0-63) in its size, with every flag it sets.  A count of 0
// moves nothing and clears C (ROXL and ROXR copy X into C).
template <int K, bool LEFT, int S> uint32_t shift(uint32_t x, uint32_t n) {
    constexpr uint32_t w = 8 * S, mask = size_mask<S>, top = w - 1;
    uint32_t r, c;
    cpu.v = 0;
    if (n == 0) {
        cpu.c = K == s_rox ? cpu.x : 0;
        set_nz<S>(x);
        return x;
    }
    if constexpr (K == s_as || K == s_ls) {
        if constexpr (LEFT) {
            if (n < w) {
                r = (x << n) & mask;
                c = (x >> (w - n)) & 1;
                if constexpr (K == s_as) {
                    // ASL sets V if the sign changes at any step, so the top n + 1 bits must all
                    // be equal. The arithmetic shift keeps just those bits: 0 or -1 means no
                    // change. Byte 0x40 shifted by 1 gives 0x40 >> 6 = 1, so V is set.
                    int32_t t = (int32_t)sign_extend<S>(x) >> (top - n);
                    cpu.v = (t != 0 && t != -1) ? 1u << 31 : 0;
                }
            } else {
                r = 0;
                c = n == w ? x & 1 : 0;
                // Zeros have followed every bit through the sign position, so any nonzero operand
                // changed sign.
                if constexpr (K == s_as) cpu.v = x ? 1u << 31 : 0;
            }
        } else if constexpr (K == s_as) {
            if (n < w) {
                r = (uint32_t)((int32_t)sign_extend<S>(x) >> n) & mask;
                c = (x >> (n - 1)) & 1;
            } else {
                // From the full width on, both the result and the carry are copies of the sign.
                c = x >> top;
                r = c ? mask : 0;
            }
        } else {
            if (n < w) {
                r = x >> n;
                c = (x >> (n - 1)) & 1;
            } else {
                r = 0;
                c = n == w ? x >> top : 0;
            }
        }
        // Shifts copy the carry into X; the plain rotates below leave X alone.
        cpu.x = cpu.c = c;
    } else if constexpr (K == s_ro) {
        // A nonzero multiple of the width leaves x as it is but still sets C from the result. k =
        // 0 is kept apart because a shift by w - 0 would be undefined for longs.
        uint32_t k = n & top;
        if constexpr (LEFT) {
            r = k ? ((x << k) | (x >> (w - k))) & mask : x;
            cpu.c = r & 1;
        } else {
            r = k ? ((x >> k) | (x << (w - k))) & mask : x;
            cpu.c = r >> top;
        }
    } else {
        // X takes part as an extra bit, so a full turn is w + 1 positions: a byte rotated by 9
        // comes back unchanged.
        uint32_t k = n % (w + 1);
        if (k == 0) {
            r = x;
            cpu.c = cpu.x;
        } else {
            constexpr uint64_t full = (2ull << w) - 1;
            // X sits just above the operand, which needs 33 bits for a long. Byte 0x80 with X
            // clear, rotated left by 1, becomes 0x100: result 0, X and C set.
            uint64_t v = (uint64_t)cpu.x << w | x;
            v = LEFT ? (v << k | v >> (w + 1 - k)) & full : (v >> k | v << (w + 1 - k)) & full;
            r = (uint32_t)v & mask;
            cpu.x = cpu.c = (uint32_t)(v >> w) & 1;
        }
    }
    set_nz<S>(r);
    return r;
}

// 2 clocks per position on top of the table time; a register count is taken
// modulo 64.
template <int K, bool LEFT, int S, bool REG> void op_shift_reg(uint32_t op) {
    // An immediate count field of 0 means 8: (0 - 1) & 7 is 7, plus 1.
    uint32_t n = REG ? dreg((op >> 9) & 7) & 63 : (((op >> 9) - 1) & 7) + 1;
    cpu.used += 2 * n;
    int reg = op & 7;
    // shift expects the bits above the operand size to be clear, because its right shifts would
    // bring them down into the result.
    set_dreg<S>(reg, shift<K, LEFT, S>(dreg(reg) & size_mask<S>, n));
}

// The address is worked out once and used for both read and write, so a postincrement or
// predecrement happens a single time.
template <int K, bool LEFT, int M> void op_shift_mem(uint32_t op) {
    uint32_t a = ea_address<M, 2>(op & 7);
    write<2>(a, shift<K, LEFT, 2>(read<2>(a), 1));
}

}  // namespace

op_entry decode_line_e(uint32_t op) {
    int size = (op >> 6) & 3;
    bool left = op & 0x100;
    if (size == 3) {
        int m = mode_of(op & 63);
        if ((op & 0x800) || !is_memory_alterable(m)) return {};
        // Kind in bits 10-9 and direction in bit 8 form an index from 0 to 7; the register form
        // below has its kind in bits 4-3.
        handler h = pick<8>(((op >> 9) & 3) * 2 + left, [&]<int I>() -> handler {
            return pick<mode_count>(m, []<int M>() -> handler { return &op_shift_mem<I / 2, I % 2 == 1, M>; });
        });
        return {h, 8 + ea_time(m, 2)};
    }
    int bytes = 1 << size;
    bool reg = op & 0x20;
    handler h = pick<8>(((op >> 3) & 3) * 2 + left, [&]<int I>() -> handler {
        constexpr int K = I / 2;
        constexpr bool L = I % 2 == 1;
        if (bytes == 1) return reg ? &op_shift_reg<K, L, 1, true> : &op_shift_reg<K, L, 1, false>;
        if (bytes == 2) return reg ? &op_shift_reg<K, L, 2, true> : &op_shift_reg<K, L, 2, false>;
        return reg ? &op_shift_reg<K, L, 4, true> : &op_shift_reg<K, L, 4, false>;
    });
    return {h, bytes == 4 ? 8 : 6};
}

}  // namespace m68k
