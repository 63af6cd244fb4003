// Routine benchmark: the same loop-heavy 68000 program (bench_loop.s) from
// reset to STOP through the executive, once with the interpreter kit running
// everything and once with its hand-written routines, in frame-sized runs.
// Prints both instruction rates and their ratio; the two runs must leave the
// same registers and memory.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>
#include "exec/exec.h"
#include "memory/memory.h"

extern const routine_entry bench_entry_table[];
extern const uint64_t bench_entry_count;

namespace {

constexpr int64_t frame_clocks = 202752;
uint8_t rom[0x100000];
uint8_t ram[0x10000];

struct run_result {
    double seconds;
    uint64_t native_instructions;
    int64_t clocks;
    cpu_state_block state;
    std::vector<uint8_t> ram;
};

bool load(const char *path) {
    FILE *f = std::fopen(path, "rb");
    if (!f) {
        std::fprintf(stderr, "error: cannot open %s\n", path);
        return false;
    }
    std::fread(rom, 1, sizeof rom, f);
    std::fclose(f);
    return true;
}

run_result run(int interpreter_only) {
    std::memset(ram, 0, sizeof ram);
    for (int i = 0; i < 256; i++) page_read[i] = page_write[i] = nullptr;
    for (int i = 0x00; i < 0x10; i++) page_read[i] = rom + i * 0x10000;
    for (int i = 0x10; i < 0x20; i++) page_read[i] = page_write[i] = ram;
    cpu_state = {};
    irq_pending = 0;
    init_dispatch(bench_entry_table, bench_entry_count, interpreter_only);
    cpu_reset();
    const auto start = std::chrono::steady_clock::now();
    while (!cpu_state.stopped) cpu_run_until(cpu_state.cycle_count + frame_clocks);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return {took.count(), cpu_state.instruction_count, cpu_state.cycle_count, cpu_state,
            std::vector<uint8_t>(ram, ram + sizeof ram)};
}

// The fastest of a few runs.
run_result best_of(int interpreter_only, int runs) {
    run_result best = run(interpreter_only);
    for (int i = 1; i < runs; i++) {
        run_result r = run(interpreter_only);
        if (r.seconds < best.seconds) best = r;
    }
    return best;
}

}  // namespace

int main(int argc, char **argv) {
    if (!load(argc > 1 ? argv[1] : BENCH_PROGRAM)) return 1;
    const run_result kit = best_of(1, 3);
    const run_result native = best_of(0, 9);
    if (std::memcmp(kit.state.r, native.state.r, sizeof kit.state.r) != 0 || kit.ram != native.ram) {
        std::fprintf(stderr, "error: the interpreter and the routines left different results\n");
        return 1;
    }
    // Both ran the same program to the same STOP; the routines count its
    // instructions (all but the STOP).
    const double instructions = double(native.native_instructions + 1);
    const double kit_rate = instructions / kit.seconds, native_rate = instructions / native.seconds;
    std::printf("[bench] workload: %.0f 68000 instructions, %lld clocks\n", instructions, (long long)native.clocks);
    std::printf("[bench] interpreter: %8.1f M instructions/s (%.3f s)\n", kit_rate / 1e6, kit.seconds);
    std::printf("[bench] native:      %8.1f M instructions/s (%.3f s)\n", native_rate / 1e6, native.seconds);
    std::printf("[bench] native/interpreter ratio: %.1f\n", native_rate / kit_rate);
    return 0;
}
