// The opcode tables: one handler and one base clock count per opcode word,
// filled once by the decoders of each opcode line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "cpu.h"

namespace m68k {

extern handler op_table[65536];
// Clocks charged before the handler runs; handlers add the parts that
// depend on operands or on the path taken.
extern uint8_t cycle_table[65536];

struct op_entry {
    handler fn;
    int cycles;
};

// Each decoder returns {nullptr, 0} for a word that is no instruction of its
// line; that word then raises the illegal-instruction exception.
op_entry decode_line0(uint32_t op);     // immediates, bit operations, MOVEP
op_entry decode_move(uint32_t op);      // lines 1-3 and 7: MOVE, MOVEA, MOVEQ
op_entry decode_line4(uint32_t op);     // miscellaneous
op_entry decode_line5_6(uint32_t op);   // ADDQ, SUBQ, Scc, DBcc, Bcc, BSR
op_entry decode_line8_c(uint32_t op);   // OR, AND, MUL, DIV, ABCD, SBCD, EXG
op_entry decode_line9_b_d(uint32_t op); // SUB, ADD, CMP, EOR and their forms
op_entry decode_line_e(uint32_t op);    // shifts and rotates

// Instantiation pickers: pick<N>(i, f) calls f.template operator()<i>() for a
// run-time index below N, so that decoders choose a handler specialised on a
// mode, size or condition from the opcode's fields.
template <size_t N, class F, size_t... I>
inline handler pick_impl(size_t i, F f, std::index_sequence<I...>) {
    handler table[N] = {f.template operator()<(int)I>()...};
    return table[i];
}

template <size_t N, class F> inline handler pick(size_t i, F f) {
    return pick_impl<N>(i, f, std::make_index_sequence<N>{});
}

}  // namespace m68k
