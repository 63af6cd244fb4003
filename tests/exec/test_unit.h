// The executive tests' own entry table and routines.
#pragma once
#include <cstdint>
#include "exec/exec.h"

void routine_native_loop();
void routine_level2_handler();
void routine_native_device_stop();
void routine_bank_loop();
void routine_bios_start();

extern const routine_entry test_entry_table[];
extern const uint64_t test_entry_count;
