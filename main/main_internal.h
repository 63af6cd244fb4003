// Start-up and frame loop, private to main/ and its tests: the run options,
// the ROM set loader, the scripted input and the frame loop's steps.
#pragma once
#include <cstdint>
#include "main/input_script.h"
#include "main/main.h"
#include "video/video.h"  // the display size and its line and frame clocks

struct routine_entry;

// ---- Command line -------------------------------------------------------

struct screenshot_request {
    int64_t frame;
    const char *path;
};

enum { MAX_SCREENSHOTS = 64, MAX_SCALE = 51 };

// Strings point into argv (or at the default texts) for the whole run.
struct run_options {
    const char *rom_path;
    const char *bios_path;  // null until the parse ends, then never null
    const char *record_path;
    const char *input_path;
    const char *dump_misses_path;
    const char *bios_name;
    const char *wav_path;
    const char *rtc_text;
    int32_t headless;
    int32_t interp;
    int32_t verify;
    int32_t scale;
    int32_t mute;
    int32_t fullscreen;
    int64_t frames;
    screenshot_request screenshots[MAX_SCREENSHOTS];
    int32_t screenshot_count;
};

// Fills options from argv. Returns 0, or 2 after printing the usage text on
// a command-line error; --help and -h print the usage text and exit(0).
int parse_options(int argc, char **argv, run_options *options);
void print_usage(const char *program);

struct rtc_time {
    int year, month, day, hour, minute, second;
};
// 0 with the six fields filled, or -1 after printing the --rtc error line.
int parse_rtc(const char *text, rtc_time *out);

// ---- ROM set --------------------------------------------------------------

enum : uint64_t {
    SYSTEM_ROM_BYTES = 0x20000,       // system program ROM used by the map
    SYSTEM_FIX_BYTES = 0x20000,       // read whole by the tile conversion
    SYSTEM_SOUND_BYTES = 0x20000,     // addressed as 128 KB by the Z80 map
    ZOOM_ROM_BYTES = 0x10000,         // copied whole by the tile conversion
};
enum { MAX_SAMPLE_ROMS = 8 };
// The system folder's files besides the --bios one.
inline constexpr const char *SYSTEM_FIX_FILE = "base-fix.rom";
inline constexpr const char *SYSTEM_SOUND_FILE = "base-snd.rom";
inline constexpr const char *ZOOM_ROM_FILE = "base-zoom.rom";

// Returns the whole file in a heap block and stores its size, or null after
// printing "error: cannot open" (or with no message on a short read).
uint8_t *load_file(const char *folder, const char *name, uint64_t *size);
void byteswap16(uint8_t *block, uint64_t length);
uint8_t *load_program_roms(const char *folder, const game_descriptor *game);
uint8_t *load_sprite_roms(const char *folder, const game_descriptor *game);

struct rom_set {
    uint8_t *program_rom_image;
    uint8_t *system_rom;
    uint64_t system_rom_size;
    uint8_t *system_fix_rom;
    uint64_t system_fix_size;
    uint8_t *system_sound_rom;
    uint64_t system_sound_size;
    uint8_t *zoom_rom;
    uint64_t zoom_size;
    uint8_t *sprite_rom_image;
    uint8_t *game_fix_rom;
    uint64_t game_fix_size;
    uint8_t *game_sound_rom;
    uint64_t game_sound_size;
    const uint8_t *sample_roms[MAX_SAMPLE_ROMS];
    uint64_t sample_sizes[MAX_SAMPLE_ROMS];
    int32_t sample_count;
};

// 0 with every image in hand, or 1 after printing why.
int load_rom_set(const run_options *options, const game_descriptor *game, rom_set *set);
// Frees every image still held, also those of a set that failed to load;
// the consumers must be done with them.
void free_rom_set(rom_set *set);

// ---- Output names -----------------------------------------------------------

// 0, or 2 after printing one "error: " line naming both, when two outputs
// (--wav, --record, --dump-misses, each --screenshot with a name) lead to one
// file, or an output leads to a ROM file of the set or to the --input script.
int check_output_names(const run_options *options, const game_descriptor *game);

// ---- Frame loop -------------------------------------------------------------

enum : int64_t {
    FIRST_DRAWN_STEP = 17,                     // step k draws row k - 17
    LAST_DRAWN_STEP = 240,
    VBLANK_STEP = 241,
    VBLANK_OFFSET = 574,  // clocks into the vertical-blank step
};
enum { AUDIO_FRAMES = 4096 };

void machine_reset();
void run_to_clock(int64_t target);
// Runs frames until the front end quits, the limit is reached or a stop was
// requested by a signal (stop_requested).
void run_frames(const run_options *options);

extern uint32_t frame_buffer[SCREEN_WIDTH * SCREEN_HEIGHT];
