// An entry table with a row, for the program built as tavrinox_rows: with
// rows the executive runs mixed mode, steps the interpreter and records and
// reports what it ran. The row's address lies in the game ROM's zero fill,
// which the demo never runs.
#include "routines/routines.h"

namespace {

// 0x0FFFF0: ori.b #0,d0 (a word of zeros and a zero immediate)
void routine_zero_fill() {
    if (cpu_state.pc != 0x0FFFF0) fatal_bad_entry(cpu_state.pc);
    cpu_state.cycle_count += 8;
    cpu_state.instruction_count += 1;
    const uint32_t b = cpu_state.d[0] & 0xFF;
    cpu_state.flag_n = uint8_t(b >> 7);
    cpu_state.flag_z = b == 0;
    cpu_state.flag_v = 0;
    cpu_state.flag_c = 0;
    cpu_state.pc = 0x0FFFF4;
}

const routine_entry rows[] = {{0x0FFFF0, routine_zero_fill}};

}  // namespace

const routine_entry *const entry_table = rows;
const uint64_t entry_count = 1;
