// The start-up's file errors give their reason: tavrinox as a process on a
// copy of the demo ROM set with one file broken per row.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>
#include "demo_run.h"
#include "support/support.h"

namespace {

namespace fs = std::filesystem;

const std::string summary = "error: missing ROM files; see docs/running.md for the expected set\n";

std::string reason(int error) { return std::string(": ") + std::strerror(error) + "\n"; }

void cut_to(const std::string &path, uintmax_t size) { fs::resize_file(path, size); }

struct reason_case {
    const char *what;
    std::function<void(const std::string &dir)> set_up;
    std::vector<std::string> args;  // after the ROM folders and --headless
    int status;
    std::string error;  // the whole of standard error
};

struct ErrorReasons : testing::Test {
    std::string dir = temp_dir("reasons");
    void TearDown() override { fs::remove_all(dir); }
    demo_result run_case(const reason_case &c, const std::vector<std::string> &prefix = {}) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        copy_demo_roms(dir);
        std::ofstream(dir + "/script.txt") << "0 start\n";
        c.set_up(dir);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--frames", "1"});
        return run_in(dir, args, prefix);
    }
};

TEST_F(ErrorReasons, EachFileErrorSaysWhy) {
    const reason_case cases[] = {
        {"ROM file as a dangling link",
         [](const std::string &d) {
             fs::remove(d + "/game/game-s1.rom");
             fs::create_symlink("gone.rom", d + "/game/game-s1.rom");
         },
         {}, 1, "error: cannot open game/game-s1.rom" + reason(ENOENT) + summary},
        {"ROM file as a link loop",
         [](const std::string &d) {
             fs::remove(d + "/system/base-snd.rom");
             fs::create_symlink("base-snd.rom", d + "/system/base-snd.rom");
         },
         {}, 1, "error: cannot open system/base-snd.rom" + reason(ELOOP) + summary},
        {"script as a dangling link", [](const std::string &d) { fs::create_symlink("gone.txt", d + "/run.txt"); },
         {"--input", "run.txt"}, 1, "error: cannot open run.txt" + reason(ENOENT)},
        {"script as a link loop",
         [](const std::string &d) {
             fs::create_symlink("b.txt", d + "/a.txt");
             fs::create_symlink("a.txt", d + "/b.txt");
         },
         {"--input", "a.txt"}, 1, "error: cannot open a.txt" + reason(ELOOP)},
        {"program file too short", [](const std::string &d) { cut_to(d + "/game/game-p2.rom", 0x3FFFFF); }, {}, 1,
         "error: game-p2.rom is smaller than the layout expects\n" + summary},
        {"system fix file too short", [](const std::string &d) { cut_to(d + "/system/base-fix.rom", 0x1FFFF); },
         {}, 1, "error: base-fix.rom holds 131071 bytes; it must hold at least 131072\n"},
        {"--wav in a missing folder", [](const std::string &) {}, {"--wav", "missing/out.wav"}, 1,
         "error: cannot write missing/out.wav" + reason(ENOENT)},
    };
    for (const reason_case &c : cases) {
        SCOPED_TRACE(c.what);
        demo_result r = run_case(c);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.error);
    }
}

// A file without read permission stops only a user without the override
// that root has: as root the run is made as nobody.
TEST_F(ErrorReasons, UnreadableFilesSayPermissionDenied) {
    std::vector<std::string> prefix;
    if (geteuid() == 0) {
        if (run_tool({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "true"}) != 0)
            GTEST_SKIP() << "cannot run a child as nobody (setpriv) to meet the file permissions";
        prefix = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
    }
    const reason_case cases[] = {
        {"unreadable ROM file", [](const std::string &d) { chmod((d + "/game/game-v2.rom").c_str(), 0); }, {}, 1,
         "error: cannot open game/game-v2.rom" + reason(EACCES)},
        {"unreadable script", [](const std::string &d) { chmod((d + "/script.txt").c_str(), 0); },
         {"--input", "script.txt"}, 1, "error: cannot open script.txt" + reason(EACCES)},
    };
    for (const reason_case &c : cases) {
        SCOPED_TRACE(c.what);
        demo_result r = run_case(c, prefix);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.error);
    }
}

}  // namespace
