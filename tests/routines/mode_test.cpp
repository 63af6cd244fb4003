// The test programs run from reset to STOP in the interpreter alone and in
// mixed mode with the hand-written units: registers, memory and (for the
// program whose timing both agree on) the clock at STOP must be the same.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "exec/exec_internal.h"
#include "tests/routines/test_machine.h"
#include "tests/routines/test_units.h"

namespace {

struct outcome {
    cpu_state_block state;
    std::vector<uint8_t> ram;
    uint64_t native_blocks, interpreted;
};

outcome run(const char *name, const routine_entry *table, uint64_t count, int interpreter_only, int64_t slice) {
    test_machine_reset();
    EXPECT_TRUE(test_load_program(test_program_path(name)));
    test_start(table, count, interpreter_only);
    const uint64_t blocks = native_blocks, interpreted = interpreted_instructions;
    EXPECT_TRUE(test_run_to_stop(slice, 5000000)) << name << " did not stop";
    return {cpu_state, std::vector<uint8_t>(test_ram, test_ram + sizeof test_ram), native_blocks - blocks,
            interpreted_instructions - interpreted};
}

void expect_same_machine(const outcome &a, const outcome &b, const char *what) {
    for (int i = 0; i < 16; i++) EXPECT_EQ(a.state.r[i], b.state.r[i]) << what << (i < 8 ? " D" : " A") << i % 8;
    EXPECT_EQ(a.state.other_sp, b.state.other_sp) << what;
    EXPECT_EQ(a.state.pc, b.state.pc) << what;
    EXPECT_EQ(0, std::memcmp(&a.state.flag_x, &b.state.flag_x, 9)) << what << ": flags, S, T, mask or stop";
    for (size_t i = 0; i < a.ram.size(); i++)
        if (a.ram[i] != b.ram[i]) {
            ADD_FAILURE() << what << ": work RAM differs first at $" << std::hex << 0x100000 + i;
            break;
        }
}

TEST(ModeEquivalence, MixedProgramAgreesToTheClock) {
    // One-clock slices: the run ends right after STOP, and every loop leaves
    // at its first deadline check.
    const outcome interp = run("mixed", mixed_entry_table, mixed_entry_count, 1, 1);
    const outcome mixed = run("mixed", mixed_entry_table, mixed_entry_count, 0, 1);
    expect_same_machine(interp, mixed, "mixed program");
    EXPECT_EQ(interp.state.cycle_count, mixed.state.cycle_count);
    EXPECT_EQ(mixed.state.pc, 0x000462u);  // behind the STOP
    EXPECT_GT(mixed.native_blocks, 20u);
    EXPECT_GT(mixed.state.instruction_count, 100u);
    EXPECT_EQ(mixed.interpreted, 2u);  // the TRAP and the STOP
    // What the program leaves, worked out by hand.
    EXPECT_EQ(mixed.state.d[3], 2u);  // four increments, one decrement by 2
    EXPECT_EQ(mixed.state.d[5], 0x12345678u);
    EXPECT_EQ(mixed.state.d[6], 0x55u);
    EXPECT_EQ(mixed.state.d[2], 0x80000001u);
    EXPECT_EQ(mixed.state.a[4], 0x0010F000u);  // the user stack pointer, back at its top
    EXPECT_EQ(mixed.state.d[4] & 0xFFFF, 0x2008u);  // SR as the illegal handler restored it: N
    EXPECT_EQ(ram_read32(0x10011C), 0xEEEE2222u);
    EXPECT_EQ(mixed.state.flag_s, 1);
}

TEST(ModeEquivalence, MixedProgramInLongSlices) {
    // Routines now run their loops to the end and leave mid-loop only at a
    // slice's deadline.
    for (int64_t slice : {37, 500, 100000}) {
        const outcome interp = run("mixed", mixed_entry_table, mixed_entry_count, 1, slice);
        const outcome mixed = run("mixed", mixed_entry_table, mixed_entry_count, 0, slice);
        expect_same_machine(interp, mixed, "mixed program in long slices");
    }
}

TEST(ModeEquivalence, CasesProgramAgreesInRegistersAndMemory) {
    // MULU's operand term and the exception times differ between the two by
    // design, so the clocks are not compared here.
    const outcome interp = run("cases", cases_entry_table, cases_entry_count, 1, 1);
    const outcome mixed = run("cases", cases_entry_table, cases_entry_count, 0, 1);
    expect_same_machine(interp, mixed, "cases program");
    EXPECT_EQ(mixed.interpreted, 1u);  // the STOP
    EXPECT_EQ(mixed.state.d[6], 4u);   // two zero divides and two CHK traps
    EXPECT_EQ(mixed.state.d[7], 0x100320u);
    const struct {
        uint32_t address, value;
        int bytes;
    } results[] = {
        {0x100300, 0x00000010, 4},  // scale, taken path
        {0x100304, 0x00000020, 4},  // scale, other path
        {0x100308, 0x2708, 2},      // SR after the two ADD.L
        {0x10030A, 0x02000001, 4},  // ROXR.L #7 with X
        {0x10030E, 0x2700, 2},
        {0x100310, 0x2702, 2},      // DIVU overflow: V set, C cleared
        {0x100312, 0x00010003, 4},  // DIVU 7 / 2
        {0x100316, 0x270A, 2},      // DIVS $80000000 / -1 overflows
        {0x100318, 0xFFFFFFFD, 4},  // DIVS -7 / 2
        {0x10031C, 0x270C, 2},      // CHK in bounds: Z set, N kept
        {0x10031E, 0x2000, 2},      // after the SR writes
    };
    for (const auto &r : results)
        EXPECT_EQ(r.bytes == 4 ? ram_read32(r.address) : ram_read16(r.address), r.value)
            << "at $" << std::hex << r.address;
}

}  // namespace
