// Outputs that name one file, or an output that names an input, refused
// before anything is read or written: tavrinox as a process on a copy of
// the demo ROM set, each row checked for its status, its one error line and
// a folder left exactly as it was.
#include <gtest/gtest.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>
#include "demo_run.h"
#include "support/support.h"

namespace {

namespace fs = std::filesystem;

// Every entry under dir: a link by where it leads, a file by its bytes.
std::map<std::string, std::string> snapshot(const std::string &dir) {
    std::map<std::string, std::string> entries;
    for (const fs::directory_entry &e : fs::recursive_directory_iterator(dir)) {
        const std::string name = e.path().lexically_relative(dir).string();
        if (e.is_symlink())
            entries[name] = "-> " + fs::read_symlink(e.path()).string();
        else if (e.is_regular_file())
            entries[name] = read_file(e.path().string());
        else
            entries[name] = "(folder)";
    }
    return entries;
}

// The names whose entries differ between two snapshots, one a line.
std::string changes(const std::map<std::string, std::string> &before, const std::map<std::string, std::string> &after) {
    std::string names;
    for (const auto &[name, entry] : before)
        if (!after.count(name) || after.at(name) != entry) names += name + "\n";
    for (const auto &[name, entry] : after)
        if (!before.count(name)) names += name + "\n";
    return names;
}

void write_text(const std::string &path, const std::string &text) { std::ofstream(path) << text; }

// A fresh folder for each run, holding the ROM set, a script, an existing
// picture and further names for that picture and for a file not written yet.
struct OutputNames : testing::Test {
    std::string dir = temp_dir("names");
    void fill() {
        fs::remove_all(dir);
        fs::create_directories(dir + "/sub");
        copy_demo_roms(dir);
        write_text(dir + "/script.txt", "0 start\n");
        write_text(dir + "/old.png", "an older picture");
        fs::copy_file(dir + "/system/base-prog.rom", dir + "/system/mine.rom");
        fs::create_symlink("old.png", dir + "/link.png");
        fs::create_symlink("new.out", dir + "/ahead.out");
        fs::create_hard_link(dir + "/old.png", dir + "/hard.png");
    }
    void SetUp() override { fill(); }
    void TearDown() override { fs::remove_all(dir); }
};

struct clash_case {
    const char *what;
    std::vector<std::string> args;  // after the ROM folders and --headless
    std::string error;              // the whole of standard error
};

TEST_F(OutputNames, TwoOutputsOrAnOutputAndAnInputOnOneFileAreRefused) {
    const std::string absolute = fs::canonical(dir).string();

    const clash_case cases[] = {
        {"wav and missed-entry list", {"--wav", "x", "--dump-misses", "x"},
         "error: --wav x and --dump-misses x name the same file\n"},
        {"wav and screenshot", {"--wav", "x", "--screenshot", "1:x"},
         "error: --wav x and --screenshot 1:x name the same file\n"},
        {"wav and recording", {"--wav", "x.mp4", "--record", "x.mp4"},
         "error: --wav x.mp4 and --record x.mp4 name the same file\n"},
        {"screenshot and recording", {"--screenshot", "1:x.mp4", "--record", "x.mp4"},
         "error: --record x.mp4 and --screenshot 1:x.mp4 name the same file\n"},
        {"recording and missed-entry list", {"--record", "x.mp4", "--dump-misses", "x.mp4"},
         "error: --record x.mp4 and --dump-misses x.mp4 name the same file\n"},
        {"two screenshots", {"--screenshot", "1:x.png", "--screenshot", "2:x.png"},
         "error: --screenshot 1:x.png and --screenshot 2:x.png name the same file\n"},
        {"./ before a new name", {"--wav", "./x", "--dump-misses", "x"},
         "error: --wav ./x and --dump-misses x name the same file\n"},
        {"a folder and back", {"--wav", "sub/../x", "--screenshot", "1:x"},
         "error: --wav sub/../x and --screenshot 1:x name the same file\n"},
        {"absolute and relative, existing", {"--wav", absolute + "/old.png", "--screenshot", "1:old.png"},
         "error: --wav " + absolute + "/old.png and --screenshot 1:old.png name the same file\n"},
        {"link to an existing file", {"--screenshot", "1:old.png", "--dump-misses", "link.png"},
         "error: --dump-misses link.png and --screenshot 1:old.png name the same file\n"},
        {"link to a file not written yet", {"--wav", "new.out", "--dump-misses", "ahead.out"},
         "error: --wav new.out and --dump-misses ahead.out name the same file\n"},
        {"hard link", {"--wav", "hard.png", "--screenshot", "3:old.png"},
         "error: --wav hard.png and --screenshot 3:old.png name the same file\n"},
        {"a game ROM file", {"--wav", "game/game-s1.rom"},
         "error: --wav game/game-s1.rom and ROM file game/game-s1.rom name the same file\n"},
        // The last of each list, so that a check that stops early misses it.
        {"a program file", {"--dump-misses", "game/game-p2.rom"},
         "error: --dump-misses game/game-p2.rom and ROM file game/game-p2.rom name the same file\n"},
        {"the even file of a sprite pair", {"--screenshot", "1:game/game-c5.rom"},
         "error: --screenshot 1:game/game-c5.rom and ROM file game/game-c5.rom name the same file\n"},
        {"the odd file of a sprite pair", {"--wav", "./game/game-c6.rom"},
         "error: --wav ./game/game-c6.rom and ROM file game/game-c6.rom name the same file\n"},
        {"a sample ROM", {"--wav", "game/game-v4.rom"},
         "error: --wav game/game-v4.rom and ROM file game/game-v4.rom name the same file\n"},
        {"the game's sound ROM", {"--dump-misses", absolute + "/game/game-m1.rom"},
         "error: --dump-misses " + absolute +
             "/game/game-m1.rom and ROM file game/game-m1.rom name the same file\n"},
        {"the system fix ROM", {"--screenshot", "2:system/base-fix.rom"},
         "error: --screenshot 2:system/base-fix.rom and ROM file system/base-fix.rom name the same file\n"},
        {"the system sound ROM", {"--wav", "system/base-snd.rom"},
         "error: --wav system/base-snd.rom and ROM file system/base-snd.rom name the same file\n"},
        {"the zoom ROM", {"--dump-misses", "system/base-zoom.rom"},
         "error: --dump-misses system/base-zoom.rom and ROM file system/base-zoom.rom name the same file\n"},
        {"the --bios file", {"--bios", "mine.rom", "--screenshot", "1:./system/mine.rom"},
         "error: --screenshot 1:./system/mine.rom and ROM file system/mine.rom name the same file\n"},
        {"the input script", {"--input", "script.txt", "--dump-misses", "./script.txt"},
         "error: --dump-misses ./script.txt and --input script.txt name the same file\n"},
    };
    for (const clash_case &c : cases) {
        SCOPED_TRACE(c.what);
        fill();
        const auto before = snapshot(dir);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--frames", "3"});
        demo_result r = run_in(dir, args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.error);
        EXPECT_EQ(changes(before, snapshot(dir)), "");
    }
}

TEST_F(OutputNames, DistinctNamesAndEmptyScreenshotNamesStillRun) {
    // Two empty screenshot names name no file: each fails alone, at its frame.
    demo_result r = run_in(dir, {"--frames", "3", "--input", "script.txt", "--wav", "a.wav", "--dump-misses",
                                 "m.txt", "--screenshot", "1:a.png", "--screenshot", "1:b.png", "--screenshot",
                                 "2:old.png", "--screenshot", "1:", "--screenshot", "2:"});
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char *name : {"a.wav", "m.txt", "a.png", "b.png"}) EXPECT_TRUE(fs::exists(dir + "/" + name)) << name;
    EXPECT_NE(read_file(dir + "/old.png"), "an older picture");
    // Each fails as the system refuses an empty name.
    const std::string empty_name = "error: cannot write : No such file or directory\n";
    const size_t first = r.err.find(empty_name);
    ASSERT_NE(first, std::string::npos) << r.err;
    EXPECT_NE(r.err.find(empty_name, first + 1), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("name the same file"), std::string::npos) << r.err;
}

}  // namespace
