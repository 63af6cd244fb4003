// tavrinox as a process: usage, exit statuses, a headless run on the demo
// ROM set, and a headless run stopped by a signal.
#include "support/support.h"
#include <gtest/gtest.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A started tavrinox; CV_TIMING is set only for the runs that ask for it.
struct process : child_process {
    // Takes the list by value, so the insert at the front changes only this copy; the program path
    // must come first because it becomes argv[0].
    static std::vector<std::string> with_exe(std::vector<std::string> args) {
        args.insert(args.begin(), TAVRINOX_EXE);
        return args;
    }
    // The list always holds one entry: with a value when timing is wanted, the bare name
    // otherwise.
    static spawn_options timing_env(bool timing) {
        spawn_options options;
        options.env = {timing ? "CV_TIMING=1" : "CV_TIMING"};
        return options;
    }
    // Both helpers are static because they run before the base class is constructed.
    process(std::vector<std::string> args, bool timing) : child_process(with_exe(std::move(args)), timing_env(timing)) {}
};

struct result {
    int status;
    std::string err;
};

// Blocks until the child ends, so it suits only command lines that finish by themselves. The error
// text is read after the wait, which makes it the whole output. A failed start is recorded with
// EXPECT, since ASSERT cannot be used in a function that returns a value.
result run(std::vector<std::string> args, bool timing = false) {
    process p(std::move(args), timing);
    EXPECT_GT(p.pid, 0);
    int status = p.wait();
    return {status, p.err()};
}

// Compared as a whole string, so a changed option, default or space in the program's help must be
// repeated here. The first line carries the same path that with_exe passes as argv[0].
std::string usage() {
    return std::string("usage: ") + TAVRINOX_EXE +
           " [options]\n"
           "  --rom-path DIR        game ROM files (default: roms)\n"
           "  --bios-path DIR       system ROM files (default: the ROM path)\n"
           "  --bios FILE           system ROM (default: base-prog.rom, KRX Asia/Europe)\n"
           "  --headless            no window; run as fast as possible\n"
           "  --record FILE.mp4     pipe frames to ffmpeg\n"
           "  --frames N            stop after N frames\n"
           "  --screenshot N:FILE   save frame N as PNG (repeatable)\n"
           "  --input FILE          scripted input (see docs/running.md)\n"
           "  --interp              run everything in the interpreter\n"
           "  --verify              re-run every recompiled block in the interpreter and compare\n"
           "  --dump-misses FILE    write interpreted entry points for the recompiler\n"
           "  --scale N             window scale (default 3)\n"
           "  --fullscreen          start fullscreen (F11 toggles)\n"
           "  --rtc YYYY-MM-DDTHH:MM:SS  fixed calendar time for reproducible runs\n"
           "  --wav FILE            write the audio to a WAV file\n"
           "  --mute                no sound from the window\n";
}

const std::string game_dir = DEMO_ROMS "/game";
const std::string system_dir = DEMO_ROMS "/system";

TEST(Cli, HelpPrintsTheUsageAndExitsZero) {
    for (const char *help : {"--help", "-h"}) {
        result r = run({help});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, usage());
    }
}

TEST(Cli, ValueOptionWithoutValueExitsTwoWithTheUsage) {
    // The option comes last, so nothing follows that could be taken as its value.
    result r = run({"--frames"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, usage());
}

TEST(Cli, MissingFixRomGivesTwoLinesAndExitsOne) {
    // The process id keeps test processes running at the same time out of each other's directory.
    fs::path dir = fs::temp_directory_path() / ("tavrinox-smoke-game-" + std::to_string(getpid()));
    // fs::copy fails on files that already exist, so leftovers under the same name go first.
    fs::remove_all(dir);
    fs::copy(game_dir, dir);
    // Only the copy loses the file; the demo set stays whole for the other tests.
    fs::remove(dir / "game-s1.rom");
    result r = run({"--rom-path", dir.string(), "--bios-path", system_dir, "--headless"});
    fs::remove_all(dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "error: cannot open " + dir.string() + "/game-s1.rom: " + std::strerror(ENOENT) + "\n" +
                         "error: missing ROM files; see docs/running.md for the expected set\n");
}

TEST(Cli, HeadlessDemoRunPrintsBannerAndTiming) {
    result r = run({"--rom-path", game_dir, "--bios-path", system_dir, "--headless", "--frames", "10"}, true);
    EXPECT_EQ(r.status, 0) << r.err;
    // rfind with position 0 matches only at the very start, so the banner must be the first
    // output.
    EXPECT_EQ(r.err.rfind("[tavrinox] vantreel: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(" recompiled entry points"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\n[timing] "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" 68000 clocks simulated\n"), std::string::npos) << r.err;
}

// Without a frame limit only a signal ends a headless run; it ends at a
// frame boundary and still prints the exit reports.
TEST(Cli, SignalEndsAnEndlessHeadlessRunLikeAQuit) {
    for (int sig : {SIGINT, SIGTERM}) {
        // Built directly instead of through run(), which would wait for an end that comes only
        // with the signal below.
        process p({"--rom-path", game_dir, "--bios-path", system_dir, "--headless"}, true);
        ASSERT_GT(p.pid, 0);
        // Wait for the banner, printed once start-up has installed the handlers.
        for (int i = 0; i < 3000 && p.err().find("[tavrinox]") == std::string::npos; i++) usleep(10000);
        // The loop gives up after 3000 waits of 10 ms, about 30 seconds; this check tells a banner
        // from a timeout.
        ASSERT_NE(p.err().find("[tavrinox]"), std::string::npos) << p.err();
        kill(p.pid, sig);
        // Status 0 means the signal was handled; its default action would have killed the process.
        EXPECT_EQ(p.wait(), 0) << sig;
        std::string err = p.err();
        EXPECT_NE(err.find("[timing] "), std::string::npos) << err;
    }
}

}  // namespace
