// The verify replay through the executive: the test programs' units verify
// without a difference, and broken copies of small routines produce their
// mismatch reports line by line.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>
#include "exec/exec_internal.h"
#include "tests/routines/test_machine.h"
#include "tests/routines/test_units.h"

extern const routine_entry broken_entry_table[];
extern const uint64_t broken_entry_count;
extern const routine_entry bench_entry_table[];
extern const uint64_t bench_entry_count;

namespace {

// A closing newline adds no empty last line, and empty text gives an empty vector, so out.empty()
// in a test means that nothing was printed.
std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

size_t count_of(const std::vector<std::string> &lines, const std::string &prefix) {
    size_t n = 0;
    for (const std::string &line : lines) n += line.rfind(prefix, 0) == 0;
    return n;
}

// The broken program loaded with its units, registers set for the routines,
// the replay's counters cleared.
class Verify : public testing::Test {
protected:
    // The mode and the counters are globals that outlast a test. Without the clearing, the exact
    // counts expected below would include blocks and mismatches from earlier tests.
    void SetUp() override {
        test_machine_reset();
        ASSERT_TRUE(test_load_program(std::string(VERIFY_TEST_PROGRAMS) + "/broken.bin"));
        test_start(broken_entry_table, broken_entry_count, 0);
        set_verify_mode(1);
        verify_mismatches = 0;
        verify_blocks = 0;
        // The word A1 points at in verify_call. It is nonzero so that native's value can be told
        // from the 0 that a mismatched replay read yields.
        ram_write16(0x100010, 0x4321);
    }
    void TearDown() override { set_verify_mode(0); }
    // One verified call of the routine at entry, through the executive with
    // a deadline that far ahead; returns what was printed.
    std::vector<std::string> verify_call(uint32_t entry, int64_t ahead = 1) {
        // The registers are loaded afresh on each call, so a test can repeat a routine with the
        // same inputs. The halves of D0, D1 and D2 all differ, which makes a swapped or missing
        // word recognisable in the report.
        cpu_state.a[0] = 0x100000;
        cpu_state.a[1] = 0x100010;
        cpu_state.d[0] = d0;
        cpu_state.d[1] = 0x9ABCDEF0;
        cpu_state.d[2] = 0x0BADF00D;
        // Clears five bytes from flag_x on, so it depends on the condition flags lying next to
        // each other, one byte each, in the state block.
        std::memset(&cpu_state.flag_x, 0, 5);
        cpu_state.pc = entry;
        testing::internal::CaptureStderr();
        cpu_run_until(cpu_state.cycle_count + ahead);
        return lines_of(testing::internal::GetCapturedStderr());
    }
    uint32_t d0 = 0x12345678;
};

// Native leaves out a byte read at A0, so the interpreter's first access is set against native's
// only one. Seven lines make up the report: header, bus line, two access rows and three replayed
// PCs.
TEST_F(Verify, SkippedRead) {
    std::vector<std::string> out = verify_call(0x000400);
    ASSERT_GE(out.size(), 5u);
    EXPECT_EQ(out[0], "[verify] MISMATCH in block entered at $000400 (3 instructions)");
    EXPECT_EQ(out[1], "  bus: interpreter read8 $100000 where native did read16 $100010");
    EXPECT_EQ(out[2], "    native R16 $100010=4321         interp R8 $100000=0");
    EXPECT_EQ(out[3], "    native                          interp R16 $100010=0");
    EXPECT_EQ(out[4].substr(0, 12), "    000400  ");  // then the replayed PCs
    EXPECT_EQ(out.size(), 7u);
    EXPECT_EQ(verify_mismatches, 1u);
    EXPECT_EQ(verify_blocks, 1u);
    // The native result stands.
    EXPECT_EQ(cpu_state.pc, 0x000456u);
    EXPECT_EQ(cpu_state.d[0], 0x12344321u);
}

// Both sides store 12345678 at $100000, but native writes the low half first. Memory would end up
// the same, so this shows that the order of accesses is compared, not just their outcome.
TEST_F(Verify, SwappedWordHalves) {
    std::vector<std::string> out = verify_call(0x00040A);
    ASSERT_GE(out.size(), 4u);
    EXPECT_EQ(out[0], "[verify] MISMATCH in block entered at $00040A (2 instructions)");
    EXPECT_EQ(out[1], "  bus: interpreter write16 $100000=1234 where native did write16 $100002=5678");
    EXPECT_EQ(out[2], "    native W16 $100002=5678         interp W16 $100000=1234");
    EXPECT_EQ(out[3], "    native W16 $100000=1234         interp W16 $100002=5678");
    EXPECT_EQ(out.size(), 6u);
}

// The replay takes as many steps as native counted. Native counts two and leaves for 000456; after
// two steps the interpreter has only got to 000416, so the wrong count shows up as a PC
// difference.
TEST_F(Verify, MiscountedInstruction) {
    std::vector<std::string> out = verify_call(0x000412);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0], "[verify] MISMATCH in block entered at $000412 (2 instructions)");
    EXPECT_EQ(out[1], "  PC native 000456 interp 000416");
    EXPECT_EQ(out[2].substr(0, 12), "    000412  ");
    EXPECT_EQ(out[3].substr(0, 12), "    000414  ");
    EXPECT_NE(out[3].find("ADDQ"), std::string::npos) << out[3];
}

TEST_F(Verify, WrongFlag) {
    // With FFFF in the low word, Z and C end up set on both sides. The interpreter's 2715 also has
    // X (bit 4, 10 hex), native's 2705 lacks it, and no other field differs.
    d0 = 0x1234FFFF;
    std::vector<std::string> out = verify_call(0x00041C);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0], "[verify] MISMATCH in block entered at $00041C (2 instructions)");
    EXPECT_EQ(out[1], "  SR native 2705 interp 2715 (XNZVC)");
    EXPECT_EQ(out[2].substr(0, 12), "    00041C  ");
    EXPECT_EQ(out[3].substr(0, 12), "    00041E  ");
    EXPECT_EQ(cpu_state.flag_x, 0);  // the native result stands
}

// Native stores D0's low word 5678 but not D1's DEF0. The native column of the second row stays
// blank because its record has run out.
TEST_F(Verify, MissingWrite) {
    std::vector<std::string> out = verify_call(0x000424);
    ASSERT_GE(out.size(), 4u);
    EXPECT_EQ(out[0], "[verify] MISMATCH in block entered at $000424 (3 instructions)");
    EXPECT_EQ(out[1], "  bus: interpreter write16 $100002=DEF0 after native's last access");
    EXPECT_EQ(out[2], "    native W16 $100000=5678         interp W16 $100000=5678");
    EXPECT_EQ(out[3], "    native                          interp W16 $100002=DEF0");
    EXPECT_EQ(out.size(), 7u);
    EXPECT_EQ(ram_read16(0x100002), 0u);  // the replay performs no write
}

TEST_F(Verify, FewerAccessesThanNative) {
    std::vector<std::string> out = verify_call(0x000480);
    ASSERT_EQ(out.size(), 2u + 4 + 4);
    EXPECT_EQ(out[0], "[verify] MISMATCH in block entered at $000480 (4 instructions)");
    EXPECT_EQ(out[1], "  bus: interpreter made 3 accesses, native 4");
    // The interp column prints 0 for reads even where they agree: these three match in size and
    // address, and no register line follows, so the 0 is not itself a difference.
    for (int r = 2; r < 5; r++) EXPECT_EQ(out[r], "    native R16 $100010=4321         interp R16 $100010=0");
    EXPECT_EQ(out[5], "    native R16 $100010=4321         interp ");
    EXPECT_EQ(out[6].substr(0, 12), "    000480  ");
    EXPECT_EQ(verify_mismatches, 1u);
}

TEST_F(Verify, TraceBitStopStateAndHighPcBitsAreNotCompared) {
    std::vector<std::string> out = verify_call(0x00048C);
    // out[0] is evaluated only when the expectation fails, that is when there is a line to show;
    // on success the empty vector is not indexed.
    EXPECT_TRUE(out.empty()) << out[0];
    EXPECT_EQ(verify_mismatches, 0u);
    EXPECT_EQ(verify_blocks, 1u);
    // The native result stands, those fields included.
    EXPECT_EQ(cpu_state.pc, 0x7F000456u);
    EXPECT_EQ(cpu_state.flag_t, 1);
    EXPECT_EQ(cpu_state.stopped, 1);
}

// Native reads 4321 from the even address. The interpreter asks for $100011, which doesn't match
// the record, so it gets 0: D0's low word becomes 0000 and Z is set, 2704 against 2700.
TEST_F(Verify, OddWordAddressDiffersFromTheEvenOneNativeUsed) {
    std::vector<std::string> out = verify_call(0x000492);
    ASSERT_EQ(out.size(), 7u);
    EXPECT_EQ(out[0], "[verify] MISMATCH in block entered at $000492 (2 instructions)");
    EXPECT_EQ(out[1], "  bus: interpreter read16 $100011 where native did read16 $100010");
    EXPECT_EQ(out[2], "    native R16 $100010=4321         interp R16 $100011=0");
    EXPECT_EQ(out[3], "  D0 native 12344321 interp 12340000");
    EXPECT_EQ(out[4], "  SR native 2700 interp 2704 (XNZVC)");
    EXPECT_EQ(out[5].substr(0, 12), "    000492  ");
    EXPECT_EQ(out[6].substr(0, 12), "    000496  ");
}

// Faults that differ from the interpreter in one point each: the report's
// first lines after the header, then only the replayed PCs.
TEST_F(Verify, EachComparedFieldCatchesItsFault) {
    // D0 is chosen per case. For the write's size it is 12340012, so that the byte and the word
    // written both have the value 12 and nothing but the size differs. In the SR cases, S is the
    // 2000 bit and the interrupt mask the 0700 bits.
    const struct {
        const char *name;
        uint32_t entry, d0;
        std::vector<std::string> lines;
    } cases[] = {
        {"a write's value", 0x0004C0, 0x12345678,
         {"  bus: interpreter write16 $100000=5678 where native did write16 $100000=5679",
          "    native W16 $100000=5679         interp W16 $100000=5678"}},
        {"a read's size", 0x0004C8, 0x12345678,
         {"  bus: interpreter read16 $100010 where native did read8 $100010",
          "    native R8 $100010=43            interp R16 $100010=0", "  D0 native 12340043 interp 12340000",
          "  SR native 2700 interp 2704 (XNZVC)"}},
        {"a write's size", 0x0004D0, 0x12340012,
         {"  bus: interpreter write16 $100000=12 where native did write8 $100000=12",
          "    native W8 $100000=12            interp W16 $100000=12"}},
        {"a read after native's last access", 0x0004D8, 0x12345678,
         {"  bus: interpreter read16 $100010 after native's last access",
          "    native R16 $100010=4321         interp R16 $100010=0",
          "    native                          interp R16 $100010=0", "  D1 native 9ABC4321 interp 9ABC0000",
          "  SR native 2700 interp 2704 (XNZVC)"}},
        {"the other stack pointer", 0x0004E2, 0x12345678, {"  other SP native 00100000 interp 00100010"}},
        {"S", 0x0004EA, 0x12345678, {"  SR native 2700 interp 0700 (XNZVC)"}},
        {"the interrupt mask", 0x0004F4, 0x12345678, {"  SR native 2700 interp 2000 (XNZVC)"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        verify_mismatches = 0;
        d0 = c.d0;
        const std::vector<std::string> out = verify_call(c.entry);
        // Guards the iterator range below, which would run past the end of a shorter report. Being
        // an ASSERT, it also ends the test, leaving later cases unrun.
        ASSERT_GE(out.size(), 1 + c.lines.size());
        char header[80];
        std::snprintf(header, sizeof header, "[verify] MISMATCH in block entered at $%06X (", c.entry);
        EXPECT_EQ(out[0].rfind(header, 0), 0u) << out[0];
        EXPECT_EQ(std::vector<std::string>(out.begin() + 1, out.begin() + 1 + c.lines.size()), c.lines);
        for (size_t i = 1 + c.lines.size(); i < out.size(); i++)
            EXPECT_EQ(out[i].substr(0, 6), "    00") << "only replayed PCs follow: " << out[i];
        EXPECT_EQ(verify_mismatches, 1u);
    }
}

// The rows stop at 64, and the last one, $100006, still matches. D2's halves, 0BAD and F00D, come
// after it and are swapped, so the bus line is the one place where this difference can be read.
TEST_F(Verify, LongRecordShowsSixtyFourRows) {
    std::vector<std::string> out = verify_call(0x000430);
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out[0], "[verify] MISMATCH in block entered at $000430 (6 instructions)");
    EXPECT_EQ(out[1], "  bus: interpreter write16 $100008=BAD where native did write16 $10000A=F00D");
    EXPECT_EQ(count_of(out, "    native "), 64u);
    EXPECT_EQ(out[2], "    native W16 $10FFFE=0            interp W16 $10FFFE=0");  // A6's low word first
    EXPECT_EQ(out[65], "    native W16 $100006=DEF0         interp W16 $100006=DEF0");
    EXPECT_EQ(out.size(), 2u + 64 + 6);
}

// Of 102 steps, numbered from 0, the last 48 are 54 to 101: 46 passes of DBRA, then the two
// instructions after the loop. The PCs begin at out[2], which puts those two at out[48] and
// out[49].
TEST_F(Verify, ReportListsTheFinalFortyEightSteps) {
    // A deadline beyond the loop, so that the routine runs it to the end.
    std::vector<std::string> out = verify_call(0x000448, 100000);
    EXPECT_EQ(verify_blocks, 1u);
    ASSERT_EQ(out.size(), 2u + 48);
    EXPECT_EQ(out[0], "[verify] MISMATCH in block entered at $000448 (102 instructions)");
    EXPECT_EQ(out[1], "  D6 native 00000002 interp 00000001");
    EXPECT_EQ(count_of(out, "    00044A  "), 46u);  // steps 54 to 99 are the loop's DBRA
    EXPECT_EQ(out[48].substr(0, 12), "    00044E  ");
    EXPECT_EQ(out[49].substr(0, 12), "    000450  ");
}

// WrongFlag's routine fails the same way each time because verify_call reloads the registers.
// Printing stops after 20 reports while both counters go on to 21, which the summary line
// confirms.
TEST_F(Verify, TwentyFirstMismatchIsCountedButNotPrinted) {
    d0 = 0x1234FFFF;
    size_t reports = 0;
    for (int i = 0; i < 21; i++) reports += count_of(verify_call(0x00041C), "[verify] MISMATCH");
    EXPECT_EQ(reports, 20u);
    EXPECT_EQ(verify_mismatches, 21u);
    EXPECT_EQ(verify_blocks, 21u);
    testing::internal::CaptureStderr();
    print_exec_report();
    EXPECT_EQ(lines_of(testing::internal::GetCapturedStderr())[0], "[verify] 21 blocks checked, 21 mismatches");
}

// ---- the test programs' units verify cleanly ----

struct run_result {
    cpu_state_block state;
    std::vector<uint8_t> ram;
    std::string printed;
};

// Uses EXPECT because gtest's ASSERT macros return without a value and so don't compile in a
// function that returns one. A failed load is therefore reported, but the run still goes on.
run_result run_program(const char *name, const routine_entry *table, uint64_t count, int verify) {
    test_machine_reset();
    EXPECT_TRUE(test_load_program(test_program_path(name)));
    test_start(table, count, 0);
    set_verify_mode(verify);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(test_run_to_stop(1, 5000000)) << name;
    std::string printed = testing::internal::GetCapturedStderr();
    set_verify_mode(0);
    return {cpu_state, std::vector<uint8_t>(test_ram, test_ram + sizeof test_ram), printed};
}

TEST(VerifyPrograms, UnitsAgreeWithTheInterpreterAndTheirResultStands) {
    const struct {
        const char *name;
        const routine_entry *table;
        uint64_t count;
    } programs[] = {{"mixed", mixed_entry_table, mixed_entry_count}, {"cases", cases_entry_table, cases_entry_count}};
    for (const auto &p : programs) {
        verify_mismatches = 0;
        verify_blocks = 0;
        const run_result plain = run_program(p.name, p.table, p.count, 0);
        const run_result verified = run_program(p.name, p.table, p.count, 1);
        EXPECT_EQ(verified.printed, "") << p.name;
        EXPECT_EQ(verify_mismatches, 0u) << p.name;
        // Guards against passing on nothing: a run in which hardly any block was replayed would
        // show no mismatches either.
        EXPECT_GT(verify_blocks, 20u) << p.name;
        // Verification changes nothing the machine does, the clock included
        // (the interpreter's own clocks differ for cases' MULU and traps).
        EXPECT_EQ(0, std::memcmp(verified.state.r, plain.state.r, sizeof plain.state.r)) << p.name;
        // Compares 17 bytes in one go from other_sp on, so it depends on the order and packing of
        // the fields there; adding or moving a member changes what is covered.
        EXPECT_EQ(0, std::memcmp(&verified.state.other_sp, &plain.state.other_sp, 4 + 4 + 9)) << p.name;
        EXPECT_EQ(verified.state.cycle_count, plain.state.cycle_count) << p.name;
        EXPECT_EQ(verified.state.instruction_count, plain.state.instruction_count) << p.name;
        EXPECT_TRUE(verified.ram == plain.ram) << p.name;
    }
}

TEST(VerifyPrograms, BenchmarkUnitAgreesAcrossItsDeadlineExits) {
    // The benchmark's routine keeps registers in host locals; its first few
    // hundred thousand clocks in short runs leave it at many loop heads.
    test_machine_reset();
    ASSERT_TRUE(test_load_program(std::string(VERIFY_TEST_PROGRAMS) + "/bench_workload.bin"));
    test_start(bench_entry_table, bench_entry_count, 0);
    set_verify_mode(1);
    verify_mismatches = 0;
    verify_blocks = 0;
    testing::internal::CaptureStderr();
    // Each deadline counts from the clock actually reached, so an overshoot doesn't shorten the
    // next run. 300 steps of 997 come to about 299,100 clocks, and at least one verified block per
    // run is expected below.
    for (int i = 0; i < 300; i++) cpu_run_until(cpu_state.cycle_count + 997);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    set_verify_mode(0);
    EXPECT_EQ(verify_mismatches, 0u);
    EXPECT_GE(verify_blocks, 300u);
    EXPECT_GT(cpu_state.instruction_count, 40000u);
}

}  // namespace
