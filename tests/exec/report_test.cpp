// The exit report lines and the missed-entry-point file: merging, parsing
// of an old file by whole lines, and failures that must leave it intact.
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include "tests/exec/exec_fixture.h"

namespace {

class Report : public Exec {
protected:
    std::string dir;
    void SetUp() override {
        boot();
        unsetenv("CV_PROFILE");
        verify_mode = 0;
        char templ[] = "/tmp/tavrinox-report-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
    }
    void TearDown() override {
        unsetenv("CV_PROFILE");
        verify_mode = 0;
        std::string cmd = "rm -rf '" + dir + "'";
        (void)std::system(cmd.c_str());
    }
    void set_misses(std::vector<uint32_t> list) {
        miss_count = list.size();
        std::copy(list.begin(), list.end(), miss_list);
    }
    static std::string slurp(const std::string &path) {
        std::ifstream f(path);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    static void spit(const std::string &path, const std::string &text) { std::ofstream(path) << text; }
    std::string report() {
        testing::internal::CaptureStderr();
        print_exec_report();
        return testing::internal::GetCapturedStderr();
    }
    std::string dump(const std::string &path, int *result) {
        testing::internal::CaptureStderr();
        *result = dump_misses(path.c_str());
        return testing::internal::GetCapturedStderr();
    }
    int files_in_dir() {
        std::string cmd = "test $(ls -A '" + dir + "' | wc -l) -eq ";
        for (int n = 0; n < 10; n++)
            if (std::system((cmd + std::to_string(n)).c_str()) == 0) return n;
        return -1;
    }
};

TEST_F(Report, ExecAndCoverageLines) {
    struct {
        uint64_t native, interpreted, blocks, misses;
        int32_t verify;
        uint64_t checked, mismatches;
        const char *text;
    } cases[] = {
        {0, 0, 0, 0, 0, 0, 0, "[exec] native blocks 0, interpreted instructions 0, 0 uncovered entry points\n"},
        {300, 100, 12, 3, 0, 0, 0,
         "[exec] native blocks 12, interpreted instructions 100, 3 uncovered entry points\n"
         "[coverage] native instructions 300, interpreted 100, 75.000% native\n"},
        {1, 2, 1, 0, 1, 7, 2,
         "[verify] 7 blocks checked, 2 mismatches\n"
         "[exec] native blocks 1, interpreted instructions 2, 0 uncovered entry points\n"
         "[coverage] native instructions 1, interpreted 2, 33.333% native\n"},
        {0, 5, 0, 1, 0, 0, 0,
         "[exec] native blocks 0, interpreted instructions 5, 1 uncovered entry points\n"
         "[coverage] native instructions 0, interpreted 5, 0.000% native\n"},
    };
    for (auto &c : cases) {
        cpu_state.instruction_count = c.native;
        interpreted_instructions = c.interpreted;
        native_blocks = c.blocks;
        miss_count = c.misses;
        verify_mode = c.verify;
        verify_blocks = c.checked;
        verify_mismatches = c.mismatches;
        EXPECT_EQ(report(), c.text);
    }
    verify_blocks = verify_mismatches = 0;
}

TEST_F(Report, ProfileLinesLargestFirstTiesInRowOrder) {
    setenv("CV_PROFILE", "", 1);  // set, even empty, is enough
    profile_table[10] = {0x000400, 5};
    profile_table[3] = {0x000600, 5};
    profile_table[20] = {0x000420, 9};
    profile_table[30] = {0x3C0000, 1};  // a device address: disassembled without touching it
    device_calls.clear();
    std::istringstream lines(report());
    const char *want[] = {
        "[profile]          9 interpreted from $000420  ",
        "[profile]          5 interpreted from $000600  ",
        "[profile]          5 interpreted from $000400  ",
        "[profile]          1 interpreted from $3C0000  ",
        "[exec] ",
    };
    std::string line;
    for (const char *w : want) {
        ASSERT_TRUE(std::getline(lines, line));
        EXPECT_EQ(line.rfind(w, 0), 0u) << line;
        if (line.rfind("[profile]", 0) == 0) {
            EXPECT_GT(line.size(), std::strlen(w)) << "instruction text";
        }
    }
    EXPECT_FALSE(std::getline(lines, line));
    EXPECT_TRUE(device_calls.empty());
}

TEST_F(Report, MergesWithTheOldFile) {
    struct {
        const char *name;
        const char *old;  // null: no old file
        std::vector<uint32_t> misses;
        const char *file;
        const char *line;
    } cases[] = {
        {"nothing", nullptr, {}, "", "[exec] 0 new entry points; %s now lists 0\n"},
        {"merge and sort, each address once",
         "C00400\n000122\n000122\n",
         {0x000122, 0x0D4EF8},
         "000122\n0D4EF8\nC00400\n",
         "[exec] 2 new entry points; %s now lists 3\n"},
        {"lines that begin with a base-16 number count",
         "  0x00abc0\nc00500\n; comment\nzebra\n1000000\n\n-\n000200 and whatever follows\n",
         {0x000100},
         "000100\n000200\n00ABC0\nC00500\n1000000\n",
         "[exec] 1 new entry points; %s now lists 5\n"},
        {"the middle of a long line is no address",
         "#########################################################################C0FFEE\n"
         "000300 ....................................................................C0FFEE\n",
         {},
         "000300\n",
         "[exec] 0 new entry points; %s now lists 1\n"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/misses.txt";
        unlink(path.c_str());
        if (c.old) spit(path, c.old);
        set_misses(c.misses);
        int result = 1;
        const std::string err = dump(path, &result);
        EXPECT_EQ(result, 0);
        char line[512];
        std::snprintf(line, sizeof line, c.line, path.c_str());
        EXPECT_EQ(err, line);
        EXPECT_EQ(slurp(path), c.file);
        EXPECT_EQ(files_in_dir(), 1) << "no temporary file left";
    }
}

TEST_F(Report, UnwritableFileWarnsOnce) {
    set_misses({0x000122});
    int result = 0;
    const std::string err = dump(dir + "/no/such/dir/misses.txt", &result);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(err.rfind("warning: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST_F(Report, FailedWriteKeepsTheOldList) {
    const std::string path = dir + "/misses.txt";
    spit(path, "000122\nC00400\n");
    std::vector<uint32_t> many;
    for (uint32_t i = 0; i < 20000; i++) many.push_back(0x010000 + 2 * i);
    set_misses(many);
    // The file size limit makes the writes of the new list fail.
    rlimit old_limit;
    getrlimit(RLIMIT_FSIZE, &old_limit);
    rlimit small = old_limit;
    small.rlim_cur = 4096;
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    int result = 0;
    const std::string err = dump(path, &result);
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(err.rfind("warning: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(slurp(path), "000122\nC00400\n");
    EXPECT_EQ(files_in_dir(), 1) << "no temporary file left";
}

TEST_F(Report, UnreadableOldFileIsLeftAlone) {
    const std::string path = dir + "/misses.txt";
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);  // reading it fails
    set_misses({0x000122});
    int result = 0;
    const std::string err = dump(path, &result);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(err.rfind("warning: ", 0), 0u) << err;
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(Report, NewFileGetsOrdinaryPermissions) {
    const std::string path = dir + "/misses.txt";
    const mode_t mask = umask(022);
    set_misses({0x000122});
    int result = 1;
    dump(path, &result);
    umask(mask);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

}  // namespace
