// Refusing a command line whose outputs would destroy each other or an
// input: two outputs writing one file keep at most one of them, and an
// output over a ROM file or the input script overwrites what the run reads.
#include <sys/stat.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "main/main_internal.h"
#include "outputs/outputs.h"

namespace {

// What a name leads to: the file itself where one exists, so that x, ./x,
// a symbolic or a hard link to x all match; else the path its links lead
// to, with the folder written canonically where that folder exists.
struct file_identity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string path;
    bool operator==(const file_identity &other) const {
        if (exists != other.exists) return false;
        return exists ? device == other.device && inode == other.inode : path == other.path;
    }
};

file_identity identify(const std::string &name) {
    file_identity id;
    struct stat st;
    if (stat(name.c_str(), &st) == 0) {
        id.exists = true;
        id.device = st.st_dev;
        id.inode = st.st_ino;
        return id;
    }
    std::string target;
    if (!follow_links(name.c_str(), &target)) target = name;  // a loop names itself
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    id.path = target;
    if (char *real = realpath(folder.c_str(), nullptr)) {
        id.path = real;
        if (id.path.back() != '/') id.path += '/';
        id.path += base;
        std::free(real);
    }
    return id;
}

struct named_file {
    std::string label;  // how the command line named it, for the error line
    file_identity id;
};

void add(std::vector<named_file> *files, const std::string &label, const char *path) {
    // An empty name is no file: its output fails on its own when written.
    if (path && *path) files->push_back({label + path, identify(path)});
}

void add_rom(std::vector<named_file> *files, const char *folder, const char *name) {
    if (name) add(files, "ROM file ", (std::string(folder) + "/" + name).c_str());
}

int report(const named_file &first, const named_file &second) {
    std::fprintf(stderr, "error: %s and %s name the same file\n", first.label.c_str(), second.label.c_str());
    return 2;
}

}  // namespace

int check_output_names(const run_options *options, const game_descriptor *game) {
    std::vector<named_file> outputs;
    add(&outputs, "--wav ", options->wav_path);
    add(&outputs, "--record ", options->record_path);
    add(&outputs, "--dump-misses ", options->dump_misses_path);
    for (int32_t i = 0; i < options->screenshot_count; i++) {
        const screenshot_request &shot = options->screenshots[i];
        add(&outputs, "--screenshot " + std::to_string(shot.frame) + ":", shot.path);
    }

    std::vector<named_file> inputs;
    add(&inputs, "--input ", options->input_path);
    for (const rom_chunk &chunk : game->program_chunks) {
        if (!chunk.file) break;
        add_rom(&inputs, options->rom_path, chunk.file);
    }
    for (const sprite_rom_pair &pair : game->sprite_pairs) {
        if (!pair.even_file) break;
        add_rom(&inputs, options->rom_path, pair.even_file);
        add_rom(&inputs, options->rom_path, pair.odd_file);
    }
    add_rom(&inputs, options->rom_path, game->fix_rom);
    add_rom(&inputs, options->rom_path, game->sound_rom);
    for (const char *name : game->sample_roms) {
        if (!name) break;
        add_rom(&inputs, options->rom_path, name);
    }
    add_rom(&inputs, options->bios_path, options->bios_name);
    for (const char *name : {SYSTEM_FIX_FILE, SYSTEM_SOUND_FILE, ZOOM_ROM_FILE})
        add_rom(&inputs, options->bios_path, name);

    // Each output against the outputs before it, then against the inputs.
    for (size_t i = 0; i < outputs.size(); i++) {
        for (size_t j = 0; j < i; j++)
            if (outputs[j].id == outputs[i].id) return report(outputs[j], outputs[i]);
        for (const named_file &input : inputs)
            if (input.id == outputs[i].id) return report(outputs[i], input);
    }
    return 0;
}
