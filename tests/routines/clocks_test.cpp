// The clocks of every routine call of the cases program against the
// interpreter kit's: each call is run natively, then undone and run again
// in the interpreter for the instructions it counted, from the same state
// and memory. The two must agree but for the two differences the routine
// form makes on purpose: MULU charged at its base time, and every exception
// entry at 34 clocks whatever the vector.
#include <gtest/gtest.h>
#include <cstring>
#include <map>
#include <vector>
#include "exec/exec_internal.h"
#include "tests/routines/test_machine.h"
#include "tests/routines/test_units.h"

namespace {

struct call_clocks {
    uint32_t entry;
    int64_t native, interp;
};

// Runs the routine for the PC natively with a deadline that far ahead, then
// undoes it and runs the interpreter from the same state and memory for the
// instructions the routine counted; leaves the native result in place.
call_clocks time_call(recompiled_routine routine, int64_t ahead) {
    const cpu_state_block start = cpu_state;
    const std::vector<uint8_t> ram(test_ram, test_ram + sizeof test_ram);
    cpu_state.run_deadline = cpu_state.cycle_count + ahead;
    routine();
    const cpu_state_block native = cpu_state;
    const std::vector<uint8_t> native_ram(test_ram, test_ram + sizeof test_ram);

    cpu_state = start;
    std::memcpy(test_ram, ram.data(), ram.size());
    cpu_state_to_interpreter();
    int64_t interp = 0;
    for (uint64_t i = start.instruction_count; i < native.instruction_count; i++) interp += m68k_execute(1);
    cpu_state_from_interpreter();
    EXPECT_EQ(cpu_state.pc, native.pc) << "call at $" << std::hex << start.pc;
    EXPECT_EQ(0, std::memcmp(test_ram, native_ram.data(), native_ram.size())) << "call at $" << std::hex << start.pc;

    cpu_state = native;
    std::memcpy(test_ram, native_ram.data(), native_ram.size());
    return {start.pc, native.cycle_count - start.cycle_count, interp};
}

// The program from reset to its STOP, one routine call at a time, then the
// routine paths it leaves out.
std::vector<call_clocks> time_every_call(int64_t ahead) {
    test_machine_reset();
    EXPECT_TRUE(test_load_program(test_program_path("cases")));
    test_start(cases_entry_table, cases_entry_count, 0);
    std::vector<call_clocks> calls;
    while (recompiled_routine routine = routine_for(cpu_state.pc)) {
        calls.push_back(time_call(routine, ahead));
        if (calls.size() > 1000) break;
    }
    EXPECT_EQ(cpu_state.pc, 0x0004C4u) << "the run ends at the driver's STOP";
    // Paths the program does not take: tst_add's two early returns, the
    // spin loop and the odd jump.
    const struct {
        uint32_t entry;
        uint8_t flag_z, byte_at_a0_4;
    } direct[] = {{0x0004E0, 1, 0}, {0x0004E0, 0, 1}, {0x00053A, 0, 0}, {0x00053C, 0, 0}};
    for (const auto &d : direct) {
        cpu_state.pc = d.entry;
        cpu_state.flag_z = d.flag_z;
        cpu_state.a[0] = 0x100400;
        test_ram[0x0404] = d.byte_at_a0_4;
        calls.push_back(time_call(routine_for(d.entry), ahead));
    }
    return calls;
}

TEST(CasesClocks, EveryCallTakesTheInterpretersClocksButForTheDesignedDifferences) {
    // Interpreter minus native for the calls where they differ on purpose;
    // the nth call at an entry, counted from 0. Every other call agrees.
    const struct {
        uint32_t entry;
        int occurrence;
        int64_t difference;
        const char *why;
    } designed[] = {
        {0x0004C8, 0, 16, "MULU by $FF: the kit adds 2 for each of its 8 set bits"},
        {0x00050C, 0, -136, "DIVU by zero: the routine charges DIVU's 140 and an entry of 34, the kit 38"},
        {0x000510, 2, -154, "DIVS by zero: 158 and 34 against the kit's 38"},
        {0x000514, 1, -4, "CHK below the bound: 10 and 34 against the kit's 40"},
        {0x000514, 2, -4, "CHK above the bound"},
        {0x000518, 0, -4, "line F: 4 and 34 against the kit's 34"},
    };
    for (int64_t ahead : {int64_t(1), int64_t(1000000)}) {
        SCOPED_TRACE(ahead == 1 ? "each call leaves at its first deadline check" : "calls run to their exits");
        const std::vector<call_clocks> calls = time_every_call(ahead);
        EXPECT_GT(calls.size(), 30u);
        std::map<uint32_t, int> seen;
        for (const call_clocks &c : calls) {
            const int occurrence = seen[c.entry]++;
            int64_t difference = 0;
            const char *why = "the clocks agree";
            for (const auto &d : designed)
                if (d.entry == c.entry && d.occurrence == occurrence) {
                    difference = d.difference;
                    why = d.why;
                }
            EXPECT_EQ(c.interp - c.native, difference) << "call " << occurrence << " at $" << std::hex << c.entry
                                                       << std::dec << ": native " << c.native << ", interpreter "
                                                       << c.interp << " (" << why << ")";
        }
    }
}

}  // namespace
