// The ROM set loader over a folder made from the input: a small game
// descriptor (chunks with any offsets, lengths and swap flags, sprite pairs,
// fix, sound and sample files) and files of chosen sizes, the system files
// at or one byte under the sizes their consumers read. A load that succeeds
// must give exactly the images built here from the files; the images are
// freed again, so a leak shows.
#include <cstring>
#include <utility>
#include <vector>
#include "fuzz/fuzz_data.h"
#include "main/main_internal.h"

namespace {

constexpr int file_count = 10;
const char *const game_files[file_count] = {"f0.rom", "f1.rom", "f2.rom", "f3.rom", "f4.rom",
                                            "f5.rom", "f6.rom", "f7.rom", "f8.rom", "f9.rom"};

std::string contents(uint32_t size, uint8_t seed) {
    std::string s(size, '\0');
    for (uint32_t i = 0; i < size; i++) s[i] = char(seed + i * 7 + (i >> 8));
    return s;
}

// A value near the sizes in play, now and then any 32-bit value.
uint32_t length_value(fuzz_data &in) {
    const uint8_t form = in.u8();
    if (form < 200) return in.u16() % 3000;
    if (form < 250) return 0xFFFFFFFFu - in.u8();
    return in.u32();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_data in{data, size};
    const std::string dir = fuzz_scratch_dir();
    std::string files[file_count];
    bool present[file_count];
    for (int i = 0; i < file_count; i++) {
        const std::string path = dir + "/" + game_files[i];
        present[i] = in.u8() % 8 != 0;
        files[i] = contents(in.u16() % 4096, uint8_t(i * 31));
        if (present[i]) fuzz_write_file(path, files[i]);
        else std::remove(path.c_str());
    }
    const struct {
        const char *name;
        uint32_t needed;
    } system_files[] = {{"sys-prog.rom", 0x20000}, {"base-fix.rom", 0x20000}, {"base-snd.rom", 0x20000},
                        {"base-zoom.rom", 0x10000}};
    // The system files are rewritten only when their form changes: they are big.
    static int written_form[4] = {-1, -1, -1, -1};
    static std::string system_prog;  // the system program ROM as written, empty when absent
    for (int i = 0; i < 4; i++) {
        const int form = in.u8() % 16;
        if (form == written_form[i]) continue;
        written_form[i] = form;
        const std::string path = dir + "/" + system_files[i].name;
        const uint32_t needed = system_files[i].needed;
        const bool absent = form == 15;
        const std::string text = absent ? std::string() : contents(form % 4 == 0 ? needed - 1 : needed + form % 4, uint8_t(form));
        if (absent) std::remove(path.c_str());
        else fuzz_write_file(path, text);
        if (i == 0) system_prog = text;
    }

    game_descriptor game{};
    game.id = "fuzz";
    game.title = "fuzz";
    game.program_size = (1 + in.u8() % 2) * 0x10000u;
    for (rom_chunk &chunk : game.program_chunks) {
        if (in.u8() % 4 == 0) break;
        chunk = {game_files[in.u8() % file_count], length_value(in), length_value(in), length_value(in),
                 uint32_t(in.u8() % 3)};
    }
    game.sprite_size = in.u16() % 16384;
    for (sprite_rom_pair &pair : game.sprite_pairs) {
        if (in.u8() % 3 == 0) break;
        pair = {game_files[in.u8() % file_count], game_files[in.u8() % file_count]};
    }
    game.fix_rom = game_files[in.u8() % file_count];
    game.sound_rom = game_files[in.u8() % file_count];
    for (const char *&name : game.sample_roms) {
        if (in.u8() % 3 == 0) break;
        name = game_files[in.u8() % file_count];
    }

    run_options options{};
    options.rom_path = dir.c_str();
    options.bios_path = dir.c_str();
    options.bios_name = "sys-prog.rom";
    rom_set set;
    const int result = load_rom_set(&options, &game, &set);
    FUZZ_CHECK(result == 0 || result == 1);
    if (result == 0) {
        auto file_of = [&](const char *name) -> const std::string * {
            for (int i = 0; i < file_count; i++)
                if (std::strcmp(name, game_files[i]) == 0) return present[i] ? &files[i] : nullptr;
            return nullptr;
        };
        // The program image: each chunk copied in order, its words swapped.
        std::vector<uint8_t> program(game.program_size, 0);
        for (const rom_chunk &chunk : game.program_chunks) {
            if (!chunk.file) break;
            const std::string *file = file_of(chunk.file);
            FUZZ_CHECK(file && uint64_t(chunk.file_offset) + chunk.length <= file->size());
            FUZZ_CHECK(uint64_t(chunk.dest_offset) + chunk.length <= game.program_size);
            std::memcpy(&program[chunk.dest_offset], file->data() + chunk.file_offset, chunk.length);
            if (chunk.swap)
                for (uint32_t i = 0; i + 1 < chunk.length; i += 2)
                    std::swap(program[chunk.dest_offset + i], program[chunk.dest_offset + i + 1]);
        }
        FUZZ_CHECK(std::memcmp(set.program_rom_image, program.data(), program.size()) == 0);
        // The sprite image: the two files of each pair interleaved byte by byte.
        std::vector<uint8_t> sprites(game.sprite_size, 0);
        uint64_t at = 0;
        for (const sprite_rom_pair &pair : game.sprite_pairs) {
            if (!pair.even_file) break;
            const std::string *even = file_of(pair.even_file), *odd = file_of(pair.odd_file);
            FUZZ_CHECK(even && odd && even->size() == odd->size() && at + 2 * even->size() <= game.sprite_size);
            for (size_t i = 0; i < even->size(); i++) {
                sprites[at + 2 * i] = uint8_t((*even)[i]);
                sprites[at + 2 * i + 1] = uint8_t((*odd)[i]);
            }
            at += 2 * even->size();
        }
        FUZZ_CHECK(sprites.empty() || std::memcmp(set.sprite_rom_image, sprites.data(), sprites.size()) == 0);
        // The system program ROM's first 128 KB in 68000 order, the rest as in the file.
        FUZZ_CHECK(set.system_rom_size == system_prog.size());
        for (size_t i = 0; i < system_prog.size(); i++)
            FUZZ_CHECK(set.system_rom[i] == uint8_t(system_prog[i < 0x20000 ? i ^ 1 : i]));
        const std::string *sound = file_of(game.sound_rom);
        FUZZ_CHECK(sound && set.game_sound_size == sound->size() && sound->size() > 0);
        int samples = 0;
        for (const char *name : game.sample_roms) {
            if (!name) break;
            const std::string *sample = file_of(name);
            FUZZ_CHECK(sample && set.sample_sizes[samples] == sample->size());
            FUZZ_CHECK(std::memcmp(set.sample_roms[samples], sample->data(), sample->size()) == 0);
            samples++;
        }
        FUZZ_CHECK(set.sample_count == samples);
    }
    free_rom_set(&set);
    return 0;
}
