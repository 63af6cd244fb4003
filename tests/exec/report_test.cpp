// The exit report lines and the missed-entry-point file: merging, parsing
// of an old file by whole lines, and failures that must leave it intact.
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include "support/support.h"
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
        std::filesystem::remove_all(dir);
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
    // A merge of 20,000 new entries under a 4 KB file size limit, so the
    // writes of the new list fail.
    std::string dump_onto_a_full_disk(const std::string &path, int *result) {
        std::vector<uint32_t> many;
        for (uint32_t i = 0; i < 20000; i++) many.push_back(0x010000 + 2 * i);
        set_misses(many);
        rlimit old_limit;
        getrlimit(RLIMIT_FSIZE, &old_limit);
        rlimit small = old_limit;
        small.rlim_cur = 4096;
        auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const std::string err = dump(path, result);
        setrlimit(RLIMIT_FSIZE, &old_limit);
        std::signal(SIGXFSZ, old_handler);
        return err;
    }
    // A field of /proc/self/status in kB, or -1.
    static long long status_kb(const char *field) {
        FILE *status = std::fopen("/proc/self/status", "r");
        char line[256];
        long long kb = -1;
        const size_t n = std::strlen(field);
        while (status && std::fgets(line, sizeof line, status))
            if (std::strncmp(line, field, n) == 0 && line[n] == ':') kb = std::atoll(line + n + 1);
        if (status) std::fclose(status);
        return kb;
    }
    // Runs dump_misses in a child with its standard error in a file; before
    // the call the child runs setup (limits, signal handlers), and an alarm
    // ends a child that blocks. With memory_room set, the child ends with
    // status 105 when its peak resident memory grew by more than that many
    // bytes. Returns the wait status.
    int dump_in_child(const std::string &path, std::vector<uint32_t> list, std::string *err,
                      const std::function<void()> &setup = [] {}, long long memory_room = 0) {
        const std::string err_path = dir + ".err";
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            alarm(10);
            if (!std::freopen(err_path.c_str(), "w", stderr)) _exit(100);
            set_misses(list);
            setup();
            const long long peak_before = status_kb("VmHWM");
            const int result = dump_misses(path.c_str());
            std::fflush(stderr);
            if (memory_room && (peak_before < 0 || (status_kb("VmHWM") - peak_before) * 1024 > memory_room))
                _exit(105);
            _exit(result == 0 ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        *err = slurp(err_path);
        unlink(err_path.c_str());
        return status;
    }
    int files_in_dir() {
        const auto n = std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator());
        return n < 10 ? (int)n : -1;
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
    int result = 0;
    const std::string err = dump_onto_a_full_disk(path, &result);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(err.rfind("warning: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(slurp(path), "000122\nC00400\n");
    EXPECT_EQ(files_in_dir(), 1) << "no temporary file left";
}

// The lock needs a file to hold; a failed merge must not leave that empty
// file behind where there was no list.
TEST_F(Report, FailedWriteWithNoOldListLeavesNoList) {
    const std::string path = dir + "/misses.txt";
    int result = 0;
    const std::string err = dump_onto_a_full_disk(path, &result);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(err.rfind("warning: ", 0), 0u) << err;
    EXPECT_EQ(files_in_dir(), 0) << "neither a list nor a temporary file";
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

// The list is replaced only as a regular file: a link is followed and its
// target replaced (the link stays), the old file's mode is kept, and any
// other kind of file gets one warning and is left as it is.
TEST_F(Report, ReplacesOnlyRegularFilesKeepingLinksAndMode) {
    const std::string list = dir + "/list.txt", link = dir + "/link.txt";
    spit(list, "000100\n");
    ASSERT_EQ(chmod(list.c_str(), 0600), 0);
    ASSERT_EQ(symlink("list.txt", link.c_str()), 0);
    set_misses({0x000200});
    int result = 1;
    EXPECT_EQ(dump(link, &result), "[exec] 1 new entry points; " + link + " now lists 2\n");
    EXPECT_EQ(result, 0);
    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
    EXPECT_EQ(slurp(list), "000100\n000200\n");
    ASSERT_EQ(stat(list.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(files_in_dir(), 2) << "no temporary file left";

    // A link to a file not there yet creates the file at the link's end.
    const std::string ahead = dir + "/ahead.txt";
    ASSERT_EQ(symlink("sub/../later.txt", ahead.c_str()), 0);
    ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0700), 0);
    EXPECT_EQ(dump(ahead, &result), "[exec] 1 new entry points; " + ahead + " now lists 1\n");
    EXPECT_EQ(slurp(dir + "/later.txt"), "000200\n");
    ASSERT_EQ(lstat(ahead.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    // A FIFO, a link to one and a device (a node of the null device made
    // here, when the privilege allows) are no lists. Reading a FIFO would
    // also wait for a writer for good, so each runs in a child that an
    // alarm ends.
    const std::string fifo = dir + "/fifo", fifo_link = dir + "/fifo-link", device = dir + "/null";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(symlink("fifo", fifo_link.c_str()), 0);
    std::vector<std::pair<std::string, mode_t>> others = {{fifo, S_IFIFO}, {fifo_link, S_IFIFO}};
    if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) others.push_back({device, S_IFCHR});
    for (const auto &[path, kind] : others) {
        SCOPED_TRACE(path);
        std::string err;
        const int status = dump_in_child(path, {0x000200}, &err);
        ASSERT_TRUE(WIFEXITED(status)) << "blocked or crashed";
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(err, "warning: " + path + " is not a regular file; the missed entry points are not written\n");
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, kind);
    }
    ASSERT_EQ(lstat(fifo_link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(files_in_dir(), 5 + int(others.size())) << "no temporary file left";
}

// Every name the system takes for a plain file works for the list, up to
// the name limit and in a path one byte short of the path limit, as a new
// list and merged into an old one; the temporary file beside it must fit
// wherever the list does. Past either limit the list fails as the system
// fails it, and the warning says so.
TEST_F(Report, EveryNameTheSystemTakesWorks) {
    const size_t name_max = size_t(pathconf(dir.c_str(), _PC_NAME_MAX));
    ASSERT_EQ(name_max, size_t(NAME_MAX));
    ASSERT_EQ(mkdir((dir + "/deep").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((dir + "/names").c_str(), 0700), 0);
    std::vector<std::pair<std::string, bool>> cases;  // path, written
    for (size_t length : {size_t(1), size_t(200), name_max - 7, name_max - 6, name_max - 1, name_max})
        cases.push_back({dir + "/names/" + std::string(length, 'n'), true});
    // A path one byte short of the limit, also with a name shorter than any
    // temporary name could be.
    for (size_t length : {size_t(1), name_max})
        cases.push_back({path_of_length(dir + "/deep", PATH_MAX - 1, length), true});
    cases.push_back({dir + "/names/" + std::string(name_max + 1, 'n'), false});
    cases.push_back({path_of_length(dir + "/deep", PATH_MAX, 1), false});
    for (const auto &c : cases) ASSERT_FALSE(c.first.empty());
    for (const auto &[path, written] : cases) {
        SCOPED_TRACE(std::to_string(path.size()) + " bytes in all, a name of " +
                     std::to_string(path.size() - path.rfind('/') - 1));
        const std::string folder = path.substr(0, path.rfind('/'));
        const size_t before = files_in(folder).size();
        int result = 0;
        set_misses({0x000200});
        if (!written) {
            EXPECT_EQ(dump(path, &result),
                      "warning: cannot write the missed entry points to " + path + ": File name too long\n");
            EXPECT_EQ(result, -1);
            EXPECT_EQ(files_in(folder).size(), before) << "no list and no temporary file";
            continue;
        }
        EXPECT_EQ(dump(path, &result), "[exec] 1 new entry points; " + path + " now lists 1\n");
        EXPECT_EQ(result, 0);
        set_misses({0x000100});
        EXPECT_EQ(dump(path, &result), "[exec] 1 new entry points; " + path + " now lists 2\n");
        EXPECT_EQ(slurp(path), "000100\n000200\n");
        EXPECT_EQ(files_in(folder).size(), before + 1) << "no temporary file left";
        unlink(path.c_str());
    }
}

// Runs merging into one list at the same time each add all their entries:
// the read, merge and write hold a lock on the list, and a run that waited
// for it reads the list that the run before it renamed into place.
TEST_F(Report, ConcurrentRunsLoseNoEntry) {
    const std::string path = dir + "/misses.txt";
    constexpr int runs = 6, rounds = 30, per_round = 50;
    // The runs' messages go to files beside the list's folder, which holds only the list.
    const std::string err_dir = dir + "-err";
    ASSERT_EQ(mkdir(err_dir.c_str(), 0700), 0);
    std::vector<pid_t> children;
    std::fflush(nullptr);
    for (int c = 0; c < runs; c++) {
        const pid_t child = fork();
        if (child == 0) {
            alarm(60);
            if (!std::freopen((err_dir + "/run" + std::to_string(c)).c_str(), "w", stderr)) _exit(100);
            for (int r = 0; r < rounds; r++) {
                std::vector<uint32_t> list;
                for (int i = 0; i < per_round; i++) list.push_back(uint32_t(((c * rounds + r) * per_round + i) * 2));
                set_misses(list);
                if (dump_misses(path.c_str()) != 0) _exit(1);
            }
            _exit(0);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    std::string want;
    char line[16];
    for (int n = 0; n < runs * rounds * per_round; n++) {
        std::snprintf(line, sizeof line, "%06X\n", n * 2);
        want += line;
    }
    const std::string got = slurp(path);
    EXPECT_EQ(std::count(got.begin(), got.end(), '\n'), runs * rounds * per_round);
    EXPECT_TRUE(got == want) << "entries lost or changed";
    EXPECT_EQ(files_in_dir(), 1) << "no temporary file left";
    std::filesystem::remove_all(err_dir);
}

// A stop signal that comes while the list is written waits until the new
// list is in place or its temporary file is gone. The signal is raised from
// inside a write: the file size limit makes the write fail with SIGXFSZ,
// whose handler sends SIGINT with its default action.
TEST_F(Report, StopSignalDuringTheWriteLeavesNoTemporaryFile) {
    const std::string path = dir + "/misses.txt";
    spit(path, "000122\nC00400\n");
    std::vector<uint32_t> many;
    for (uint32_t i = 0; i < 20000; i++) many.push_back(0x010000 + 2 * i);
    std::string err;
    const int status = dump_in_child(path, many, &err, [] {
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGXFSZ, [](int) { raise(SIGINT); });
        rlimit small = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &small);
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_EQ(slurp(path), "000122\nC00400\n");
    EXPECT_EQ(files_in_dir(), 1) << "no temporary file left";
}

// An old list is read in bounded memory, whatever its lines: the peak
// memory of the merge may grow by only a few megabytes while a 16 MB line
// is passed over, and the lines after it still count.
TEST_F(Report, HugeLineInTheOldListIsPassedOver) {
    const std::string path = dir + "/misses.txt";
    spit(path, "000100\n" + std::string(16 << 20, 'z') + "\n000200\n");
    std::string err;
    const int status = dump_in_child(path, {0x000300}, &err, [] {}, 4 << 20);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 105) << "memory grew past the room";
    EXPECT_EQ(WEXITSTATUS(status), 0) << err;
    EXPECT_EQ(slurp(path), "000100\n000200\n000300\n");
}

// An old list that cannot be read is left as it is, with one warning.
TEST_F(Report, ReadErrorKeepsTheOldList) {
    std::string err;
    // The reader's own memory at address 0 is unmapped: the read fails.
    const int status = dump_in_child("/proc/self/mem", {0x000200}, &err);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(err, "warning: cannot read /proc/self/mem, left unchanged: " + std::string(std::strerror(EIO)) + "\n");
}

}  // namespace
