// Z80 interpreter: one switch per opcode page; the unprefixed page is a
// template over which register pair stands for HL (HL, IX or IY), so the
// DD/FD pages share its code and differ only where the index registers do.

#include "z80.h"

#include <string.h>

// The helpers and the unprefixed page are forced inline: one z80_step is
// then a single function apart from the memory and port callbacks.
#define Z80_INLINE inline __attribute__((always_inline))

namespace {

// Executes Z80 instructions against a z80_state, reaching memory and ports through callbacks held
// in that state. z80_step fetches one opcode and hands it to exec, which runs it or passes it on
// to the CB, ED or DD/FD handlers; once that returns, z80_step decides whether to enter an
// interrupt. Handlers add their own cost to tstates, keep the hidden register wz up to date and
// leave notes for later in q and ei_delay. z80_init zeroes the whole structure, so callbacks and
// the user pointer must be set after it and before the first step.
constexpr uint8_t FC = 0x01, FN = 0x02, FP = 0x04, FV = 0x04, FX = 0x08, FH = 0x10, FY = 0x20,
                  FZ = 0x40, FS = 0x80;
// X and Y are bits 3 and 5, the same places in F as in a result byte, so masking a value with FXY
// copies them without a shift.
constexpr uint8_t FXY = FX | FY;

// Built at compile time so that flag code needs a lookup instead of a bit count. For 0xA8, sz
// gives S, Y and X (0xA8), and szp is the same because three set bits are odd parity. For 0, sz is
// 0x40 and szp 0x44. Arithmetic uses sz, since there bit 2 of F means overflow and is worked out
// separately; logic and rotates use szp.
struct flag_tables {
    uint8_t sz[256];  // S, Z and the X/Y copies of a result
    uint8_t szp[256]; // the same with P set for even parity
    constexpr flag_tables() : sz(), szp()
    {
        for (int v = 0; v < 256; v++) {
            int ones = 0;
            for (int k = 0; k < 8; k++)
                ones += (v >> k) & 1;
            sz[v] = (uint8_t)((v & (FS | FXY)) | (v == 0 ? FZ : 0));
            szp[v] = (uint8_t)(sz[v] | ((ones & 1) ? 0 : FP));
        }
    }
};
constexpr flag_tables tables;

// Register indices as the opcodes encode them.
constexpr int RB = 0, RC = 1, RD = 2, RE = 3, RH = 4, RL = 5, RA = 7;

// Both halves are masked, so a caller may pass a sum such as a + 1u and have the carry out of the
// low byte dropped instead of spilling into the high byte.
Z80_INLINE uint16_t pair(unsigned hi, unsigned lo) { return (uint16_t)((hi & 0xFF) << 8 | (lo & 0xFF)); }
Z80_INLINE uint16_t get_bc(const z80_state *s) { return pair(s->b, s->c); }
Z80_INLINE uint16_t get_de(const z80_state *s) { return pair(s->d, s->e); }
Z80_INLINE uint16_t get_af(const z80_state *s) { return pair(s->a, s->f); }
Z80_INLINE void set_bc(z80_state *s, uint16_t v) { s->b = (uint8_t)(v >> 8); s->c = (uint8_t)v; }
Z80_INLINE void set_de(z80_state *s, uint16_t v) { s->d = (uint8_t)(v >> 8); s->e = (uint8_t)v; }
// Writes F directly, not through set_f, so q stays 0 after POP AF or EX AF,AF' and a following SCF
// or CCF still sees F's own X/Y bits.
Z80_INLINE void set_af(z80_state *s, uint16_t v) { s->a = (uint8_t)(v >> 8); s->f = (uint8_t)v; }

// M selects what HL means: 0 HL, 1 IX, 2 IY.
template <int M> Z80_INLINE uint16_t get_hl(const z80_state *s)
{
    if constexpr (M == 0)
        return pair(s->h, s->l);
    else if constexpr (M == 1)
        return s->ix;
    else
        return s->iy;
}

template <int M> Z80_INLINE void set_hl(z80_state *s, uint16_t v)
{
    if constexpr (M == 0) {
        s->h = (uint8_t)(v >> 8);
        s->l = (uint8_t)v;
    } else if constexpr (M == 1) {
        s->ix = v;
    } else {
        s->iy = v;
    }
}

// 8-bit register by opcode index; under DD/FD, H and L are the index halves.
template <int M, int R> Z80_INLINE uint8_t get_r(const z80_state *s)
{
    if constexpr (R == RB) return s->b;
    else if constexpr (R == RC) return s->c;
    else if constexpr (R == RD) return s->d;
    else if constexpr (R == RE) return s->e;
    else if constexpr (R == RH) return (uint8_t)(get_hl<M>(s) >> 8);
    else if constexpr (R == RL) return (uint8_t)get_hl<M>(s);
    else return s->a;
}

// Writing one half of HL, IX or IY reads the whole pair back and replaces only that byte, so the
// other half survives.
template <int M, int R> Z80_INLINE void set_r(z80_state *s, uint8_t v)
{
    if constexpr (R == RB) s->b = v;
    else if constexpr (R == RC) s->c = v;
    else if constexpr (R == RD) s->d = v;
    else if constexpr (R == RE) s->e = v;
    else if constexpr (R == RH) set_hl<M>(s, (uint16_t)((get_hl<M>(s) & 0x00FF) | v << 8));
    else if constexpr (R == RL) set_hl<M>(s, (uint16_t)((get_hl<M>(s) & 0xFF00) | v));
    else s->a = v;
}

// The same by a run-time index (CB pages); 6 is never passed.
inline uint8_t &reg8(z80_state *s, int r)
{
    switch (r) {
    case RB: return s->b;
    case RC: return s->c;
    case RD: return s->d;
    case RE: return s->e;
    case RH: return s->h;
    case RL: return s->l;
    default: return s->a;
    }
}

// Memory callbacks receive the user pointer, while the port callbacks receive the z80_state
// itself.
Z80_INLINE uint8_t rd(z80_state *s, uint16_t a) { return s->mem_read(s->user, a); }
Z80_INLINE void wr(z80_state *s, uint16_t a, uint8_t v) { s->mem_write(s->user, a, v); }

// Little-endian read, low byte first. The address wraps, so a word at 0xFFFF takes its high byte
// from 0x0000.
Z80_INLINE uint16_t rd16(z80_state *s, uint16_t a)
{
    uint8_t lo = rd(s, a);
    return pair(rd(s, (uint16_t)(a + 1)), lo);
}

Z80_INLINE void wr16(z80_state *s, uint16_t a, uint16_t v)
{
    wr(s, a, (uint8_t)v);
    wr(s, (uint16_t)(a + 1), (uint8_t)(v >> 8));
}

Z80_INLINE uint8_t fetch(z80_state *s)
{
    // PC is 16 bits wide and wraps from 0xFFFF to 0x0000. R is not touched here, because operand
    // bytes do not count as opcode fetches; callers run bump_r themselves where one does.
    uint16_t pc = s->pc;
    s->pc = (uint16_t)(pc + 1);
    return rd(s, pc);
}

Z80_INLINE uint16_t fetch16(z80_state *s)
{
    // The low byte needs its own statement: C++ leaves the order of function arguments open, so
    // two fetches inside one pair() call could swap the bytes.
    uint8_t lo = fetch(s);
    return pair(fetch(s), lo);
}

// Only the low seven bits count, and bit 7 keeps what LD R,A put there: 0x7F goes to 0x00 and 0xFF
// to 0x80.
Z80_INLINE void bump_r(z80_state *s) { s->r = (uint8_t)((s->r & 0x80) | ((s->r + 1) & 0x7F)); }

// High byte first, with SP lowered before each write. Pushing 0x1234 with SP = 0x8000 puts 0x12 at
// 0x7FFF and 0x34 at 0x7FFE, which rd16 in pop reads back in the right order.
Z80_INLINE void push(z80_state *s, uint16_t v)
{
    s->sp = (uint16_t)(s->sp - 1);
    wr(s, s->sp, (uint8_t)(v >> 8));
    s->sp = (uint16_t)(s->sp - 1);
    wr(s, s->sp, (uint8_t)v);
}

Z80_INLINE uint16_t pop(z80_state *s)
{
    uint16_t v = rd16(s, s->sp);
    s->sp = (uint16_t)(s->sp + 2);
    return v;
}

// Q mirrors F whenever an instruction computes flags; SCF and CCF read it.
Z80_INLINE void set_f(z80_state *s, unsigned f)
{
    s->f = (uint8_t)f;
    s->q = (uint8_t)f;
}

Z80_INLINE void alu_add(z80_state *s, unsigned v, unsigned carry)
{
    unsigned a = s->a, r = a + v + carry;
    // a ^ v ^ r exposes the carry into each bit, so its bit 4 is the half carry. Overflow means
    // that both operands differ in sign from the result, and the shift by 5 moves bit 7 to bit 2.
    // For 0x7F + 1, r is 0x80 and F becomes 0x94: S, H and V.
    set_f(s, tables.sz[r & 0xFF] | (r >> 8) | ((a ^ v ^ r) & FH) | (((a ^ r) & (v ^ r) & 0x80) >> 5));
    s->a = (uint8_t)r;
}

Z80_INLINE void alu_sub(z80_state *s, unsigned v, unsigned carry)
{
    unsigned a = s->a, r = a - v - carry;
    // A borrow wraps the unsigned r, so its bit 8 is set and becomes C. Overflow needs operands of
    // different sign and a result whose sign differs from A's. For 0 - 1, r ends in 0xFF and F
    // becomes 0xBB: S, Y, H, X, N and C.
    set_f(s, tables.sz[r & 0xFF] | ((r >> 8) & FC) | FN | ((a ^ v ^ r) & FH) |
                 (((a ^ v) & (a ^ r) & 0x80) >> 5));
    s->a = (uint8_t)r;
}

// CP takes X/Y from the operand, not from the difference.
Z80_INLINE void alu_cp(z80_state *s, unsigned v)
{
    unsigned a = s->a, r = a - v;
    set_f(s, (tables.sz[r & 0xFF] & ~FXY) | (v & FXY) | ((r >> 8) & FC) | FN | ((a ^ v ^ r) & FH) |
                 (((a ^ v) & (a ^ r) & 0x80) >> 5));
}

// O: ADD ADC SUB SBC AND XOR OR CP, as opcode bits 3-5 number them.
template <int O> Z80_INLINE void alu(z80_state *s, uint8_t v)
{
    if constexpr (O == 0) {
        alu_add(s, v, 0);
    } else if constexpr (O == 1) {
        // The old carry is read as an argument, before alu_add overwrites F.
        alu_add(s, v, s->f & FC);
    } else if constexpr (O == 2) {
        alu_sub(s, v, 0);
    } else if constexpr (O == 3) {
        alu_sub(s, v, s->f & FC);
    } else if constexpr (O == 4) {
        s->a &= v;
        // AND sets H, while XOR and OR leave it clear; all three clear C and N because szp holds
        // neither.
        set_f(s, tables.szp[s->a] | FH);
    } else if constexpr (O == 5) {
        s->a ^= v;
        set_f(s, tables.szp[s->a]);
    } else if constexpr (O == 6) {
        s->a |= v;
        set_f(s, tables.szp[s->a]);
    } else {
        alu_cp(s, v);
    }
}

// Keeps C, unlike adding 1 through alu_add. Overflow has a single case, 0x7F to 0x80, so comparing
// the result is enough; alu_dec mirrors this with 0x80 to 0x7F.
Z80_INLINE uint8_t alu_inc(z80_state *s, uint8_t v)
{
    uint8_t r = (uint8_t)(v + 1);
    set_f(s, (s->f & FC) | tables.sz[r] | ((v ^ r) & FH) | (r == 0x80 ? FV : 0));
    return r;
}

Z80_INLINE uint8_t alu_dec(z80_state *s, uint8_t v)
{
    uint8_t r = (uint8_t)(v - 1);
    set_f(s, (s->f & FC) | FN | tables.sz[r] | ((v ^ r) & FH) | (r == 0x7F ? FV : 0));
    return r;
}

Z80_INLINE uint16_t alu_add16(z80_state *s, unsigned x, unsigned y)
{
    unsigned r = x + y;
    // S, Z and P/V are kept from before. H is the carry out of bit 11, seen at bit 12 of x ^ y ^ r
    // and shifted down to bit 4; X/Y come from the high byte of the sum. 0x0FFF + 1 sets H but not
    // C.
    set_f(s, (s->f & (FS | FZ | FV)) | ((r >> 16) & FC) | (((x ^ y ^ r) >> 8) & FH) | ((r >> 8) & FXY));
    // wz takes the first operand plus one, from before the addition.
    s->wz = (uint16_t)(x + 1);
    return (uint16_t)r;
}

// Unlike alu_add16 this sets every flag, and Z covers all 16 bits. HL = 0xFFFF plus 0 with carry
// set gives r = 0x10000, so HL becomes 0 and F becomes 0x51: Z, H and C.
inline void alu_adc16(z80_state *s, unsigned v)
{
    unsigned x = get_hl<0>(s), r = x + v + (s->f & FC);
    set_f(s, ((r >> 16) & FC) | (((x ^ v ^ r) >> 8) & FH) | ((r >> 8) & (FS | FXY)) |
                 ((r & 0xFFFF) ? 0 : FZ) | (((x ^ r) & (v ^ r) & 0x8000) >> 13));
    s->wz = (uint16_t)(x + 1);
    set_hl<0>(s, (uint16_t)r);
}

// The borrow shows in bit 16 of the wrapped r. HL = 0x8000 minus 1 with carry clear gives 0x7FFF
// and F = 0x3E: Y, H, X, V and N, with S clear although the operand was negative.
inline void alu_sbc16(z80_state *s, unsigned v)
{
    unsigned x = get_hl<0>(s), r = x - v - (s->f & FC);
    set_f(s, FN | ((r >> 16) & FC) | (((x ^ v ^ r) >> 8) & FH) | ((r >> 8) & (FS | FXY)) |
                 ((r & 0xFFFF) ? 0 : FZ) | (((x ^ v) & (x ^ r) & 0x8000) >> 13));
    s->wz = (uint16_t)(x + 1);
    set_hl<0>(s, (uint16_t)r);
}

// CB-page rotates and shifts, y = opcode bits 3-5: RLC RRC RL RR SLA SRA SLL SRL.
inline uint8_t alu_rot(z80_state *s, int y, uint8_t v)
{
    unsigned r, c;
    switch (y) {
    case 0: c = v >> 7; r = (unsigned)(v << 1) | c; break;
    case 1: c = v & 1; r = (unsigned)(v >> 1) | (c << 7); break;
    case 2: c = v >> 7; r = (unsigned)(v << 1) | (s->f & FC); break;
    case 3: c = v & 1; r = (unsigned)(v >> 1) | ((s->f & FC) << 7); break;
    case 4: c = v >> 7; r = (unsigned)(v << 1); break;
    case 5: c = v & 1; r = (unsigned)(v >> 1) | (v & 0x80); break;
    case 6: c = v >> 7; r = (unsigned)(v << 1) | 1; break;
    default: c = v & 1; r = (unsigned)(v >> 1); break;
    }
    r &= 0xFF;
    set_f(s, tables.szp[r] | c);
    return (uint8_t)r;
}

// BIT n: X/Y come from the register itself, or from MEMPTR's high byte for
// the memory forms.
inline void bit_test(z80_state *s, int n, uint8_t v, uint8_t xy)
{
    unsigned m = v & (1u << n);
    // m & FS can only be non-zero for n = 7, so S is set just when bit 7 is tested and found set.
    // P copies Z, and C is kept.
    set_f(s, (s->f & FC) | FH | (m & FS) | (m ? 0 : FZ | FP) | (xy & FXY));
}

// Corrects A after a BCD addition or subtraction, using the H, C and N it left. 0x15 + 0x27 gives
// 0x3C; the low digit is over 9, so 6 is added for 0x42. 0x99 + 1 gives 0x9A, which needs 0x66 and
// ends as 0x00 with carry set.
inline void daa(z80_state *s)
{
    unsigned a = s->a, f = s->f, corr = 0, carry = f & FC;
    if ((f & FH) || (a & 0x0F) > 9)
        corr = 0x06;
    // Tests A before any correction; 0x99 is the largest valid BCD byte. A carry that was already
    // set stays set, so multi-byte sums can go on.
    if (carry || a > 0x99) {
        corr |= 0x60;
        carry = FC;
    }
    unsigned r = ((f & FN) ? a - corr : a + corr) & 0xFF;
    set_f(s, tables.szp[r] | carry | (f & FN) | ((a ^ r) & FH));
    s->a = (uint8_t)r;
}

// CC: NZ Z NC C PO PE P M, as opcode bits 3-5 number them.
template <int CC> Z80_INLINE bool cond(const z80_state *s)
{
    // Pairs of conditions share a flag and bit 0 of CC gives the wanted state: CC = 2 is carry
    // clear, CC = 3 carry set.
    constexpr uint8_t mask = CC < 2 ? FZ : CC < 4 ? FC : CC < 6 ? FP : FS;
    bool set = (s->f & mask) != 0;
    return (CC & 1) ? set : !set;
}

Z80_INLINE void jr_if(z80_state *s, bool taken)
{
    // The displacement is fetched even when the jump is not taken, or PC would stop on it. It
    // counts from the byte after the instruction: JR at 0x8000 with 0xFE lands on 0x8002 - 2 =
    // 0x8000.
    int8_t e = (int8_t)fetch(s);
    if (taken) {
        s->pc = (uint16_t)(s->pc + e);
        // wz changes only when the jump is taken.
        s->wz = s->pc;
        s->tstates += 12;
    } else {
        s->tstates += 7;
    }
}

// Address of the (HL) operand; under DD/FD it is (IX+d)/(IY+d), which
// fetches d and costs 8 T-states more than (HL).
template <int M> Z80_INLINE uint16_t hl_operand(z80_state *s)
{
    if constexpr (M == 0) {
        return get_hl<0>(s);
    } else {
        uint16_t a = (uint16_t)(get_hl<M>(s) + (int8_t)fetch(s));
        s->wz = a;
        s->tstates += 8;
        return a;
    }
}

void exec_cb(z80_state *s)
{
    // The byte after CB is a second opcode fetch, hence the extra bump_r. The times added here
    // cover the CB byte too, as exec adds none for it.
    uint8_t op = fetch(s);
    bump_r(s);
    int y = (op >> 3) & 7, z = op & 7;
    if (z == 6) {
        uint16_t a = get_hl<0>(s);
        uint8_t v = rd(s, a);
        switch (op >> 6) {
        case 0: wr(s, a, alu_rot(s, y, v)); s->tstates += 15; break;
        // BIT reads memory but does not write it back, so it costs 3 T-states less than the other
        // (HL) forms.
        case 1: bit_test(s, y, v, (uint8_t)(s->wz >> 8)); s->tstates += 12; break;
        case 2: wr(s, a, (uint8_t)(v & ~(1u << y))); s->tstates += 15; break;
        default: wr(s, a, (uint8_t)(v | (1u << y))); s->tstates += 15; break;
        }
        return;
    }
    uint8_t &r = reg8(s, z);
    switch (op >> 6) {
    case 0: r = alu_rot(s, y, r); break;
    case 1: bit_test(s, y, r, r); break;
    case 2: r = (uint8_t)(r & ~(1u << y)); break;
    default: r = (uint8_t)(r | (1u << y)); break;
    }
    s->tstates += 8;
}

// DDCB/FDCB d op: d comes before the opcode, and neither is an M1 fetch.
// Every form but BIT writes (XY+d) and, unless z = 6, copies the result into
// the register z names (plain H and L, not the index halves).
void exec_xycb(z80_state *s, uint16_t base)
{
    // The times below leave out the 4 T-states that exec_index has already added for the prefix:
    // 19 here makes 23 in all, and 16 makes 20 for BIT.
    uint16_t a = (uint16_t)(base + (int8_t)fetch(s));
    uint8_t op = fetch(s);
    int y = (op >> 3) & 7, z = op & 7;
    s->wz = a;
    uint8_t v = rd(s, a), r;
    switch (op >> 6) {
    case 0: r = alu_rot(s, y, v); break;
    case 1: bit_test(s, y, v, (uint8_t)(a >> 8)); s->tstates += 16; return;
    case 2: r = (uint8_t)(v & ~(1u << y)); break;
    default: r = (uint8_t)(v | (1u << y)); break;
    }
    wr(s, a, r);
    // Skipping z = 6 also keeps the promise that reg8 is not called with that index.
    if (z != 6)
        reg8(s, z) = r;
    s->tstates += 19;
}

// A repeating block instruction that has not finished steps PC back to
// itself; its X/Y flags then show PC's high byte.
inline unsigned block_repeat(z80_state *s, unsigned f)
{
    // Two bytes back is the ED prefix, so the next z80_step fetches the same instruction again.
    // Each round is a step of its own, which lets interrupts in between rounds; the pushed return
    // address then points at the instruction and it resumes.
    s->pc = (uint16_t)(s->pc - 2);
    s->tstates += 5;
    return (f & ~FXY) | ((s->pc >> 8) & FXY);
}

// Moves one byte from (HL) to (DE) and steps both by DIR. BC is lowered before it is tested, so a
// count of 0 wraps to 0xFFFF and a repeating form moves 65536 bytes.
template <int DIR> void block_ld(z80_state *s, bool repeat)
{
    uint16_t hl = get_hl<0>(s), de = get_de(s), bc = (uint16_t)(get_bc(s) - 1);
    uint8_t v = rd(s, hl);
    wr(s, de, v);
    set_hl<0>(s, (uint16_t)(hl + DIR));
    set_de(s, (uint16_t)(de + DIR));
    set_bc(s, bc);
    unsigned n = (v + s->a) & 0xFF;
    // X is bit 3 and Y is bit 1 of A plus the byte moved, the latter shifted by 4 to reach bit 5.
    // A sum of 0x0A sets both. P/V says that BC has not reached 0.
    unsigned f = (s->f & (FS | FZ | FC)) | (bc ? FV : 0) | (n & FX) | ((n << 4) & FY);
    s->tstates += 16;
    // A round that repeats costs 21 T-states and the last one 16. block_repeat must run before wz
    // is set, since wz comes from the stepped-back PC.
    if (repeat && bc) {
        f = block_repeat(s, f);
        s->wz = (uint16_t)(s->pc + 1);
    }
    set_f(s, f);
}

// Compares A with (HL) without changing A, then steps HL and lowers BC. The repeat stops on a
// match or when BC reaches 0: Z tells of a match, P/V of bytes left to search.
template <int DIR> void block_cp(z80_state *s, bool repeat)
{
    uint16_t hl = get_hl<0>(s), bc = (uint16_t)(get_bc(s) - 1);
    uint8_t v = rd(s, hl);
    unsigned r = (s->a - v) & 0xFF;
    set_hl<0>(s, (uint16_t)(hl + DIR));
    set_bc(s, bc);
    unsigned h = (s->a ^ v ^ r) & FH;
    // X/Y come from the difference less the half borrow; h is 0x10 or 0, so h >> 4 is that 1 or 0.
    unsigned n = (r - (h >> 4)) & 0xFF;
    unsigned f = (s->f & FC) | FN | (tables.sz[r] & (FS | FZ)) | h | (bc ? FV : 0) | (n & FX) |
                 ((n << 4) & FY);
    // A round that does not repeat moves wz by one with HL; a repeating one replaces it below.
    s->wz = (uint16_t)(s->wz + DIR);
    s->tstates += 16;
    if (repeat && bc && r) {
        f = block_repeat(s, f);
        s->wz = (uint16_t)(s->pc + 1);
    }
    set_f(s, f);
}

// Flags of INI/IND/OUTI/OUTD and their repeats: v is the byte moved, k the
// sum that decides H and C, b the decremented count.
inline void block_io_flags(z80_state *s, uint8_t v, unsigned k, uint8_t b, bool repeat)
{
    // N is bit 7 of the byte moved, shifted down to bit 1. H and C are set together when k passes
    // 255, and P is the parity of the low three bits of k XORed with b.
    unsigned f = tables.sz[b] | ((v >> 6) & FN) | (k > 255 ? FH | FC : 0) |
                 (tables.szp[(k & 7) ^ b] & FP);
    s->tstates += 16;
    // b has already been lowered, so a starting count of 0 arrives as 0xFF and the repeat runs 256
    // rounds.
    if (repeat && b) {
        // The repeat cycles run B through the ALU once more, which leaves
        // its trace in P and H.
        f = block_repeat(s, f);
        s->wz = (uint16_t)(s->pc + 1);
        unsigned t;
        // With C set, the adjustment steps B down if the byte's top bit was set and up if not, and
        // H then shows a borrow or carry out of B's low nibble: b = 0x10 going down sets H, b =
        // 0x1F going up does too.
        if (f & FC) {
            if (v & 0x80) {
                t = (b - 1) & 7;
                f = (f & ~FH) | ((b & 0x0F) == 0x00 ? FH : 0);
            } else {
                t = (b + 1) & 7;
                f = (f & ~FH) | ((b & 0x0F) == 0x0F ? FH : 0);
            }
        } else {
            t = b & 7;
        }
        // Flips P when t has odd parity and leaves it when even: szp holds FP for even parity, so
        // the two terms cancel.
        f ^= (tables.szp[t] & FP) ^ FP;
    }
    set_f(s, f);
}

template <int DIR> void block_in(z80_state *s, bool repeat)
{
    // Taken from BC before B is lowered, the reverse of block_out. With BC = 0x1234 and DIR = 1,
    // wz becomes 0x1235 here but 0x1135 there.
    s->wz = (uint16_t)(get_bc(s) + DIR);
    uint8_t v = s->port_in(s, s->c);
    uint16_t hl = get_hl<0>(s);
    wr(s, hl, v);
    set_hl<0>(s, (uint16_t)(hl + DIR));
    uint8_t b = --s->b;
    // k uses C moved by DIR and cut to 8 bits, so C = 0xFF with DIR = 1 adds 0.
    block_io_flags(s, v, v + ((s->c + DIR) & 0xFF), b, repeat);
}

template <int DIR> void block_out(z80_state *s, bool repeat)
{
    uint16_t hl = get_hl<0>(s);
    uint8_t v = rd(s, hl);
    s->port_out(s, s->c, v);
    uint8_t b = --s->b;
    set_hl<0>(s, (uint16_t)(hl + DIR));
    s->wz = (uint16_t)(get_bc(s) + DIR);
    // k uses L after HL has moved, so set_hl has to come first.
    block_io_flags(s, v, v + s->l, b, repeat);
}

inline uint8_t in_c(z80_state *s)
{
    s->wz = (uint16_t)(get_bc(s) + 1);
    uint8_t v = s->port_in(s, s->c);
    // Keeps C and clears H and N. The plain IN A,(n) on the unprefixed page leaves the flags
    // alone.
    set_f(s, (s->f & FC) | tables.szp[v]);
    s->tstates += 12;
    return v;
}

inline void out_c(z80_state *s, uint8_t v)
{
    s->wz = (uint16_t)(get_bc(s) + 1);
    s->port_out(s, s->c, v);
    s->tstates += 12;
}

inline void ld_nn_rp(z80_state *s, uint16_t v)
{
    uint16_t a = fetch16(s);
    wr16(s, a, v);
    s->wz = (uint16_t)(a + 1);
    s->tstates += 20;
}

inline uint16_t ld_rp_nn(z80_state *s)
{
    uint16_t a = fetch16(s);
    s->wz = (uint16_t)(a + 1);
    s->tstates += 20;
    return rd16(s, a);
}

// The times here cover the ED byte as well, since exec adds nothing before the call. An index
// prefix ahead of ED has been dropped by then, so HL means plain HL throughout this page.
void exec_ed(z80_state *s)
{
    uint8_t op = fetch(s);
    bump_r(s);
    switch (op) {
// in_c finishes before set_r stores its result, so loading B or C does not disturb the port number
// or wz taken from the old BC.
#define IN_C(op, R) case op: set_r<0, R>(s, in_c(s)); break;
#define OUT_C(op, R) case op: out_c(s, get_r<0, R>(s)); break;
    IN_C(0x40, RB) IN_C(0x48, RC) IN_C(0x50, RD) IN_C(0x58, RE)
    IN_C(0x60, RH) IN_C(0x68, RL) IN_C(0x78, RA)
    OUT_C(0x41, RB) OUT_C(0x49, RC) OUT_C(0x51, RD) OUT_C(0x59, RE)
    OUT_C(0x61, RH) OUT_C(0x69, RL) OUT_C(0x79, RA)
#undef IN_C
#undef OUT_C
    case 0x70: in_c(s); break; // IN (C): flags only
    case 0x71: out_c(s, 0); break;

    case 0x42: alu_sbc16(s, get_bc(s)); s->tstates += 15; break;
    case 0x52: alu_sbc16(s, get_de(s)); s->tstates += 15; break;
    case 0x62: alu_sbc16(s, get_hl<0>(s)); s->tstates += 15; break;
    case 0x72: alu_sbc16(s, s->sp); s->tstates += 15; break;
    case 0x4A: alu_adc16(s, get_bc(s)); s->tstates += 15; break;
    case 0x5A: alu_adc16(s, get_de(s)); s->tstates += 15; break;
    case 0x6A: alu_adc16(s, get_hl<0>(s)); s->tstates += 15; break;
    case 0x7A: alu_adc16(s, s->sp); s->tstates += 15; break;

    case 0x43: ld_nn_rp(s, get_bc(s)); break;
    case 0x53: ld_nn_rp(s, get_de(s)); break;
    case 0x63: ld_nn_rp(s, get_hl<0>(s)); break;
    case 0x73: ld_nn_rp(s, s->sp); break;
    case 0x4B: set_bc(s, ld_rp_nn(s)); break;
    case 0x5B: set_de(s, ld_rp_nn(s)); break;
    case 0x6B: set_hl<0>(s, ld_rp_nn(s)); break;
    case 0x7B: s->sp = ld_rp_nn(s); break;

    // Negation is 0 - A through alu_sub, so C is set unless A was 0 and V only for 0x80, which
    // negates to itself.
    case 0x44: case 0x4C: case 0x54: case 0x5C: case 0x64: case 0x6C: case 0x74: case 0x7C: {
        uint8_t v = s->a;
        s->a = 0;
        alu_sub(s, v, 0);
        s->tstates += 8;
        break;
    }
    // RETI and RETN alike copy IFF2 back to IFF1.
    case 0x45: case 0x4D: case 0x55: case 0x5D: case 0x65: case 0x6D: case 0x75: case 0x7D:
        s->iff1 = s->iff2;
        s->pc = pop(s);
        s->wz = s->pc;
        s->tstates += 14;
        break;
    case 0x46: case 0x4E: case 0x66: case 0x6E: s->im = 0; s->tstates += 8; break;
    case 0x56: case 0x76: s->im = 1; s->tstates += 8; break;
    case 0x5E: case 0x7E: s->im = 2; s->tstates += 8; break;

    case 0x47: s->i = s->a; s->tstates += 9; break;
    // Replaces all eight bits of R, including the top one that bump_r keeps.
    case 0x4F: s->r = s->a; s->tstates += 9; break;
    case 0x57:
        s->a = s->i;
        // P receives IFF2, so a program can test whether interrupts were enabled.
        set_f(s, (s->f & FC) | tables.sz[s->a] | (s->iff2 ? FP : 0));
        s->tstates += 9;
        break;
    case 0x5F:
        s->a = s->r;
        set_f(s, (s->f & FC) | tables.sz[s->a] | (s->iff2 ? FP : 0));
        s->tstates += 9;
        break;
    // Rotates three nibbles right: A's low one into the top of memory, memory's top into its
    // bottom, its bottom into A. With A = 0x12 and 0x34 in memory, memory becomes 0x23 and A 0x14.
    // A must change after the write, which needs its old low nibble.
    case 0x67: { // RRD
        uint16_t a = get_hl<0>(s);
        uint8_t v = rd(s, a);
        wr(s, a, (uint8_t)(s->a << 4 | v >> 4));
        s->a = (uint8_t)((s->a & 0xF0) | (v & 0x0F));
        set_f(s, (s->f & FC) | tables.szp[s->a]);
        s->wz = (uint16_t)(a + 1);
        s->tstates += 18;
        break;
    }
    // The reverse of RRD: the same 0x12 and 0x34 give 0x42 in memory and 0x13 in A.
    case 0x6F: { // RLD
        uint16_t a = get_hl<0>(s);
        uint8_t v = rd(s, a);
        wr(s, a, (uint8_t)(v << 4 | (s->a & 0x0F)));
        s->a = (uint8_t)((s->a & 0xF0) | v >> 4);
        set_f(s, (s->f & FC) | tables.szp[s->a]);
        s->wz = (uint16_t)(a + 1);
        s->tstates += 18;
        break;
    }

    case 0xA0: block_ld<1>(s, false); break;
    case 0xA8: block_ld<-1>(s, false); break;
    case 0xB0: block_ld<1>(s, true); break;
    case 0xB8: block_ld<-1>(s, true); break;
    case 0xA1: block_cp<1>(s, false); break;
    case 0xA9: block_cp<-1>(s, false); break;
    case 0xB1: block_cp<1>(s, true); break;
    case 0xB9: block_cp<-1>(s, true); break;
    case 0xA2: block_in<1>(s, false); break;
    case 0xAA: block_in<-1>(s, false); break;
    case 0xB2: block_in<1>(s, true); break;
    case 0xBA: block_in<-1>(s, true); break;
    case 0xA3: block_out<1>(s, false); break;
    case 0xAB: block_out<-1>(s, false); break;
    case 0xB3: block_out<1>(s, true); break;
    case 0xBB: block_out<-1>(s, true); break;

    default: // every other ED opcode is an 8 T-state no-op
        s->tstates += 8;
        break;
    }
}

// Declared ahead because exec and exec_index call each other.
template <int M> Z80_INLINE void exec(z80_state *s, uint8_t op, uint8_t q_prev);

// A DD/FD prefix: its own M1 fetch, then the instruction it modifies. When
// another prefix (DD, FD or ED) follows, this one has no effect: it ends the
// step as a 4 T-state no-op after which no interrupt is taken, and the next
// step decodes from the following prefix. A long chain of prefixes thus
// cannot hold one step for ever.
template <int M> __attribute__((noinline)) void exec_index(z80_state *s, uint8_t q_prev)
{
    s->tstates += 4;
    uint8_t op = fetch(s);
    if (op == 0xDD || op == 0xFD || op == 0xED) {
        // Puts the following prefix back, so its byte is read a second time by the next step.
        // bump_r is skipped here because that step counts the fetch.
        s->pc = (uint16_t)(s->pc - 1);
        s->ei_delay = 1;
        return;
    }
    bump_r(s);
    exec<M>(s, op, q_prev);
}

// With M = 1 or 2 the same cases act on IX or IY wherever they use M; those written with 0, or
// with the BC and DE helpers, ignore the prefix. q_prev is the previous step's q, needed only by
// SCF and CCF.
template <int M> Z80_INLINE void exec(z80_state *s, uint8_t op, uint8_t q_prev)
{
    switch (op) {
#define INC_R(op, R) case op: set_r<M, R>(s, alu_inc(s, get_r<M, R>(s))); s->tstates += 4; break;
#define DEC_R(op, R) case op: set_r<M, R>(s, alu_dec(s, get_r<M, R>(s))); s->tstates += 4; break;
#define LD_R_N(op, R) case op: set_r<M, R>(s, fetch(s)); s->tstates += 7; break;
    INC_R(0x04, RB) INC_R(0x0C, RC) INC_R(0x14, RD) INC_R(0x1C, RE)
    INC_R(0x24, RH) INC_R(0x2C, RL) INC_R(0x3C, RA)
    DEC_R(0x05, RB) DEC_R(0x0D, RC) DEC_R(0x15, RD) DEC_R(0x1D, RE)
    DEC_R(0x25, RH) DEC_R(0x2D, RL) DEC_R(0x3D, RA)
    LD_R_N(0x06, RB) LD_R_N(0x0E, RC) LD_R_N(0x16, RD) LD_R_N(0x1E, RE)
    LD_R_N(0x26, RH) LD_R_N(0x2E, RL) LD_R_N(0x3E, RA)
#undef INC_R
#undef DEC_R
#undef LD_R_N

    case 0x00: s->tstates += 4; break;
    case 0x01: set_bc(s, fetch16(s)); s->tstates += 10; break;
    case 0x11: set_de(s, fetch16(s)); s->tstates += 10; break;
    case 0x21: set_hl<M>(s, fetch16(s)); s->tstates += 10; break;
    case 0x31: s->sp = fetch16(s); s->tstates += 10; break;

    case 0x02: case 0x12: { // LD (BC),A / LD (DE),A
        uint16_t a = op == 0x02 ? get_bc(s) : get_de(s);
        wr(s, a, s->a);
        // The low byte of the address plus one, without a carry, under A as the high byte: A =
        // 0x34 and BC = 0x12FF give 0x3400. The loads below use a full 16-bit increment instead.
        s->wz = pair(s->a, a + 1u);
        s->tstates += 7;
        break;
    }
    case 0x0A: case 0x1A: { // LD A,(BC) / LD A,(DE)
        uint16_t a = op == 0x0A ? get_bc(s) : get_de(s);
        s->a = rd(s, a);
        s->wz = (uint16_t)(a + 1);
        s->tstates += 7;
        break;
    }
    case 0x22: {
        uint16_t a = fetch16(s);
        wr16(s, a, get_hl<M>(s));
        s->wz = (uint16_t)(a + 1);
        s->tstates += 16;
        break;
    }
    case 0x2A: {
        uint16_t a = fetch16(s);
        set_hl<M>(s, rd16(s, a));
        s->wz = (uint16_t)(a + 1);
        s->tstates += 16;
        break;
    }
    case 0x32: {
        uint16_t a = fetch16(s);
        wr(s, a, s->a);
        s->wz = pair(s->a, a + 1u);
        s->tstates += 13;
        break;
    }
    case 0x3A: {
        uint16_t a = fetch16(s);
        s->a = rd(s, a);
        s->wz = (uint16_t)(a + 1);
        s->tstates += 13;
        break;
    }

    case 0x03: set_bc(s, (uint16_t)(get_bc(s) + 1)); s->tstates += 6; break;
    case 0x13: set_de(s, (uint16_t)(get_de(s) + 1)); s->tstates += 6; break;
    case 0x23: set_hl<M>(s, (uint16_t)(get_hl<M>(s) + 1)); s->tstates += 6; break;
    case 0x33: s->sp = (uint16_t)(s->sp + 1); s->tstates += 6; break;
    case 0x0B: set_bc(s, (uint16_t)(get_bc(s) - 1)); s->tstates += 6; break;
    case 0x1B: set_de(s, (uint16_t)(get_de(s) - 1)); s->tstates += 6; break;
    case 0x2B: set_hl<M>(s, (uint16_t)(get_hl<M>(s) - 1)); s->tstates += 6; break;
    case 0x3B: s->sp = (uint16_t)(s->sp - 1); s->tstates += 6; break;

    case 0x09: set_hl<M>(s, alu_add16(s, get_hl<M>(s), get_bc(s))); s->tstates += 11; break;
    case 0x19: set_hl<M>(s, alu_add16(s, get_hl<M>(s), get_de(s))); s->tstates += 11; break;
    case 0x29: set_hl<M>(s, alu_add16(s, get_hl<M>(s), get_hl<M>(s))); s->tstates += 11; break;
    case 0x39: set_hl<M>(s, alu_add16(s, get_hl<M>(s), s->sp)); s->tstates += 11; break;

    case 0x34: {
        uint16_t a = hl_operand<M>(s);
        wr(s, a, alu_inc(s, rd(s, a)));
        s->tstates += 11;
        break;
    }
    case 0x35: {
        uint16_t a = hl_operand<M>(s);
        wr(s, a, alu_dec(s, rd(s, a)));
        s->tstates += 11;
        break;
    }
    case 0x36:
        if constexpr (M == 0) {
            uint16_t a = get_hl<0>(s);
            wr(s, a, fetch(s));
            s->tstates += 10;
        } else {
            // d and n are fetched back to back: 5 T-states over LD (HL),n.
            uint16_t a = (uint16_t)(get_hl<M>(s) + (int8_t)fetch(s));
            s->wz = a;
            wr(s, a, fetch(s));
            s->tstates += 15;
        }
        break;

    case 0x07: { // RLCA
        uint8_t a = (uint8_t)(s->a << 1 | s->a >> 7);
        s->a = a;
        // The bit that left the top is now bit 0 of the result, which is where C sits in F, so one
        // mask picks up C with X/Y. A = 0x80 becomes 0x01 with carry set. These four accumulator
        // rotates keep S, Z and P, unlike the CB forms.
        set_f(s, (s->f & (FS | FZ | FP)) | (a & (FXY | FC)));
        s->tstates += 4;
        break;
    }
    case 0x0F: { // RRCA
        unsigned c = s->a & 1;
        uint8_t a = (uint8_t)(s->a >> 1 | c << 7);
        s->a = a;
        set_f(s, (s->f & (FS | FZ | FP)) | (a & FXY) | c);
        s->tstates += 4;
        break;
    }
    case 0x17: { // RLA
        unsigned c = s->a >> 7;
        uint8_t a = (uint8_t)(s->a << 1 | (s->f & FC));
        s->a = a;
        set_f(s, (s->f & (FS | FZ | FP)) | (a & FXY) | c);
        s->tstates += 4;
        break;
    }
    case 0x1F: { // RRA
        unsigned c = s->a & 1;
        uint8_t a = (uint8_t)(s->a >> 1 | (s->f & FC) << 7);
        s->a = a;
        set_f(s, (s->f & (FS | FZ | FP)) | (a & FXY) | c);
        s->tstates += 4;
        break;
    }
    case 0x08: {
        uint16_t t = get_af(s);
        set_af(s, s->af_alt);
        s->af_alt = t;
        s->tstates += 4;
        break;
    }
    case 0x10: { // DJNZ
        // One T-state on top of jr_if's makes 13 when taken and 8 when not. B is lowered before
        // the test, so a start of 0 loops 256 times, and F is left alone.
        s->tstates += 1;
        uint8_t b = (uint8_t)(s->b - 1);
        s->b = b;
        jr_if(s, b != 0);
        break;
    }
    case 0x18: jr_if(s, true); break;
    case 0x20: jr_if(s, cond<0>(s)); break;
    case 0x28: jr_if(s, cond<1>(s)); break;
    case 0x30: jr_if(s, cond<2>(s)); break;
    case 0x38: jr_if(s, cond<3>(s)); break;

    case 0x27: daa(s); s->tstates += 4; break;
    case 0x2F:
        s->a = (uint8_t)~s->a;
        set_f(s, (s->f & (FS | FZ | FP | FC)) | FH | FN | (s->a & FXY));
        s->tstates += 4;
        break;
    // SCF/CCF: X/Y are A's bits ORed with those of F, unless the instruction
    // before set the flags (then Q = F and only A's bits show).
    case 0x37:
        // If the previous step set flags, q_prev equals F, the XOR gives 0 and only A's X/Y
        // remain. If it did not, q_prev is 0 and F's bits are ORed in.
        set_f(s, (s->f & (FS | FZ | FP)) | FC | (((q_prev ^ s->f) | s->a) & FXY));
        s->tstates += 4;
        break;
    case 0x3F:
        // The old carry moves to H while C is inverted.
        set_f(s, (s->f & (FS | FZ | FP)) | ((s->f & FC) ? FH : FC) | (((q_prev ^ s->f) | s->a) & FXY));
        s->tstates += 4;
        break;

#define LD_R_R(op, D, S) case op: set_r<M, D>(s, get_r<M, S>(s)); s->tstates += 4; break;
// The register side uses 0, not M: beside an (IX+d) operand, H and L mean the real H and L. The
// register-to-register form above it does use the index halves.
#define LD_R_M(op, D) case op: { uint16_t a = hl_operand<M>(s); set_r<0, D>(s, rd(s, a)); s->tstates += 7; break; }
#define LD_M_R(op, S) case op: { uint16_t a = hl_operand<M>(s); wr(s, a, get_r<0, S>(s)); s->tstates += 7; break; }
#define LD_ROW(D)                                                                                       \
    LD_R_R(0x40 + (D) * 8, D, RB) LD_R_R(0x41 + (D) * 8, D, RC) LD_R_R(0x42 + (D) * 8, D, RD)          \
    LD_R_R(0x43 + (D) * 8, D, RE) LD_R_R(0x44 + (D) * 8, D, RH) LD_R_R(0x45 + (D) * 8, D, RL)          \
    LD_R_M(0x46 + (D) * 8, D) LD_R_R(0x47 + (D) * 8, D, RA)
    // Row D starts at 0x40 + D * 8, so RA, which is 7, covers 0x78 to 0x7F. There is no row for 6:
    // those opcodes are the stores to memory, and 0x76, where both sides would be memory, is HALT.
    LD_ROW(RB) LD_ROW(RC) LD_ROW(RD) LD_ROW(RE) LD_ROW(RH) LD_ROW(RL) LD_ROW(RA)
    LD_M_R(0x70, RB) LD_M_R(0x71, RC) LD_M_R(0x72, RD) LD_M_R(0x73, RE)
    LD_M_R(0x74, RH) LD_M_R(0x75, RL) LD_M_R(0x77, RA)
#undef LD_ROW
#undef LD_R_R
#undef LD_R_M
#undef LD_M_R
    case 0x76: s->halted = 1; s->tstates += 4; break;

#define ALU_R(op, O, S) case op: alu<O>(s, get_r<M, S>(s)); s->tstates += 4; break;
// Each operation owns eight opcodes from 0x80 + O * 8 and an immediate form at 0xC6 + O * 8. XOR,
// with O = 5, has 0xA8 to 0xAF and 0xEE.
#define ALU_ROW(O)                                                                                      \
    ALU_R(0x80 + (O) * 8, O, RB) ALU_R(0x81 + (O) * 8, O, RC) ALU_R(0x82 + (O) * 8, O, RD)             \
    ALU_R(0x83 + (O) * 8, O, RE) ALU_R(0x84 + (O) * 8, O, RH) ALU_R(0x85 + (O) * 8, O, RL)             \
    case 0x86 + (O) * 8: alu<O>(s, rd(s, hl_operand<M>(s))); s->tstates += 7; break;                   \
    ALU_R(0x87 + (O) * 8, O, RA)                                                                        \
    case 0xC6 + (O) * 8: alu<O>(s, fetch(s)); s->tstates += 7; break;
    ALU_ROW(0) ALU_ROW(1) ALU_ROW(2) ALU_ROW(3) ALU_ROW(4) ALU_ROW(5) ALU_ROW(6) ALU_ROW(7)
#undef ALU_ROW
#undef ALU_R

#define COND_ROW(CC)                                                                                    \
    case 0xC0 + (CC) * 8:                                                                               \
        if (cond<CC>(s)) {                                                                              \
            s->pc = pop(s);                                                                             \
            s->wz = s->pc;                                                                              \
            s->tstates += 11;                                                                           \
        } else {                                                                                        \
            s->tstates += 5;                                                                            \
        }                                                                                               \
        break;                                                                                          \
    case 0xC2 + (CC) * 8: {                                                                             \
        uint16_t nn = fetch16(s);                                                                       \
        s->wz = nn;                                                                                     \
        if (cond<CC>(s))                                                                                \
            s->pc = nn;                                                                                 \
        s->tstates += 10;                                                                               \
        break;                                                                                          \
    }                                                                                                   \
    case 0xC4 + (CC) * 8: {                                                                             \
        uint16_t nn = fetch16(s);                                                                       \
        s->wz = nn;                                                                                     \
        if (cond<CC>(s)) {                                                                              \
            push(s, s->pc);                                                                             \
            s->pc = nn;                                                                                 \
            s->tstates += 17;                                                                           \
        } else {                                                                                        \
            s->tstates += 10;                                                                           \
        }                                                                                               \
        break;                                                                                          \
    }                                                                                                   \
    case 0xC7 + (CC) * 8:                                                                               \
        push(s, s->pc);                                                                                 \
        s->pc = (CC) * 8;                                                                               \
        s->wz = s->pc;                                                                                  \
        s->tstates += 11;                                                                               \
        break;
    COND_ROW(0) COND_ROW(1) COND_ROW(2) COND_ROW(3) COND_ROW(4) COND_ROW(5) COND_ROW(6) COND_ROW(7)
#undef COND_ROW

    case 0xC1: set_bc(s, pop(s)); s->tstates += 10; break;
    case 0xD1: set_de(s, pop(s)); s->tstates += 10; break;
    case 0xE1: set_hl<M>(s, pop(s)); s->tstates += 10; break;
    case 0xF1: set_af(s, pop(s)); s->tstates += 10; break;
    case 0xC5: push(s, get_bc(s)); s->tstates += 11; break;
    case 0xD5: push(s, get_de(s)); s->tstates += 11; break;
    case 0xE5: push(s, get_hl<M>(s)); s->tstates += 11; break;
    case 0xF5: push(s, get_af(s)); s->tstates += 11; break;

    case 0xC3: s->pc = fetch16(s); s->wz = s->pc; s->tstates += 10; break;
    case 0xC9: s->pc = pop(s); s->wz = s->pc; s->tstates += 10; break;
    case 0xCD: {
        uint16_t nn = fetch16(s);
        // The operand has been fetched by now, so the pushed PC is the address after the CALL.
        push(s, s->pc);
        s->pc = nn;
        s->wz = nn;
        s->tstates += 17;
        break;
    }
    case 0xCB:
        if constexpr (M == 0)
            exec_cb(s);
        else
            exec_xycb(s, get_hl<M>(s));
        break;
    case 0xD3: {
        uint8_t n = fetch(s);
        // Only the low byte is incremented, while IN A,(n) below carries into the high one: with A
        // = 0x12 and n = 0xFF, OUT leaves wz at 0x1200 and IN at 0x1300. IN has to form wz before
        // the port value replaces A.
        s->wz = pair(s->a, n + 1u);
        s->port_out(s, n, s->a);
        s->tstates += 11;
        break;
    }
    case 0xDB: {
        uint8_t n = fetch(s);
        s->wz = (uint16_t)(pair(s->a, n) + 1);
        s->a = s->port_in(s, n);
        s->tstates += 11;
        break;
    }
    // Swaps plain HL even under a prefix, so IX and IY take no part.
    case 0xD9: {
        uint16_t t = get_bc(s);
        set_bc(s, s->bc_alt);
        s->bc_alt = t;
        t = get_de(s);
        set_de(s, s->de_alt);
        s->de_alt = t;
        t = get_hl<0>(s);
        set_hl<0>(s, s->hl_alt);
        s->hl_alt = t;
        s->tstates += 4;
        break;
    }
    // Swaps HL, IX or IY with the word on top of the stack. The old word is read before it is
    // overwritten, and SP stays where it was.
    case 0xE3: {
        uint16_t v = rd16(s, s->sp);
        wr16(s, s->sp, get_hl<M>(s));
        set_hl<M>(s, v);
        s->wz = v;
        s->tstates += 19;
        break;
    }
    // Jumps to the register's value itself; nothing is read from memory and wz is left alone.
    case 0xE9: s->pc = get_hl<M>(s); s->tstates += 4; break;
    case 0xEB: { // always DE and HL, whatever the prefix
        uint16_t t = get_de(s);
        set_de(s, get_hl<0>(s));
        set_hl<0>(s, t);
        s->tstates += 4;
        break;
    }
    case 0xF9: s->sp = get_hl<M>(s); s->tstates += 6; break;
    case 0xF3: s->iff1 = s->iff2 = 0; s->tstates += 4; break;
    // ei_delay makes z80_step return before its interrupt checks, so the instruction after EI runs
    // first. EI followed by RET thus returns before the next interrupt nests on the stack.
    case 0xFB:
        s->iff1 = s->iff2 = 1;
        s->ei_delay = 1;
        s->tstates += 4;
        break;

    case 0xDD: exec_index<1>(s, q_prev); break;
    case 0xFD: exec_index<2>(s, q_prev); break;
    case 0xED:
        exec_ed(s);
        break;
    }
}

} // namespace

extern "C" {

void z80_init(z80_state *s)
{
    memset(s, 0, sizeof *s);
    s->sp = 0xFFFF;
    s->a = 0xFF;
    s->f = 0xFF;
}

void z80_step(z80_state *s)
{
    // q is saved and cleared before the instruction runs, so at the end it is non-zero only if
    // this step went through set_f with a non-zero F. ei_delay is cleared here too and therefore
    // lasts for a single step.
    uint8_t q_prev = s->q;
    s->q = 0;
    s->ei_delay = 0;
    // While halted, time and R advance but nothing is fetched. PC already points past the HALT, so
    // an interrupt pushes the address where the program goes on.
    if (s->halted) {
        bump_r(s);
        s->tstates += 4;
    } else {
        uint8_t op = fetch(s);
        bump_r(s);
        exec<0>(s, op, q_prev);
    }
    if (s->ei_delay)
        return;
    // NMI ignores IFF1 and goes first; a maskable request waiting at the same time stays pending.
    // IFF2 is left as it was so that RETN can restore IFF1 from it.
    if (s->nmi_pending) {
        s->nmi_pending = 0;
        s->halted = 0;
        s->iff1 = 0;
        bump_r(s);
        push(s, s->pc);
        s->pc = 0x0066;
        s->wz = s->pc;
        s->tstates += 11;
    } else if (s->int_pending && s->iff1) {
        s->int_pending = 0;
        s->halted = 0;
        s->iff1 = s->iff2 = 0;
        bump_r(s);
        push(s, s->pc);
        if (s->im == 2) {
            // The low byte of the table address is fixed at 0xFF, so I = 0x80 reads the handler
            // address from 0x80FF and 0x8100.
            s->pc = rd16(s, (uint16_t)(s->i << 8 | 0xFF));
            s->tstates += 19;
        } else {
            // Modes 0 and 1 are handled alike, as a call to 0x0038.
            s->pc = 0x0038;
            s->tstates += 13;
        }
        s->wz = s->pc;
    }
}

// Only latches the request. z80_step takes it after the current or next instruction, and several
// pulses before that count as one.
void z80_pulse_nmi(z80_state *s) { s->nmi_pending = 1; }

} // extern "C"
