// Executive internals shared by the state block, the dispatch loop, the
// interpreter bridge, the verify replay, the reports and their tests.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>
#include "exec/exec.h"
#include "kits/m68k/m68k.h"
#include "memory/memory.h"

// ---- 68000 memory as the executive's own frames reach it ------------------
// Same rule as a routine's access: bits 24-31 ignored, a word at an odd
// address made at the even address below, the live page entry read at the
// moment of the access, the bus slow path when it is null. Pages hold
// big-endian words; the host loads them whole and swaps the bytes.

static_assert(std::endian::native == std::endian::little, "word accesses swap bytes for a little-endian host");

inline uint16_t exec_read16(uint32_t address) {
    const uint32_t e = address & 0xFFFFFE;
    if (const uint8_t *p = page_read[e >> 16]) {
        uint16_t w;
        std::memcpy(&w, p + (e & 0xFFFF), sizeof w);
        return uint16_t(w << 8 | w >> 8);
    }
    return bus_read16(e);
}

inline void exec_write16(uint32_t address, uint16_t value) {
    const uint32_t e = address & 0xFFFFFE;
    if (uint8_t *p = page_write[e >> 16]) {
        const uint16_t w = uint16_t(value << 8 | value >> 8);
        std::memcpy(p + (e & 0xFFFF), &w, sizeof w);
        return;
    }
    bus_write16(e, value);
}

// High word (lower address) first.
inline uint32_t exec_read32(uint32_t address) {
    const uint32_t hi = exec_read16(address);
    return hi << 16 | exec_read16(address + 2);
}

// ---- status register and exception entry ----------------------------------

// T<<15 | S<<13 | mask<<8 | X<<4 | N<<3 | Z<<2 | V<<1 | C
uint16_t sr_image();
// Splits an SR image into the eight bytes from flag_x to int_mask, S
// included, without exchanging the stack pointers.
inline void store_sr_bytes(uint16_t sr) {
    cpu_state.flag_t = (sr >> 15) & 1;
    cpu_state.flag_s = (sr >> 13) & 1;
    cpu_state.int_mask = (sr >> 8) & 7;
    cpu_state.flag_x = (sr >> 4) & 1;
    cpu_state.flag_n = (sr >> 3) & 1;
    cpu_state.flag_z = (sr >> 2) & 1;
    cpu_state.flag_v = (sr >> 1) & 1;
    cpu_state.flag_c = sr & 1;
}
// Interrupt entry at level 1-3: mask = level, frame pushed, autovector
// loaded, 44 clocks, stop state left.
void cpu_take_interrupt(int level);

// ---- dispatch -------------------------------------------------------------

// A slot belongs to the row that filled it: its routine runs only for a PC
// equal, in all 32 bits, to that row's address.
struct dispatch_slot {
    recompiled_routine routine;
    uint64_t address;
};

constexpr uint32_t dispatch_low_slots = 524288;   // 0x000000-0x0FFFFF
constexpr uint32_t dispatch_bank_slots = 524288;  // 0x200000-0x2FFFFF
constexpr uint32_t dispatch_bios_slots = 65536;   // 0xC00000-0xCFFFFF, folded
constexpr uint32_t miss_bits = dispatch_low_slots + dispatch_bank_slots + dispatch_bios_slots;
constexpr uint32_t miss_list_size = 65536;
constexpr uint32_t profile_rows = 4096;

extern dispatch_slot dispatch_low[dispatch_low_slots];
extern dispatch_slot dispatch_bank[dispatch_bank_slots];
extern dispatch_slot dispatch_bios[dispatch_bios_slots];

extern uint8_t miss_bitmap[miss_bits / 8];
extern uint32_t miss_list[miss_list_size];
extern uint64_t miss_count;

struct profile_slot {
    uint32_t pc;     // where an interpreter stretch began
    uint64_t count;  // instructions interpreted from it; 0: empty row
};
extern profile_slot profile_table[profile_rows];

extern uint64_t native_blocks;
extern uint64_t interpreted_instructions;
extern int32_t interpreter_only;
extern int32_t verify_mode;

// The routine that the dispatch rule finds for pc, or null.
recompiled_routine routine_for(uint32_t pc);
// Records pc as a missed entry point once per dispatch slot.
void note_miss(uint32_t pc);
void profile_add(uint32_t pc, uint64_t count);

// Requested level of irq_pending: 3, 2, 1 by its highest set bit, or 0.
inline int requested_irq_level() {
    if (irq_pending & 4) return 3;
    if (irq_pending & 2) return 2;
    if (irq_pending & 1) return 1;
    return 0;
}

// ---- interpreter bridge ---------------------------------------------------

extern int32_t interpreter_active;
void cpu_state_to_interpreter();
void cpu_state_from_interpreter();
// The kit's stop word: bit 0 STOP, bit 1 HALT. Read before every stepped
// instruction, so kept inline.
inline int interp_is_stopped() { return m68k_stop_word != 0 ? 1 : 0; }
inline void interp_clear_stopped() { m68k_stop_word = 0; }
inline void interp_set_stopped() { m68k_stop_word = M68K_STOP_STOPPED; }

// ---- verify replay --------------------------------------------------------

// Runs one call of routine under verification in place of the plain call.
void verify_replay(recompiled_routine routine);
extern uint64_t verify_blocks;
extern uint64_t verify_mismatches;
// Set while the replay runs the interpreter: its data callbacks then serve
// reads from the native record and match writes against it (size in bytes).
extern int32_t replay_active;
uint32_t verify_log_read(uint32_t address, uint32_t size);
void verify_log_write(uint32_t address, uint32_t size, uint32_t value);

// ---- reports --------------------------------------------------------------

// Sort order of the missed entry points, for qsort: -1, 0 or 1.
int compare_u32(const void *a, const void *b);
