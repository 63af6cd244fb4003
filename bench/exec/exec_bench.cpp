// Executive benchmark. On a ROM set whose system program keeps the 68000
// busy it measures, for a few thousand frames:
//   - the executive alone (memory map, dispatch, interpreter; no video
//     rendering, no sound) in the frame loop's 768-clock steps, with
//     --interp slices and in mixed mode (an entry table with a row, so every
//     instruction is stepped one at a time), against the kit alone running
//     the same program in long slices;
//   - the whole program headless, --interp and mixed, as processes.
// Instruction counts come from mixed mode, which counts what it steps; the
// other modes run the same program for the same clocks.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>
#include "bench_support.h"
#include "exec/exec_internal.h"
#include "memory/memory.h"
#include "kits/m68k/m68k.h"

extern const routine_entry *const entry_table;  // the row table linked in
extern const uint64_t entry_count;

namespace {

constexpr int64_t frame_clocks = 202752;
constexpr int64_t line_clocks = 768;

std::vector<uint8_t> read_file(const std::string &path, size_t size) {
    std::vector<uint8_t> data(size, 0xFF);
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) {
        std::fprintf(stderr, "error: cannot open %s\n", path.c_str());
        std::exit(1);
    }
    const size_t n = std::fread(data.data(), 1, size, f);
    std::fclose(f);
    if (n == 0) {
        std::fprintf(stderr, "error: %s is empty\n", path.c_str());
        std::exit(1);
    }
    // The files hold each 16-bit word low byte first; the map wants 68000
    // byte order, as start-up loads them.
    for (size_t i = 0; i + 1 < size; i += 2) std::swap(data[i], data[i + 1]);
    return data;
}

struct result {
    double seconds;
    int64_t clocks;
    uint64_t instructions;  // counted in mixed mode only
    uint32_t passes;        // the workload's own count of its passes
};

uint32_t workload_passes() {
    const uint8_t *ram = work_ram_ptr();
    return uint32_t(ram[0]) << 24 | ram[1] << 16 | ram[2] << 8 | ram[3];
}

std::vector<uint8_t> program_rom, system_rom;

void machine_up(int32_t interpreter_only) {
    map_config c{program_rom.data(), program_rom.size(), system_rom.data(), 1};
    map_init(&c);
    std::memset(work_ram_ptr(), 0, 0x10000);
    cpu_state.cycle_count = 0;
    cpu_state.instruction_count = 0;
    interpreted_instructions = 0;
    init_dispatch(entry_table, entry_count, interpreter_only);
    cpu_reset();
    irq_pending = 4;
}

// The frame loop's schedule without the devices: 264 steps of 768 clocks,
// the vertical blank raised once a frame.
result executive_alone(int frames, int32_t interpreter_only) {
    machine_up(interpreter_only);
    const double t0 = now();
    for (int f = 0; f < frames; f++) {
        const int64_t base = int64_t(f) * frame_clocks;
        for (int k = 1; k <= 264; k++) {
            cpu_run_until(base + k * line_clocks);
            if (k == 241) irq_pending |= 1;
        }
    }
    return {now() - t0, cpu_state.cycle_count, interpreted_instructions, workload_passes()};
}

// The kit on its own: the same program from the same reset state in long
// slices, no interrupts.
result kit_alone(int frames) {
    machine_up(1);
    irq_pending = 0;
    cpu_state_to_interpreter();
    const int64_t target = int64_t(frames) * frame_clocks;
    int64_t clocks = 0;
    const double t0 = now();
    while (clocks < target) clocks += m68k_execute(100000);
    const double t = now() - t0;
    cpu_state_from_interpreter();
    return {t, clocks, 0, workload_passes()};
}

// The whole program as a process; returns its wall time.
double program_run_once(const std::string &exe, const std::string &roms, int frames, bool interp) {
    std::vector<std::string> args = {exe,      "--rom-path", roms + "/game", "--bios-path", roms + "/system",
                                     "--headless", "--mute",  "--frames",     std::to_string(frames)};
    if (interp) args.push_back("--interp");
    return timed_run(args);
}

// The best of three runs, against noise from other work on the host.
double program_run(const std::string &exe, const std::string &roms, int frames, bool interp) {
    double best = 1e9;
    for (int i = 0; i < 3; i++) {
        const double t = program_run_once(exe, roms, frames, interp);
        if (t < best) best = t;
    }
    return best;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s ROM_SET_DIR TAVRINOX TAVRINOX_ROWS [FRAMES]\n", argv[0]);
        return 2;
    }
    const std::string roms = argv[1];
    const int frames = argc > 4 ? std::atoi(argv[4]) : 3000;
    program_rom = read_file(roms + "/game/game-p1.rom", 0x100000);
    system_rom = read_file(roms + "/system/base-prog.rom", 0x20000);

    // The best of three runs each, against noise from other work on the host.
    result kit{1e9, 0, 0, 0}, interp{1e9, 0, 0, 0}, mixed{1e9, 0, 0, 0};
    for (int i = 0; i < 3; i++) {
        const result k = kit_alone(frames), n = executive_alone(frames, 1), m = executive_alone(frames, 0);
        if (k.seconds < kit.seconds) kit = k;
        if (n.seconds < interp.seconds) interp = n;
        if (m.seconds < mixed.seconds) mixed = m;
    }
    // Both executive runs cover the same clocks of the same program.
    const double per_clock = double(mixed.instructions) / double(mixed.clocks);
    const double emulated_s = double(frames) * frame_clocks / 12e6;

    std::printf("exec bench: %d frames (%.1f s of 68000 time)\n", frames, emulated_s);
    std::printf("  kit alone        %7.3f s  %8.1f M instructions/s  %6.1fx a 12 MHz 68000\n", kit.seconds,
                double(kit.clocks) * per_clock / kit.seconds / 1e6, double(kit.clocks) / kit.seconds / 12e6);
    for (auto [name, r] : {std::pair{"executive --interp", interp}, std::pair{"executive mixed   ", mixed}})
        std::printf("  %s %7.3f s  %8.1f M instructions/s  %8.0f frames/s\n", name, r.seconds,
                    double(r.clocks) * per_clock / r.seconds / 1e6, frames / r.seconds);
    std::printf("  instructions %llu (%.3f a clock); workload passes: kit %u, --interp %u, mixed %u\n",
                (unsigned long long)mixed.instructions, per_clock, kit.passes, interp.passes, mixed.passes);
    std::printf("  executive --interp / kit alone: %.2f; mixed / --interp: %.2f\n", interp.seconds / kit.seconds,
                mixed.seconds / interp.seconds);

    // The whole program, start-up subtracted (a run of 0 frames).
    const double base_interp = program_run(argv[2], roms, 0, true);
    const double prog_interp = program_run(argv[2], roms, frames, true) - base_interp;
    const double base_mixed = program_run(argv[3], roms, 0, false);
    const double prog_mixed = program_run(argv[3], roms, frames, false) - base_mixed;
    std::printf("  program --interp %7.3f s  %8.1f M instructions/s  %8.1f frames/s\n", prog_interp,
                double(mixed.instructions) / prog_interp / 1e6, frames / prog_interp);
    std::printf("  program mixed    %7.3f s  %8.1f M instructions/s  %8.1f frames/s\n", prog_mixed,
                double(mixed.instructions) / prog_mixed / 1e6, frames / prog_mixed);
    std::printf("  program mixed / --interp: %.2f\n", prog_mixed / prog_interp);
    return 0;
}
