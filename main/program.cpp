// Program entry: this build's game and its entry table.
#include "main/main.h"
#include "routines/routines.h"

static const game_descriptor vantreel = {
    "vantreel",
    "Duskwarden",
    0x500000,
    {{"game-p1.rom", 0, 0, 0x100000, 1}, {"game-p2.rom", 0, 0x100000, 0x400000, 1}},
    0x2800000,
    {{"game-c1.rom", "game-c2.rom"}, {"game-c3.rom", "game-c4.rom"}, {"game-c5.rom", "game-c6.rom"}},
    "game-s1.rom",
    "game-m1.rom",
    {"game-v1.rom", "game-v2.rom", "game-v3.rom", "game-v4.rom"},
};

int main(int argc, char **argv) { return runtime_main(argc, argv, &vantreel, entry_table, entry_count); }
