// Lines 5 and 6: ADDQ, SUBQ, Scc, DBcc, Bcc, BRA and BSR.
#include "decode.h"

namespace m68k {
namespace {

// ADDQ and SUBQ; to An the whole register changes and no flag.
template <bool SUB, int M, int S> void op_quick(uint32_t op) {
    uint32_t q = (((op >> 9) - 1) & 7) + 1;
    int reg = op & 7;
    if constexpr (M == m_an) {
        areg(reg) = SUB ? areg(reg) - q : areg(reg) + q;
    } else if constexpr (M == m_dn) {
        set_dreg<S>(reg, SUB ? alu_sub<S>(q, dreg(reg)) : alu_add<S>(q, dreg(reg)));
    } else {
        uint32_t a = ea_address<M, S>(reg), d = read<S>(a);
        write<S>(a, SUB ? alu_sub<S>(q, d) : alu_add<S>(q, d));
    }
}

// Scc writes without reading; on Dn a true condition costs 2 clocks more.
template <int CC, int M> void op_scc(uint32_t op) {
    uint32_t v = condition<CC>() ? 0xFF : 0;
    if constexpr (M == m_dn) {
        set_dreg<1>(op & 7, v);
        cpu.used += v & 2;
    } else {
        write<1>(ea_address<M, 1>(op & 7), v);
    }
}

// Table time 12 (condition true); 10 when the loop goes on, 14 when the
// count runs out.
template <int CC> void op_dbcc(uint32_t op) {
    uint32_t d = (uint32_t)(int32_t)(int16_t)fetch16();
    if (condition<CC>()) return;
    int reg = op & 7;
    uint32_t count = (dreg(reg) - 1) & 0xFFFF;
    set_dreg<2>(reg, count);
    if (count != 0xFFFF) {
        cpu.pc += d - 2;  // from the displacement word
        cpu.used -= 2;
    } else {
        cpu.used += 2;
    }
}

// Table time 8 (not taken); 10 taken.
template <int CC> void op_bcc8(uint32_t op) {
    if (condition<CC>()) {
        cpu.pc += (uint32_t)(int32_t)(int8_t)op;
        cpu.used += 2;
    }
}

// Table time 12 (not taken); 10 taken.
template <int CC> void op_bcc16(uint32_t) {
    uint32_t d = (uint32_t)(int32_t)(int16_t)fetch16();
    if (condition<CC>()) {
        cpu.pc += d - 2;  // from the displacement word
        cpu.used -= 2;
    }
}

void op_bra8(uint32_t op) { cpu.pc += (uint32_t)(int32_t)(int8_t)op; }

void op_bra16(uint32_t) {
    uint32_t base = cpu.pc;
    cpu.pc = base + (uint32_t)(int32_t)(int16_t)fetch16();
}

void op_bsr8(uint32_t op) {
    push32(cpu.pc);
    cpu.pc += (uint32_t)(int32_t)(int8_t)op;
}

void op_bsr16(uint32_t) {
    uint32_t base = cpu.pc;
    uint32_t d = (uint32_t)(int32_t)(int16_t)fetch16();
    push32(cpu.pc);
    cpu.pc = base + d;
}

}  // namespace

op_entry decode_line5_6(uint32_t op) {
    int cc = (op >> 8) & 15;
    if ((op >> 12) == 6) {
        bool word = (op & 0xFF) == 0;
        if (cc == 0) return {word ? op_bra16 : op_bra8, 10};
        if (cc == 1) return {word ? op_bsr16 : op_bsr8, 18};
        handler h = pick<16>(cc, [&]<int CC>() -> handler { return word ? &op_bcc16<CC> : &op_bcc8<CC>; });
        return {h, word ? 12 : 8};
    }
    int size = (op >> 6) & 3, m = mode_of(op & 63);
    if (m < 0) return {};
    if (size == 3) {
        if (m == m_an) return {pick<16>(cc, []<int CC>() -> handler { return &op_dbcc<CC>; }), 12};
        if (!is_data_alterable(m)) return {};
        handler h = pick<16>(cc, [&]<int CC>() -> handler {
            return pick<mode_count>(m, []<int M>() -> handler { return &op_scc<CC, M>; });
        });
        return {h, m == m_dn ? 4 : 8 + ea_time(m, 1)};
    }
    int bytes = size == 0 ? 1 : size == 1 ? 2 : 4;
    bool sub = op & 0x100;
    if (!is_alterable(m) || (m == m_an && bytes == 1)) return {};
    int cycles;
    if (m == m_dn) cycles = bytes == 4 ? 8 : 4;
    else if (m == m_an) cycles = bytes == 2 && !sub ? 4 : 8;
    else cycles = (bytes == 4 ? 12 : 8) + ea_time(m, bytes);
    handler h = pick<mode_count>(m, [&]<int M>() -> handler {
        if (sub) return bytes == 1 ? &op_quick<true, M, 1> : bytes == 2 ? &op_quick<true, M, 2> : &op_quick<true, M, 4>;
        return bytes == 1 ? &op_quick<false, M, 1> : bytes == 2 ? &op_quick<false, M, 2> : &op_quick<false, M, 4>;
    });
    return {h, cycles};
}

}  // namespace m68k
