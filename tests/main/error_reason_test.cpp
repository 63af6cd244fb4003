// The start-up's file errors and a screenshot that cannot be written give
// their reason: tavrinox as a process on a copy of the demo ROM set with one
// file broken per row.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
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

// Closes the output when a ROM file cannot be opened or is below the layout's size; the
// base-fix.rom, script and --wav errors come without it.
const std::string summary = "error: missing ROM files; see docs/running.md for the expected set\n";

// strerror words the reason, so on Linux ENOENT becomes ": No such file or directory" and a
// newline.
std::string reason(int error) { return std::string(": ") + std::strerror(error) + "\n"; }

// Both rows that use it cut one byte below a power of two: 0x3FFFFF is 4194303, and 0x1FFFF is the
// 131071 quoted in the expected message.
void cut_to(const std::string &path, uintmax_t size) { fs::resize_file(path, size); }

struct reason_case {
    const char *what;
    std::function<void(const std::string &dir)> set_up;
    std::vector<std::string> args;  // after the ROM folders and --headless
    int status;
    std::string error;  // the whole of standard error
};

// The folder is made once per test; run_case empties and refills it for each row, so one row's
// broken file cannot reach the next.
struct ErrorReasons : testing::Test {
    std::string dir = temp_dir("reasons");
    void TearDown() override { fs::remove_all(dir); }
    demo_result run_case(const reason_case &c, const std::vector<std::string> &prefix = {}) {
        // remove_all deletes links rather than following them, so dangling and looping links from
        // the row before cause no error.
        fs::remove_all(dir);
        fs::create_directories(dir);
        copy_demo_roms(dir);
        // Must exist before set_up, which may take its permissions away; the temporary stream
        // closes the file at the end of this statement.
        std::ofstream(dir + "/script.txt") << "0 start\n";
        c.set_up(dir);
        std::vector<std::string> args = c.args;
        // A run that starts in spite of the broken file ends after one frame, and the row then
        // fails on its status.
        args.insert(args.end(), {"--frames", "1"});
        return run_in(dir, args, prefix);
    }
};

TEST_F(ErrorReasons, EachFileErrorSaysWhy) {
    const reason_case cases[] = {
        {"ROM file as a dangling link",
         [](const std::string &d) {
             // The copied file has to go first, since create_symlink throws when the name is
             // taken.
             fs::remove(d + "/game/game-s1.rom");
             fs::create_symlink("gone.rom", d + "/game/game-s1.rom");
         },
         {}, 1, "error: cannot open game/game-s1.rom" + reason(ENOENT) + summary},
        {"ROM file as a link loop",
         [](const std::string &d) {
             fs::remove(d + "/system/base-snd.rom");
             // A link that names itself can never be resolved, hence ELOOP.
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
        // Running true shows whether setpriv exists and may change the ids; without it root would
        // read the files whatever their mode, so the test is skipped.
        if (run_tool({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "true"}) != 0)
            GTEST_SKIP() << "cannot run a child as nobody (setpriv) to meet the file permissions";
        prefix = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
    }
    // Mode 0 denies reading to the file's owner too, so the rows hold for an ordinary user as well
    // as for nobody.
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

// Sorted because directory_iterator promises no order, and the lists from before and after a run
// are compared whole. Subfolders are named but not entered.
std::vector<std::string> names_in(const std::string &folder) {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Lines of the run's standard error that begin with prefix.
std::vector<std::string> lines_starting(const std::string &err, const std::string &prefix) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < err.size();) {
        size_t end = err.find('\n', at);
        // end lands just past the newline, so kept lines include it: for "a\nb" it is 2, then 3,
        // the size, as the last line has none.
        end = end == std::string::npos ? err.size() : end + 1;
        if (err.compare(at, prefix.size(), prefix) == 0) lines.push_back(err.substr(at, end - at));
        at = end;
    }
    return lines;
}

// A file system mounted for one row, unmounted when the test ends.
struct mount_guard {
    // Empty while nothing is mounted; the full disk row sets it and clears it again after its own
    // unmount.
    std::string at;
    ~mount_guard() {
        // Runs as the test body ends, before TearDown, whose remove_all could not delete a folder
        // still mounted on.
        if (!at.empty()) umount(at.c_str());
    }
};

// A screenshot that cannot be written gives its one error line with the
// reason, and the run goes on: the next frame's screenshot is written and
// the status stays 0. As root the run is made as nobody, so that a folder
// without write permission stops it.
TEST_F(ErrorReasons, ScreenshotThatCannotBeWrittenSaysWhy) {
    std::vector<std::string> prefix;
    // False only for root without a working setpriv: prefix then stays empty, and the "no
    // permission" row is left out because root ignores the folder's mode.
    const bool permissions_hold =
        geteuid() != 0 || run_tool({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "true"}) == 0;
    if (geteuid() == 0 && permissions_hold)
        prefix = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
    mount_guard small_disk;
    struct shot_case {
        const char *what;
        std::function<bool(const std::string &dir)> set_up;  // false: cannot be made here
        std::string name;
        int error;
    };
    const shot_case cases[] = {
        {"missing folder", [](const std::string &) { return true; }, "missing/shot.png", ENOENT},
        {"no permission",
         [&](const std::string &d) { return mkdir((d + "/locked").c_str(), 0555) == 0 && permissions_hold; },
         "locked/shot.png", EACCES},
        {"a folder in its place", [](const std::string &d) { return mkdir((d + "/shot.png").c_str(), 0777) == 0; },
         "shot.png", EISDIR},
        {"a name past the limit", [](const std::string &) { return true; }, std::string(NAME_MAX + 1, 'n'),
         ENAMETOOLONG},
        // 64 KB cannot hold a 320 x 224 picture.
        {"a full disk",
         [&](const std::string &d) {
             const std::string at = d + "/small";
             if (mkdir(at.c_str(), 0777) != 0 || mount("tmpfs", at.c_str(), "tmpfs", 0, "size=64k,mode=0777") != 0)
                 return false;
             // Recorded only once the mount has succeeded, so the guard never tries to unmount a
             // plain folder.
             small_disk.at = at;
             return true;
         },
         "small/shot.png", ENOSPC},
    };
    for (const shot_case &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        fs::create_directories(dir + "/shots");
        // The umask can narrow the mode at creation, so it is widened here; nobody must be able to
        // write after.png in a folder made by root.
        fs::permissions(dir + "/shots", fs::perms::all);
        copy_demo_roms(dir);
        if (!c.set_up(dir)) {
            std::printf("note: %s cannot be set up here (%s); that row is not tried\n", c.what, std::strerror(errno));
            continue;
        }
        // Taken after set_up, so that the row's own folders count as already there.
        const std::vector<std::string> before = names_in(dir);
        demo_result r =
            run_in(dir, {"--frames", "2", "--screenshot", "0:" + c.name, "--screenshot", "1:shots/after.png"}, prefix);
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string line = "error: cannot write " + c.name + reason(c.error);
        EXPECT_EQ(lines_starting(r.err, "error: "), std::vector<std::string>{line}) << r.err;
        EXPECT_EQ(lines_starting(r.err, "warning: "), std::vector<std::string>{}) << r.err;
        // If the error line is missing, failed is npos, the largest size_t, and the EXPECT_LT
        // below fails as well.
        const size_t failed = r.err.find(line), next = r.err.find("[tavrinox] frame 1 -> shots/after.png\n");
        EXPECT_NE(next, std::string::npos) << r.err;
        EXPECT_LT(failed, next) << r.err;
        EXPECT_EQ(read_file(dir + "/shots/after.png").compare(0, 4, "\x89PNG"), 0);
        EXPECT_EQ(names_in(dir), before) << "nothing left beside the screenshot";
        if (!small_disk.at.empty()) {
            // Listed before the unmount, which would uncover the empty folder beneath and hide a
            // file left on the small disk.
            EXPECT_EQ(names_in(small_disk.at), std::vector<std::string>{}) << "no temporary file left";
            umount(small_disk.at.c_str());
            small_disk.at.clear();
        }
    }
}

}  // namespace
