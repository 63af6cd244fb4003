// Entry table of the benchmark's unit.
#include "exec/exec.h"

void bench_000400();

extern const routine_entry bench_entry_table[];
extern const uint64_t bench_entry_count;

// All three addresses share one routine, which reads cpu_state.pc to choose the label where it
// starts.
const routine_entry bench_entry_table[] = {
    {0x000400, bench_000400},
    {0x000406, bench_000400},
    {0x000410, bench_000400},
};
const uint64_t bench_entry_count = sizeof bench_entry_table / sizeof bench_entry_table[0];
