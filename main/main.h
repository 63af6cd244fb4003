// Start-up and frame loop: the game descriptor, the shared per-frame records
// and the program entry.
#pragma once
#include <cstdint>
#include "main/input_state.h"  // input_state, input_index (input_state.h)

struct routine_entry;

struct rom_chunk {
    const char *file;  // null ends the list
    uint32_t file_offset;
    uint32_t dest_offset;
    uint32_t length;
    uint32_t swap;  // nonzero: exchange the bytes of every 16-bit word
};

struct sprite_rom_pair {
    const char *even_file;  // null ends the list
    const char *odd_file;
};

struct game_descriptor {
    const char *id;
    const char *title;
    uint32_t program_size;
    rom_chunk program_chunks[8];
    uint32_t sprite_size;
    sprite_rom_pair sprite_pairs[8];
    const char *fix_rom;
    const char *sound_rom;
    const char *sample_roms[8];
};

// The game this build runs.
extern const game_descriptor vantreel_game;

// Clock at which the current frame began; read by the video line counter.
extern int64_t frame_start_clock;

int runtime_main(int argc, char **argv, const game_descriptor *game, const routine_entry *entries,
                 uint64_t entry_count);
