// The program on the demo ROM set: interpreter only with the empty entry
// table, mixed mode with a table that has rows, and the missed-entry-point
// file written and merged across runs.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Runs the built programs as child processes on the demo ROM set and judges them from outside, by
// exit status, standard error text and the files they leave. Two tests go through run, which hands
// back the wait status with the captured text, and slurp reads the written files into strings that
// can be searched. The last test forks and execs by hand instead, since popen would always hold a
// reader for the stream that has to be broken there.
struct run_result {
    int status;
    std::string err;
};

// Gives status -1 when popen fails, otherwise the wait status from pclose, so 0 means a normal
// exit with code 0. args goes to the shell as it stands, so callers quote their own paths.
run_result run(const std::string &exe, const std::string &args) {
    // The order of the redirections matters: standard error is first sent to the popen pipe, and
    // only then is standard output thrown away. Reversed, both would end in /dev/null and err
    // would stay empty.
    const std::string cmd = "'" + exe + "' --rom-path '" DEMO_ROMS "/game' --bios-path '" DEMO_ROMS
                            "/system' --headless " + args + " 2>&1 >/dev/null </dev/null";
    FILE *p = popen(cmd.c_str(), "r");
    run_result r{-1, ""};
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.err.append(buf, n);
    r.status = pclose(p);
    return r;
}

// A file that can't be opened gives an empty string, so the content checks below also fail on a
// missing file.
std::string slurp(const std::string &path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST(Run, InterpreterOnlyEndsWithTheExecLine) {
    const run_result r = run(TAVRINOX_EXE, "--frames 600");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("[tavrinox] vantreel: 0 recompiled entry points, interpreter only\n"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("[exec] native blocks 0, interpreted instructions 0, 0 uncovered entry points\n"),
              std::string::npos)
        << r.err;
    // With the empty entry table no coverage line at all is expected, not one that reports zero.
    EXPECT_EQ(r.err.find("[coverage]"), std::string::npos) << r.err;
}

TEST(Run, RowsGiveCoverageAndTheMissesFileMerges) {
    char dir_templ[] = "/tmp/tavrinox-run-XXXXXX";
    ASSERT_NE(mkdtemp(dir_templ), nullptr);
    const std::string file = std::string(dir_templ) + "/misses.txt";

    const run_result first = run(TAVRINOX_ROWS_EXE, "--frames 120 --dump-misses '" + file + "'");
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.err.find("[tavrinox] vantreel: 1 recompiled entry points\n"), std::string::npos) << first.err;
    // The match holds iterators into first.err, so first has to outlive m and stay unchanged.
    std::smatch m;
    const std::regex exec_line(R"(\[exec\] native blocks 0, interpreted instructions ([0-9]+), ([0-9]+) uncovered)");
    ASSERT_TRUE(std::regex_search(first.err, m, exec_line)) << first.err;
    EXPECT_GT(std::stoull(m[1]), 0u);
    // Kept as text so that it can be put straight into the expected messages, and turned into a
    // number only for arithmetic.
    const std::string misses = m[2];
    EXPECT_GT(std::stoul(misses), 0u);
    EXPECT_NE(first.err.find("[coverage] native instructions 0, interpreted " + std::string(m[1]) + ", 0.000% native\n"),
              std::string::npos)
        << first.err;
    EXPECT_NE(first.err.find("[exec] " + misses + " new entry points; " + file + " now lists " + misses + "\n"),
              std::string::npos)
        << first.err;
    const std::string written = slurp(file);
    // One or more lines of exactly six upper-case hex digits; an empty file doesn't match.
    EXPECT_TRUE(std::regex_match(written, std::regex("([0-9A-F]{6}\n)+"))) << written;

    // A second run merges: its own misses again, plus a line added by hand.
    std::ofstream(file, std::ios::app) << "# added by hand\n0abcde\n";
    const run_result second = run(TAVRINOX_ROWS_EXE, "--frames 120 --dump-misses '" + file + "'");
    ASSERT_EQ(second.status, 0) << second.err;
    // If the first run lists 5 addresses, the second again reports 5 new ones, because the count
    // covers its own misses even when the file already has them, and the file then lists 6 with
    // the added line.
    const std::string listed = std::to_string(std::stoul(misses) + 1);
    EXPECT_NE(second.err.find("[exec] " + misses + " new entry points; " + file + " now lists " + listed + "\n"),
              std::string::npos)
        << second.err;
    const std::string merged = slurp(file);
    // The line was added as 0abcde, so finding it in capitals shows that the list is parsed and
    // written anew, which is also why the # line is gone.
    EXPECT_NE(merged.find("0ABCDE\n"), std::string::npos) << merged;
    EXPECT_EQ(merged.find("#"), std::string::npos) << merged;

    // rmdir removes only an empty directory, so the file goes first.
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
    // Closed before the fork, so neither process holds a read end and the child's first write to
    // the pipe already fails.
    close(pipe_fds[0]);
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipe_fds[1], 2);
        const int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, 0);
        dup2(null_fd, 1);
        // No shell is involved here, so the paths need no quotes. The temporary strings behind
        // c_str() live until the call ends.
        execl(TAVRINOX_ROWS_EXE, TAVRINOX_ROWS_EXE, "--rom-path", DEMO_ROMS "/game", "--bios-path",
              DEMO_ROMS "/system", "--headless", "--frames", "6", "--screenshot", ("2:" + first).c_str(),
              "--screenshot", ("5:" + second).c_str(), "--dump-misses", list.c_str(), (char *)nullptr);
        // Reached only if execl fails. _exit keeps the forked copy from running on into the test
        // framework, and 127 fails the status check in the parent.
        _exit(127);
    }
    close(pipe_fds[1]);
    int status = 0;
    waitpid(child, &status, 0);
    // Death by SIGPIPE would show here as a signal rather than as an exit status.
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // rfind from position 0 can match only at the start, which makes this a test for the PNG
    // signature as a prefix.
    EXPECT_EQ(slurp(first).rfind("\x89PNG", 0), 0u);
    EXPECT_EQ(slurp(second).rfind("\x89PNG", 0), 0u);
    EXPECT_TRUE(std::regex_match(slurp(list), std::regex("([0-9A-F]{6}\n)+")));
    for (const std::string &file : {first, second, list}) std::remove(file.c_str());
    rmdir(dir_templ);
}

}  // namespace
