/*
 * Builds a bare 68000 memory from two global byte arrays and drives the executive on it until the
 * processor stops. The calls must come in the order reset, load, start, run, since the reset wipes
 * the ROM that the load fills and the start needs its vectors. Words are put together byte by
 * byte, high byte first, so the results do not depend on the host's byte order.
 */
#include "tests/routines/test_machine.h"
#include <cstdio>
#include <cstring>
#include "exec/exec.h"
#include "memory/memory.h"

uint8_t test_rom[0x100000];
uint8_t test_ram[0x10000];

void test_machine_reset() {
    std::memset(test_rom, 0, sizeof test_rom);
    std::memset(test_ram, 0, sizeof test_ram);
    cpu_state = {};
    // All pages are nulled first so that none is left from an earlier setup. ROM pages get no
    // write pointer, so writes to them take the slow path.
    for (int i = 0; i < 256; i++) page_read[i] = page_write[i] = nullptr;
    for (int i = 0x00; i < 0x10; i++) page_read[i] = test_rom + i * 0x10000;
    for (int i = 0x10; i < 0x20; i++) page_read[i] = page_write[i] = test_ram;
}

bool test_load_program(const std::string &path) {
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) {
        std::fprintf(stderr, "error: cannot open %s\n", path.c_str());
        return false;
    }
    size_t n = std::fread(test_rom, 1, sizeof test_rom, f);
    std::fclose(f);
    // The image must be longer than the 8 bytes of the two reset vectors.
    return n > 8;
}

uint32_t ram_read16(uint32_t address) {
    uint32_t o = address & 0xFFFE;
    return (uint32_t)test_ram[o] << 8 | test_ram[o + 1];
}
uint32_t ram_read32(uint32_t address) { return ram_read16(address) << 16 | ram_read16(address + 2); }
void ram_write16(uint32_t address, uint32_t value) {
    uint32_t o = address & 0xFFFE;
    test_ram[o] = (uint8_t)(value >> 8);
    test_ram[o + 1] = (uint8_t)value;
}
void ram_write32(uint32_t address, uint32_t value) {
    ram_write16(address, value >> 16);
    ram_write16(address + 2, value);
}

void test_start(const routine_entry *table, uint64_t count, int interpreter_only) {
    init_dispatch(table, count, interpreter_only);
    irq_pending = 0;
    cpu_reset();
}

bool test_run_to_stop(int64_t slice, int64_t limit) {
    while (!cpu_state.stopped) {
        // The limit is tested between slices, so a run can pass it by about a slice.
        if (cpu_state.cycle_count >= limit) return false;
        cpu_run_until(cpu_state.cycle_count + slice);
    }
    return true;
}

uint32_t test_sr_image() {
    // S, mask 7 and N give $2000 + $0700 + $08 = $2708. Nothing is masked here, so each flag must
    // hold exactly 0 or 1.
    return (uint32_t)cpu_state.flag_t << 15 | (uint32_t)cpu_state.flag_s << 13 | (uint32_t)cpu_state.int_mask << 8 |
           (uint32_t)cpu_state.flag_x << 4 | (uint32_t)cpu_state.flag_n << 3 | (uint32_t)cpu_state.flag_z << 2 |
           (uint32_t)cpu_state.flag_v << 1 | cpu_state.flag_c;
}
