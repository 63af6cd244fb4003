// A replacement whose new data the disk fails to keep (fsync or close
// reports EIO) must leave the old file as it was: the same bytes in the
// same inode, and no temporary file beside it. Only a replacement that
// succeeded renames a new file into place.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include "eio.h"
#include "outputs/outputs.h"
#include "support/support.h"

namespace {

namespace fs = std::filesystem;

int replacement_fd = -1;
bool is_replacement(int fd) { return fd == replacement_fd; }

bool stop_signals_held() {
    sigset_t now;
    pthread_sigmask(SIG_BLOCK, nullptr, &now);
    return sigismember(&now, SIGINT) || sigismember(&now, SIGTERM) || sigismember(&now, SIGHUP);
}

struct durability_case {
    const char *what;
    bool sync;         // replacement_commit's argument
    bool fsync_fails;  // on the new file's descriptor
    bool close_fails;
    bool replaced;     // the commit succeeds and renames
};

TEST(FileReplacement, DataThatCannotBeMadeDurableLeavesTheOldFile) {
    const std::string old_text = "the older file\n", new_text = "the newer file, longer than the older\n";
    const durability_case cases[] = {
        {"fsync fails", true, true, false, false},
        {"close fails", true, false, true, false},
        // A network file system may report a lost write only at close.
        {"close fails when no fsync was asked", false, false, true, false},
        {"nothing fails", true, false, false, true},
    };
    for (const durability_case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = temp_dir("replace");
        const std::string target = dir + "/target";
        std::ofstream(target, std::ios::binary) << old_text;
        const ino_t old_inode = inode_of(target);

        mode_t mode = 0;
        ASSERT_EQ(replacement_mode(target, &mode), 0);
        file_replacement r;
        ASSERT_EQ(replacement_open(target, mode, &r), 0) << std::strerror(errno);
        ASSERT_EQ(write_all(r.fd, new_text.data(), new_text.size()), new_text.size());
        replacement_fd = r.fd;
        eio = {c.fsync_fails, c.close_fails, is_replacement};
        errno = 0;
        const int result = replacement_commit(&r, c.sync);
        const int error = errno;
        EXPECT_FALSE(eio.fsync) << "the new file was never synced";
        EXPECT_FALSE(eio.close) << "the new file was never closed";
        eio = {};

        EXPECT_FALSE(stop_signals_held());
        EXPECT_EQ(files_in(dir), std::set<std::string>{"target"});
        if (c.replaced) {
            EXPECT_EQ(result, 0) << std::strerror(error);
            EXPECT_EQ(read_file(target), new_text);
            EXPECT_NE(inode_of(target), old_inode);
        } else {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(error, EIO) << std::strerror(error);
            EXPECT_EQ(read_file(target), old_text);
            EXPECT_EQ(inode_of(target), old_inode);
        }
        fs::remove_all(dir);
    }
}

}  // namespace
