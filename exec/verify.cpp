// Verify replay: each recompiled routine call is run natively with its bus
// traffic recorded, then replayed in the interpreter from the same starting
// state for as many instructions as the routine counted, with the
// interpreter's reads served from the record and its writes matched against
// it; the bus traffic, registers and flags of the two runs are compared.
// The native result always stands: differences are only counted and, for the
// first twenty, reported.
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include "exec/exec_internal.h"
#include "kits/m68k/m68k.h"

// Counts calls replayed rather than distinct routines, so a routine called twice adds two.
uint64_t verify_blocks;
uint64_t verify_mismatches;
int32_t replay_active;

namespace {

// Limits only the rows kept for the report; accesses past the 64th are still counted and matched.
constexpr uint64_t interp_log_rows = 64;
constexpr uint64_t pc_ring_size = 48;
constexpr uint64_t reported_mismatches = 20;

// Borrowed from restore_pages for the length of one replay and never freed here.
const access_record *replay_native_log;
uint64_t replay_native_count;
// Index of the next native access to match. It moves only on a match, so after a difference it
// stays on the unmatched record and later accesses are held against that same one.
uint64_t replay_pos;
access_record replay_interp_log[interp_log_rows];
uint64_t replay_interp_count;
int32_t replay_mismatch;
char replay_message[256];
// The PCs of the latest instructions stepped, instruction n in slot n % 48, so that a report can
// list how the replay reached its end.
uint32_t verify_pc_ring[pc_ring_size];

// The registers, flags and stop state that a replay saves and compares.
struct machine_state {
    uint32_t r[16];
    uint32_t other_sp;
    uint32_t pc;
    uint8_t flags[8];  // flag_x to int_mask
    uint8_t stopped;
};
// take_state and put_state copy eight bytes in one go starting at flag_x, which holds only while
// flag_x to int_mask stay adjacent and in this order.
static_assert(offsetof(cpu_state_block, int_mask) - offsetof(cpu_state_block, flag_x) == 7);

machine_state take_state() {
    machine_state s;
    std::memcpy(s.r, cpu_state.r, sizeof s.r);
    s.other_sp = cpu_state.other_sp;
    s.pc = cpu_state.pc;
    std::memcpy(s.flags, &cpu_state.flag_x, sizeof s.flags);
    s.stopped = cpu_state.stopped;
    return s;
}

// Leaves cycle_count and instruction_count alone; the caller looks after those.
void put_state(const machine_state &s) {
    std::memcpy(cpu_state.r, s.r, sizeof s.r);
    cpu_state.other_sp = s.other_sp;
    cpu_state.pc = s.pc;
    std::memcpy(&cpu_state.flag_x, s.flags, sizeof s.flags);
    cpu_state.stopped = s.stopped;
}

// Indexes into machine_state::flags, in the field order of cpu_state_block.
enum { fx, fn, fz, fv, fc, fs, ft, fmask };

// Packs the saved flags as an SR word: S set, mask 7 and Z set give 0x2000 + 0x700 + 4 = 0x2704.
uint32_t sr_of(const machine_state &s) {
    const uint8_t *f = s.flags;
    return uint32_t(f[ft] << 15 | f[fs] << 13 | (f[fmask] & 7) << 8 | f[fx] << 4 | f[fn] << 3 | f[fz] << 2 |
                    f[fv] << 1 | f[fc]);
}

// T and the stop state take no part in the decision. The PC is compared on its low 24 bits, so
// $FF001000 and $00001000 count as equal.
bool results_differ(const machine_state &native, const machine_state &interp) {
    if (std::memcmp(native.r, interp.r, sizeof native.r) != 0) return true;
    if (native.other_sp != interp.other_sp) return true;
    for (int i : {fx, fn, fz, fv, fc, fs, fmask})
        if (native.flags[i] != interp.flags[i]) return true;
    return (native.pc & 0xFFFFFF) != (interp.pc & 0xFFFFFF);
}

// The first bus difference of a replay is the one kept.
void bus_difference(const char *format, ...) {
    // Later differences are often mere consequences of the first, since an unmatched read hands
    // the interpreter 0.
    if (replay_mismatch) return;
    replay_mismatch = 1;
    va_list args;
    va_start(args, format);
    std::vsnprintf(replay_message, sizeof replay_message, format, args);
    va_end(args);
}

void log_interp_access(uint8_t is_write, uint32_t size, uint32_t address, uint32_t value) {
    if (replay_interp_count < interp_log_rows)
        replay_interp_log[replay_interp_count] = {is_write, uint8_t(size), address, value};
    replay_interp_count += 1;
}

const char *kind_of(const access_record &rec) { return rec.is_write ? "write" : "read"; }

void describe(char *cell, size_t room, const access_record &rec) {
    std::snprintf(cell, room, "%s%d $%06X=%X", rec.is_write ? "W" : "R", rec.size * 8, rec.address, rec.value);
}

// Must run before the next replay, because it reads the record, the access log and the PC ring
// left by the current one.
void print_report(uint32_t entry, uint64_t steps, uint64_t stepped, const machine_state &native,
                  const machine_state &interp) {
    std::fprintf(stderr, "[verify] MISMATCH in block entered at $%06X (%llu instructions)\n", entry,
                 (unsigned long long)steps);
    if (replay_mismatch) {
        std::fprintf(stderr, "  bus: %s\n", replay_message);
        // Rows run to the longer of the two logs, and a side that has run out prints an empty
        // cell.
        const uint64_t m = replay_native_count > replay_interp_count ? replay_native_count : replay_interp_count;
        for (uint64_t r = 0; r < m && r < interp_log_rows; r++) {
            char native_cell[48] = "", interp_cell[48] = "";
            if (r < replay_native_count) describe(native_cell, sizeof native_cell, replay_native_log[r]);
            if (r < replay_interp_count) describe(interp_cell, sizeof interp_cell, replay_interp_log[r]);
            std::fprintf(stderr, "    native %-24s interp %s\n", native_cell, interp_cell);
        }
    }
    for (int i = 0; i < 8; i++) {
        if (native.r[i] != interp.r[i])
            std::fprintf(stderr, "  D%d native %08X interp %08X\n", i, native.r[i], interp.r[i]);
        if (native.r[8 + i] != interp.r[8 + i])
            std::fprintf(stderr, "  A%d native %08X interp %08X\n", i, native.r[8 + i], interp.r[8 + i]);
    }
    if (native.pc != interp.pc) std::fprintf(stderr, "  PC native %06X interp %06X\n", native.pc, interp.pc);
    if (native.other_sp != interp.other_sp)
        std::fprintf(stderr, "  other SP native %08X interp %08X\n", native.other_sp, interp.other_sp);
    if (sr_of(native) != sr_of(interp))
        std::fprintf(stderr, "  SR native %04X interp %04X (XNZVC)\n", sr_of(native), sr_of(interp));
    char text[M68K_DISASM_MAX];
    // Starts at the oldest PC still in the ring: after 50 steps, j runs from 2 to 49 and reads
    // slots 2 to 47, then 0 and 1.
    for (uint64_t j = stepped > pc_ring_size ? stepped - pc_ring_size : 0; j < stepped; j++) {
        const uint32_t pc = verify_pc_ring[j % pc_ring_size];
        m68k_disassemble(text, pc, M68K_CPU_TYPE_68000);
        std::fprintf(stderr, "    %06X  %s\n", pc, text);
    }
}

}  // namespace

uint32_t verify_log_read(uint32_t address, uint32_t size) {
    const uint32_t a = address & 0xFFFFFF;
    // Logged before the matching, so the access that causes a difference also shows in the
    // report's table; a read is logged with value 0.
    log_interp_access(0, size, a, 0);
    if (replay_pos >= replay_native_count) {
        bus_difference("interpreter read%d $%06X after native's last access", int(size * 8), a);
        return 0;
    }
    const access_record &rec = replay_native_log[replay_pos];
    // Order matters as well as content: the read must be the very next native access, of the same
    // size. The value handed back is the one native saw, so a device is not read a second time.
    if (!rec.is_write && rec.address == a && rec.size == size) {
        replay_pos += 1;
        return rec.value;
    }
    bus_difference("interpreter read%d $%06X where native did %s%d $%06X", int(size * 8), a, kind_of(rec),
                   rec.size * 8, rec.address);
    return 0;
}

void verify_log_write(uint32_t address, uint32_t size, uint32_t value) {
    const uint32_t a = address & 0xFFFFFF;
    // Drops bits above the access size before comparing: a byte write of 0x1234 is matched as
    // 0x34.
    const uint32_t v = value & (size == 1 ? 0xFFu : 0xFFFFu);
    log_interp_access(1, size, a, v);
    if (replay_pos >= replay_native_count) {
        bus_difference("interpreter write%d $%06X=%X after native's last access", int(size * 8), a, v);
        return;
    }
    const access_record &rec = replay_native_log[replay_pos];
    if (rec.is_write && rec.address == a && rec.size == size && rec.value == v) {
        replay_pos += 1;
        return;
    }
    bus_difference("interpreter write%d $%06X=%X where native did %s%d $%06X=%X", int(size * 8), a, v,
                   kind_of(rec), rec.size * 8, rec.address, rec.value);
}

void verify_replay(recompiled_routine routine) {
    // 1-3: the native call on empty page tables, every access recorded.
    const machine_state start = take_state();
    const uint64_t start_count = cpu_state.instruction_count;
    divert_pages();
    routine();
    const access_record *log;
    const uint64_t log_count = restore_pages(&log);
    // Has to be saved before put_state(start) overwrites the registers that the routine left.
    const machine_state native = take_state();
    const int64_t native_clock = cpu_state.cycle_count;
    const uint64_t steps = cpu_state.instruction_count - start_count;

    // 4-6: the interpreter from the same start, with no interrupt request.
    // The counters keep the native values; the replay adds to neither.
    put_state(start);
    cpu_state_to_interpreter();
    // Must follow cpu_state_to_interpreter, which sets the level from irq_pending; otherwise the
    // replay could enter an interrupt that the native call did not.
    m68k_set_irq(0);
    replay_native_log = log;
    replay_native_count = log_count;
    replay_pos = 0;
    replay_mismatch = 0;
    replay_message[0] = '\0';
    replay_interp_count = 0;
    // From here the kit's data reads and writes go to the record, so the replay's writes do not
    // reach memory again.
    replay_active = 1;

    // 7-8: as many instructions as the routine counted, one at a time.
    uint64_t stepped = 0;
    // A STOP or HALT ends the replay early; native accesses it did not reach then show up as a
    // count difference below.
    while (stepped < steps && !interp_is_stopped()) {
        // Taken before the step, since executing the instruction moves the PC.
        verify_pc_ring[stepped % pc_ring_size] = m68k_get_reg(nullptr, M68K_REG_PC);
        m68k_execute(1);
        stepped += 1;
    }
    replay_active = 0;
    cpu_state_from_interpreter();
    const machine_state interp = take_state();

    // 9-10: the decision and the report.
    bool differs = replay_mismatch != 0;
    // Catches an interpreter that made too few accesses: with 5 recorded and 3 matched, no
    // callback has complained, yet replay_pos is 3. Extra accesses were already caught when they
    // happened.
    if (!differs && replay_pos != replay_native_count) {
        replay_mismatch = 1;
        std::snprintf(replay_message, sizeof replay_message, "interpreter made %zu accesses, native %zu",
                      size_t(replay_pos), size_t(replay_native_count));
        differs = true;
    }
    if (!differs) differs = results_differ(native, interp);
    if (differs) {
        verify_mismatches += 1;
        // The count is raised first, so the 20th mismatch is printed and the 21st is only counted.
        if (verify_mismatches <= reported_mismatches) print_report(start.pc, steps, stepped, native, interp);
    }

    // 11: the native result stands.
    put_state(native);
    // Restored separately because machine_state does not hold the clock.
    cpu_state.cycle_count = native_clock;
    verify_blocks += 1;
}
