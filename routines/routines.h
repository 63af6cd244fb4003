// Recompiled routines: the entry table that the program entry hands on.
#pragma once
#include <cstdint>
#include "exec/exec.h"

extern const routine_entry *const entry_table;
extern const uint64_t entry_count;
