// The entry tables of the hand-written units of programs/mixed.s and
// programs/cases.s, and where the assembled programs are.
#pragma once
#include <cstdint>
#include <string>
#include "exec/exec.h"

extern const routine_entry mixed_entry_table[];
extern const uint64_t mixed_entry_count;
extern const routine_entry cases_entry_table[];
extern const uint64_t cases_entry_count;

// Path of an assembled program (mixed, cases) and of its symbol list.
std::string test_program_path(const std::string &name);
std::string test_symbols_path(const std::string &name);
