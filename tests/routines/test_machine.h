// A small Corvane-shaped memory for routine tests: a 1 MB program ROM in
// pages 0x00-0x0F and 64 KB of work RAM mirrored over pages 0x10-0x1F; every
// other page is null, so its accesses take the bus slow paths.
#pragma once
#include <cstdint>
#include <string>
#include "exec/exec.h"

extern uint8_t test_rom[0x100000];
extern uint8_t test_ram[0x10000];

// Clears ROM, RAM and cpu_state and installs the pages above.
void test_machine_reset();
// Loads a program image at ROM address 0; false (with a message) on failure.
bool test_load_program(const std::string &path);

uint32_t ram_read16(uint32_t address);
uint32_t ram_read32(uint32_t address);
void ram_write16(uint32_t address, uint32_t value);
void ram_write32(uint32_t address, uint32_t value);

// Puts the executive on the loaded program with this entry table (the
// interpreter runs everything when interpreter_only is set) and resets the
// 68000 from the program's vectors.
void test_start(const routine_entry *table, uint64_t count, int interpreter_only);
// Runs the executive in slices of `slice` clocks until the 68000 stops;
// false when `limit` clocks pass first.
bool test_run_to_stop(int64_t slice, int64_t limit);

// The SR image of cpu_state.
uint32_t test_sr_image();
