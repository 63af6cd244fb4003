// The entry table of this build: no recompiled routines are linked in, so the
// interpreter runs everything.
#include "routines/routines.h"

const routine_entry *const entry_table = nullptr;
const uint64_t entry_count = 0;
