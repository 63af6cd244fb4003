// Placeholder until start-up and the frame loop are built.
#include "main/main.h"
#include <cstdio>

int64_t frame_start_clock;

int runtime_main(int, char **, const game_descriptor *game, const routine_entry *, uint64_t entry_count) {
    std::fprintf(stderr, "[tavrinox] %s: %zu recompiled entry points\n", game->id, (size_t)entry_count);
    return 0;
}
