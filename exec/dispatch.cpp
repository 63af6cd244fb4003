// The executive: dispatch tables built from the entry table, the loop that
// runs the 68000 up to a clock deadline with interrupts taken between runs,
// the interpreter stretches, and the records of missed entry points and of
// what the interpreter ran.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "exec/exec_internal.h"
#include "kits/m68k/m68k.h"

uint8_t irq_pending;

dispatch_slot dispatch_low[dispatch_low_slots];
dispatch_slot dispatch_bank[dispatch_bank_slots];
dispatch_slot dispatch_bios[dispatch_bios_slots];

uint8_t miss_bitmap[miss_bits / 8];
uint32_t miss_list[miss_list_size];
uint64_t miss_count;
profile_slot profile_table[profile_rows];

uint64_t native_blocks;
uint64_t interpreted_instructions;
int32_t interpreter_only;
int32_t verify_mode;

namespace {

constexpr uint32_t bank_bit_base = dispatch_low_slots;
constexpr uint32_t bios_bit_base = dispatch_low_slots + dispatch_bank_slots;
constexpr int64_t interpreter_slice = 100000;

// Slot of a row address (cut to 24 bits and folded), with its miss bit.
[[gnu::always_inline]] inline dispatch_slot *slot_of_address(uint32_t a, uint32_t *bit) {
    if (a <= 0x0FFFFF) {
        *bit = a / 2;
        return &dispatch_low[a / 2];
    }
    if (a >= 0x200000 && a <= 0x2FFFFF) {
        *bit = bank_bit_base + (a - 0x200000) / 2;
        return &dispatch_bank[(a - 0x200000) / 2];
    }
    if (a >= 0xC00000 && a < 0xD00000) {
        *bit = bios_bit_base + (a / 2) % dispatch_bios_slots;
        return &dispatch_bios[(a / 2) % dispatch_bios_slots];
    }
    return nullptr;
}

// Slot of a running PC: odd PCs have none, and the bank window has none
// while a bank other than 0 is selected (the routines were made from bank 0).
[[gnu::always_inline]] inline dispatch_slot *slot_of_pc(uint32_t p, uint32_t *bit) {
    if (p & 1) return nullptr;
    if (p >= 0x200000 && p <= 0x2FFFFF) {
        if (current_bank() != 0) return nullptr;
        *bit = bank_bit_base + (p - 0x200000) / 2;
        return &dispatch_bank[(p - 0x200000) / 2];
    }
    return slot_of_address(p & 0xFFFFFE, bit);
}

// Marks the slot's bit and lists pc, once per slot, while the list has room.
void record_miss(uint32_t pc, uint32_t bit) {
    uint8_t &byte = miss_bitmap[bit / 8];
    const uint8_t mask = uint8_t(1u << (bit % 8));
    if (byte & mask) return;
    byte |= mask;
    if (miss_count < miss_list_size) miss_list[miss_count++] = pc & 0xFFFFFE;
}

// One instruction at a time, so that the stretch ends at the first even
// address that has a routine.
void mixed_stretch() {
    cpu_state_to_interpreter();
    const uint32_t e = cpu_state.pc;
    if (!(e & 1)) note_miss(e);
    const uint64_t before = interpreted_instructions;
    uint32_t prev = e;
    while (cpu_state.cycle_count < cpu_state.run_deadline) {
        if (interp_is_stopped()) break;
        cpu_state.cycle_count += m68k_execute(1);
        interpreted_instructions += 1;
        const uint32_t p = m68k_get_reg(nullptr, M68K_REG_PC);
        uint32_t bit;
        // One lookup serves the end of the stretch and the miss rule.
        if (const dispatch_slot *slot = slot_of_pc(p, &bit)) {
            if (slot->routine) {
                if (slot->address == p) break;
            } else if (p < prev || p > uint32_t(prev + 10)) {
                // Falling through or a short forward branch is not a new entry.
                record_miss(p, bit);
            }
        }
        if (cpu_state.cycle_count >= cpu_state.run_deadline) break;
        prev = p;
    }
    profile_add(e, interpreted_instructions - before);
    cpu_state_from_interpreter();
}

// Long slices with no per-instruction work; the deadline is read afresh for
// every slice, since a device may lower it inside one.
void interpreter_only_stretch() {
    cpu_state_to_interpreter();
    while (cpu_state.cycle_count < cpu_state.run_deadline && !interp_is_stopped()) {
        const int64_t left = cpu_state.run_deadline - cpu_state.cycle_count;
        cpu_state.cycle_count += m68k_execute(int(left < interpreter_slice ? left : interpreter_slice));
    }
    cpu_state_from_interpreter();
}

}  // namespace

void init_dispatch(const routine_entry *rows, uint64_t count, int32_t interpreter_only_mode) {
    std::memset(dispatch_low, 0, sizeof dispatch_low);
    std::memset(dispatch_bank, 0, sizeof dispatch_bank);
    std::memset(dispatch_bios, 0, sizeof dispatch_bios);
    std::memset(miss_bitmap, 0, sizeof miss_bitmap);
    interpreter_only = interpreter_only_mode;
    for (uint64_t i = 0; i < count; i++) {
        uint32_t bit;
        dispatch_slot *slot = slot_of_address(uint32_t(rows[i].address) & 0xFFFFFE, &bit);
        if (!slot) continue;
        slot->routine = rows[i].routine;
        slot->address = rows[i].address;
    }
    m68k_init();
    m68k_set_cpu_type(M68K_CPU_TYPE_68000);
}

void set_verify_mode(int32_t on) { verify_mode = on; }

recompiled_routine routine_for(uint32_t pc) {
    uint32_t bit;
    const dispatch_slot *slot = slot_of_pc(pc, &bit);
    if (!slot || !slot->routine || slot->address != pc) return nullptr;
    return slot->routine;
}

void note_miss(uint32_t pc) {
    uint32_t bit;
    const dispatch_slot *slot = slot_of_pc(pc, &bit);
    if (slot && !slot->routine) record_miss(pc, bit);
}

void profile_add(uint32_t pc, uint64_t count) {
    uint32_t i = (pc * 0x9E3779B1u) & (profile_rows - 1);
    for (uint32_t tries = 0; tries < profile_rows; tries++) {
        profile_slot &row = profile_table[i];
        if (row.count == 0) {
            row.pc = pc;
            row.count = count;
            return;
        }
        if (row.pc == pc) {
            row.count += count;
            return;
        }
        i = (i + 1) & (profile_rows - 1);
    }
}

void cpu_run_until(int64_t target) {
    cpu_state.run_deadline = target;
    while (cpu_state.cycle_count < cpu_state.run_deadline) {
        const int level = requested_irq_level();
        if (cpu_state.int_mask < level) {
            // The handler is dispatched without testing the deadline again.
            cpu_take_interrupt(level);
        } else if (cpu_state.stopped) {
            cpu_state.cycle_count = cpu_state.run_deadline;
            return;
        }
        const recompiled_routine routine = interpreter_only ? nullptr : routine_for(cpu_state.pc);
        if (routine) {
            if (verify_mode)
                verify_replay(routine);
            else
                routine();
            native_blocks += 1;
        } else if (interpreter_only) {
            interpreter_only_stretch();
        } else {
            mixed_stretch();
        }
    }
}

void cpu_stop_by(int64_t clock) {
    if (clock >= cpu_state.run_deadline) return;
    cpu_state.run_deadline = clock;
    if (interpreter_active) m68k_end_timeslice();
}

void fatal_bad_entry(uint32_t pc) {
    std::fprintf(stderr, "fatal: recompiled routine entered at $%06X, which it does not contain\n", pc);
    std::abort();
}
