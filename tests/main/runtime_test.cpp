// runtime_main run headless on a generated ROM set: start-up order, the
// banner, the frame loop's clock total and the shutdown reports.
#include <gtest/gtest.h>
#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "exec/exec.h"
#include "test_support.h"

namespace {

// Runs runtime_main in-process and checks its exit status and captured standard error, which carry
// what these tests verify apart from the screenshot files. The fixture gives each test its own
// copy of the ROM set in a scratch folder, base_args points the command line at it, and run does
// the call and returns both results. Start-up failures are told apart by status, 2 for a bad
// command line or --rtc value and 1 for files that cannot be used, and by which messages are
// absent.
struct run_result {
    int status;
    std::string err;
};

// args is taken by value because argv points into its strings, which must stay alive and unmoved
// during the call. The program name is therefore inserted before any pointer is collected. The
// closing null pointer follows the C convention for argv and is not part of the count passed.
run_result run(std::vector<std::string> args, const routine_entry *entries = nullptr, uint64_t count = 0) {
    args.insert(args.begin(), "tavrinox");
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStderr();
    int status = runtime_main((int)args.size(), argv.data(), &vantreel_game, entries, count);
    return {status, testing::internal::GetCapturedStderr()};
}

// The clock total of a "[timing]" line, or -1 when there is none.
int64_t timing_clocks(const std::string &err) {
    size_t at = err.find("[timing] ");
    if (at == std::string::npos) return -1;
    int64_t clocks = -1;
    char tail[32] = "";
    // Both conversions must succeed, so a line cut off after the number gives -1. The width 31
    // leaves room for the terminator in tail. For "[timing] 0 68000 clocks simulated" the result
    // is 0, which stays distinct from -1.
    if (std::sscanf(err.c_str() + at, "[timing] %" SCNd64 " 68000 clocks %31[a-z]\n", &clocks, tail) != 2 ||
        std::string(tail) != "simulated")
        return -1;
    return clocks;
}

// A new fixture object is built for each test, so a test may delete ROM files from its copy
// without affecting the others.
struct Runtime : testing::Test {
    scratch_dir dir;
    std::string game_dir, system_dir;
    void SetUp() override {
        copy_test_roms(dir.path);
        game_dir = (dir.path / "game").string();
        system_dir = (dir.path / "system").string();
        // The environment outlives a test, and the shell may set the variable too. A test that
        // wants the timing line sets it after this.
        unsetenv("CV_TIMING");
    }
    std::vector<std::string> base_args() { return {"--rom-path", game_dir, "--bios-path", system_dir, "--headless"}; }
};

TEST_F(Runtime, HeadlessRunPrintsTheBannerAndTheClocksOfItsFrames) {
    setenv("CV_TIMING", "1", 1);
    std::vector<std::string> args = base_args();
    args.insert(args.end(), {"--frames", "3"});
    run_result r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    // rfind with position 0 can match at the start alone, so this is a prefix check: nothing may
    // be printed before the banner.
    EXPECT_EQ(r.err.rfind("[tavrinox] vantreel: 0 recompiled entry points, interpreter only\n", 0), 0u) << r.err;
    // Three whole frames; the final run may pass its target by what its
    // final instruction or interrupt entry costs.
    int64_t clocks = timing_clocks(r.err);
    EXPECT_GE(clocks, 3 * FRAME_CLOCKS) << r.err;
    EXPECT_LT(clocks, 3 * FRAME_CLOCKS + 200) << r.err;
    // A missing timing line would make the left side npos and pass here; the lower bound above
    // catches that case, since timing_clocks then returns -1.
    EXPECT_GT(r.err.find("[timing] "), r.err.find("[tavrinox] vantreel"));
}

TEST_F(Runtime, NoFramesRunsNoClockAndTimingPrintsForAnEmptyValue) {
    // An empty value still counts as set: the variable's presence turns the line on, not its
    // content.
    setenv("CV_TIMING", "", 1);
    std::vector<std::string> args = base_args();
    args.insert(args.end(), {"--frames", "0"});
    run_result r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("[timing] 0 68000 clocks simulated\n"), std::string::npos) << r.err;
}

TEST_F(Runtime, TimingLineNeedsTheVariable) {
    std::vector<std::string> args = base_args();
    args.insert(args.end(), {"--frames", "1"});
    run_result r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("[timing]"), std::string::npos) << r.err;
}

// Aborts the whole test program if a table row is ever dispatched. The tests that use it run zero
// frames, so the row is counted in the banner without being called.
void never_called() { std::abort(); }

TEST_F(Runtime, BannerCountsTheEntryPointsAndNamesInterpreterOnly) {
    const routine_entry rows[] = {{0x000100, never_called}};
    std::vector<std::string> args = base_args();
    args.insert(args.end(), {"--frames", "0", "--interp"});
    run_result r = run(args, rows, 1);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.rfind("[tavrinox] vantreel: 1 recompiled entry points, interpreter only\n", 0), 0u) << r.err;
}

TEST_F(Runtime, BannerWithoutInterpreterOnly) {
    const routine_entry rows[] = {{0x000100, never_called}};
    std::vector<std::string> args = base_args();
    args.insert(args.end(), {"--frames", "0"});
    run_result r = run(args, rows, 1);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.rfind("[tavrinox] vantreel: 1 recompiled entry points\n", 0), 0u) << r.err;
}

TEST_F(Runtime, ScreenshotsOfAFrameAreWrittenInCommandLineOrder) {
    std::string a = (dir.path / "a.png").string(), b = (dir.path / "b.png").string();
    // Frame 9 lies beyond a run of three frames, so this file must neither be created nor
    // mentioned.
    std::string never = (dir.path / "never.png").string();
    std::string bad = (dir.path / "no-such-folder" / "c.png").string();
    std::vector<std::string> args = base_args();
    args.insert(args.end(), {"--frames", "3", "--screenshot", "1:" + a, "--screenshot", "9:" + never,
                             "--screenshot", "1:" + b, "--screenshot", "2:" + bad});
    run_result r = run(args);
    // The unwritable path for frame 2 is reported as an error, yet the run goes on and still
    // returns 0.
    ASSERT_EQ(r.status, 0) << r.err;
    size_t first = r.err.find("[tavrinox] frame 1 -> " + a + "\n");
    size_t second = r.err.find("[tavrinox] frame 1 -> " + b + "\n");
    // These must stop the test, because comparing positions means nothing when one of them is
    // npos.
    ASSERT_NE(first, std::string::npos) << r.err;
    ASSERT_NE(second, std::string::npos) << r.err;
    EXPECT_LT(first, second);
    EXPECT_NE(r.err.find("error: cannot write " + bad + ": No such file or directory\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(never), std::string::npos) << r.err;
    EXPECT_TRUE(std::filesystem::exists(a));
    EXPECT_TRUE(std::filesystem::exists(b));
    EXPECT_FALSE(std::filesystem::exists(never));
}

TEST_F(Runtime, BadRtcIsReportedOnlyOnceTheRomSetHasLoaded) {
    std::vector<std::string> args = base_args();
    args.insert(args.end(), {"--frames", "1", "--rtc", "2100-01-01T00:00:00"});
    run_result r = run(args);
    EXPECT_EQ(r.status, 2);
    // Comparing the whole text also shows that no banner came before the error.
    EXPECT_EQ(r.err, "error: --rtc wants YYYY-MM-DDTHH:MM:SS\n");

    // The same bad --rtc value is passed again, but now a ROM file is missing. Status 1 and no
    // mention of --rtc show that the load comes first.
    std::filesystem::remove(dir.path / "game" / "game-m1.rom");
    r = run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.find("--rtc"), std::string::npos) << r.err;
}

TEST_F(Runtime, CommandLineErrorReturnsTwoBeforeAnyFileIsRead) {
    // --frames has no value after it, which is the error. The folder does not exist either, so an
    // attempt to read it would show up as "cannot open".
    run_result r = run({"--rom-path", "/nonexistent", "--frames"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("usage: tavrinox [options]\n", 0), 0u);
    EXPECT_EQ(r.err.find("cannot open"), std::string::npos);
}

TEST_F(Runtime, ScriptIsReadBeforeAnyRomFile) {
    std::string script = (dir.path / "no-such-script.txt").string();
    run_result r = run({"--rom-path", "/nonexistent", "--input", script});
    EXPECT_EQ(r.status, 1);
    // The ROM folder is just as absent as the script, so an exact match on the script's message
    // alone proves the order.
    EXPECT_EQ(r.err, "error: cannot open " + script + ": " + std::strerror(ENOENT) + "\n");
}

TEST_F(Runtime, FolderAsScriptEndsTheStartUp) {
    std::vector<std::string> args = base_args();
    // A folder can be opened for reading on Linux but fails at the read with EISDIR, hence "cannot
    // read" where a missing script gives "cannot open".
    args.insert(args.end(), {"--frames", "1", "--input", game_dir});
    run_result r = run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "error: cannot read " + game_dir + ": " + std::strerror(EISDIR) + "\n");
}

TEST_F(Runtime, FailedWavFileEndsStartUpBeforeTheBanner) {
    std::vector<std::string> args = base_args();
    args.insert(args.end(), {"--frames", "1", "--wav", (dir.path / "no-such-folder" / "out.wav").string()});
    run_result r = run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("error: ", 0), 0u) << r.err;
    EXPECT_EQ(r.err.find("[tavrinox]"), std::string::npos) << r.err;
}

TEST_F(Runtime, MissingRomFileReturnsOne) {
    std::filesystem::remove(dir.path / "game" / "game-s1.rom");
    run_result r = run(base_args());
    EXPECT_EQ(r.status, 1);
    // The message for the file is followed by one general line, and the exact match rules out
    // complaints about the files still present.
    EXPECT_EQ(r.err, "error: cannot open " + game_dir + "/game-s1.rom: " + std::strerror(ENOENT) + "\n" +
                         "error: missing ROM files; see docs/running.md for the expected set\n");
}

}  // namespace
