// Headless frames a second of the whole program, as processes, on two ROM
// sets of our own: bench/exec's busy program, whose screen is blank, and
// the heavy scene (heavy_system.s: 90 sprites on every row, moving, the
// 68000 busy). Each is run
//   - headless, where frames are drawn only before a screenshot;
//   - with a screenshot every 60 frames;
//   - with every frame drawn, as a recording run draws them (the program
//     built with drawn_frontend.cpp, given --record with no recorder);
// and, when an older build is named, by that build as it is. The best of
// five runs counts, start-up (a run of 0 frames) subtracted.
// Run: headless_bench TAVRINOX TAVRINOX_DRAWN BUSY_ROMS HEAVY_ROMS [FRAMES] [OLDER_TAVRINOX]
#include "bench_support.h"
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr double FRAME_RATE = 59.185606;

double best_of_five(const std::vector<std::string> &command) {
    double best = 1e9;
    for (int i = 0; i < 5; i++) {
        const double t = timed_run(command);
        if (t < best) best = t;
    }
    return best;
}

struct program {
    std::string exe, roms;
    std::vector<std::string> extra;
    std::vector<std::string> command(int frames, bool with_extra) const {
        std::vector<std::string> c = {exe,          "--rom-path", roms + "/game", "--bios-path", roms + "/system",
                                      "--headless", "--mute",     "--frames",     std::to_string(frames)};
        if (with_extra) c.insert(c.end(), extra.begin(), extra.end());
        return c;
    }
};

// Frames a second of the frames alone.
double frames_per_second(const program &p, int frames) {
    const double start_up = best_of_five(p.command(0, false));
    const double t = best_of_five(p.command(frames, true)) - start_up;
    return frames / t;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s TAVRINOX TAVRINOX_DRAWN BUSY_ROMS HEAVY_ROMS [FRAMES] [OLDER_TAVRINOX]\n",
                     argv[0]);
        return 2;
    }
    const std::string exe = argv[1], drawn = argv[2], busy = argv[3], heavy = argv[4];
    const int frames = argc > 5 ? std::atoi(argv[5]) : 3600;
    if (frames < 60 || frames > 64 * 60) {
        std::fprintf(stderr, "error: FRAMES must be 60 to 3840 (at most 64 screenshots)\n");
        return 2;
    }
    char dir_pattern[] = "/tmp/headless-bench-XXXXXX";
    const char *dir = mkdtemp(dir_pattern);
    if (!dir) {
        std::fprintf(stderr, "error: cannot make a folder for the screenshots\n");
        return 1;
    }
    std::vector<std::string> every_60;
    for (int f = 59; f < frames; f += 60)
        every_60.insert(every_60.end(), {"--screenshot", std::to_string(f) + ":" + dir + "/shot" + std::to_string(f) + ".png"});
    // The drawn build opens no recorder; the name is a file of the folder all the same.
    const std::vector<std::string> record = {"--record", std::string(dir) + "/record.mp4"};

    struct row {
        const char *name;
        program p;
    };
    std::vector<row> rows = {
        {"busy, blank screen, headless          ", {exe, busy, {}}},
        {"busy, blank screen, every frame drawn ", {drawn, busy, record}},
        {"heavy scene, headless                 ", {exe, heavy, {}}},
        {"heavy scene, a screenshot every 60    ", {exe, heavy, every_60}},
        {"heavy scene, every frame drawn        ", {drawn, heavy, record}},
    };
    if (argc > 6) {
        rows.push_back({"busy, blank screen, older build       ", {argv[6], busy, {}}});
        rows.push_back({"heavy scene, older build              ", {argv[6], heavy, {}}});
    }
    std::printf("headless bench: %d frames, best of 5, start-up subtracted\n", frames);
    std::vector<double> fps;
    for (const row &r : rows) {
        fps.push_back(frames_per_second(r.p, frames));
        std::printf("  %s %8.1f frames/s  %6.1fx real time\n", r.name, fps.back(), fps.back() / FRAME_RATE);
        std::fflush(stdout);
    }
    std::printf("  busy: headless / every frame drawn %.2f\n", fps[0] / fps[1]);
    std::printf("  heavy: headless / every frame drawn %.2f, screenshot every 60 / every frame drawn %.2f\n",
                fps[2] / fps[4], fps[3] / fps[4]);
    if (argc > 6)
        std::printf("  against the older build: busy headless %.2f, heavy headless %.2f, heavy every frame drawn %.2f\n",
                    fps[0] / fps[5], fps[2] / fps[6], fps[4] / fps[6]);
    std::filesystem::remove_all(dir);
    return 0;
}
