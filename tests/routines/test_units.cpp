// Entry tables of the test units, one row per entry address, ascending, as
// the recompiler's generated table is.
#include "tests/routines/test_units.h"

// The units take no arguments and return nothing: the entry address and all registers pass through
// cpu_state.
void mixed_000400();
void mixed_000414();
void mixed_000428();
void mixed_00045A();
void mixed_000462();
void mixed_00047A();
void mixed_00048C();
void mixed_0004B0();
void mixed_0004B6();
void mixed_0004C2();
void mixed_0004C6();
void mixed_0004CA();
void mixed_0004D0();

// Several rows may name one function, because a routine can be entered at its start, at a return
// point or at a loop head. The table has external linkage through the extern declaration in
// test_units.h; without that include, const would make it private to this file.
const routine_entry mixed_entry_table[] = {
    {0x000400, mixed_000400},
    {0x00040A, mixed_000400},
    {0x000414, mixed_000414},
    {0x000418, mixed_000414},
    {0x000422, mixed_000414},
    {0x000428, mixed_000428},
    {0x000434, mixed_000428},
    {0x000438, mixed_000428},
    {0x00043C, mixed_000428},
    {0x000440, mixed_000428},
    {0x00044E, mixed_000428},
    {0x00045A, mixed_00045A},
    {0x000462, mixed_000462},
    {0x00046C, mixed_000462},
    {0x00047A, mixed_00047A},
    {0x000484, mixed_00047A},
    {0x00048C, mixed_00048C},
    {0x0004B0, mixed_0004B0},
    {0x0004B6, mixed_0004B6},
    {0x0004B8, mixed_0004B6},
    {0x0004BA, mixed_0004B6},
    {0x0004BC, mixed_0004B6},
    {0x0004BE, mixed_0004B6},
    {0x0004C0, mixed_0004B6},
    {0x0004C2, mixed_0004C2},
    {0x0004C6, mixed_0004C6},
    {0x0004CA, mixed_0004CA},
    {0x0004D0, mixed_0004D0},
};
// The count has to be computed here, where the array's size is known; the header declares the
// array without a bound. It follows added rows by itself.
const uint64_t mixed_entry_count = sizeof mixed_entry_table / sizeof mixed_entry_table[0];

void cases_000400();
void cases_0004C8();
void cases_0004E0();
void cases_0004F4();
void cases_0004FC();
void cases_000504();
void cases_00050C();
void cases_000510();
void cases_000514();
void cases_000518();
void cases_00051C();
void cases_000524();
void cases_00052A();
void cases_00053A();
void cases_00053C();
void cases_000542();
void cases_000548();

// The rows from $000400 to $0004BA match the labels in cases_000400, which picks the label from
// cpu_state.pc. A row without such a label would end in fatal_bad_entry, and a return point
// without a row would not be found as a native entry. $0004C4, where the driver ends, has no row,
// so the STOP there goes to the interpreter.
const routine_entry cases_entry_table[] = {
    {0x000400, cases_000400},
    {0x000412, cases_000400},
    {0x00041A, cases_000400},
    {0x000430, cases_000400},
    {0x000442, cases_000400},
    {0x00044A, cases_000400},
    {0x000456, cases_000400},
    {0x000462, cases_000400},
    {0x00046C, cases_000400},
    {0x00047A, cases_000400},
    {0x000484, cases_000400},
    {0x00048C, cases_000400},
    {0x000496, cases_000400},
    {0x0004A0, cases_000400},
    {0x0004A6, cases_000400},
    {0x0004AA, cases_000400},
    {0x0004AE, cases_000400},
    {0x0004B6, cases_000400},
    {0x0004BA, cases_000400},
    {0x0004C8, cases_0004C8},
    {0x0004E0, cases_0004E0},
    {0x0004F4, cases_0004F4},
    {0x0004FC, cases_0004FC},
    {0x000504, cases_000504},
    {0x00050C, cases_00050C},
    {0x00050E, cases_00050C},
    {0x000510, cases_000510},
    {0x000512, cases_000510},
    {0x000514, cases_000514},
    {0x000516, cases_000514},
    {0x000518, cases_000518},
    {0x00051A, cases_000518},
    {0x00051C, cases_00051C},
    {0x000522, cases_00051C},
    {0x000524, cases_000524},
    {0x00052A, cases_00052A},
    {0x000530, cases_00052A},
    {0x000534, cases_00052A},
    {0x000538, cases_00052A},
    {0x00053A, cases_00053A},
    {0x00053C, cases_00053C},
    {0x000542, cases_000542},
    {0x000548, cases_000548},
};
// A row count, not a byte count; it is passed to test_start along with the table.
const uint64_t cases_entry_count = sizeof cases_entry_table / sizeof cases_entry_table[0];

// ROUTINES_TEST_PROGRAMS must come from the build as a directory without a trailing slash; "cases"
// then gives that directory plus "/cases.bin".
std::string test_program_path(const std::string &name) { return std::string(ROUTINES_TEST_PROGRAMS) + "/" + name + ".bin"; }
std::string test_symbols_path(const std::string &name) { return std::string(ROUTINES_TEST_PROGRAMS) + "/" + name + ".sym"; }
