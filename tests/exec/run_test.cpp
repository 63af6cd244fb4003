// The program on the demo ROM set: interpreter only with the empty entry
// table, mixed mode with a table that has rows, and the missed-entry-point
// file written and merged across runs.
#include "support/support.h"
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A headless run on the demo set; its exit status and standard error.
program_result run(const std::string &exe, const std::vector<std::string> &args) {
    std::vector<std::string> a = {exe, "--rom-path", DEMO_ROMS "/game", "--bios-path", DEMO_ROMS "/system", "--headless"};
    a.insert(a.end(), args.begin(), args.end());
    return run_program(a);
}

// A file that can't be opened gives an empty string, so the content checks below also fail on a
// missing file.
std::string slurp(const std::string &path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The run of decimal digits that starts at text[at] (empty when none).
std::string digits_at(const std::string &text, size_t at) {
    size_t end = at;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') end++;
    return text.substr(at, end - at);
}

// One or more lines of six upper-case hexadecimal digits: the list's form.
bool is_address_list(const std::string &text) {
    if (text.empty() || text.size() % 7 != 0) return false;
    for (size_t i = 0; i < text.size(); i++) {
        const char c = text[i];
        const bool ok = i % 7 == 6 ? c == '\n' : (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
        if (!ok) return false;
    }
    return true;
}

TEST(Run, InterpreterOnlyEndsWithTheExecLine) {
    const program_result r = run(TAVRINOX_EXE, {"--frames", "600"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("[tavrinox] vantreel: 0 recompiled entry points, interpreter only\n"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("[exec] native blocks 0, interpreted instructions 0, 0 uncovered entry points\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("[coverage]"), std::string::npos) << r.err;
}

TEST(Run, RowsGiveCoverageAndTheMissesFileMerges) {
    char dir_templ[] = "/tmp/tavrinox-run-XXXXXX";
    ASSERT_NE(mkdtemp(dir_templ), nullptr);
    const std::string file = std::string(dir_templ) + "/misses.txt";

    const program_result first = run(TAVRINOX_ROWS_EXE, {"--frames", "120", "--dump-misses", file});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.err.find("[tavrinox] vantreel: 1 recompiled entry points\n"), std::string::npos) << first.err;
    const std::string exec_line = "[exec] native blocks 0, interpreted instructions ";
    const size_t at = first.err.find(exec_line);
    ASSERT_NE(at, std::string::npos) << first.err;
    const std::string interpreted = digits_at(first.err, at + exec_line.size());
    ASSERT_FALSE(interpreted.empty()) << first.err;
    const size_t misses_at = at + exec_line.size() + interpreted.size() + 2;
    const std::string misses = digits_at(first.err, misses_at);
    ASSERT_EQ(first.err.compare(misses_at + misses.size(), 10, " uncovered"), 0) << first.err;
    EXPECT_GT(std::stoull(interpreted), 0u);
    EXPECT_GT(std::stoul(misses), 0u);
    EXPECT_NE(first.err.find("[coverage] native instructions 0, interpreted " + interpreted + ", 0.000% native\n"),
              std::string::npos)
        << first.err;
    EXPECT_NE(first.err.find("[exec] " + misses + " new entry points; " + file + " now lists " + misses + "\n"),
              std::string::npos)
        << first.err;
    const std::string written = slurp(file);
    EXPECT_TRUE(is_address_list(written)) << written;

    // A second run merges: its own misses again, plus a line added by hand.
    std::ofstream(file, std::ios::app) << "# added by hand\n0abcde\n";
    const program_result second = run(TAVRINOX_ROWS_EXE, {"--frames", "120", "--dump-misses", file});
    ASSERT_EQ(second.status, 0) << second.err;
    const std::string listed = std::to_string(std::stoul(misses) + 1);
    EXPECT_NE(second.err.find("[exec] " + misses + " new entry points; " + file + " now lists " + listed + "\n"),
              std::string::npos)
        << second.err;
    const std::string merged = slurp(file);
    EXPECT_NE(merged.find("0ABCDE\n"), std::string::npos) << merged;
    EXPECT_EQ(merged.find("#"), std::string::npos) << merged;

    std::remove(file.c_str());
    rmdir(dir_templ);
}

// With standard error a pipe nobody reads (as under "2>&1 | head -1" once
// head has gone), every report line fails to write; the run still writes
// its later screenshots and merges its list, and ends with status 0.
TEST(Run, ClosedStandardErrorPipeDoesNotEndTheRun) {
    char dir_templ[] = "/tmp/tavrinox-pipe-XXXXXX";
    ASSERT_NE(mkdtemp(dir_templ), nullptr);
    const std::string dir = dir_templ;
    const std::string list = dir + "/misses.txt", first = dir + "/2.png", second = dir + "/5.png";
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    close(pipe_fds[0]);
    spawn_options closed_pipe;
    closed_pipe.err_fd = pipe_fds[1];
    child_process p({TAVRINOX_ROWS_EXE, "--rom-path", DEMO_ROMS "/game", "--bios-path", DEMO_ROMS "/system",
                     "--headless", "--frames", "6", "--screenshot", "2:" + first, "--screenshot", "5:" + second,
                     "--dump-misses", list},
                    closed_pipe);
    close(pipe_fds[1]);
    ASSERT_GT(p.pid, 0);
    EXPECT_EQ(p.wait(), 0) << "ended by a signal, or another status";
    EXPECT_EQ(slurp(first).rfind("\x89PNG", 0), 0u);
    EXPECT_EQ(slurp(second).rfind("\x89PNG", 0), 0u);
    EXPECT_TRUE(is_address_list(slurp(list)));
    for (const std::string &file : {first, second, list}) std::remove(file.c_str());
    rmdir(dir_templ);
}

}  // namespace
