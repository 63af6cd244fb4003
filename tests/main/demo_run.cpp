/*
 * Copies the demo ROM set into a folder and runs the program there as a child process, handing
 * back its exit status and standard error.
 */
#include "demo_run.h"
#include <filesystem>
#include "support/support.h"

void copy_demo_roms(const std::string &dir) {
    namespace fs = std::filesystem;
    for (const char *folder : {"game", "system"})
        fs::copy(fs::path(DEMO_ROMS) / folder, fs::path(dir) / folder, fs::copy_options::recursive);
}

demo_result run_in(const std::string &dir, const std::vector<std::string> &args,
                   const std::vector<std::string> &prefix) {
    std::vector<std::string> all = prefix;
    // Anything in prefix comes first and so becomes the command that starts the program.
    all.insert(all.end(), {TAVRINOX_EXE, "--rom-path", "game", "--bios-path", "system", "--headless"});
    all.insert(all.end(), args.begin(), args.end());
    spawn_options options;
    options.cwd = dir;
    child_process child(all, options);
    const int status = child.wait();
    return {status, child.err()};
}
