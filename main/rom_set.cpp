// The start-up step that loads the whole ROM set in its fixed order.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include "main/main_internal.h"

namespace {

// The consumers read these files at fixed sizes (the game sound ROM modulo
// its size), so a shorter file is refused here instead of read past its end.
bool big_enough(const char *name, uint64_t size, uint64_t needed) {
    // Only a minimum: a longer file passes, and its real size stays in the set.
    if (size >= needed) return true;
    std::fprintf(stderr, "error: %s holds %" PRIu64 " bytes; it must hold at least %" PRIu64 "\n", name, size,
                 needed);
    return false;
}

}  // namespace

// A return of 1 leaves the images loaded so far in the set, so the caller runs free_rom_set after
// failure as well as success. Clearing the set first makes every pointer not yet loaded null,
// which that cleanup relies on.
int load_rom_set(const run_options *options, const game_descriptor *game, rom_set *set) {
    *set = rom_set{};
    const char *game_dir = options->rom_path;
    const char *system_dir = options->bios_path;

    // Every load is attempted, so that each missing file is named.
    set->program_rom_image = load_program_roms(game_dir, game);
    set->system_rom = load_file(system_dir, options->bios_name, &set->system_rom_size);
    set->system_fix_rom = load_file(system_dir, SYSTEM_FIX_FILE, &set->system_fix_size);
    set->system_sound_rom = load_file(system_dir, SYSTEM_SOUND_FILE, &set->system_sound_size);
    set->zoom_rom = load_file(system_dir, ZOOM_ROM_FILE, &set->zoom_size);
    set->sprite_rom_image = load_sprite_roms(game_dir, game);
    set->game_fix_rom = load_file(game_dir, game->fix_rom, &set->game_fix_size);
    set->game_sound_rom = load_file(game_dir, game->sound_rom, &set->game_sound_size);

    if (!set->program_rom_image || !set->system_rom || !set->system_fix_rom || !set->system_sound_rom ||
        !set->zoom_rom || !set->sprite_rom_image || !set->game_fix_rom || !set->game_sound_rom) {
        std::fprintf(stderr, "error: missing ROM files; see docs/running.md for the expected set\n");
        return 1;
    }
    if (set->system_rom_size < SYSTEM_ROM_BYTES) {
        std::fprintf(stderr, "error: %s is not a 128 KB system ROM\n", options->bios_name);
        return 1;
    }
    bool sizes_ok = big_enough(SYSTEM_FIX_FILE, set->system_fix_size, SYSTEM_FIX_BYTES);
    // The call stands left of && so that it runs even when sizes_ok is already false; with the
    // operands exchanged, only the first short file would be reported.
    sizes_ok = big_enough(SYSTEM_SOUND_FILE, set->system_sound_size, SYSTEM_SOUND_BYTES) && sizes_ok;
    sizes_ok = big_enough(ZOOM_ROM_FILE, set->zoom_size, ZOOM_ROM_BYTES) && sizes_ok;
    // One byte is enough here, because a size of 0 would make the modulo divide by zero.
    sizes_ok = big_enough(game->sound_rom, set->game_sound_size, 1) && sizes_ok;
    if (!sizes_ok) return 1;

    // Must follow the size check, as it touches the full 128 KB whatever the file holds. The
    // program image needs no swap here: load_program_roms did it chunk by chunk.
    byteswap16(set->system_rom, SYSTEM_ROM_BYTES);

    // Unlike the loads above, this stops at the first file that fails. The count rises only once a
    // block is stored, so free_rom_set sees just the filled entries.
    for (const char *name : game->sample_roms) {
        if (!name) break;
        uint64_t size = 0;
        uint8_t *rom = load_file(game_dir, name, &size);
        if (!rom) return 1;
        set->sample_roms[set->sample_count] = rom;
        set->sample_sizes[set->sample_count] = size;
        set->sample_count++;
    }
    return 0;
}

// Null entries are harmless, such as the sprite image run_game frees early and sets to null.
// Clearing the set at the end makes a second call free nothing.
void free_rom_set(rom_set *set) {
    for (uint8_t *image : {set->program_rom_image, set->system_rom, set->system_fix_rom, set->system_sound_rom,
                           set->zoom_rom, set->sprite_rom_image, set->game_fix_rom, set->game_sound_rom})
        std::free(image);
    for (int32_t i = 0; i < set->sample_count; i++) std::free(const_cast<uint8_t *>(set->sample_roms[i]));
    *set = rom_set{};
}
