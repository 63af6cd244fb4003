// Single instructions whose results, flags or clocks the kit fixes where the
// 68000's published behaviour leaves a choice, or where the kit's timing
// differs from the model the vectors come from.
#include <gtest/gtest.h>

#include <vector>

#include "m68k.h"
#include "test_bus.h"

namespace {

struct reg_value {
    // Passed straight to m68k_set_reg and m68k_get_reg, so it must be one of the kit's register
    // ids.
    int id;
    uint32_t value;
};

// One instruction with its state before and after. Registers missing from the out list are not
// checked, so a case that says nothing about SR makes no claim about the flags.
struct op_case {
    const char* what;
    std::vector<uint16_t> code;
    uint32_t sr;
    // The in list is applied after the defaults set by run, so a case may replace them.
    std::vector<reg_value> in, out;  // out may name M68K_REG_SR and M68K_REG_PC
    int clocks;
};

// Kept apart so that the final PC tells whether the instruction went on, branched or entered an
// exception.
const uint32_t code_at = 0x1000, handler = 0x3000, stack = 0x10000;

// Clock and result of one instruction; every vector leads to `handler`.
void run(const op_case& c) {
    test_bus::clear();
    m68k_init();
    // Fills the 256 vectors at 0x000 to 0x3FF, below the code. It must follow the clear, which
    // would wipe them.
    for (uint32_t v = 0; v < 256; v++) test_bus::put32(v * 4, handler);
    uint32_t a = code_at;
    for (uint16_t w : c.code) {
        test_bus::put16(a, w);
        a += 2;
    }
    // SR is written before the stack pointers. Writing it by id does not exchange them, so a later
    // change of mode would leave the SSP and USP values under each other's names.
    m68k_set_reg(M68K_REG_SR, c.sr);
    m68k_set_reg(M68K_REG_SSP, stack);
    m68k_set_reg(M68K_REG_USP, 0x20000);
    // Points the (A0) cases at cleared memory. The divide-by-zero case relies on this for its zero
    // divisor, and TAS for its Z flag.
    m68k_set_reg(M68K_REG_A0, 0x5000);
    for (auto& r : c.in) m68k_set_reg(r.id, r.value);
    m68k_set_reg(M68K_REG_PC, code_at);
    // A budget of 1 runs one instruction. The returned clocks include the exception entry when the
    // instruction traps.
    EXPECT_EQ(m68k_execute(1), c.clocks) << c.what;
    for (auto& r : c.out) EXPECT_EQ(m68k_get_reg(nullptr, r.id), r.value) << c.what << ": register " << r.id;
}

// The values are used directly as register ids, so their order must match the kit's numbering;
// inserting a name would shift those after it.
enum { D0 = 0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A5, A6, A7, PC, SR };

}  // namespace

// In the low five bits of SR, X is 0x10, N 8, Z 4, V 2 and C 1, so 0x2715 means X, Z and C are
// set. Counts from a register are taken modulo 64: 0x210 is 528, which leaves 16. Word shifts then
// cost 6 + 2 * 16 = 38 clocks, and long ones start from 8. ROXR.W #3 on 1 with X set passes
// through 0x8000, 0xC000 and 0x6000.
TEST(m68k_instructions, shifts_and_rotates) {
    const op_case cases[] = {
        {"LSL.W D7,D0 by 17 moves every bit out", {0xEF68}, 0x2700, {{D7, 17}, {D0, 0x1234FFFF}},
         {{D0, 0x12340000}, {SR, 0x2704}}, 40},
        {"LSL.W by 16 leaves bit 0 in X and C", {0xEF68}, 0x2700, {{D7, 0x210}, {D0, 1}}, {{D0, 0}, {SR, 0x2715}},
         38},
        {"LSL.W by 64 moves nothing, clears C, keeps X", {0xEF68}, 0x2711, {{D7, 64}, {D0, 0x8000}},
         {{D0, 0x8000}, {SR, 0x2718}}, 6},
        {"LSL.L by 32 leaves bit 0 in X and C", {0xEFA8}, 0x2700, {{D7, 32}, {D0, 1}}, {{D0, 0}, {SR, 0x2715}}, 72},
        {"ASR.W by 20 fills with the sign", {0xE260}, 0x2700, {{D1, 20}, {D0, 0x8000}},
         {{D0, 0xFFFF}, {SR, 0x2719}}, 46},
        {"ASL.W #1 out of range sets V", {0xE340}, 0x2700, {{D0, 0x4000}}, {{D0, 0x8000}, {SR, 0x270A}}, 8},
        {"ASL.L #8", {0xE180}, 0x2700, {{D0, 0xFF800000}}, {{D0, 0x80000000}, {SR, 0x2719}}, 24},
        {"ROXR.W #3 through X", {0xE650}, 0x2710, {{D0, 1}}, {{D0, 0x6000}, {SR, 0x2700}}, 12},
        {"ROXR.L #7 through X", {0xEE90}, 0x2710, {{D0, 0x80}}, {{D0, 0x02000001}, {SR, 0x2700}}, 22},
        {"ROXL.W by 17 leaves the word and copies X to C", {0xE370}, 0x2710, {{D1, 17}, {D0, 0x1234}},
         {{D0, 0x1234}, {SR, 0x2711}}, 40},
        {"ROL.W by 16 leaves the word and sets C from bit 0", {0xE378}, 0x2700, {{D1, 16}, {D0, 1}},
         {{D0, 1}, {SR, 0x2701}}, 38},
    };
    for (auto& c : cases) run(c);
}

// These instructions clear Z on a nonzero result but leave it alone on zero, so a chain over
// several bytes ends with Z telling whether the whole result was zero. That is why cases start
// with Z set: 45 + 54 + 1 gives 00 and Z survives, while NBCD of 01 gives 99 and clears it.
TEST(m68k_instructions, bcd_and_extended_arithmetic) {
    const op_case cases[] = {
        {"ABCD 45+54+1 gives 00 with the carry, Z kept", {0xC300}, 0x2714, {{D0, 0x45}, {D1, 0x54}},
         {{D1, 0x00}, {SR, 0x2715}}, 6},
        {"ABCD 99+99 gives 98 with N and V as fixed", {0xC300}, 0x2700, {{D0, 0x99}, {D1, 0x99}},
         {{D1, 0x98}, {SR, 0x271B}}, 6},
        {"SBCD 00-01 gives 99 with the borrow", {0x8300}, 0x2700, {{D0, 0x01}, {D1, 0x00}},
         {{D1, 0x99}, {SR, 0x2719}}, 6},
        {"SBCD 25-25 leaves Z as it was", {0x8300}, 0x2704, {{D0, 0x25}, {D1, 0x25}}, {{D1, 0}, {SR, 0x2704}}, 6},
        {"NBCD of 0 with X clear leaves the operand, sets N", {0x4800}, 0x2704, {{D0, 0x1200}},
         {{D0, 0x1200}, {SR, 0x270C}}, 6},
        {"NBCD of 01 gives 99", {0x4800}, 0x2704, {{D0, 0x01}}, {{D0, 0x99}, {SR, 0x2719}}, 6},
        {"NEGX.B of 0 with X clear keeps Z", {0x4000}, 0x2704, {{D0, 0}}, {{D0, 0}, {SR, 0x2704}}, 4},
        {"NEGX.B of 0 with X set", {0x4000}, 0x2714, {{D0, 0}}, {{D0, 0xFF}, {SR, 0x2719}}, 4},
    };
    for (auto& c : cases) run(c);
}

// Multiplication costs 38 clocks plus 2 per counted bit. #$44 has two ones, so 38 + 4 + 4 for the
// immediate is 46. For MULS with 0x5555, a 0 placed below bit 0 gives 16 changes, hence 70.
// Division leaves the remainder in the upper word and the quotient in the lower: -7 by 2 is -3
// remainder -1, or 0xFFFFFFFD.
TEST(m68k_instructions, multiply_and_divide) {
    const op_case cases[] = {
        {"MULU by FFFF adds 2 clocks per multiplier bit", {0xC0C1}, 0x2700, {{D1, 0xFFFF}, {D0, 0xFFFF}},
         {{D0, 0xFFFE0001}, {SR, 0x2708}}, 70},
        {"MULU #$44", {0xC0FC, 0x0044}, 0x2700, {{D0, 3}}, {{D0, 0xCC}, {SR, 0x2700}}, 46},
        {"MULS counts the changes between multiplier bits", {0xC1C1}, 0x2700, {{D1, 0x5555}, {D0, 2}},
         {{D0, 0xAAAA}, {SR, 0x2700}}, 70},
        {"DIVU #2 of 7", {0x80FC, 0x0002}, 0x2700, {{D0, 7}}, {{D0, 0x00010003}, {SR, 0x2700}}, 144},
        {"DIVU overflow sets V, clears C, keeps the rest", {0x80FC, 0x0003}, 0x271D, {{D0, 0x30000}},
         {{D0, 0x30000}, {SR, 0x271E}}, 144},
        {"DIVS -7 by 2", {0x81C1}, 0x2700, {{D0, 0xFFFFFFF9}, {D1, 2}}, {{D0, 0xFFFFFFFD}, {SR, 0x2708}}, 158},
        {"DIVS 80000000 by -1 is an overflow", {0x81C1}, 0x270D, {{D0, 0x80000000}, {D1, 0xFFFF}},
         {{D0, 0x80000000}, {SR, 0x270E}}, 158},
        {"DIVU by zero takes vector 5 in 38 clocks plus the operand's", {0x80D0}, 0x2709, {{D0, 0x1234}},
         {{D0, 0x1234}, {SR, 0x2709}, {PC, handler}, {A7, stack - 6}}, 42},
    };
    for (auto& c : cases) run(c);
}

// CHK compares D3 as a signed word with the bound in D2, so 0xFFFF is -1 and traps as below 0. Scc
// changes only the low byte, turning 0x1200 into 0x12FF. BTST of bit 2 in the immediate 5, binary
// 101, finds a one and leaves Z clear.
TEST(m68k_instructions, bit_operations_and_tests) {
    const op_case cases[] = {
        {"BCHG D2,D2 takes the bit number before the change", {0x0542}, 0x2700, {{D2, 5}},
         {{D2, 0x25}, {SR, 0x2704}}, 8},
        {"BCHG D2,D2 on bit 37 AND 31", {0x0542}, 0x2700, {{D2, 0x25}}, {{D2, 0x05}, {SR, 0x2700}}, 8},
        {"BCLR #4,(4,A2) on memory", {0x08AA, 0x0004, 0x0004}, 0x2700, {{A2, 0x6000}}, {{SR, 0x2704}}, 20},
        {"BTST D1,#imm", {0x033C, 0x0005}, 0x2700, {{D1, 2}}, {{SR, 0x2700}}, 10},
        {"TAS (A0) on memory", {0x4AD0}, 0x2700, {}, {{SR, 0x2704}}, 18},
        {"SNE true costs 6", {0x56C0}, 0x2700, {{D0, 0x1200}}, {{D0, 0x12FF}}, 6},
        {"SNE false costs 4", {0x56C0}, 0x2704, {{D0, 0x12FF}}, {{D0, 0x1200}}, 4},
        {"CHK in bounds: Z from Dn, V and C cleared, N kept", {0x4782}, 0x270B, {{D3, 0}, {D2, 5}},
         {{SR, 0x270C}, {PC, code_at + 2}}, 10},
        {"CHK below 0 traps with N set", {0x4782}, 0x2700, {{D3, 0xFFFF}, {D2, 5}},
         {{SR, 0x2708}, {PC, handler}}, 40},
        {"CHK above the bound traps with N clear", {0x4782}, 0x2708, {{D3, 6}, {D2, 5}},
         {{SR, 0x2700}, {PC, handler}}, 40},
        {"CHK #imm trap adds the operand's time", {0x47BC, 0x0005}, 0x2700, {{D3, 6}}, {{PC, handler}}, 44},
    };
    for (auto& c : cases) run(c);
}

// Arithmetic on an address register covers 32 bits even with a word size: 0xFFFF + 1 is 0x10000
// rather than 0. ADDA.W extends its immediate by sign, so 0xFFFF adds -1 and turns 1 into 0.
TEST(m68k_instructions, clocks_that_differ_from_the_published_table) {
    const op_case cases[] = {
        {"ADDQ.W #1,An takes 4 and changes all 32 bits", {0x5248}, 0x2700, {{A0, 0xFFFF}}, {{A0, 0x10000}}, 4},
        {"SUBQ.W #1,An stays 8", {0x5348}, 0x2700, {{A0, 0x10000}}, {{A0, 0xFFFF}}, 8},
        {"ADDA.L D0,A1 takes 6", {0xD3C0}, 0x2700, {{D0, 1}, {A1, 1}}, {{A1, 2}}, 6},
        {"ADDA.W #imm takes 14", {0xD2FC, 0xFFFF}, 0x2700, {{A1, 1}}, {{A1, 0}}, 14},
        {"ADD.L D1,D0 takes 6", {0xD081}, 0x2700, {{D0, 1}, {D1, 2}}, {{D0, 3}}, 6},
        {"ADD.W #imm,D0 takes 10", {0xD07C, 0x0001}, 0x2700, {{D0, 1}}, {{D0, 2}}, 10},
        {"ANDI.L #imm,D0 takes 14", {0x0280, 0x0000, 0x00FF}, 0x2700, {{D0, 0x1234}}, {{D0, 0x34}}, 14},
    };
    for (auto& c : cases) run(c);
}

// Displacements count from the address after the opcode word. BNE.S with 8 lands at 2 + 8 = 10,
// and BNE.W with 0xFE at 0x100. DBRA with -2 returns to its own opcode until the low word of the
// counter passes from 0 to 0xFFFF. DBNE with Z clear falls through without touching the counter.
TEST(m68k_instructions, branches) {
    const op_case cases[] = {
        {"BNE.S taken", {0x6608}, 0x2700, {}, {{PC, code_at + 10}}, 10},
        {"BNE.S not taken", {0x6608}, 0x2704, {}, {{PC, code_at + 2}}, 8},
        {"BNE.W not taken", {0x6600, 0x00FE}, 0x2704, {}, {{PC, code_at + 4}}, 12},
        {"BNE.W taken", {0x6600, 0x00FE}, 0x2700, {}, {{PC, code_at + 0x100}}, 10},
        {"DBRA runs out: low word wraps, upper word kept", {0x51CF, 0xFFFE}, 0x2700, {{D7, 0x12340000}},
         {{D7, 0x1234FFFF}, {PC, code_at + 4}}, 14},
        {"DBRA loops", {0x51CF, 0xFFFE}, 0x2700, {{D7, 1}}, {{D7, 0}, {PC, code_at}}, 10},
        {"DBNE with its condition true", {0x56CF, 0xFFFE}, 0x2700, {{D7, 1}}, {{D7, 1}, {PC, code_at + 4}}, 12},
    };
    for (auto& c : cases) run(c);
}

// Entry pushes a six-byte frame, hence A7 at stack - 6. From user mode the frame goes on the
// supervisor stack and USP keeps its value. The checks after the loop pick cases 6 and 3 by index,
// so the order of the table matters.
TEST(m68k_instructions, exceptions_take_the_published_times) {
    const op_case cases[] = {
        {"ILLEGAL", {0x4AFC}, 0x2700, {}, {{PC, handler}, {A7, stack - 6}}, 34},
        {"line A", {0xA123}, 0x2700, {}, {{PC, handler}}, 34},
        {"line F", {0xF123}, 0x2700, {}, {{PC, handler}}, 34},
        {"TRAP #0", {0x4E40}, 0x2700, {}, {{PC, handler}}, 34},
        {"TRAPV with V set", {0x4E76}, 0x2702, {}, {{PC, handler}}, 34},
        {"TRAPV with V clear", {0x4E76}, 0x2700, {}, {{PC, code_at + 2}}, 4},
        {"MOVE #imm,SR in user mode is a privilege violation", {0x46FC, 0x2000}, 0x0000, {},
         {{PC, handler}, {SR, 0x2000}, {A7, stack - 6}, {M68K_REG_USP, 0x20000}}, 34},
    };
    for (auto& c : cases) run(c);
    // The stacked PC: the instruction itself for a privilege violation, the
    // next instruction for TRAP.
    run(cases[6]);
    // The stacked SR is the value from before entry, with the supervisor bit still clear.
    EXPECT_EQ(test_bus::get16(stack - 6), 0x0000);
    EXPECT_EQ(test_bus::get16(stack - 2), code_at);
    // Run again because each run clears memory, so only the frame of the latest case can be read.
    run(cases[3]);
    EXPECT_EQ(test_bus::get16(stack - 2), code_at + 2);
}
