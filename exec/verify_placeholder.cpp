// Stand-in for the verify replay until it is built: the routine runs
// directly, as without --verify, and nothing is checked or counted.
#include "exec/exec_internal.h"

uint64_t verify_blocks;
uint64_t verify_mismatches;

void verify_replay(recompiled_routine routine) { routine(); }
