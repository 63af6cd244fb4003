// The missed-entry list is replaced only once its new contents are on the
// disk: when fsync or close of the new list reports EIO, the old list stays
// as it was (bytes and inode), nothing is left beside it, and the warning
// says why. The old list is out of order, so a list written anew differs.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include "eio.h"
#include "exec/exec.h"
#include "support/support.h"

namespace {

namespace fs = std::filesystem;

// The new list is the one regular file the merge opens for writing; the
// old list is held open read-only for its lock.
bool is_file_written(int fd) {
    struct stat st;
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

struct list_case {
    const char *what;
    bool fsync_fails, close_fails;
};

TEST(MissedList, ListThatCannotBeMadeDurableLeavesTheOldList) {
    const std::string old_list = "C00500\nC00400\n";
    const list_case cases[] = {
        {"fsync fails", true, false},
        {"close fails", false, true},
        {"nothing fails", false, false},
    };
    for (const list_case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = temp_dir("missed-list");
        const std::string path = dir + "/misses.txt";
        std::ofstream(path, std::ios::binary) << old_list;
        const ino_t old_inode = inode_of(path);

        // Armed only around the call: capturing standard error opens and
        // closes a file of its own.
        testing::internal::CaptureStderr();
        eio = {c.fsync_fails, c.close_fails, is_file_written};
        const int result = dump_misses(path.c_str());
        const planted_eio left = eio;
        eio = {};
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(left.fsync) << "the new list was never synced";
        EXPECT_FALSE(left.close) << "the new list was never closed";

        EXPECT_EQ(files_in(dir), std::set<std::string>{"misses.txt"});
        if (c.fsync_fails || c.close_fails) {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(err, "warning: cannot write the missed entry points to " + path + ": Input/output error\n");
            EXPECT_EQ(read_file(path), old_list);
            EXPECT_EQ(inode_of(path), old_inode);
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(err, "[exec] 0 new entry points; " + path + " now lists 2\n");
            EXPECT_EQ(read_file(path), "C00400\nC00500\n");
        }
        fs::remove_all(dir);
    }
}

}  // namespace
