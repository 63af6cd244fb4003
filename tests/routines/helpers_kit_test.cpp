// Each unit helper against the 68000 interpreter kit running the instruction
// the helper stands for, over edge values and seeded random operands: the
// result and all five condition codes must agree.
#include <gtest/gtest.h>
#include <functional>
#include <random>
#include <cstring>
#include <vector>
#include "m68k.h"
#include "memory/memory.h"
#include "routines/routines.h"
#include "tests/routines/test_machine.h"

namespace {

// The instruction under test is placed here in ROM. finish drops the accesses in the 16 bytes from
// this address, so data accesses meant to be compared have to lie outside that span.
constexpr uint32_t code_at = 0x1000;

// The whole of D0 is kept, not just the operand's part, so a comparison also shows whether the
// bits above a byte or word operand were left alone.
struct outcome {
    uint32_t d0;
    uint32_t ccr;  // X N Z V C in bits 4-0
    // The defaulted comparison also supplies the != that AddSubtractCompare uses to count
    // failures.
    bool operator==(const outcome &) const = default;
};

// gtest finds this by argument lookup and prints both outcomes when they differ. The text is 23
// characters long, well within the buffer.
std::ostream &operator<<(std::ostream &os, const outcome &o) {
    char text[48];
    std::snprintf(text, sizeof text, "D0=%08X XNZVC=%d%d%d%d%d", o.d0, o.ccr >> 4 & 1, o.ccr >> 3 & 1, o.ccr >> 2 & 1,
                  o.ccr >> 1 & 1, o.ccr & 1);
    return os << text;
}

// Packs the separate flag bytes in the order of the 68000's condition code register. Nothing is
// masked, so each flag has to hold 0 or 1; a 2 in flag_c would show up as V.
uint32_t ccr_of_state() {
    return (uint32_t)cpu_state.flag_x << 4 | (uint32_t)cpu_state.flag_n << 3 | (uint32_t)cpu_state.flag_z << 2 |
           (uint32_t)cpu_state.flag_v << 1 | cpu_state.flag_c;
}
// The inverse of ccr_of_state, used to give the helper the same codes that kit_run puts in SR.
void state_from_ccr(uint32_t ccr) {
    cpu_state.flag_x = ccr >> 4 & 1;
    cpu_state.flag_n = ccr >> 3 & 1;
    cpu_state.flag_z = ccr >> 2 & 1;
    cpu_state.flag_v = ccr >> 1 & 1;
    cpu_state.flag_c = ccr & 1;
}

// One instruction in the kit, with D0 and D1 as given and the condition codes
// before it.
outcome kit_run(uint16_t opcode, uint32_t d0, uint32_t d1, uint32_t ccr) {
    // The 68000 reads words high byte first, so the opcode's upper byte goes to the lower address.
    test_rom[code_at] = (uint8_t)(opcode >> 8);
    test_rom[code_at + 1] = (uint8_t)opcode;
    // 0x2700 is supervisor mode with the interrupt mask at 7. It is set before A7, because the S
    // bit decides which stack pointer A7 names.
    m68k_set_reg(M68K_REG_SR, 0x2700 | ccr);
    m68k_set_reg(M68K_REG_D0, d0);
    m68k_set_reg(M68K_REG_D1, d1);
    m68k_set_reg(M68K_REG_A7, 0x10F000);
    m68k_set_reg(M68K_REG_PC, code_at);
    // A budget of one clock ends after a single instruction, since the kit finishes the
    // instruction it has begun.
    m68k_execute(1);
    // The opcodes passed here are one word long, so a PC other than code_at + 2 means the kit went
    // to an exception vector and its outcome is no use for comparison.
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_PC), code_at + 2) << std::hex << opcode << " took an exception";
    return {m68k_get_reg(nullptr, M68K_REG_D0), m68k_get_reg(nullptr, M68K_REG_SR) & 0x1F};
}

// Puts a byte or word result into the low part of a register as the 68000 does: merge(0x12345678,
// 0xFF, 8) gives 0x123456FF. 32 bits are handled apart because shifting a 32-bit 1 by 32 is
// undefined.
uint32_t merge(uint32_t old, uint32_t value, int bits) {
    if (bits == 32) return value;
    uint32_t mask = (1u << bits) - 1;
    return (old & ~mask) | (value & mask);
}

// The kit is set up once for the suite, while the test machine is reset before each test.
class HelperVsKit : public testing::Test {
protected:
    static void SetUpTestSuite() {
        m68k_init();
        m68k_set_cpu_type(M68K_CPU_TYPE_68000);
    }
    void SetUp() override { test_machine_reset(); }

    // Operand pairs: every pair of edge values, then seeded random ones.
    std::vector<std::pair<uint32_t, uint32_t>> operands(int random_pairs) {
        // The values sit on both sides of the byte, word and long sign and carry limits, with
        // 0x99, 0x9A and 0x0A at the edges of decimal digits. The 23 values make 529 pairs.
        static const uint32_t edges[] = {0,          1,          2,          0x0F,       0x10,       0x7F,
                                         0x80,       0x81,       0xFF,       0x100,      0x7FFF,     0x8000,
                                         0x8001,     0xFFFF,     0x10000,    0x7FFFFFFF, 0x80000000, 0x80000001,
                                         0xFFFFFFFF, 0x12345678, 0x99,       0x9A,       0x0A};
        std::vector<std::pair<uint32_t, uint32_t>> v;
        for (uint32_t a : edges)
            for (uint32_t b : edges) v.push_back({a, b});
        // The seed is fixed and the generator's sequence is set by the C++ standard, so a failing
        // pair comes up again on the next run.
        std::mt19937 rng(12345);
        for (int i = 0; i < random_pairs; i++) {
            uint32_t a = rng(), b = rng();
            // Bias some operands towards small and sign-edge values.
            if (i % 4 == 1) a &= 0xFF;
            // The operands differ in a single bit. When that bit lies above the operand size, the
            // parts compared are equal: a flip of bit 12 makes a byte compare set Z while the long
            // compare does not.
            if (i % 4 == 2) b = a ^ (1u << (rng() % 32));
            v.push_back({a, b});
        }
        return v;
    }
};

// One row per instruction. Exactly one of helper and compare is set, since a compare has no result
// to merge into D0.
struct binary_helper {
    const char *name;
    uint16_t opcode;  // <op> D1,D0: D0 = D0 op D1
    int bits;
    uint32_t (*helper)(uint32_t src, uint32_t dst);  // null: a compare
    void (*compare)(uint32_t src, uint32_t dst);
};

TEST_F(HelperVsKit, AddSubtractCompare) {
    const binary_helper helpers[] = {
        {"ADD.B", 0xD001, 8, alu_add8, nullptr},  {"ADD.W", 0xD041, 16, alu_add16, nullptr},
        {"ADD.L", 0xD081, 32, alu_add32, nullptr}, {"SUB.B", 0x9001, 8, alu_sub8, nullptr},
        {"SUB.W", 0x9041, 16, alu_sub16, nullptr}, {"SUB.L", 0x9081, 32, alu_sub32, nullptr},
        {"CMP.B", 0xB001, 8, nullptr, alu_cmp8},   {"CMP.W", 0xB041, 16, nullptr, alu_cmp16},
        {"CMP.L", 0xB081, 32, nullptr, alu_cmp32},
    };
    const auto pairs = operands(20000);
    for (const binary_helper &h : helpers) {
        int failures = 0;
        // Stops after ten mismatches, so that a broken helper does not print thousands of lines
        // and the next helper is still tried.
        for (size_t i = 0; i < pairs.size() && failures < 10; i++) {
            auto [src, dst] = pairs[i];
            uint32_t ccr = (uint32_t)(i * 7) & 0x1F;  // vary the codes before, X included
            // The kit takes D0 first, so the destination comes before the source here, the reverse
            // of the helpers' order.
            outcome kit = kit_run(h.opcode, dst, src, ccr);
            state_from_ccr(ccr);
            uint32_t d0 = dst;
            if (h.helper)
                d0 = merge(dst, h.helper(src, dst), h.bits);
            else
                h.compare(src, dst);
            outcome native{d0, ccr_of_state()};
            if (native != kit) failures++;
            EXPECT_EQ(native, kit) << h.name << " src " << std::hex << src << " dst " << dst << " ccr " << ccr;
        }
    }
}

// NEG is 0 - x, so the operand is passed as the source and 0 as the destination. The result is
// merged back into x: NEG.B of 0x12345601 gives 0x123456FF with X, N and C set.
TEST_F(HelperVsKit, NegateAsSubtractionFromZero) {
    const struct {
        const char *name;
        uint16_t opcode;  // NEG D0
        int bits;
        uint32_t (*helper)(uint32_t, uint32_t);
    } helpers[] = {{"NEG.B", 0x4400, 8, alu_sub8}, {"NEG.W", 0x4440, 16, alu_sub16}, {"NEG.L", 0x4480, 32, alu_sub32}};
    const auto pairs = operands(5000);
    for (const auto &h : helpers)
        for (size_t i = 0; i < pairs.size(); i++) {
            uint32_t x = pairs[i].first, ccr = (uint32_t)i & 0x1F;
            outcome kit = kit_run(h.opcode, x, 0, ccr);
            state_from_ccr(ccr);
            outcome native{merge(x, h.helper(x, 0), h.bits), ccr_of_state()};
            ASSERT_EQ(native, kit) << h.name << " of " << std::hex << x;
        }
}

TEST_F(HelperVsKit, SubtractDecimal) {
    // Every pair of bytes, with X and Z both ways: SBCD D1,D0.
    for (uint32_t ccr : {0x00u, 0x04u, 0x10u, 0x14u, 0x1Fu})
        for (uint32_t dst = 0; dst < 256; dst++)
            for (uint32_t src = 0; src < 256; src++) {
                // The upper three bytes of D0 hold a pattern that SBCD must leave as it was. The
                // bytes include ones that are not decimal digits, such as 0xFF, so the helper has
                // to match the kit there too.
                outcome kit = kit_run(0x8101, 0xABCDEF00 | dst, src, ccr);
                state_from_ccr(ccr);
                outcome native{0xABCDEF00 | alu_sbcd8(src, dst), ccr_of_state()};
                ASSERT_EQ(native, kit) << "SBCD " << std::hex << src << " from " << dst << " ccr " << ccr;
            }
}

TEST_F(HelperVsKit, UnsignedDivide) {
    // DIVU.W D1,D0 with every divisor but 0, overflow included.
    auto pairs = operands(30000);
    // These dividends lie around the largest quotient that fits in 16 bits. For a divisor of 3,
    // 0x2FFFF gives 0xFFFF remainder 2 and still fits, while 0x30000 gives 0x10000 and overflows.
    for (uint32_t d : {1u, 2u, 3u, 0x7FFFu, 0x8000u, 0xFFFFu}) {
        pairs.push_back({d, 0xFFFFFFFF});
        pairs.push_back({d, 0xFFFF * d});
        pairs.push_back({d, 0x10000 * d});
        pairs.push_back({d, 0x10000 * d - 1});
    }
    for (size_t i = 0; i < pairs.size(); i++) {
        auto [divisor, dividend] = pairs[i];
        // A zero low word would make the kit take the divide exception and fail kit_run's PC
        // check, so 1 to 7 is put in. The upper half stays, which shows that DIVU ignores it. The
        // binding is a copy, so pairs does not change.
        if ((divisor & 0xFFFF) == 0) divisor |= 1 + (uint32_t)(i % 7);
        uint32_t ccr = (uint32_t)(i * 5) & 0x1F;
        outcome kit = kit_run(0x80C1, dividend, divisor, ccr);
        state_from_ccr(ccr);
        uint32_t d0 = dividend;
        // The helper rewrites d0 in place and returns 1 for these nonzero divisors, on overflow as
        // well; the comparison below shows whether d0 was kept or replaced.
        EXPECT_EQ(alu_divu16(divisor & 0xFFFF, &d0), 1u);
        outcome native{d0, ccr_of_state()};
        ASSERT_EQ(native, kit) << "DIVU " << std::hex << dividend << " / " << (divisor & 0xFFFF) << " ccr " << ccr;
    }
}

TEST_F(HelperVsKit, ShiftLeftArithmetic) {
    const auto pairs = operands(3000);
    for (size_t i = 0; i < pairs.size(); i++) {
        uint32_t value = pairs[i].first, ccr = (uint32_t)(i * 3) & 0x1F;
        // ASL.W D1,D0 for every count the register form takes, and the
        // bits above the low six of D1 ignored.
        for (uint32_t count = 0; count < 64; count++) {
            // D1 carries random upper bits to the kit, which has to ignore them, while the helper
            // gets the count already cut to six bits.
            uint32_t d1 = count | (pairs[i].second & ~63u);
            outcome kit = kit_run(0xE360, value, d1, ccr);
            state_from_ccr(ccr);
            outcome native{merge(value, alu_asl16(value & 0xFFFF, d1 & 63), 16), ccr_of_state()};
            ASSERT_EQ(native, kit) << "ASL.W " << std::hex << value << " by " << std::dec << count;
            // alu_asl16_nz is checked only for counts 1 to 15. The codes are loaded again because
            // the call above has changed them.
            if (count >= 1 && count <= 15) {
                state_from_ccr(ccr);
                outcome constant{merge(value, alu_asl16_nz(value & 0xFFFF, count), 16), ccr_of_state()};
                ASSERT_EQ(constant, kit) << "ASL.W #" << count << " of " << std::hex << value;
            }
            if (count >= 1 && count <= 8) {  // the immediate form: ASL.W #count,D0
                // The count field has three bits and 0 stands for 8: a count of 3 gives opcode
                // 0xE740 and a count of 8 gives 0xE140. D1 is not used by this form, so it is
                // passed as 0.
                outcome immediate = kit_run((uint16_t)(0xE140 | (count & 7) << 9), value, 0, ccr);
                ASSERT_EQ(native, immediate) << "ASL.W #" << count << " of " << std::hex << value;
            }
        }
        // ASL.L #8,D0
        outcome kit = kit_run(0xE180, value, 0, ccr);
        state_from_ccr(ccr);
        outcome native{alu_asl32_8(value), ccr_of_state()};
        ASSERT_EQ(native, kit) << "ASL.L #8 of " << std::hex << value;
    }
}

// ---- memory and stack helpers against the kit's moves, pushes and pops ----
// Both run on diverted page tables, so that every access is recorded with its
// size, address and value; the kit's own instruction fetches are left out.

struct traffic {
    // Accesses in the order they were made, so a long moved low half first would differ from the
    // kit even with the same final memory.
    std::vector<access_record> records;
    uint32_t d0, a7, pc;
    std::vector<uint8_t> ram;
};

// The order of the two halves, their size and whether each is a read or write all count, besides
// address and value.
bool same(const access_record &a, const access_record &b) {
    return a.is_write == b.is_write && a.size == b.size && a.address == b.address && a.value == b.value;
}

// Prints an access as, for example, " W16 $10f000=beef", with the size in bits. The stream is put
// back to decimal for what the caller prints next.
std::ostream &operator<<(std::ostream &os, const traffic &t) {
    for (const access_record &r : t.records)
        os << (r.is_write ? " W" : " R") << std::dec << r.size * 8 << " $" << std::hex << r.address << "=" << r.value;
    return os << std::dec;
}

// Work RAM as each run starts: the same random bytes, turned by the seed.
void fill_ram(uint32_t seed) {
    // The random image is built on the first call and copied afterwards, which keeps the many runs
    // cheap.
    static std::vector<uint8_t> image;
    if (image.empty()) {
        std::mt19937 rng(99);
        image.resize(sizeof test_ram);
        for (uint8_t &b : image) b = (uint8_t)rng();
    }
    std::memcpy(test_ram, image.data(), sizeof test_ram);
    // Only the low eight bits of the seed count. What matters is that the kit's run and the
    // helper's run get the same seed and so start from identical memory.
    for (size_t i = 0; i < sizeof test_ram; i += 64) test_ram[i] ^= (uint8_t)seed;
}

// Ends the diversion begun by divert_pages and collects what was recorded. It is called after the
// one instruction or helper has run, and takes the registers as arguments because the kit and the
// helpers keep them in different places.
traffic finish(uint32_t d0, uint32_t a7, uint32_t pc) {
    const access_record *log;
    uint64_t n = restore_pages(&log);
    traffic t{{}, d0, a7, pc, std::vector<uint8_t>(test_ram, test_ram + sizeof test_ram)};
    // The same filter is applied to both sides. The helpers fetch no instructions, so the kit's
    // fetches would otherwise count as extra reads.
    for (uint64_t i = 0; i < n; i++)
        if (log[i].address < code_at || log[i].address >= code_at + 16) t.records.push_back(log[i]);
    return t;
}

traffic kit_traffic(uint16_t opcode, uint32_t a0, uint32_t d0, uint32_t a7, uint32_t seed) {
    fill_ram(seed);
    test_rom[code_at] = (uint8_t)(opcode >> 8);
    test_rom[code_at + 1] = (uint8_t)opcode;
    m68k_set_reg(M68K_REG_SR, 0x2700);
    m68k_set_reg(M68K_REG_D0, d0);
    m68k_set_reg(M68K_REG_A0, a0);
    m68k_set_reg(M68K_REG_A7, a7);
    m68k_set_reg(M68K_REG_PC, code_at);
    // The pages are diverted only once the memory and registers are ready, so the log holds the
    // accesses of the instruction alone.
    divert_pages();
    m68k_execute(1);
    return finish(m68k_get_reg(nullptr, M68K_REG_D0), m68k_get_reg(nullptr, M68K_REG_A7),
                  m68k_get_reg(nullptr, M68K_REG_PC));
}

traffic helper_traffic(const std::function<uint32_t(uint32_t a0, uint32_t d0)> &op, uint32_t a0, uint32_t d0,
                       uint32_t a7, uint32_t seed) {
    fill_ram(seed);
    cpu_state.a[7] = a7;
    // This is where a one-word instruction leaves the PC; the RTS case then replaces it with the
    // popped address.
    cpu_state.pc = code_at + 2;
    divert_pages();
    uint32_t r = op(a0, d0);
    return finish(r, cpu_state.a[7], cpu_state.pc);
}

TEST_F(HelperVsKit, MemoryAndStackTraffic) {
    const struct {
        const char *name;
        uint16_t opcode;
        std::function<uint32_t(uint32_t, uint32_t)> op;  // returns the new D0
    } cases[] = {
        {"MOVE.B (A0),D0", 0x1010, [](uint32_t a, uint32_t d) { return merge(d, mem_read8(a), 8); }},
        {"MOVE.W (A0),D0", 0x3010, [](uint32_t a, uint32_t d) { return merge(d, mem_read16(a), 16); }},
        {"MOVE.L (A0),D0", 0x2010, [](uint32_t a, uint32_t) { return mem_read32(a); }},
        {"MOVE.B D0,(A0)", 0x1080, [](uint32_t a, uint32_t d) { return mem_write8(a, d & 0xFF), d; }},
        {"MOVE.W D0,(A0)", 0x3080, [](uint32_t a, uint32_t d) { return mem_write16(a, d & 0xFFFF), d; }},
        {"MOVE.L D0,(A0)", 0x2080, [](uint32_t a, uint32_t d) { return mem_write32(a, d), d; }},
        {"PEA (A0)", 0x4850, [](uint32_t a, uint32_t d) { return stack_push32(a), d; }},
        {"RTS", 0x4E75, [](uint32_t, uint32_t d) { return cpu_state.pc = stack_pop32(), d; }},
    };
    // Addresses in work RAM and its mirrors, at page ends, in ROM, where
    // nothing answers, with bits 24-31 set and at odd addresses; none in the
    // device range 0x200000-0x7FFFFF, whose writes would change the map.
    std::vector<uint32_t> addresses = {0x100000, 0x100001, 0x10FFFE, 0x10FFFF, 0x1FFFFE, 0x0FFFFE,
                                       0xFFFFFE, 0xFFFFFF, 0x800000, 0xD00000, 0xFF100010, 0x2010FFFD};
    std::mt19937 rng(777);
    for (int i = 0; i < 400; i++) {
        uint32_t a = rng();
        // Replaces bits 16-23 with 0x10 to 0x1F and keeps the rest: 0xAB345678 with a draw of 5
        // becomes 0xAB155678. Bits 24-31 stay random, so the helpers have to drop them.
        if (i % 2) a = (a & 0xFF00FFFF) | ((0x10 + (rng() & 0xF)) << 16);  // mostly work RAM
        const uint32_t page = (a >> 16) & 0xFF;
        // Flipping bit 23 moves pages 0x20-0x7F to 0xA0-0xFF, out of the device range: page 0x3A
        // becomes 0xBA.
        if (page >= 0x20 && page < 0x80) a ^= 0x00800000;
        addresses.push_back(a);
    }
    for (const auto &c : cases)
        for (size_t i = 0; i < addresses.size(); i++) {
            // D0 is drawn once, before either run, so both sides store the same value.
            const uint32_t a = addresses[i], d0 = rng(), seed = (uint32_t)i;
            // The stack cases use the address as A7.
            const bool stack = c.opcode == 0x4850 || c.opcode == 0x4E75;
            // For PEA the address is both A0 and A7, so the value pushed is the stack pointer from
            // before the push.
            const uint32_t a7 = stack ? a : 0x10F000;
            traffic kit = kit_traffic(c.opcode, a, d0, a7, seed);
            traffic native = helper_traffic(c.op, a, d0, a7, seed);
            // The counts have to agree first, because the loop below indexes the helper's records
            // by the kit's count.
            ASSERT_EQ(native.records.size(), kit.records.size()) << c.name << " at " << std::hex << a << "\n native"
                                                                 << native << "\n kit   " << kit;
            for (size_t k = 0; k < kit.records.size(); k++)
                ASSERT_TRUE(same(native.records[k], kit.records[k])) << c.name << " at " << std::hex << a << "\n native"
                                                             << native << "\n kit   " << kit;
            ASSERT_EQ(native.d0, kit.d0) << c.name << " at " << std::hex << a;
            ASSERT_EQ(native.a7, kit.a7) << c.name << " at " << std::hex << a;
            // RTS is the only case whose helper sets the PC from memory, so the PC is compared for
            // it alone.
            if (c.opcode == 0x4E75) {
                ASSERT_EQ(native.pc, kit.pc) << c.name << " at " << std::hex << a;
            }
            ASSERT_TRUE(native.ram == kit.ram) << c.name << " at " << std::hex << a;
        }
}

}  // namespace
