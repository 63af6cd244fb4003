// The unit helpers against hand-derived results: every value below was
// worked out on paper from the 68000's rules, not taken from the code.
#include <gtest/gtest.h>
#include <functional>
#include "routines/routines.h"
#include "tests/routines/probe.h"
#include "tests/routines/test_machine.h"

namespace {

// Condition bytes as a string "XNZVC" of 0/1, the order they lie in memory.
std::string flags() {
    // A flag byte holding 2 would give the character '2', so comparing with the expected string
    // also catches flags that are not exactly 0 or 1.
    std::string s;
    for (uint8_t f : {cpu_state.flag_x, cpu_state.flag_n, cpu_state.flag_z, cpu_state.flag_v, cpu_state.flag_c})
        s += (char)('0' + f);
    return s;
}
void set_flags(const char *xnzvc) {
    uint8_t *f[] = {&cpu_state.flag_x, &cpu_state.flag_n, &cpu_state.flag_z, &cpu_state.flag_v, &cpu_state.flag_c};
    // Reads exactly five characters, so a shorter string must not be passed. Anything but '1'
    // clears the flag.
    for (int i = 0; i < 5; i++) *f[i] = xnzvc[i] == '1';
}

// A row for one call of a helper. The result is the helper's raw return value, with no merging
// into a register, so byte and word helpers have to return zeros above their size.
struct alu_case {
    const char *name;
    std::function<uint32_t(uint32_t, uint32_t)> op;
    uint32_t src, dst;
    const char *before;  // XNZVC before the call
    uint32_t result;
    const char *after;  // XNZVC after it
};

// These give the compares the signature that alu_case needs. They return a fixed 0, so the result
// column of a compare row is 0 and only the flags tell.
uint32_t cmp8(uint32_t s, uint32_t d) { return alu_cmp8(s, d), 0; }
uint32_t cmp16(uint32_t s, uint32_t d) { return alu_cmp16(s, d), 0; }
uint32_t cmp32(uint32_t s, uint32_t d) { return alu_cmp32(s, d), 0; }

// Subtraction rows work out dst - src. In the first row 0x80 + 0x80 is 0x100: the low byte is 0,
// so Z; the ninth bit sets C and X; two negative bytes gave a non-negative one, so V. In "sbcd
// 42-13 with X" the borrow takes one more, giving 28.
const alu_case alu_cases[] = {
    {"add8 0x80+0x80 carries and overflows to 0", alu_add8, 0x80, 0x80, "00000", 0x00, "10111"},
    {"add8 keeps only the low byte of its operands", alu_add8, 0x1FF, 0x201, "00000", 0x00, "10101"},
    {"add8 0x7F+1 overflows without carry", alu_add8, 0x01, 0x7F, "10001", 0x80, "01010"},
    {"add16 0x7FFF+1", alu_add16, 1, 0x7FFF, "00000", 0x8000, "01010"},
    {"add16 0xFFFF+1 carries to 0", alu_add16, 1, 0xFFFF, "00000", 0x0000, "10101"},
    {"add32 carries out of bit 31", alu_add32, 0x80000000, 0x80000001, "00000", 0x00000001, "10011"},
    {"add32 0x7FFFFFFF+1 overflows", alu_add32, 1, 0x7FFFFFFF, "00000", 0x80000000, "01010"},
    {"add32 plain", alu_add32, 0x12345678, 0x11111111, "11111", 0x23456789, "00000"},
    {"sub8 0-1 borrows", alu_sub8, 1, 0, "00000", 0xFF, "11001"},
    {"sub8 0x80-1 overflows", alu_sub8, 1, 0x80, "00000", 0x7F, "00010"},
    {"sub16 0-1 borrows without overflow", alu_sub16, 1, 0, "00000", 0xFFFF, "11001"},
    {"neg16 of 0x8000 overflows", alu_sub16, 0x8000, 0, "00000", 0x8000, "11011"},
    {"neg16 of 0 clears C and X", alu_sub16, 0, 0, "11011", 0x0000, "00100"},
    {"sub16 equal operands", alu_sub16, 0x1234, 0x1234, "11011", 0x0000, "00100"},
    {"sub32 0x80000000-1 overflows", alu_sub32, 1, 0x80000000, "00000", 0x7FFFFFFF, "00010"},
    {"neg32 of 1", alu_sub32, 1, 0, "00000", 0xFFFFFFFF, "11001"},
    {"cmp8 keeps X set", cmp8, 0x10, 0x10, "10000", 0, "10100"},
    {"cmp8 borrow leaves X clear", cmp8, 0x01, 0x00, "00000", 0, "01001"},
    {"cmp16 0x8000 against 1 overflows", cmp16, 1, 0x8000, "10000", 0, "10010"},
    {"cmp32 5 with 5 keeps X clear", cmp32, 5, 5, "01011", 0, "00100"},
    {"cmp32 5 with 5 keeps X set", cmp32, 5, 5, "11011", 0, "10100"},
    {"cmp32 unsigned below", cmp32, 0xFFFFFFFF, 1, "00000", 0, "00001"},
    // SBCD: Z is only ever cleared; N and V follow the interpreter's rule.
    {"sbcd 0-1 borrows to 99", alu_sbcd8, 0x01, 0x00, "00100", 0x99, "11001"},
    {"sbcd 25-25 keeps Z set", alu_sbcd8, 0x25, 0x25, "00100", 0x00, "00100"},
    {"sbcd 25-25 keeps Z clear", alu_sbcd8, 0x25, 0x25, "00000", 0x00, "00000"},
    {"sbcd 42-13 with X", alu_sbcd8, 0x13, 0x42, "10100", 0x28, "00000"},
    {"sbcd 00-00 with X borrows", alu_sbcd8, 0x00, 0x00, "10100", 0x99, "11001"},
    {"sbcd 10-01 decimal borrow from the high digit", alu_sbcd8, 0x01, 0x10, "00100", 0x09, "00000"},
};

class AluTable : public testing::TestWithParam<alu_case> {};

TEST_P(AluTable, ResultAndFlags) {
    const alu_case &c = GetParam();
    // Clearing the whole state keeps one row's flags from reaching the next; the row then sets its
    // own starting flags.
    cpu_state = {};
    set_flags(c.before);
    uint32_t r = c.op(c.src, c.dst);
    EXPECT_EQ(r, c.result) << c.name;
    EXPECT_EQ(flags(), c.after) << c.name;
}

// Each row becomes a test of its own, so a failing row does not stop the others.
INSTANTIATE_TEST_SUITE_P(Helpers, AluTable, testing::ValuesIn(alu_cases));

struct asl_case {
    uint32_t value, count;
    const char *before;
    uint32_t result;
    const char *after;
};

// V is set when the sign bit changes at any step, that is, unless the top count + 1 bits are all
// equal. For 0x1FFF by 3 the top four bits are 0001, so V is set; the last bit out is bit 13, a 0,
// so C and X are clear. For 0xF000 by 3 they are 1111, so V is clear and C and X are set.
const asl_case asl16_cases[] = {
    {0x4000, 1, "00000", 0x8000, "01010"},   // sign change: V
    {0xFFFF, 15, "00000", 0x8000, "11001"},  // all top bits 1: no V
    {0xC001, 16, "00000", 0x0000, "10111"},  // bit 0 is the last one out
    {0x1234, 17, "10000", 0x0000, "00110"},  // past the width: C = X = 0
    {0x0000, 40, "10000", 0x0000, "00100"},  // nothing to lose: no V
    {0x1234, 0, "11011", 0x1234, "10000"},   // count 0 keeps X, clears V and C
    {0x8000, 0, "00101", 0x8000, "01000"},
    {0x0001, 15, "00000", 0x8000, "01010"},
    {0x2000, 2, "00000", 0x8000, "01010"},
    {0x1FFF, 3, "00000", 0xFFF8, "01010"},
    {0xE000, 3, "00000", 0x0000, "10111"},
    {0xF000, 3, "00000", 0x8000, "11001"},
};

TEST(Helpers, Asl16) {
    for (const asl_case &c : asl16_cases) {
        cpu_state = {};
        set_flags(c.before);
        EXPECT_EQ(alu_asl16(c.value, c.count), c.result) << std::hex << c.value << " << " << std::dec << c.count;
        EXPECT_EQ(flags(), c.after) << std::hex << c.value << " << " << std::dec << c.count;
        // The form for nonzero counts has to give the same result and flags over 1 to 15. The
        // flags are set again because the first call has overwritten them.
        if (c.count >= 1 && c.count <= 15) {
            set_flags(c.before);
            EXPECT_EQ(alu_asl16_nz(c.value, c.count), c.result);
            EXPECT_EQ(flags(), c.after);
        }
    }
}

// A shift by 8 passes nine bits through the sign position, and the last one out is bit 24.
// 0x00800000 has a lone 1 among those nine, so V is set, but bit 24 is 0, so C and X are clear.
// The flags are not reset between calls because this shift writes all five.
TEST(Helpers, Asl32By8) {
    cpu_state = {};
    EXPECT_EQ(alu_asl32_8(0x00800000), 0x80000000u);
    EXPECT_EQ(flags(), "01010");
    EXPECT_EQ(alu_asl32_8(0xFF800000), 0x80000000u);  // top nine bits set
    EXPECT_EQ(flags(), "11001");
    EXPECT_EQ(alu_asl32_8(0x01000000), 0x00000000u);
    EXPECT_EQ(flags(), "10111");
    EXPECT_EQ(alu_asl32_8(0x00123456), 0x12345600u);
    EXPECT_EQ(flags(), "00000");
}

TEST(Helpers, Divu16) {
    cpu_state = {};
    uint32_t reg = 0x30000;
    set_flags("11101");
    // 0x30000 / 3 is 0x10000, one more than 16 bits can hold, so the register keeps the dividend.
    EXPECT_EQ(alu_divu16(3, &reg), 1u);  // quotient 0x10000: overflow
    EXPECT_EQ(reg, 0x30000u);
    EXPECT_EQ(flags(), "11110");  // V set, C cleared, X N Z kept

    reg = 7;
    set_flags("11111");
    alu_divu16(2, &reg);
    // 7 / 2 is 3 remainder 1: the remainder goes to the upper word and the quotient to the lower.
    // X stays set while N, Z, V and C are worked out afresh.
    EXPECT_EQ(reg, 0x10003u);
    EXPECT_EQ(flags(), "10000");

    reg = 5;
    set_flags("00000");
    alu_divu16(7, &reg);
    EXPECT_EQ(reg, 0x50000u);
    // Z follows the 16-bit quotient, which is 0 here, although the register holds the remainder 5
    // in its upper word.
    EXPECT_EQ(flags(), "00100");

    // The flags are not set before this call: the Z expected below is left from the division above
    // and kept through the overflow, so the order of these two blocks matters.
    reg = 0xFFFFFFFF;  // 0xFFFFFFFF / 0xFFFF = 0x10001: overflow
    alu_divu16(0xFFFF, &reg);
    EXPECT_EQ(reg, 0xFFFFFFFFu);
    EXPECT_EQ(flags(), "00110");

    reg = 0x7FFF8001;  // 0x7FFF8001 / 0x8000 = 0xFFFF rem 1
    set_flags("00000");
    alu_divu16(0x18000, &reg);  // only the low 16 bits of the divisor count
    EXPECT_EQ(reg, 0x0001FFFFu);
    // N is bit 15 of the quotient 0xFFFF, not bit 31 of the register.
    EXPECT_EQ(flags(), "01000");
}

// Each store covers several neighbouring flag bytes at once, the lowest byte of the value going to
// the flag named. 0x00000100 stored at flag_n therefore sets the second byte, flag_z, and clears
// N, V and C. The 16-bit store at flag_v reaches only V and C.
TEST(Helpers, MergedFlagStores) {
    cpu_state = {};
    flags_store32(&cpu_state.flag_n, 0x00000100);
    EXPECT_EQ(flags(), "00100");
    flags_store32(&cpu_state.flag_n, 0x00000001);
    EXPECT_EQ(flags(), "01000");
    flags_store32(&cpu_state.flag_x, 0x00010000);
    EXPECT_EQ(flags(), "00100");
    set_flags("11111");
    flags_store16(&cpu_state.flag_v, 0);
    EXPECT_EQ(flags(), "11100");
    flags_store16(&cpu_state.flag_x, 0x0100);
    EXPECT_EQ(flags(), "01100");
    EXPECT_EQ(cpu_state.flag_s, 0);  // nothing beyond the bytes named
}

// ---- memory and stack ----

class HelperMemory : public testing::Test {
protected:
    void SetUp() override {
        test_machine_reset();
        // The log is shared by the tests, and several of them check its exact length, so it has to
        // start empty.
        bus_events.clear();
    }
};

// Words drop bit 0 of the address while bytes keep it, so the byte write at 0x100001 changes only
// the second byte of the word.
TEST_F(HelperMemory, WordAtOddAddressUsesEvenAddressBelow) {
    test_ram[0] = 0x12;
    test_ram[1] = 0x34;
    EXPECT_EQ(mem_read16(0x100001), 0x1234u);
    mem_write16(0x100001, 0xABCD);
    EXPECT_EQ(test_ram[0], 0xAB);
    EXPECT_EQ(test_ram[1], 0xCD);
    mem_write8(0x100001, 0x5A);
    EXPECT_EQ(test_ram[1], 0x5A);
    EXPECT_EQ(mem_read8(0x100001), 0x5Au);
    // Work RAM is reached through the page tables, so nothing should have gone to the slow paths.
    EXPECT_TRUE(bus_events.empty());
}

TEST_F(HelperMemory, HighBitsAreIgnored) {
    ram_write16(0x100010, 0xBEEF);
    EXPECT_EQ(mem_read16(0xFF100010), 0xBEEFu);
    EXPECT_EQ(mem_read8(0x12100011), 0xEFu);
    mem_write32(0x80100020, 0x01020304);
    EXPECT_EQ(ram_read32(0x100020), 0x01020304u);
}

// The page number is bits 16-23 of the address. A long at 0x10FFFE takes its high word from the
// end of page 0x10 and its low word from the start of page 0x11, which need not be neighbours in
// host memory.
TEST_F(HelperMemory, LongHalvesTakeTheirOwnPages) {
    uint8_t page10[0x10000] = {}, page11[0x10000] = {};
    page_read[0x10] = page10;
    page_read[0x11] = page11;
    page10[0xFFFE] = 0x11;
    page10[0xFFFF] = 0x22;
    page11[0] = 0x33;
    page11[1] = 0x44;
    EXPECT_EQ(mem_read32(0x10FFFE), 0x11223344u);
    // A long at the top of the address space wraps to address 0.
    test_rom[0] = 0x55;
    test_rom[1] = 0x66;
    // Only the low word, the half that wrapped to address 0, is looked at.
    EXPECT_EQ(mem_read32(0xFFFFFE) & 0xFFFF, 0x5566u);
}

TEST_F(HelperMemory, NullEntriesGoToTheSlowPathsWithCutAddresses) {
    uint32_t v = mem_read16(0xFFFFF9FB);  // unmapped, high bits and bit 0 dropped
    mem_read8(0x01800001);
    mem_write16(0x00E00003, 0x12345);
    mem_write8(0xFFE00001, 0x1FF);
    mem_write32(0x00F00000, 0xCAFEF00D);
    // Four single accesses and the two halves of the long write. This is an ASSERT because the
    // lines below index the events.
    ASSERT_EQ(bus_events.size(), 6u);
    EXPECT_EQ(v, 0xFFFFu);
    EXPECT_FALSE(bus_events[0].is_write);
    EXPECT_EQ(bus_events[0].size, 2);
    EXPECT_EQ(bus_events[0].address, 0xFFF9FAu);
    EXPECT_EQ(bus_events[1].address, 0x800001u);
    EXPECT_EQ(bus_events[1].size, 1);
    EXPECT_EQ(bus_events[2].address, 0xE00002u);
    EXPECT_EQ(bus_events[2].value, 0x2345u);
    // The address keeps its bit 0 for a byte, and the value 0x1FF is cut to 0xFF.
    EXPECT_EQ(bus_events[3].address, 0xE00001u);
    EXPECT_EQ(bus_events[3].value, 0xFFu);
    EXPECT_EQ(bus_events[4].address, 0xF00000u);  // high word first
    EXPECT_EQ(bus_events[4].value, 0xCAFEu);
    EXPECT_EQ(bus_events[5].address, 0xF00002u);
    EXPECT_EQ(bus_events[5].value, 0xF00Du);
}

TEST_F(HelperMemory, EntryIsReadAtEachAccess) {
    // A page that appears between two accesses is used by the second.
    EXPECT_EQ(mem_read16(0xD00000), 0xFFFFu);
    uint8_t backup[0x10000] = {0x42, 0x43};
    page_read[0xD0] = backup;
    EXPECT_EQ(mem_read16(0xD00000), 0x4243u);
    // Only the first read reached the slow path; the second found the new page entry.
    EXPECT_EQ(bus_events.size(), 1u);
}

TEST_F(HelperMemory, PushAndPopOrder) {
    const uint32_t s = 0x10F000;
    cpu_state.a[7] = s;
    stack_push32(0x4F476);
    // The pushed long 0x0004F476 lies with its high word at the new stack pointer and its low word
    // two bytes above.
    EXPECT_EQ(cpu_state.a[7], s - 4);
    EXPECT_EQ(ram_read16(s - 4), 0x0004u);
    EXPECT_EQ(ram_read16(s - 2), 0xF476u);
    EXPECT_EQ(stack_pop32(), 0x4F476u);
    EXPECT_EQ(cpu_state.a[7], s);

    // On a null page the slow paths see the order: lowered A7 high word
    // first, then the low word; a pop reads high then low.
    cpu_state.a[7] = 0x900000;
    stack_push32(0xAABBCCDD);
    // Nothing stored the pushed value, so the pop reads 0xFFFF for each half.
    EXPECT_EQ(stack_pop32(), 0xFFFFFFFFu);
    // Two writes from the push, then two reads from the pop.
    ASSERT_EQ(bus_events.size(), 4u);
    EXPECT_EQ(bus_events[0].address, 0x8FFFFCu);
    EXPECT_EQ(bus_events[0].value, 0xAABBu);
    EXPECT_EQ(bus_events[1].address, 0x8FFFFEu);
    EXPECT_EQ(bus_events[2].address, 0x8FFFFCu);
    EXPECT_FALSE(bus_events[2].is_write);
    EXPECT_EQ(bus_events[3].address, 0x8FFFFEu);
    EXPECT_EQ(cpu_state.a[7], 0x900000u);
}

// A7 itself goes from 0x100011 to 0x10000D and stays odd, while the words are written at the even
// address below, 0x10000C.
TEST_F(HelperMemory, OddStackPointerKeepsItsBit) {
    cpu_state.a[7] = 0x100011;
    stack_push32(0x11223344);
    EXPECT_EQ(cpu_state.a[7], 0x10000Du);
    EXPECT_EQ(ram_read32(0x10000C), 0x11223344u);
}

}  // namespace
