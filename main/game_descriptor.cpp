// This build's game: which files make up its ROM set and how they are laid out.
#include "main/main.h"

const game_descriptor vantreel_game = {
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
