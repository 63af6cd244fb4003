// tavrinox run as a process in a folder of the test's own, on a copy of the
// demo ROM set there (game/ and system/), so that a run which writes where
// it must not can only harm the copy.
#pragma once
#include <string>
#include <vector>

struct demo_result {
    int status;  // -1 when it did not exit normally
    std::string err;
};

// Copies the demo ROM set into dir/game and dir/system.
void copy_demo_roms(const std::string &dir);
// Runs "prefix... tavrinox --rom-path game --bios-path system --headless
// args..." with dir as its working folder.
demo_result run_in(const std::string &dir, const std::vector<std::string> &args,
                   const std::vector<std::string> &prefix = {});
