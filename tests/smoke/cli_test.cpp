// tavrinox as a process: usage, exit statuses, a headless run on the demo
// ROM set, and a headless run stopped by a signal.
#include <gtest/gtest.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A started tavrinox whose standard error goes to a file.
struct process {
    pid_t pid = -1;
    fs::path err_path;

    process(std::vector<std::string> args, bool timing) {
        err_path = fs::temp_directory_path() / ("tavrinox-smoke-" + std::to_string(getpid()) + "-" +
                                               std::to_string(counter++) + ".err");
        args.insert(args.begin(), TAVRINOX_EXE);
        std::vector<char *> argv;
        for (std::string &a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env_text;
        for (char **e = environ; *e; e++)
            if (std::string(*e).rfind("CV_TIMING=", 0) != 0) env_text.push_back(*e);
        if (timing) env_text.push_back("CV_TIMING=1");
        std::vector<char *> envp;
        for (std::string &e : env_text) envp.push_back(e.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        if (posix_spawn(&pid, TAVRINOX_EXE, &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~process() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        fs::remove(err_path);
    }
    // The exit status, or -1 when the process did not exit normally.
    int wait() {
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string err() const { return slurp(err_path); }
    static inline int counter = 0;
};

struct result {
    int status;
    std::string err;
};

result run(std::vector<std::string> args, bool timing = false) {
    process p(std::move(args), timing);
    EXPECT_GT(p.pid, 0);
    int status = p.wait();
    return {status, p.err()};
}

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
    result r = run({"--frames"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, usage());
}

TEST(Cli, MissingFixRomGivesTwoLinesAndExitsOne) {
    fs::path dir = fs::temp_directory_path() / ("tavrinox-smoke-game-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::copy(game_dir, dir);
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
    EXPECT_EQ(r.err.rfind("[tavrinox] vantreel: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(" recompiled entry points"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\n[timing] "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" 68000 clocks simulated\n"), std::string::npos) << r.err;
}

// Without a frame limit only a signal ends a headless run; it ends at a
// frame boundary and still prints the exit reports.
TEST(Cli, SignalEndsAnEndlessHeadlessRunLikeAQuit) {
    for (int sig : {SIGINT, SIGTERM}) {
        process p({"--rom-path", game_dir, "--bios-path", system_dir, "--headless"}, true);
        ASSERT_GT(p.pid, 0);
        // Wait for the banner, printed once start-up has installed the handlers.
        for (int i = 0; i < 3000 && p.err().find("[tavrinox]") == std::string::npos; i++) usleep(10000);
        ASSERT_NE(p.err().find("[tavrinox]"), std::string::npos) << p.err();
        kill(p.pid, sig);
        EXPECT_EQ(p.wait(), 0) << sig;
        std::string err = p.err();
        EXPECT_NE(err.find("[timing] "), std::string::npos) << err;
    }
}

}  // namespace
