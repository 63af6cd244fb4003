// Line 4: single-operand operations, the status-register moves, MOVEM, LEA,
// PEA, CHK, the jumps and returns, TRAP, LINK and UNLK, and the system
// instructions STOP, RESET and MOVE USP.
#include <bit>

#include "decode.h"

namespace m68k {
namespace {

// The values equal bits 10-9 of the opcode word. decode_line4 uses that field both as the index
// for pick<4> and in comparisons with these names, so the order must not change: 0x44xx gives 2,
// which is u_neg.
enum unary_kind : int { u_negx, u_clr, u_neg, u_not };

// Sets the flags and returns the new operand. The subtraction helpers take the source first and
// the destination second, so (x, 0) means 0 - x.
template <int K, int S> inline uint32_t unary(uint32_t x) {
    if constexpr (K == u_negx) return alu_subx<S>(x, 0);
    else if constexpr (K == u_neg) return alu_sub<S>(x, 0);
    else if constexpr (K == u_not) {
        // The complement has ones above the operand size: byte 0xFF becomes 0xFFFFFF00, a zero
        // byte. The flags are therefore taken at size S and the returned value is masked.
        flags_logic<S>(~x);
        return ~x & size_mask<S>;
    } else {
        flags_logic<S>(0);
        return 0;
    }
}

// CLR writes its operand without reading it.
template <int K, int M, int S> void op_unary(uint32_t op) {
    int reg = op & 7;
    if constexpr (M == m_dn) {
        set_dreg<S>(reg, unary<K, S>(dreg(reg) & size_mask<S>));
    } else if constexpr (K == u_clr) {
        write<S>(ea_address<M, S>(reg), unary<K, S>(0));
    } else {
        // One computed address serves both the read and the write. A second ea_address call would
        // fetch extension words again and repeat the step of (An)+ or -(An).
        uint32_t a = ea_address<M, S>(reg);
        write<S>(a, unary<K, S>(read<S>(a)));
    }
}

template <int M, int S> void op_tst(uint32_t op) { flags_logic<S>(read_ea<M, S>(op & 7)); }

template <int M> void op_tas(uint32_t op) {
    int reg = op & 7;
    if constexpr (M == m_dn) {
        uint32_t v = dreg(reg) & 0xFF;
        // The flags describe the byte before bit 7 is set: an operand of 0 sets Z and leaves 0x80
        // behind.
        flags_logic<1>(v);
        set_dreg<1>(reg, v | 0x80);
    } else {
        uint32_t a = ea_address<M, 1>(reg), v = read<1>(a);
        flags_logic<1>(v);
        write<1>(a, v | 0x80);
    }
}

// NBCD: 0 - x - X in BCD.  N and V, undefined on the 68000, are fixed as
// below; a zero operand with X clear is left unwritten.
template <int M> void op_nbcd(uint32_t op) {
    int reg = op & 7;
    uint32_t a = 0, x;
    if constexpr (M == m_dn) x = dreg(reg) & 0xFF;
    else {
        a = ea_address<M, 1>(reg);
        x = read<1>(a);
    }
    // 0x9A is decimal 100 with its low digit still uncarried (9 and 10). With X clear, 0x25 gives
    // 0x75 directly, while 0x20 gives 0x7A, whose low digit of 10 is carried below to make 0x80.
    uint32_t t = (0x9A - x - cpu.x) & 0xFF;
    if (t == 0x9A) {
        cpu.x = cpu.c = 0;
        cpu.v = 0;
        cpu.n = 1u << 31;
        // Z keeps its earlier value here, as in the normal path when the result byte is 0, so a
        // chain of NBCDs over a long number ends with Z set only if no byte cleared it.
        return;
    }
    uint32_t u = t;
    cpu.v = 0;
    if ((t & 0x0F) == 0x0A) {
        u = ((t & 0xF0) + 0x10) & 0xFF;
        // For t = 0x7A and u = 0x80 the AND leaves 0x80, so bit 31 and with it V is set; for 0x6A
        // and 0x70 it leaves 0x10 and V stays clear.
        cpu.v = (~t & u) << 24;
    }
    cpu.x = cpu.c = 1;
    cpu.n = u << 24;
    cpu.z |= u;
    if constexpr (M == m_dn) set_dreg<1>(reg, u);
    else write<1>(a, u);
}

// There is no test of S, unlike in op_move_to_sr: on the 68000 user programs may read SR.
template <int M> void op_move_from_sr(uint32_t op) {
    if constexpr (M == m_dn) set_dreg<2>(op & 7, get_sr());
    else write<2>(ea_address<M, 2>(op & 7), get_sr());
}

template <int M> void op_move_to_ccr(uint32_t op) { set_ccr(read_ea<M, 2>(op & 7)); }

template <int M> void op_move_to_sr(uint32_t op) {
    // The test comes before read_ea, so a refused instruction neither reads its operand nor steps
    // An.
    if (!cpu.s) return privilege_violation(op);
    set_sr(read_ea<M, 2>(op & 7));
}

void op_swap(uint32_t op) {
    uint32_t v = dreg(op & 7);
    v = v << 16 | v >> 16;
    dreg(op & 7) = v;
    flags_logic<4>(v);
}

void op_ext_w(uint32_t op) {
    uint32_t v = sign_extend<1>(dreg(op & 7));
    // Only the low word is replaced, so the upper half of Dn survives: a low byte of 0x80 makes
    // the low word 0xFF80.
    set_dreg<2>(op & 7, v);
    flags_logic<2>(v);
}

void op_ext_l(uint32_t op) {
    uint32_t v = sign_extend<2>(dreg(op & 7));
    dreg(op & 7) = v;
    flags_logic<4>(v);
}

template <int M> void op_pea(uint32_t op) { push32(ea_address<M, 4>(op & 7)); }

template <int M> void op_lea(uint32_t op) { areg((op >> 9) & 7) = ea_address<M, 4>(op & 7); }

template <int M> void op_jmp(uint32_t op) { cpu.pc = ea_address<M, 4>(op & 7); }

template <int M> void op_jsr(uint32_t op) {
    // The target is worked out before the push for two reasons: ea_address fetches the extension
    // words, which leaves cpu.pc at the return address, and a target based on A7 must use its
    // value before the push.
    uint32_t target = ea_address<M, 4>(op & 7);
    push32(cpu.pc);
    cpu.pc = target;
}

// Register to memory.  To -(An) the list runs from A7 down to D0 and An is
// stored with its value before the instruction.
template <int M, int S> void op_movem_store(uint32_t op) {
    // The register list directly follows the opcode, so it must be fetched before ea_address takes
    // any extension words.
    uint32_t list = fetch16();
    int reg = op & 7, n = bits_set16(list);
    if constexpr (M == m_predec) {
        uint32_t a = areg(reg);
        for (; list; list &= list - 1) {
            // The list is mirrored for this mode: bit 0 stands for A7 (r[15]) and bit 15 for D0
            // (r[0]). Stepping the copy in a, not An itself, is what lets a listed An be stored
            // unchanged.
            uint32_t v = cpu.r[15 - std::countr_zero(list)];
            a -= S;
            if constexpr (S == 4) write_long_predec(a, v);
            else write<2>(a, v);
        }
        areg(reg) = a;
    } else {
        uint32_t a = ea_address<M, S>(reg);
        for (; list; list &= list - 1) {
            write<S>(a, cpu.r[std::countr_zero(list)]);
            a += S;
        }
    }
    // The decode table charges the base time and each register adds its transfers: MOVEM.L of
    // three registers to -(An) takes 8 + 3 * 8 = 32. An empty list costs the base alone.
    cpu.used += n * (S == 4 ? 8 : 4);
}

// Memory to registers, D0 up to A7; words are sign-extended into all 32 bits.
// From (An)+ the final address ends in An, also when An is in the list.
template <int M, int S> void op_movem_load(uint32_t op) {
    uint32_t list = fetch16();
    int reg = op & 7, n = bits_set16(list);
    // (An)+ bypasses ea_address because the step depends on the number of registers; An is written
    // once, after the loop.
    uint32_t a = M == m_postinc ? areg(reg) : ea_address<M, S>(reg);
    for (; list; list &= list - 1) {
        uint32_t v = is_pc_relative(M) ? read_pcrel<S>(a) : read<S>(a);
        cpu.r[std::countr_zero(list)] = sign_extend<S>(v);
        a += S;
    }
    if constexpr (M == m_postinc) areg(reg) = a;
    cpu.used += n * (S == 4 ? 8 : 4);
}

// CHK: traps when Dn's low word is below 0 or above the bound.  Z, V and C,
// undefined on the 68000, are set from Dn, 0 and 0; N only when it traps.
template <int M> void op_chk(uint32_t op) {
    int32_t bound = (int16_t)read_ea<M, 2>(op & 7);
    int32_t v = (int16_t)dreg((op >> 9) & 7);
    cpu.z = (uint32_t)v & 0xFFFF;
    cpu.v = 0;
    cpu.c = 0;
    // The bound itself is allowed: with a bound of 10, 10 passes, 11 traps with N clear and -1
    // traps with N set. A negative bound makes every value trap.
    if (v < 0 || v > bound) {
        cpu.n = v < 0 ? 1u << 31 : 0;
        // The table has charged 10 plus the operand time, so 30 more gives the trap's total of 40
        // plus the operand time.
        cpu.used += 30;
        exception(vec_chk, cpu.pc);
    }
}

void op_trap(uint32_t op) { exception(vec_trap + (op & 15), cpu.pc); }

void op_trapv(uint32_t) {
    // V is held in bit 31 of cpu.v; the lower bits may hold leftovers, as after NBCD, and must be
    // ignored.
    if (cpu.v >> 31) {
        cpu.used += 30;
        exception(vec_trapv, cpu.pc);
    }
}

// LINK An,#d: An is pushed, A7 -> An, A7 + d -> A7; LINK A7 pushes A7's
// value from before the push.
void op_link(uint32_t op) {
    int reg = op & 7;
    uint32_t d = (uint32_t)(int32_t)(int16_t)fetch16();
    // With A7 = 0x1000 and d = -8, An is saved at 0xFFC, An becomes 0xFFC and A7 ends at 0xFF4.
    push32(areg(reg));
    areg(reg) = cpu.r[15];
    cpu.r[15] += d;
}

// UNLK An: An -> A7, (A7) -> An, A7 + 4 -> A7.
void op_unlk(uint32_t op) {
    int reg = op & 7;
    cpu.r[15] = areg(reg);
    uint32_t v = read<4>(cpu.r[15]);
    cpu.r[15] += 4;
    // Written last so that in UNLK A7 the loaded value replaces the incremented pointer.
    areg(reg) = v;
}

void op_move_to_usp(uint32_t op) {
    if (!cpu.s) return privilege_violation(op);
    // With S = 1 the pointer held aside is the user one, so the privilege test above also ensures
    // that other_sp means USP here.
    cpu.other_sp = areg(op & 7);
}

void op_move_from_usp(uint32_t op) {
    if (!cpu.s) return privilege_violation(op);
    areg(op & 7) = cpu.other_sp;
}

// RESET asserts the reset line for 124 clocks; nothing outside the processor
// is reached through the callbacks.
void op_reset(uint32_t op) {
    if (!cpu.s) return privilege_violation(op);
}

// Empty: NOP only takes its 4 clocks, which the decode table charges.
void op_nop(uint32_t) {}

void op_stop(uint32_t op) {
    if (!cpu.s) return privilege_violation(op);
    // Fetching the operand moves cpu.pc past the whole instruction, so the interrupt that ends the
    // stop returns to the one after STOP.
    set_sr(fetch16());
    m68k_stop_word |= M68K_STOP_STOPPED;
    end_run();
}

void op_rte(uint32_t op) {
    if (!cpu.s) return privilege_violation(op);
    // Both parts of the frame are popped before set_sr, since the new SR may clear S, after which
    // A7 is the user stack pointer.
    uint32_t sr = pop16();
    cpu.pc = pop32();
    set_sr(sr);
}

void op_rts(uint32_t) { cpu.pc = pop32(); }

void op_rtr(uint32_t) {
    uint32_t ccr = pop16();
    cpu.pc = pop32();
    set_ccr(ccr);
}

int unary_time(int m, int bytes) {
    if (m == m_dn) return bytes == 4 ? 6 : 4;
    return (bytes == 4 ? 12 : 8) + ea_time(m, bytes);
}

// Control-mode times in mode order; 0 where the mode is not allowed.
constexpr int lea_times[mode_count] = {0, 0, 4, 0, 0, 8, 12, 8, 12, 8, 12, 0};
// Each allowed entry is the LEA time plus 8 clocks for pushing a long; jsr_times stands in the
// same relation to jmp_times.
constexpr int pea_times[mode_count] = {0, 0, 12, 0, 0, 16, 20, 16, 20, 16, 20, 0};
constexpr int jmp_times[mode_count] = {0, 0, 8, 0, 0, 10, 14, 10, 12, 10, 14, 0};
constexpr int jsr_times[mode_count] = {0, 0, 16, 0, 0, 18, 22, 18, 20, 18, 22, 0};
// Base times without the per-register part. decode_movem also uses the zeros to refuse modes:
// stores allow -(An) but not (An)+ or PC-relative, loads the reverse.
constexpr int movem_store_times[mode_count] = {0, 0, 8, 0, 8, 12, 14, 12, 16, 0, 0, 0};
constexpr int movem_load_times[mode_count] = {0, 0, 12, 12, 0, 16, 18, 16, 20, 16, 18, 0};

op_entry decode_movem(uint32_t op) {
    int m = mode_of(op & 63), bytes = op & 0x40 ? 4 : 2;
    bool load = op & 0x400;
    if (m < 0 || !(load ? movem_load_times[m] : movem_store_times[m])) return {};
    handler h = pick<mode_count>(m, [&]<int M>() -> handler {
        if (load) return bytes == 4 ? &op_movem_load<M, 4> : &op_movem_load<M, 2>;
        return bytes == 4 ? &op_movem_store<M, 4> : &op_movem_store<M, 2>;
    });
    return {h, load ? movem_load_times[m] : movem_store_times[m]};
}

op_entry decode_4e(uint32_t op) {
    switch ((op >> 3) & 7) {
    // Bit 3 belongs to the trap number, so both field values lead to TRAP: 0 for #0-#7, 1 for
    // #8-#15.
    case 0: case 1: return {op_trap, 34};
    case 2: return {op_link, 16};
    case 3: return {op_unlk, 12};
    case 4: return {op_move_to_usp, 4};
    case 5: return {op_move_from_usp, 4};
    case 6: break;
    default: return {};
    }
    switch (op & 7) {
    case 0: return {op_reset, 132};
    case 1: return {op_nop, 4};
    case 2: return {op_stop, 4};
    case 3: return {op_rte, 20};
    case 5: return {op_rts, 16};
    case 6: return {op_trapv, 4};
    case 7: return {op_rtr, 20};
    default: return {};
    }
}

}  // namespace

op_entry decode_line4(uint32_t op) {
    int m = mode_of(op & 63), size = (op >> 6) & 3;
    if (m < 0) return {};
    // pick instantiates the lambda for every mode, not only the permitted ones, so each handler
    // template must compile for all of them; the mode tests before each use keep the others out of
    // the table.
    auto modes = [&](auto f) { return pick<mode_count>(m, f); };
    if (op & 0x100) {
        if (size == 3 && is_control(m))
            return {modes([]<int M>() -> handler { return &op_lea<M>; }), lea_times[m]};
        if (size == 2 && is_data(m))
            return {modes([]<int M>() -> handler { return &op_chk<M>; }), 10 + ea_time(m, 2)};
        return {};
    }
    int bytes = size == 0 ? 1 : size == 1 ? 2 : 4;
    switch ((op >> 8) & 0xF) {
    case 0x0: case 0x2: case 0x4: case 0x6: {
        int k = (op >> 9) & 3;
        if (size == 3) {
            if (k == u_negx && is_data_alterable(m))
                return {modes([]<int M>() -> handler { return &op_move_from_sr<M>; }),
                        m == m_dn ? 6 : 8 + ea_time(m, 2)};
            if (k == u_neg && is_data(m))
                return {modes([]<int M>() -> handler { return &op_move_to_ccr<M>; }), 12 + ea_time(m, 2)};
            if (k == u_not && is_data(m))
                return {modes([]<int M>() -> handler { return &op_move_to_sr<M>; }), 12 + ea_time(m, 2)};
            // CLR's slot with size 3 (0x42C0 upwards) ends here, as it is no instruction on the
            // 68000.
            return {};
        }
        if (!is_data_alterable(m)) return {};
        handler h = pick<4>(k, [&]<int K>() -> handler {
            return modes([&]<int M>() -> handler {
                if (bytes == 1) return &op_unary<K, M, 1>;
                if (bytes == 2) return &op_unary<K, M, 2>;
                return &op_unary<K, M, 4>;
            });
        });
        return {h, unary_time(m, bytes)};
    }
    case 0x8:
        if (size == 0) {
            if (!is_data_alterable(m)) return {};
            return {modes([]<int M>() -> handler { return &op_nbcd<M>; }), m == m_dn ? 6 : 8 + ea_time(m, 1)};
        }
        if (size == 1) {
            if (m == m_dn) return {op_swap, 4};
            if (!is_control(m)) return {};
            return {modes([]<int M>() -> handler { return &op_pea<M>; }), pea_times[m]};
        }
        // Data-register words must be taken out before decode_movem: EXT shares these size bits
        // with MOVEM stores, which have no Dn form.
        if (m == m_dn) return {size == 2 ? op_ext_w : op_ext_l, 4};
        return decode_movem(op);
    case 0xA:
        // 0x4AFC, the ILLEGAL opcode, has an immediate mode field and is refused here, which leads
        // to the illegal-instruction exception.
        if (!is_data_alterable(m)) return {};
        if (size == 3) return {modes([]<int M>() -> handler { return &op_tas<M>; }), m == m_dn ? 4 : 14 + ea_time(m, 1)};
        return {modes([&]<int M>() -> handler {
                    if (bytes == 1) return &op_tst<M, 1>;
                    if (bytes == 2) return &op_tst<M, 2>;
                    return &op_tst<M, 4>;
                }),
                4 + ea_time(m, bytes)};
    case 0xC:
        if (size < 2) return {};
        return decode_movem(op);
    case 0xE:
        if (size == 1) return decode_4e(op);
        if (size == 2 && is_control(m)) return {modes([]<int M>() -> handler { return &op_jsr<M>; }), jsr_times[m]};
        if (size == 3 && is_control(m)) return {modes([]<int M>() -> handler { return &op_jmp<M>; }), jmp_times[m]};
        return {};
    default:
        return {};
    }
}

}  // namespace m68k
