// Entry table of the broken units.
#include "exec/exec.h"

// These must match the definitions in broken_units.cpp; a name without one fails at link time.
void broken_000400();
void broken_00040A();
void broken_000412();
void broken_00041C();
void broken_000424();
void broken_000430();
void broken_000448();
void broken_000480();
void broken_00048C();
void broken_000492();
void broken_0004C0();
void broken_0004C8();
void broken_0004D0();
void broken_0004D8();
void broken_0004E2();
void broken_0004EA();
void broken_0004F4();

// A const at namespace scope is private to its file in C++. Declaring both extern first lets other
// files link to them.
extern const routine_entry broken_entry_table[];
extern const uint64_t broken_entry_count;

// 0x000448 and 0x00044A share one function, which picks its starting point from the PC.
const routine_entry broken_entry_table[] = {
    {0x000400, broken_000400}, {0x00040A, broken_00040A}, {0x000412, broken_000412}, {0x00041C, broken_00041C},
    {0x000424, broken_000424}, {0x000430, broken_000430}, {0x000448, broken_000448}, {0x00044A, broken_000448},
    {0x000480, broken_000480}, {0x00048C, broken_00048C}, {0x000492, broken_000492}, {0x0004C0, broken_0004C0},
    {0x0004C8, broken_0004C8}, {0x0004D0, broken_0004D0}, {0x0004D8, broken_0004D8}, {0x0004E2, broken_0004E2},
    {0x0004EA, broken_0004EA}, {0x0004F4, broken_0004F4},
};
// Follows the table by itself: 18 rows for 17 functions.
const uint64_t broken_entry_count = sizeof broken_entry_table / sizeof broken_entry_table[0];
