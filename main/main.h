// Start-up and frame loop: the game descriptor, the shared per-frame records
// and the program entry.
#pragma once
#include <cstdint>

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

// One frame's input; a set bit or nonzero byte means pressed.
enum input_index {
    INPUT_P1 = 0,  // up 0x01 down 0x02 left 0x04 right 0x08 A 0x10 B 0x20 C 0x40 D 0x80
    INPUT_P2,
    INPUT_START,
    INPUT_START2,
    INPUT_SELECT,
    INPUT_SELECT2,
    INPUT_COIN,
    INPUT_COIN2,
    INPUT_SERVICE,
    INPUT_TEST,
    INPUT_BYTES
};
struct input_state {
    uint8_t bytes[INPUT_BYTES];
};

// The game this build runs.
extern const game_descriptor vantreel_game;

// Clock at which the current frame began; read by the video line counter.
extern int64_t frame_start_clock;

int runtime_main(int argc, char **argv, const game_descriptor *game, const routine_entry *entries,
                 uint64_t entry_count);
