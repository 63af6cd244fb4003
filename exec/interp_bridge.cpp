// The bridge to the 68000 interpreter kit: moving the state in and out
// around each stretch, the interrupt level, the stop word, and the memory
// callbacks that put the kit on the same page tables and bus slow paths as
// the recompiled routines.
#include "exec/exec_internal.h"
#include "kits/m68k/m68k.h"

int32_t interpreter_active;

void cpu_state_to_interpreter() {
    // The kit's SR write sets S without moving stack pointers, so SR goes
    // first and the stack pointers after it.
    m68k_set_reg(M68K_REG_SR, sr_image());
    for (int i = 0; i < 8; i++) m68k_set_reg(M68K_REG_D0 + i, cpu_state.d[i]);
    for (int i = 0; i < 8; i++) m68k_set_reg(M68K_REG_A0 + i, cpu_state.a[i]);
    m68k_set_reg(cpu_state.flag_s ? M68K_REG_USP : M68K_REG_SSP, cpu_state.other_sp);
    m68k_set_reg(M68K_REG_PC, cpu_state.pc);
    if (cpu_state.stopped)
        interp_set_stopped();
    else
        interp_clear_stopped();
    interpreter_active = 1;
    m68k_set_irq(unsigned(requested_irq_level()));
}

void cpu_state_from_interpreter() {
    interpreter_active = 0;
    // Both stack pointers come from the kit next, so no exchange here.
    store_sr_bytes(uint16_t(m68k_get_reg(nullptr, M68K_REG_SR)));
    for (int i = 0; i < 8; i++) cpu_state.d[i] = m68k_get_reg(nullptr, M68K_REG_D0 + i);
    for (int i = 0; i < 8; i++) cpu_state.a[i] = m68k_get_reg(nullptr, M68K_REG_A0 + i);
    cpu_state.other_sp = m68k_get_reg(nullptr, cpu_state.flag_s ? M68K_REG_USP : M68K_REG_SSP);
    cpu_state.pc = m68k_get_reg(nullptr, M68K_REG_PC);
    // A HALT reads as stopped; the next transfer in writes STOP alone.
    cpu_state.stopped = uint8_t(interp_is_stopped());
}

void sync_interpreter_irq() {
    if (interpreter_active) m68k_set_irq(unsigned(requested_irq_level()));
}

// ---- memory callbacks -----------------------------------------------------

static unsigned read8(unsigned address) {
    const uint32_t a = address & 0xFFFFFF;
    if (const uint8_t *p = page_read[a >> 16]) return p[a & 0xFFFF];
    return bus_read8(a);
}

static void write8(unsigned address, unsigned value) {
    const uint32_t a = address & 0xFFFFFF;
    if (uint8_t *p = page_write[a >> 16]) {
        p[a & 0xFFFF] = uint8_t(value);
        return;
    }
    bus_write8(a, value & 0xFF);
}

// Memory only, never a device.
static unsigned peek32(unsigned address) {
    const unsigned hi = peek16(address);
    return hi << 16 | peek16(address + 2);
}

// During a verify replay a long read is two word reads served from the
// native record, high half first.
static unsigned replay_read32(unsigned address) {
    const unsigned hi = verify_log_read(address, 2);
    return hi << 16 | verify_log_read((address + 2) & 0xFFFFFF, 2);
}

extern "C" {

unsigned int m68k_read_memory_8(unsigned int address) {
    if (replay_active) return verify_log_read(address, 1);
    return read8(address);
}
unsigned int m68k_read_memory_16(unsigned int address) {
    if (replay_active) return verify_log_read(address, 2);
    return exec_read16(address);
}
unsigned int m68k_read_memory_32(unsigned int address) {
    if (replay_active) return replay_read32(address);
    return exec_read32(address);
}

void m68k_write_memory_8(unsigned int address, unsigned int value) {
    if (replay_active) return verify_log_write(address, 1, value);
    write8(address, value);
}
void m68k_write_memory_16(unsigned int address, unsigned int value) {
    if (replay_active) return verify_log_write(address, 2, value);
    exec_write16(address, uint16_t(value));
}
void m68k_write_memory_32(unsigned int address, unsigned int value) {
    if (replay_active) {
        verify_log_write(address, 2, value >> 16);
        verify_log_write(address + 2, 2, value & 0xFFFF);
        return;
    }
    exec_write16(address, uint16_t(value >> 16));
    exec_write16(address + 2, uint16_t(value));
}

unsigned int m68k_read_immediate_16(unsigned int address) {
    if (replay_active) return peek16(address);
    return exec_read16(address);
}
unsigned int m68k_read_immediate_32(unsigned int address) {
    if (replay_active) return peek32(address);
    return exec_read32(address);
}

// PC-relative data reads are data reads, in a replay too.
unsigned int m68k_read_pcrelative_8(unsigned int address) { return m68k_read_memory_8(address); }
unsigned int m68k_read_pcrelative_16(unsigned int address) { return m68k_read_memory_16(address); }
unsigned int m68k_read_pcrelative_32(unsigned int address) { return m68k_read_memory_32(address); }

// The reports' disassembly reads memory only, never a device: a device read
// can have side effects (a sound-reply read runs the sound processor), and
// printing a report must not change the machine.
unsigned int m68k_read_disassembler_16(unsigned int address) { return peek16(address); }
unsigned int m68k_read_disassembler_32(unsigned int address) { return peek32(address); }

}  // extern "C"
