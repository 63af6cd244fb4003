// The hand-written units called directly, as the executive calls them: their
// entry switches, exits, clock and instruction counts at every bus access and
// at every call of cpu_set_sr and cpu_exception.
#include <gtest/gtest.h>
#include <cstdio>
#include <map>
#include <set>
#include "memory/memory.h"
#include "tests/routines/probe.h"
#include "tests/routines/test_machine.h"
#include "tests/routines/test_units.h"

namespace {

// Reads lines of a hexadecimal address, a type letter and a label, and keeps the code symbols (t
// or T). A file that can't be opened gives an empty map, which the table test rejects. If a label
// occurs twice, the later address wins.
std::map<std::string, uint32_t> read_symbols(const std::string &name) {
    std::map<std::string, uint32_t> symbols;
    FILE *f = std::fopen(test_symbols_path(name).c_str(), "r");
    if (!f) return symbols;
    char type, label[128];
    unsigned address;
    // The width 127 leaves room for the terminating zero in label. Reading stops at the first line
    // that does not yield all three fields.
    while (std::fscanf(f, "%x %c %127s", &address, &type, label) == 3)
        if ((type == 't' || type == 'T') && label[0] != '_') symbols[label] = address;  // not the linker's
    std::fclose(f);
    return symbols;
}

// Looks for an exact row address, not for the routine whose range covers it. A miss gives nullptr,
// which the callers assert against.
recompiled_routine routine_at(const routine_entry *table, uint64_t count, uint32_t address) {
    for (uint64_t i = 0; i < count; i++)
        if (table[i].address == address) return table[i].routine;
    return nullptr;
}

// Gives the condition codes as five digits in the order X N Z V C, so "01000" means N alone. A
// flag must hold 0 or 1 to come out as a digit.
std::string flags() {
    std::string s;
    for (uint8_t f : {cpu_state.flag_x, cpu_state.flag_n, cpu_state.flag_z, cpu_state.flag_v, cpu_state.flag_c})
        s += (char)('0' + f);
    return s;
}

constexpr uint32_t stack_top = 0x10F000;

// A machine with one program loaded, in supervisor mode with mask 7 and the
// stack in work RAM, with the probes cleared.
class Units : public testing::Test {
protected:
    // Sets A7, both counters and the deadline, so a test must do its register set-up and
    // push_return after this call. The counters start at 1000 and 100, not 0; clocks() and
    // instructions() subtract these bases. The far deadline lets loops run out unless a test
    // lowers it. The event lists are cleared last, so that nothing from loading is left in them.
    void load(const char *name) {
        test_machine_reset();
        ASSERT_TRUE(test_load_program(test_program_path(name)));
        cpu_state.flag_s = 1;
        cpu_state.int_mask = 7;
        cpu_state.a[7] = stack_top;
        cpu_state.other_sp = 0x10E000;
        cpu_state.run_deadline = INT64_MAX;
        cpu_state.cycle_count = 1000;
        cpu_state.instruction_count = 100;
        bus_events.clear();
        exec_events.clear();
    }
    // Calls the routine that holds `address` with pc there.
    void call(const routine_entry *table, uint64_t count, uint32_t address) {
        // One routine runs once and control returns to the test; nothing goes on to the pc it
        // leaves. A test can therefore check the exit address itself, for instance the target of a
        // BSR whose subroutine never ran.
        recompiled_routine r = routine_at(table, count, address);
        ASSERT_NE(r, nullptr) << std::hex << address;
        cpu_state.pc = address;
        r();
    }
    void call_mixed(uint32_t address) { call(mixed_entry_table, mixed_entry_count, address); }
    void call_cases(uint32_t address) { call(cases_entry_table, cases_entry_count, address); }
    // A return address on the stack, as the caller's BSR leaves it.
    void push_return(uint32_t address) {
        cpu_state.a[7] -= 4;
        ram_write32(cpu_state.a[7], address);
    }
    int64_t clocks() const { return cpu_state.cycle_count - 1000; }
    uint64_t instructions() const { return cpu_state.instruction_count - 100; }
    // Index i is the position in the recorded order. The clock and instruction count are relative
    // to load's bases and are those at the moment of the access, so an instruction counted too
    // late shows up here. The size is in bytes.
    static void expect_bus(size_t i, bool is_write, int size, uint32_t address, int64_t clocks, uint64_t count) {
        // A failed ASSERT leaves only this helper, not the test that called it, but it does keep
        // the index below from running past the list.
        ASSERT_LT(i, bus_events.size());
        const bus_event &e = bus_events[i];
        EXPECT_EQ(e.is_write, is_write) << "access " << i;
        EXPECT_EQ(e.size, size) << "access " << i;
        EXPECT_EQ(e.address, address) << "access " << i;
        EXPECT_EQ(e.cycle_count - 1000, clocks) << "access " << i;
        EXPECT_EQ(e.instruction_count - 100, count) << "access " << i;
    }
};

// ---- the entry tables against the assembled programs ----

TEST(UnitTables, RowsAreTheProgramsEntryLabels) {
    struct program {
        const char *name;
        const routine_entry *table;
        uint64_t count;
        std::set<std::string> not_entries;  // labels that no row names
    } programs[] = {
        {"mixed", mixed_entry_table, mixed_entry_count, {"after_ill2"}},
        {"cases", cases_entry_table, cases_entry_count, {}},
    };
    for (const program &p : programs) {
        std::map<std::string, uint32_t> symbols = read_symbols(p.name);
        ASSERT_FALSE(symbols.empty()) << p.name;
        std::set<uint64_t> rows;
        for (uint64_t i = 0; i < p.count; i++) {
            if (i > 0) {
                // Strict order also rules out a duplicate row, which the set comparison below
                // could not notice.
                EXPECT_LT(p.table[i - 1].address, p.table[i].address) << p.name << " rows out of order";
            }
            EXPECT_EQ(p.table[i].address & 1, 0u);
            rows.insert(p.table[i].address);
        }
        std::set<uint64_t> labels;
        // Addresses below $400 are left out, as the 68000 vector table lies there. Two labels at
        // one address count once, because addresses and not names are compared.
        for (const auto &[label, address] : symbols)
            if (address >= 0x400 && !p.not_entries.count(label)) labels.insert(address);
        EXPECT_EQ(rows, labels) << p.name;
    }
}

// ---- entry switches ----

TEST_F(Units, EveryRowRunsItsOwnCase) {
    // Each row's routine, entered at the row's address, runs that entry's
    // code; the default would abort the test.
    struct program {
        const routine_entry *table;
        uint64_t count;
        const char *name;
    };
    for (auto [table, count, name] : {program{mixed_entry_table, mixed_entry_count, "mixed"},
                                      program{cases_entry_table, cases_entry_count, "cases"}}) {
        for (uint64_t i = 0; i < count; i++) {
            load(name);
            // Gives entries that reach an RTS a return address to pop.
            push_return(0x000400);
            cpu_state.pc = (uint32_t)table[i].address;
            table[i].routine();
            // This shows only that some instruction was counted. Which entry's code ran is checked
            // for a few rows in the next test.
            EXPECT_GT(instructions(), 0u) << name << " " << std::hex << table[i].address;
        }
    }
}

// The target in pc does not tell the call slots apart, since several go to $0004C2. The pushed
// return address does: it is the entry plus 2, $0004BA for $0004B8.
TEST_F(Units, SeveralEntriesStartAtTheirOwnPlace) {
    // The driver's tree: each return point runs its own instructions.
    load("cases");
    call_cases(0x000484);  // MOVE.L D0,(A5)+; MOVEQ #0,D1; BSR.W div_s
    EXPECT_EQ(cpu_state.pc, 0x000510u);
    EXPECT_EQ(ram_read32(cpu_state.a[7]), 0x00048Cu);
    EXPECT_EQ(clocks(), 12 + 4 + 18);
    load("cases");
    call_cases(0x0004A6);  // BSR.W line_f
    EXPECT_EQ(cpu_state.pc, 0x000518u);
    EXPECT_EQ(ram_read32(cpu_state.a[7]), 0x0004AAu);
    // The offset table: c3 calls decr, every other slot incr.
    load("mixed");
    call_mixed(0x0004BC);
    EXPECT_EQ(cpu_state.pc, 0x0004C6u);
    EXPECT_EQ(ram_read32(cpu_state.a[7]), 0x0004BEu);
    load("mixed");
    call_mixed(0x0004B8);
    EXPECT_EQ(cpu_state.pc, 0x0004C2u);
    EXPECT_EQ(ram_read32(cpu_state.a[7]), 0x0004BAu);
}

using UnitsDeathTest = Units;

TEST_F(UnitsDeathTest, AddressesThatAreNotEntriesStopTheProcess) {
    // In this style the child process runs the test binary afresh up to the death statement,
    // instead of going on from a forked copy.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct wrong {
        const routine_entry *table;
        uint64_t count;
        // The first address picks the routine, the second is the pc it is entered with. call()
        // can't be used here because it takes both from one value.
        uint32_t routine_address, pc;
    } cases[] = {
        {mixed_entry_table, mixed_entry_count, 0x00045A, 0x0100045A},  // single comparison, bit 24 set
        {mixed_entry_table, mixed_entry_count, 0x00045A, 0x00045C},
        {mixed_entry_table, mixed_entry_count, 0x000400, 0x000402},    // two-entry tree
        {cases_entry_table, cases_entry_count, 0x000400, 0x01000400},  // nineteen-entry tree
        {cases_entry_table, cases_entry_count, 0x000400, 0x000414},
        {cases_entry_table, cases_entry_count, 0x000400, 0x0004BC},
        {mixed_entry_table, mixed_entry_count, 0x0004B6, 0x0004B4},  // offset table: below the run
        {mixed_entry_table, mixed_entry_count, 0x0004B6, 0x0004B7},  // odd inside it
        {mixed_entry_table, mixed_entry_count, 0x0004B6, 0x0004C1},
        {mixed_entry_table, mixed_entry_count, 0x0004B6, 0x0004C2},  // above it
        {mixed_entry_table, mixed_entry_count, 0x0004B6, 0x010004B6},
    };
    for (const wrong &w : cases) {
        // The mixed program serves for the cases routines as well, since a wrong pc ends in the
        // entry switch before program memory matters. In the offset table, $0004B4 wraps to a huge
        // unsigned index, $0004B7 gives slot 1, which is marked bad, and $0004C1 gives 11, past
        // the last slot 10.
        load("mixed");
        recompiled_routine r = routine_at(w.table, w.count, w.routine_address);
        ASSERT_NE(r, nullptr);
        char expected[128];
        // The text is a regular expression, so the dollar sign is escaped. %06X is a minimum
        // width: $0100045A prints as 100045A, which shows that bit 24 was not masked off.
        std::snprintf(expected, sizeof expected,
                      "fatal: recompiled routine entered at \\$%06X, which it does not contain", w.pc);
        EXPECT_DEATH(
            {
                cpu_state.pc = w.pc;
                r();
            },
            expected);
    }
}

// ---- the worked clock examples: counters at each bus access ----

TEST_F(Units, ScaleAddsItsPathBeforeTheReturnIsRead) {
    load("cases");
    push_return(0x000412);
    cpu_state.d[0] = 0x10;
    cpu_state.d[1] = 0xFF;
    divert_pages();  // every access reaches the probed slow paths
    call_cases(0x0004C8);
    const access_record *log;
    // The pages are restored before the first ASSERT, because a failing one returns from the test
    // at once and would skip this step.
    restore_pages(&log);
    ASSERT_EQ(bus_events.size(), 2u);
    // Both halves of the popped address carry the same counters: the RTS is counted whole before
    // its first read and nothing is added between the two.
    expect_bus(0, false, 2, stack_top - 4, 108, 7);  // RTS: high word, then low
    expect_bus(1, false, 2, stack_top - 2, 108, 7);
    EXPECT_EQ(cpu_state.pc, 0x000412u);
    EXPECT_EQ(cpu_state.d[0], 0x10u);
    EXPECT_EQ(flags(), "00000");

    load("cases");
    push_return(0x000412);
    cpu_state.d[0] = 0x11;
    call_cases(0x0004C8);
    EXPECT_EQ(clocks(), 40);
    EXPECT_EQ(instructions(), 4u);
    EXPECT_EQ(cpu_state.d[0], 0x20u);
}

TEST_F(Units, TstAndTwoAddsCountBeforeEachOfTheirAccesses) {
    load("cases");
    push_return(0x000430);
    cpu_state.a[0] = 0x100400;
    ram_write32(0x100408, 0x7FFFFFFF);
    cpu_state.flag_z = 0;
    divert_pages();
    call_cases(0x0004E0);
    const access_record *log;
    restore_pages(&log);
    // One byte read for TST.B, two reads and two writes for each of the two ADD.L, and two reads
    // for the RTS make 11.
    ASSERT_EQ(bus_events.size(), 11u);
    expect_bus(0, false, 1, 0x100404, 24, 3);  // BEQ not taken, MOVEQ, TST.B
    expect_bus(1, false, 2, 0x100408, 56, 5);  // BNE not taken, ADD.L: read both halves
    expect_bus(2, false, 2, 0x10040A, 56, 5);
    expect_bus(3, true, 2, 0x100408, 56, 5);  // then write them, high first
    expect_bus(4, true, 2, 0x10040A, 56, 5);
    expect_bus(5, false, 2, 0x100408, 80, 6);  // the second ADD.L after the first's write
    expect_bus(8, true, 2, 0x10040A, 80, 6);
    expect_bus(9, false, 2, stack_top - 4, 96, 7);  // RTS
    EXPECT_EQ(ram_read32(0x100408), 0x80000005u);
    // N set with V clear belongs to the second ADD.L. The overflow past 0x7FFFFFFF happened in the
    // first, and the second started from a long that was already negative.
    EXPECT_EQ(flags(), "01000");
    EXPECT_EQ(cpu_state.pc, 0x000430u);
}

TEST_F(Units, RotateAndJumpAreAddedJustBeforeTheReturn) {
    load("cases");
    cpu_state.d[0] = 0x80;
    cpu_state.flag_x = 1;
    call_cases(0x0004F4);
    EXPECT_EQ(clocks(), 34);
    EXPECT_EQ(instructions(), 2u);
    EXPECT_EQ(cpu_state.pc, 0x000442u);
    EXPECT_EQ(cpu_state.d[0], 0x02000001u);
    EXPECT_EQ(flags(), "00000");
    EXPECT_TRUE(bus_events.empty());
}

TEST_F(Units, DeviceReadWhoseValueIsUnusedStillReachesTheBus) {
    load("cases");
    cpu_state.a[5] = 0x100300;
    call_cases(0x0004BA);  // MOVE SR,(A5)+; TST.B $800001; MOVE.L A5,D7
    // The MOVE of SR to $100300 is a bus access too, but without divert_pages the RAM write is not
    // recorded, so the device read stands alone.
    ASSERT_EQ(bus_events.size(), 1u);
    expect_bus(0, false, 1, 0x800001, 12 + 16, 2);
    EXPECT_EQ(cpu_state.pc, 0x0004C4u);  // the STOP is the interpreter's
    EXPECT_EQ(clocks(), 32);
}

// ---- loops and deadline exits ----

TEST_F(Units, LoopLeavesAtTheDeadlineWithTheHeadInPc) {
    load("cases");
    cpu_state.a[0] = 0x100200;
    cpu_state.d[7] = 0xABCD0005;
    // 12 clocks for CLR.W and 10 for the taken DBRA land exactly on the deadline, so this fixes
    // that reaching it is enough to leave.
    cpu_state.run_deadline = cpu_state.cycle_count + 22;
    call_cases(0x000504);
    EXPECT_EQ(cpu_state.pc, 0x000504u);
    EXPECT_EQ(cpu_state.cycle_count, cpu_state.run_deadline);
    EXPECT_EQ(cpu_state.d[7], 0xABCD0004u);
    EXPECT_EQ(cpu_state.a[0], 0x100202u);
    EXPECT_EQ(instructions(), 2u);
}

TEST_F(Units, LoopExitNamesTheEntryOfTheRoutineThatOwnsTheHead) {
    load("cases");
    // After the set-up and CLR.W the clock is at 28, still short of 30, and the DBRA takes it to
    // 38. pc must then name the loop head $000504, not the entry $0004FC, or the set-up would run
    // again on resuming.
    cpu_state.run_deadline = cpu_state.cycle_count + 30;
    call_cases(0x0004FC);  // LEA, MOVEQ (16), CLR.W (12), DBRA (10)
    EXPECT_EQ(cpu_state.pc, 0x000504u);
    EXPECT_EQ(clocks(), 38);
    EXPECT_EQ(cpu_state.d[7], 6u);
}

TEST_F(Units, BranchThatCrossesTheDeadlineLeavesAtOnce) {
    load("mixed");
    cpu_state.a[0] = 0x100000;
    cpu_state.d[7] = 3;
    // The deadline is tested at the backward branch and not between instructions. The 5 clocks of
    // overrun stay in the count.
    cpu_state.run_deadline = cpu_state.cycle_count + 13;  // 5 below after ADD.W, 5 above after DBRA
    call_mixed(0x000484);
    EXPECT_EQ(cpu_state.pc, 0x000484u);
    EXPECT_EQ(clocks(), 18);
    EXPECT_EQ(cpu_state.d[7], 2u);
}

TEST_F(Units, LoopRunsToItsEndWhenTheDeadlineIsFar) {
    load("mixed");
    push_return(0x000418);
    // The product is formed before the mask, so the 16th word is 0x11110 cut to 0x1110. The words
    // add up to 0x81108, and the routine must leave 0x1108.
    for (int i = 0; i < 16; i++) ram_write16(0x100000 + 2 * i, 0x1111 * (i + 1) & 0xFFFF);
    call_mixed(0x00047A);
    EXPECT_EQ(cpu_state.pc, 0x000418u);
    EXPECT_EQ(clocks(), 20 + 16 * 8 + 15 * 10 + 14 + 16);
    EXPECT_EQ(instructions(), 3u + 32 + 1);
    uint32_t sum = 0;
    for (int i = 0; i < 16; i++) sum += 0x1111 * (i + 1) & 0xFFFF;
    EXPECT_EQ(cpu_state.d[0], sum & 0xFFFF);
}

TEST_F(Units, RoutineEnteredPastTheDeadlineRunsToItsFirstBackwardBranch) {
    load("mixed");
    // There is no deadline test on entry, so even a late call makes progress: set-up 20, one store
    // 8, then 22 for the arithmetic and the branch, where it leaves.
    cpu_state.run_deadline = cpu_state.cycle_count - 100;
    call_mixed(0x000462);
    EXPECT_EQ(cpu_state.pc, 0x00046Cu);
    EXPECT_EQ(clocks(), 20 + 8 + 22);
    EXPECT_EQ(ram_read16(0x100000), 1u);
}

TEST_F(Units, BranchToItsOwnEntryReturnsWithPcUnchanged) {
    load("cases");
    call_cases(0x00053A);
    EXPECT_EQ(cpu_state.pc, 0x00053Au);
    EXPECT_EQ(clocks(), 10);
    EXPECT_EQ(instructions(), 1u);
}

// ---- exits ----

TEST_F(Units, JumpStubsAndOddTargets) {
    load("cases");
    call_cases(0x000524);
    EXPECT_EQ(cpu_state.pc, 0x0004C8u);
    EXPECT_EQ(clocks(), 12);
    EXPECT_EQ(instructions(), 1u);
    load("cases");
    call_cases(0x00053C);
    // The odd target must arrive in pc unchanged; the jump routine neither rounds it nor raises an
    // exception.
    EXPECT_EQ(cpu_state.pc, 0x000413u);
    load("mixed");
    call_mixed(0x0004B0);
    EXPECT_EQ(cpu_state.pc, 0x0004B6u);
}

TEST_F(Units, CallsPushTheirReturnAddressHighWordFirst) {
    load("mixed");
    divert_pages();
    call_mixed(0x000422);  // JSR abs.L at $422 returns to $428
    const access_record *log;
    restore_pages(&log);
    ASSERT_EQ(bus_events.size(), 2u);
    // Here the high word goes first, while MOVE.L to -(A7) in the same program writes its low word
    // first. Both orders have to be kept apart.
    expect_bus(0, true, 2, stack_top - 4, 20, 1);
    EXPECT_EQ(bus_events[0].value, 0x0000u);
    expect_bus(1, true, 2, stack_top - 2, 20, 1);
    EXPECT_EQ(bus_events[1].value, 0x0428u);
    EXPECT_EQ(cpu_state.a[7], stack_top - 4);
    EXPECT_EQ(cpu_state.pc, 0x0004B0u);
}

TEST_F(Units, ReturnKeepsAllBitsOfThePoppedAddress) {
    load("mixed");
    // The top byte lies outside the 24-bit address bus of the 68000 but must survive in pc,
    // because the entry switches compare all 32 bits.
    push_return(0xFF0004C0);
    call_mixed(0x0004C2);  // ADDQ.W #1,D3; RTS
    EXPECT_EQ(cpu_state.pc, 0xFF0004C0u);
    EXPECT_EQ(cpu_state.a[7], stack_top);
}

TEST_F(Units, StatusRegisterWritesCallTheWriterThenLeave) {
    load("cases");
    cpu_state.flag_n = 1;
    call_cases(0x00052A);  // MOVE.W #$2700,-(A7); MOVE.W (A7)+,SR
    ASSERT_EQ(exec_events.size(), 1u);
    EXPECT_FALSE(exec_events[0].is_exception);
    EXPECT_EQ(exec_events[0].value, 0x2700u);
    EXPECT_EQ(exec_events[0].cycle_count - 1000, 28);
    EXPECT_EQ(exec_events[0].instruction_count - 100, 2u);
    EXPECT_EQ(cpu_state.pc, 0x000530u);
    EXPECT_EQ(cpu_state.a[7], stack_top);

    exec_events.clear();
    cpu_state.flag_c = 1;
    call_cases(0x000530);  // ORI #$0060,SR: the unused bits are passed on
    ASSERT_EQ(exec_events.size(), 1u);
    // Supervisor mode with mask 7 is 0x2700, C adds 1 and the operand 0x60. The writer receives
    // all of it, while the image read back below lacks the 0x60.
    EXPECT_EQ(exec_events[0].value, 0x2761u);
    EXPECT_EQ(test_sr_image(), 0x2701u);
    EXPECT_EQ(cpu_state.pc, 0x000534u);

    call_cases(0x000534);  // ANDI #$F0FF,SR
    // 0x2701 AND 0xF0FF is 0x2001. The list was not cleared before this call, so the newest event
    // is taken.
    EXPECT_EQ(exec_events.back().value, 0x2001u);
    EXPECT_EQ(cpu_state.int_mask, 0);
    EXPECT_EQ(cpu_state.pc, 0x000538u);
}

TEST_F(Units, MoveToUserModeSwapsTheStacks) {
    load("mixed");
    // A value different from load's default and from stack_top, so that the swap can be seen in
    // both stack pointers.
    cpu_state.other_sp = 0x10F800;
    call_mixed(0x000440);  // MOVE SR,D4; ANDI/ORI to CCR; MOVE #0,SR
    EXPECT_EQ(cpu_state.d[4] & 0xFFFF, 0x2700u);
    EXPECT_EQ(cpu_state.flag_s, 0);
    EXPECT_EQ(cpu_state.a[7], 0x10F800u);
    EXPECT_EQ(cpu_state.other_sp, stack_top);
    EXPECT_EQ(cpu_state.pc, 0x00044Eu);
    EXPECT_EQ(exec_events.back().cycle_count - 1000, 62);
    EXPECT_EQ(cpu_state.int_mask, 0);
}

TEST_F(Units, ReturnFromExceptionIntoUserMode) {
    load("cases");
    // The frame is 6 bytes, the SR word at the lower address. The pops have to finish on the
    // supervisor stack before the SR write swaps the pointers, which is why other_sp ends at
    // stack_top exactly.
    cpu_state.a[7] = stack_top - 6;  // a frame: SR $0004 (user, Z), PC $000516
    ram_write16(stack_top - 6, 0x0004);
    ram_write32(stack_top - 4, 0x000516);
    cpu_state.other_sp = 0x10E000;
    call_cases(0x000548);
    EXPECT_EQ(cpu_state.pc, 0x000516u);
    EXPECT_EQ(cpu_state.flag_s, 0);
    EXPECT_EQ(cpu_state.a[7], 0x10E000u);
    EXPECT_EQ(cpu_state.other_sp, stack_top);
    EXPECT_EQ(flags(), "00100");
    EXPECT_EQ(cpu_state.d[6], 1u);
    EXPECT_EQ(clocks(), 24);
}

// ---- exceptions ----

struct exception_case {
    const char *what;
    uint32_t entry;
    uint32_t d0, d1, d2, d3;
    int vector;
    // For a division by zero and CHK this is the address behind the instruction, for line F and
    // illegal opcodes that of the opcode itself. A handler that returns must step over the opcode
    // in the second case but not in the first.
    uint32_t stacked_pc;
    int64_t clocks;  // added by the routine before cpu_exception
    uint64_t instructions;
};

class UnitExceptions : public Units, public testing::WithParamInterface<exception_case> {};

TEST_P(UnitExceptions, TakenWithTheirVectorAndStackedPc) {
    const exception_case &c = GetParam();
    load("cases");
    cpu_state.d[0] = c.d0;
    cpu_state.d[1] = c.d1;
    cpu_state.d[2] = c.d2;
    cpu_state.d[3] = c.d3;
    cpu_state.flag_x = 1;
    cpu_state.flag_n = 1;
    call_cases(c.entry);
    ASSERT_EQ(exec_events.size(), 1u) << c.what;
    EXPECT_TRUE(exec_events[0].is_exception);
    EXPECT_EQ(exec_events[0].value, (uint32_t)c.vector) << c.what;
    EXPECT_EQ(exec_events[0].stacked_pc, c.stacked_pc) << c.what;
    EXPECT_EQ(exec_events[0].cycle_count - 1000, c.clocks) << c.what;
    EXPECT_EQ(exec_events[0].instruction_count - 100, c.instructions) << c.what;
    // The event was recorded on entry to cpu_exception, so the 34 clocks are missing there and
    // show only in the final count.
    EXPECT_EQ(clocks(), c.clocks + 34) << c.what;  // the exception entry's own 34
    EXPECT_EQ(cpu_state.d[0], c.d0) << c.what;
    // A vector is a big-endian long at four times its number, so vector 5 is read from offset 20.
    const uint8_t *v = test_rom + c.vector * 4;  // the handler's address from the vector
    EXPECT_EQ(cpu_state.pc, (uint32_t)(v[0] << 24 | v[1] << 16 | v[2] << 8 | v[3])) << c.what;
    EXPECT_EQ(ram_read32(stack_top - 4), c.stacked_pc) << c.what;
}

// The zero divisors have a nonzero upper half, 0xFFFF0000 and 0x00010000, to show that only the
// low word of D1 divides. In the CHK rows 0xFFFF is -1 and 6 is one above the bound 5.
INSTANTIATE_TEST_SUITE_P(
    Units, UnitExceptions,
    testing::Values(exception_case{"DIVU by 0", 0x00050C, 1000, 0xFFFF0000, 0, 0, 5, 0x00050E, 140, 1},
                    exception_case{"DIVS by 0", 0x000510, 1000, 0x00010000, 0, 0, 5, 0x000512, 158, 1},
                    exception_case{"CHK below 0", 0x000514, 0, 0, 5, 0xFFFF, 6, 0x000516, 10, 1},
                    exception_case{"CHK above the bound", 0x000514, 0, 0, 5, 6, 6, 0x000516, 10, 1},
                    exception_case{"line F", 0x000518, 0, 0, 0, 0, 11, 0x000518, 4, 1},
                    exception_case{"illegal behind a taken branch", 0x00051C, 0, 0, 0, 0, 4, 0x000520, 10, 2}));

TEST_F(Units, ChkConditionCodes) {
    load("cases");
    push_return(0x000496);
    cpu_state.d[2] = 5;
    cpu_state.d[3] = 0;
    cpu_state.flag_n = 1;
    cpu_state.flag_v = cpu_state.flag_c = 1;
    call_cases(0x000514);  // in bounds: Z from D3, V C cleared, N kept
    EXPECT_TRUE(exec_events.empty());
    EXPECT_EQ(flags(), "01100");
    EXPECT_EQ(cpu_state.pc, 0x000496u);

    load("cases");
    cpu_state.d[2] = 5;
    cpu_state.d[3] = 0xFFFF;
    call_cases(0x000514);
    EXPECT_EQ(cpu_state.flag_n, 1);
    load("cases");
    cpu_state.d[2] = 5;
    cpu_state.d[3] = 6;
    // N starts set to show that a value above the bound clears it, whereas an in-bounds check
    // leaves it alone.
    cpu_state.flag_n = 1;
    call_cases(0x000514);
    EXPECT_EQ(cpu_state.flag_n, 0);
}

struct division_case {
    uint32_t entry, dividend, divisor;
    // The whole of D0 afterwards: remainder in the upper word, quotient in the lower. 7 / 2 gives
    // 0x00010003. On overflow it equals the dividend.
    uint32_t result;
    const char *before, *after;
};

TEST_F(Units, Division) {
    const division_case cases[] = {
        {0x00050C, 0x00030000, 3, 0x00030000, "11100", "11110"},  // DIVU overflow: V set, C cleared
        {0x00050C, 7, 2, 0x00010003, "11111", "10000"},
        {0x00050C, 5, 7, 0x00050000, "00000", "00100"},
        {0x000510, 0x80000000, 0xFFFF, 0x80000000, "01001", "01010"},  // DIVS overflow, not a result of 0
        {0x000510, 0xFFFFFFF9, 2, 0xFFFFFFFD, "00000", "01000"},       // -7 / 2 = -3 rem -1
        {0x000510, 0x00010000, 0xFFFF, 0x00010000, "00000", "00010"},  // 65536 / -1 does not fit
        {0x000510, 0xFFFF8000, 0xFFFF, 0xFFFF8000, "00000", "00010"},  // -32768 / -1 does not fit
        {0x000510, 100, 0xFFF6, 0x0000FFF6, "00000", "01000"},         // 100 / -10
    };
    for (const division_case &c : cases) {
        load("cases");
        push_return(0x00046C);
        cpu_state.d[0] = c.dividend;
        cpu_state.d[1] = c.divisor;
        // Fills the five flags through a pointer to the first, so flag_x, flag_n, flag_z, flag_v
        // and flag_c must stay adjacent bytes in this order.
        for (int i = 0; i < 5; i++) (&cpu_state.flag_x)[i] = c.before[i] == '1';
        call_cases(c.entry);
        EXPECT_EQ(cpu_state.d[0], c.result) << std::hex << c.dividend << " / " << c.divisor;
        EXPECT_EQ(flags(), c.after) << std::hex << c.dividend << " / " << c.divisor;
        EXPECT_EQ(clocks(), (c.entry == 0x00050C ? 140 : 158) + 16);
        EXPECT_EQ(cpu_state.pc, 0x00046Cu);
    }
}

// ---- MOVEM and predecrement word order ----

TEST_F(Units, RegisterSaveAndLongStoresMakeTheirWordsInOrder) {
    load("mixed");
    push_return(0x000422);
    // Taken after the push, so s is where the return address lies and the saved registers go below
    // it, down to s - 12.
    const uint32_t s = cpu_state.a[7];
    cpu_state.d[0] = 0xD0D0D0D0;
    cpu_state.d[1] = 0xD1D1D1D1;
    cpu_state.a[0] = 0xA0A0A0A0;
    divert_pages();
    call_mixed(0x00048C);
    const access_record *log;
    restore_pages(&log);
    struct access {
        bool is_write;
        uint32_t address, value;
        int64_t clocks;
        uint64_t count;
    } expected[] = {
        // MOVEM.L D0-D1/A0,-(A7): A0's low word, its high word, then D1, D0
        {true, s - 2, 0xA0A0, 32, 1},
        {true, s - 4, 0xA0A0, 32, 1},
        {true, s - 6, 0xD1D1, 32, 1},
        {true, s - 8, 0xD1D1, 32, 1},
        {true, s - 10, 0xD0D0, 32, 1},
        {true, s - 12, 0xD0D0, 32, 1},
        // MOVE.L D1,-(A1): the low word first
        {true, 0x10011E, 0x2222, 68, 4},
        {true, 0x10011C, 0x1111, 68, 4},
        // ORI.L #$80000001,-(A1): both reads, then both writes, high first
        {false, 0x100118, 0x0000, 98, 5},
        {false, 0x10011A, 0x0000, 98, 5},
        {true, 0x100118, 0x8000, 98, 5},
        {true, 0x10011A, 0x0001, 98, 5},
        // MOVE.L (A1)+,D2
        {false, 0x100118, 0x8000, 110, 6},
        {false, 0x10011A, 0x0001, 110, 6},
        // EORI.W #$FFFF,(A1)
        {false, 0x10011C, 0x1111, 126, 7},
        {true, 0x10011C, 0xEEEE, 126, 7},
        // MOVEM.L (A7)+,D0-D1/A0: D0 first, high word first
        {false, s - 12, 0xD0D0, 162, 8},
        {false, s - 10, 0xD0D0, 162, 8},
        {false, s - 8, 0xD1D1, 162, 8},
        {false, s - 6, 0xD1D1, 162, 8},
        {false, s - 4, 0xA0A0, 162, 8},
        {false, s - 2, 0xA0A0, 162, 8},
        // RTS
        {false, s, 0x0000, 178, 9},
        {false, s + 2, 0x0422, 178, 9},
    };
    // The counts must match first, or the loop would compare shifted entries or miss surplus
    // accesses.
    ASSERT_EQ(bus_events.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); i++) {
        expect_bus(i, expected[i].is_write, 2, expected[i].address, expected[i].clocks, expected[i].count);
        EXPECT_EQ(bus_events[i].value, expected[i].value) << "access " << i;
    }
    // D0, D1 and A0 come back from the stack although the routine overwrote D1 in between. D2 is
    // not in the register list and keeps the long that ORI.L made from zeroed RAM.
    EXPECT_EQ(cpu_state.d[0], 0xD0D0D0D0u);
    EXPECT_EQ(cpu_state.d[1], 0xD1D1D1D1u);
    EXPECT_EQ(cpu_state.d[2], 0x80000001u);
    EXPECT_EQ(cpu_state.a[0], 0xA0A0A0A0u);
    EXPECT_EQ(cpu_state.a[7], s + 4);
    // N comes from the EORI.W result 0xEEEE; the MOVEM and RTS after it leave the flags as they
    // are.
    EXPECT_EQ(flags(), "01000");
}

}  // namespace
