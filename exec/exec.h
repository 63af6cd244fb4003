// Executive: the 68000 state block, dispatch of recompiled routines, the
// bridge to the 68000 interpreter, verify replay and exit reports.
#pragma once
#include <cstdint>

// --- The 68000 state block and status register (cpu_state.cpp) ---

// The one 68000 register block. Generated routines address these fields by
// name and rely on their order and packing.
struct cpu_state_block {
    uint64_t instruction_count;  // instructions run by recompiled routines
    int64_t run_deadline;        // clock at which the current run stops
    int64_t cycle_count;         // 68000 clocks since start
    union {
        struct {
            uint32_t d[8];
            uint32_t a[8];  // a[7] is always the active stack pointer
        };
        uint32_t r[16];  // D0-D7 then A0-A7 as one array (MOVEM)
    };
    uint32_t other_sp;  // USP while supervisor, SSP while user
    uint32_t pc;
    uint8_t flag_x;
    uint8_t flag_n;
    uint8_t flag_z;
    uint8_t flag_v;
    uint8_t flag_c;
    uint8_t flag_s;
    uint8_t flag_t;
    uint8_t int_mask;
    uint8_t stopped;
};

extern cpu_state_block cpu_state;

void cpu_reset();
void cpu_set_sr(uint16_t sr);
void cpu_exception(int32_t vector, uint32_t stacked_pc);

// --- Dispatch tables and the executive loop (dispatch.cpp) ---

using recompiled_routine = void (*)();

struct routine_entry {
    uint64_t address;
    recompiled_routine routine;
};

// Interrupt requests: bit 0 level 1 (vertical blank), bit 1 level 2
// (display-position timer), bit 2 level 3 (reset).
extern uint8_t irq_pending;

void init_dispatch(const routine_entry *rows, uint64_t count, int32_t interpreter_only);
void set_verify_mode(int32_t on);
void cpu_run_until(int64_t target);
void cpu_stop_by(int64_t clock);
[[noreturn]] void fatal_bad_entry(uint32_t pc);

// --- Interpreter bridge (interp_bridge.cpp) ---

void sync_interpreter_irq();

// --- Exit reports and the missed-entry list (exec_report.cpp) ---

void print_exec_report();
int dump_misses(const char *path);
