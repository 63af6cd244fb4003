// Runs one of the test programs from reset to STOP through the executive,
// with the hand-written units in its entry table, and prints the exit
// report: routines_run [--interp] [--verify] mixed|cases
#include <cstdio>
#include <cstring>
#include "exec/exec.h"
#include "tests/routines/test_machine.h"
#include "tests/routines/test_units.h"

int main(int argc, char **argv) {
    int interp = 0, verify = 0;
    const char *name = nullptr;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--interp") == 0)
            interp = 1;
        else if (std::strcmp(argv[i], "--verify") == 0)
            verify = 1;
        else
            name = argv[i];
    }
    const routine_entry *table = nullptr;
    uint64_t count = 0;
    if (name && std::strcmp(name, "mixed") == 0) {
        table = mixed_entry_table;
        count = mixed_entry_count;
    } else if (name && std::strcmp(name, "cases") == 0) {
        table = cases_entry_table;
        count = cases_entry_count;
    } else {
        std::fprintf(stderr, "usage: routines_run [--interp] [--verify] mixed|cases\n");
        return 2;
    }
    test_machine_reset();
    if (!test_load_program(test_program_path(name))) return 1;
    test_start(table, count, interp);
    set_verify_mode(verify);
    if (!test_run_to_stop(1000, 10000000)) {
        std::fprintf(stderr, "error: %s did not reach STOP\n", name);
        return 1;
    }
    std::printf("%s stopped at $%06X after %lld clocks\n", name, cpu_state.pc, (long long)cpu_state.cycle_count);
    print_exec_report();
    return 0;
}
