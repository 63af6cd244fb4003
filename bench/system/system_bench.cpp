// Whole-system benchmark: for each ROM set variant of the table in
// CMakeLists.txt, a headless --interp run of a few thousand frames.
//   - Speed: the tavrinox program itself, run as a process, as a multiple of
//     real time (59.185606 frames a second); the time of a run of no frames
//     (loading and converting the ROM set) is taken off.
//   - Shares: the same run inside this program, which is linked with its
//     calls to the video's line renderer and events, the sound side's five
//     entry points, the chip's sample generation and the front end wrapped
//     in timers (-Wl,--wrap). The 68000 side is what remains: executive,
//     interpreter, memory map and frame loop. The Z80 share is the sound
//     side less the chip's generation (catch-up, timers, ports, ring).
// A row may name a way of looking at the run after its ROM set:
//   NAME=ROMSET            headless, only what a headless run draws
//   NAME=ROMSET:shot60     a PNG screenshot every 60 frames
//   NAME=ROMSET:drawn      every frame drawn, as a window or a recording
//                          would have it (TAVRINOX_DRAWN, and here a front
//                          end opened without the recording it is given)
// usage: system_bench TAVRINOX TAVRINOX_DRAWN FRAMES ROW...
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "main/main.h"
#include "sound/sound.h"

namespace {

constexpr double frames_per_second = 59.185606;

struct piece_timer {
    double seconds = 0;
    int depth = 0;  // only the outermost call counts (sound calls nest)
    double started = 0;
};

piece_timer video, sound, chip, front;
double run_started = -1;
std::string out_dir;  // the runs' screenshots and recording name, a folder of this run's own

struct scoped {
    piece_timer &t;
    explicit scoped(piece_timer &timer) : t(timer) {
        if (t.depth++ == 0) t.started = now();
    }
    ~scoped() {
        if (--t.depth == 0) t.seconds += now() - t.started;
    }
};

std::vector<std::string> run_args(const std::string &roms, int frames, const std::string &mode) {
    std::vector<std::string> a = {"tavrinox", "--rom-path", roms + "/game", "--bios-path", roms + "/system",
                                  "--headless", "--interp", "--frames", std::to_string(frames)};
    if (mode == "shot60") {
        for (int f = 59; f < frames; f += 60) {
            a.push_back("--screenshot");
            a.push_back(std::to_string(f) + ":" + out_dir + "/shot.png");
        }
    } else if (mode == "drawn") {
        a.push_back("--record");
        a.push_back(out_dir + "/record.mp4");
    }
    return a;
}

// The program as a user runs it; returns its wall time in seconds.
double run_process(const std::string &exe, const std::vector<std::string> &args) {
    std::vector<std::string> a = args;
    a[0] = exe;
    return timed_run(a);
}

}  // namespace

// The wrapped calls. Their names are the linker's (mangled) names of the
// functions in video/video.h, sound/sound.h, sound/sound_internal.h and
// frontend/frontend.h.
#define WRAP(timer, ret, name, params, args)          \
    extern "C" ret __real_##name params;              \
    extern "C" ret __wrap_##name params {             \
        scoped timing(timer);                         \
        return __real_##name args;                    \
    }

WRAP(video, void, _Z11render_lineiPj, (int y, uint32_t *row), (y, row))
WRAP(video, void, _Z12video_vblankv, (), ())
WRAP(video, void, _Z10timer_firev, (), ())
WRAP(sound, void, _Z10sound_syncv, (), ())
WRAP(sound, uint64_t, _Z10sound_pullP12stereo_framem, (stereo_frame * f, uint64_t n), (f, n))
WRAP(sound, void, _Z19sound_command_writeh, (uint8_t v), (v))
WRAP(sound, uint8_t, _Z16sound_reply_readv, (), ())
WRAP(sound, void, _Z16sound_select_romi, (int32_t s), (s))
WRAP(chip, void, _Z11ym_generateP12stereo_framem, (stereo_frame * f, uint64_t n), (f, n))
WRAP(front, void, _Z14frontend_audioPK12stereo_framem, (const stereo_frame *f, uint64_t n), (f, n))

// Never records: a drawn row passes --record only so that every frame is drawn.
extern "C" int __real__Z13frontend_openPKciiS0_i(const char *title, int32_t scale, int32_t headless,
                                                 const char *record_path, int32_t fullscreen);
extern "C" int __wrap__Z13frontend_openPKciiS0_i(const char *title, int32_t scale, int32_t headless, const char *,
                                                 int32_t fullscreen) {
    return __real__Z13frontend_openPKciiS0_i(title, scale, headless, nullptr, fullscreen);
}

extern "C" int __real__Z14frontend_framePKjP11input_state(const uint32_t *pixels, input_state *input);
extern "C" int __wrap__Z14frontend_framePKjP11input_state(const uint32_t *pixels, input_state *input) {
    if (run_started < 0) run_started = now();  // the frames start here; set-up is over
    scoped timing(front);
    return __real__Z14frontend_framePKjP11input_state(pixels, input);
}

int main(int argc, char **argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: system_bench TAVRINOX TAVRINOX_DRAWN FRAMES ROW...\n");
        return 2;
    }
    const std::string plain_exe = argv[1], drawn_exe = argv[2];
    const int frames = std::atoi(argv[3]);
    char dir_pattern[] = "/tmp/system-bench-XXXXXX";
    if (!mkdtemp(dir_pattern)) {
        std::fprintf(stderr, "error: cannot make a folder for the screenshots\n");
        return 1;
    }
    out_dir = dir_pattern;
    const double real_seconds = frames / frames_per_second;
    std::printf("%d frames headless --interp (%.1f s of machine time)\n", frames, real_seconds);
    std::printf("%-14s %9s %9s   %7s %7s %7s %7s %7s\n", "variant", "x real", "instr.", "68000", "video", "Z80",
                "chip", "front");
    for (int i = 4; i < argc; i++) {
        const std::string item = argv[i];
        const size_t eq = item.find('='), colon = item.find(':', eq);
        const std::string name = item.substr(0, eq);
        const std::string roms = item.substr(eq + 1, colon == std::string::npos ? std::string::npos : colon - eq - 1);
        const std::string mode = colon == std::string::npos ? "" : item.substr(colon + 1);
        const std::string exe = mode == "drawn" ? drawn_exe : plain_exe;
        std::vector<std::string> args = run_args(roms, frames, mode);

        // The program's frames alone: a run less its start-up.
        std::vector<std::string> none = run_args(roms, 0, mode);
        const double plain = run_process(exe, args) - run_process(exe, none);

        // One instrumented run per process: the devices' state is global.
        std::fflush(stdout);
        const pid_t pid = fork();
        if (pid == 0) {
            std::freopen("/dev/null", "w", stderr);
            std::vector<char *> argv2;
            for (std::string &s : args) argv2.push_back(s.data());
            argv2.push_back(nullptr);
            if (runtime_main((int)args.size(), argv2.data(), &vantreel_game, nullptr, 0) != 0) std::_Exit(1);
            const double total = now() - run_started;
            const double z80 = sound.seconds - chip.seconds;
            const double m68k = total - video.seconds - sound.seconds - front.seconds;
            std::printf("%-14s %8.1fx %8.1fx   %6.1f%% %6.1f%% %6.1f%% %6.1f%% %6.1f%%\n", name.c_str(),
                        real_seconds / plain, real_seconds / total, 100 * m68k / total, 100 * video.seconds / total,
                        100 * z80 / total, 100 * chip.seconds / total, 100 * front.seconds / total);
            std::fflush(stdout);
            std::_Exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "error: the instrumented run of %s failed\n", name.c_str());
            std::filesystem::remove_all(out_dir);
            return 1;
        }
    }
    std::printf("x real: the program as a process; instr.: the instrumented run, whose shares follow.\n");
    std::filesystem::remove_all(out_dir);
    return 0;
}
