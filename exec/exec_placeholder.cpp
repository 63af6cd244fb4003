// Placeholder executive until the 68000 interpreter and dispatch are built:
// the clock advances to each target and no 68000 code runs.
#include "exec/exec.h"
#include <cstdio>
#include <cstdlib>

cpu_state_block cpu_state;
uint8_t irq_pending;

void init_dispatch(const routine_entry *, uint64_t, int32_t) {}
void set_verify_mode(int32_t) {}
void cpu_reset() {}
void cpu_run_until(int64_t target) {
    cpu_state.run_deadline = target;
    if (cpu_state.cycle_count < target) cpu_state.cycle_count = target;
}
void cpu_stop_by(int64_t clock) {
    if (clock < cpu_state.run_deadline) cpu_state.run_deadline = clock;
}
void cpu_set_sr(uint16_t) {}
void cpu_exception(int32_t, uint32_t) {}
void fatal_bad_entry(uint32_t pc) {
    std::fprintf(stderr, "fatal: recompiled routine entered at $%06X, which it does not contain\n", pc);
    std::abort();
}
void sync_interpreter_irq() {}
void print_exec_report() {}
int dump_misses(const char *) { return 0; }
