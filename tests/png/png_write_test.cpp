// PNG writer: exact layout of the file, stored-block boundaries, failure
// results, and a full decode by independent readers.
#include "frontend/frontend.h"
#include "support/support.h"
#include <gtest/gtest.h>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>
#ifdef HAVE_LIBPNG
#include <png.h>
#endif

namespace {

std::string temp_path(const char *name) {
    return std::string(::testing::TempDir()) + "/png_" + std::to_string(getpid()) + "_" + name;
}

std::vector<uint8_t> read_file(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// While it lives, files can grow to at most bytes (no new limit when 0),
// and SIGXFSZ is ignored as the program ignores it, so a write past the
// limit fails with EFBIG; both are put back after.
struct file_size_limit {
    rlimit old_limit{};
    void (*old_handler)(int);
    explicit file_size_limit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_limit);
        old_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old_limit;
        small.rlim_cur = bytes;
        if (bytes) {
            EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        }
    }
    ~file_size_limit() {
        setrlimit(RLIMIT_FSIZE, &old_limit);
        std::signal(SIGXFSZ, old_handler);
    }
};

uint32_t be32(const std::vector<uint8_t> &d, size_t at) {
    return (uint32_t)d[at] << 24 | (uint32_t)d[at + 1] << 16 | (uint32_t)d[at + 2] << 8 | d[at + 3];
}

// A picture whose every pixel differs from its neighbours in all channels,
// with alpha set to values that must not reach the file.
std::vector<uint32_t> test_picture(int w, int h) {
    std::vector<uint32_t> px((size_t)w * h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint32_t r = (x * 7 + y) & 0xFF, g = (y * 13 + x * 3) & 0xFF, b = (x ^ y) & 0xFF;
            px[(size_t)y * w + x] = (uint32_t)((x + y) & 0xFF) << 24 | r << 16 | g << 8 | b;
        }
    return px;
}

std::vector<uint8_t> expected_rgb(const std::vector<uint32_t> &px) {
    std::vector<uint8_t> rgb;
    for (uint32_t p : px) {
        rgb.push_back((uint8_t)(p >> 16));
        rgb.push_back((uint8_t)(p >> 8));
        rgb.push_back((uint8_t)p);
    }
    return rgb;
}

// Offsets of the stored-block headers inside the file, walking the blocks
// by their LEN fields; checks NLEN on the way.
struct block_info {
    uint8_t final;
    uint32_t len;
};
std::vector<block_info> walk_blocks(const std::vector<uint8_t> &d) {
    // signature 8, IHDR 25, then IDAT: length 4, type 4, zlib header 2
    size_t at = 8 + 25 + 8 + 2;
    std::vector<block_info> blocks;
    for (;;) {
        uint32_t len = d[at + 1] | d[at + 2] << 8;
        uint32_t nlen = d[at + 3] | d[at + 4] << 8;
        EXPECT_EQ(len ^ 0xFFFF, nlen);
        blocks.push_back({d[at], len});
        at += 5 + len;
        if (d[at - 5 - len] != 0) break;
    }
    return blocks;
}

TEST(PngWrite, FrameSizedFileHasExactLayout) {
    auto px = test_picture(320, 224);
    std::string path = temp_path("frame.png");
    ASSERT_EQ(png_write(path.c_str(), px.data(), 320, 224), 0);
    auto d = read_file(path);
    ASSERT_EQ(d.size(), 215347u);

    const uint8_t signature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    EXPECT_TRUE(std::equal(signature, signature + 8, d.begin()));
    EXPECT_EQ(be32(d, 8), 13u);
    EXPECT_EQ(std::string(d.begin() + 12, d.begin() + 16), "IHDR");
    EXPECT_EQ(be32(d, 16), 320u);
    EXPECT_EQ(be32(d, 20), 224u);
    const uint8_t ihdr_tail[5] = {8, 2, 0, 0, 0};
    EXPECT_TRUE(std::equal(ihdr_tail, ihdr_tail + 5, d.begin() + 24));

    const uint32_t raw = 961 * 224;
    EXPECT_EQ(be32(d, 33), raw + 2 + 4 * 5 + 4);
    EXPECT_EQ(std::string(d.begin() + 37, d.begin() + 41), "IDAT");
    EXPECT_EQ(d[41], 0x78);
    EXPECT_EQ(d[42], 0x01);

    auto blocks = walk_blocks(d);
    ASSERT_EQ(blocks.size(), 4u);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(blocks[i].final, 0);
        EXPECT_EQ(blocks[i].len, 65535u);
    }
    EXPECT_EQ(blocks[3].final, 1);
    EXPECT_EQ(blocks[3].len, raw - 3 * 65535);

    // The empty IEND chunk always ends with the same CRC.
    const uint8_t iend[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    EXPECT_TRUE(std::equal(iend, iend + 12, d.end() - 12));
    std::remove(path.c_str());
}

TEST(PngWrite, ExactlyOneFullBlockIsFinal) {
    // (3 x 28 + 1) x 771 = 65,535 bytes of raw image.
    auto px = test_picture(28, 771);
    std::string path = temp_path("one_block.png");
    ASSERT_EQ(png_write(path.c_str(), px.data(), 28, 771), 0);
    auto d = read_file(path);
    auto blocks = walk_blocks(d);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].final, 1);
    EXPECT_EQ(blocks[0].len, 65535u);
    // LEN 65,535 is FF FF and NLEN 00 00.
    size_t at = 8 + 25 + 8 + 2;
    EXPECT_EQ(d[at + 1], 0xFF);
    EXPECT_EQ(d[at + 2], 0xFF);
    EXPECT_EQ(d[at + 3], 0x00);
    EXPECT_EQ(d[at + 4], 0x00);
    std::remove(path.c_str());
}

TEST(PngWrite, AlphaNeverReachesTheFile) {
    uint32_t pixel = 0x80FF8000u;
    std::string path = temp_path("alpha.png");
    ASSERT_EQ(png_write(path.c_str(), &pixel, 1, 1), 0);
    auto d = read_file(path);
    // raw image: filter byte, then R G B, right after the block header
    size_t at = 8 + 25 + 8 + 2 + 5;
    EXPECT_EQ(d[at], 0);
    EXPECT_EQ(d[at + 1], 0xFF);
    EXPECT_EQ(d[at + 2], 0x80);
    EXPECT_EQ(d[at + 3], 0x00);
    // Adler-32 of {0, FF, 80, 00}: a = 1 + 383 = 384, b = 1 + 256 + 384 + 384 = 1025
    EXPECT_EQ(be32(d, at + 4), (1025u << 16) | 384u);
    std::remove(path.c_str());
}

TEST(PngWrite, ReplacesAnExistingLargerFile) {
    std::string path = temp_path("replace.png");
    {
        std::ofstream f(path, std::ios::binary);
        std::string junk(300000, 'x');
        f << junk;
    }
    uint32_t pixel = 0xFF112233u;
    ASSERT_EQ(png_write(path.c_str(), &pixel, 1, 1), 0);
    // 8 + 25 + (12 + 2 + 5 + 4 + 4) + 12
    EXPECT_EQ(read_file(path).size(), 72u);
    std::remove(path.c_str());
}

TEST(PngWrite, FailuresReturnMinusOneAndPrintNothing) {
    uint32_t pixel = 0;
    const std::string dir = temp_dir("png-full"), full = make_full_device(dir);
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    // A folder that does not exist: the file cannot be created.
    EXPECT_EQ(png_write("/nonexistent-folder/shot.png", &pixel, 1, 1), -1);
    // A device that accepts the open but fails every write.
    if (!full.empty()) {
        std::vector<uint32_t> px(320 * 224);
        EXPECT_EQ(png_write(full.c_str(), px.data(), 320, 224), -1);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    if (!full.empty()) {
        struct stat st;
        ASSERT_EQ(stat(full.c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device was replaced by a file";
    }
    std::filesystem::remove_all(dir);
    if (full.empty()) GTEST_SKIP() << "no device node of the test's own can be made here; the full-device case did not run";
}

// The file in place is replaced only as a whole: a write that fails (the
// file size limit, a full file system) leaves the older picture as it was
// and no partial file beside it.
struct scratch_folder {
    std::string path;
    bool mounted = false;
    scratch_folder() {
        char templ[] = "/tmp/png-test-XXXXXX";
        if (mkdtemp(templ)) path = templ;
    }
    ~scratch_folder() {
        if (mounted) umount(path.c_str());
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

TEST(PngWrite, FailedWriteKeepsTheOlderFile) {
    scratch_folder scratch;
    ASSERT_FALSE(scratch.path.empty());
    const std::string &folder = scratch.path;
    // A 64 KB file system cannot hold a 320 x 224 picture; mounting one
    // needs the privilege, so without it only the size limit is tried.
    const bool mounted = scratch.mounted = mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") == 0;
    if (!mounted) std::printf("note: no tmpfs mounted (%s); the size limit alone is tried\n", std::strerror(errno));
    const std::string path = folder + "/shot.png";
    uint32_t pixel = 0xFF112233u;
    ASSERT_EQ(png_write(path.c_str(), &pixel, 1, 1), 0);
    const std::vector<uint8_t> older = read_file(path);
    ASSERT_EQ(older.size(), 72u);
    const std::vector<uint32_t> big(320 * 224, 0xFF445566u);

    struct {
        const char *what;
        bool limit;
    } cases[] = {{"file size limit", true}, {"full file system", false}};
    for (auto &c : cases) {
        if (!c.limit && !mounted) continue;
        SCOPED_TRACE(c.what);
        int result;
        {
            file_size_limit limit(c.limit ? 4096 : 0);
            result = png_write(path.c_str(), big.data(), 320, 224);
        }
        EXPECT_EQ(result, -1);
        EXPECT_EQ(read_file(path), older);
        std::vector<std::string> names;
        for (auto &entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
        EXPECT_EQ(names, std::vector<std::string>{"shot.png"}) << "no partial file left";
    }
}

// Only a regular file is replaced: a link is followed and its target
// replaced with the old mode, the link kept; anything else (a device) is
// not written at all.
TEST(PngWrite, ReplacesOnlyRegularFilesKeepingLinksAndMode) {
    scratch_folder scratch;
    ASSERT_FALSE(scratch.path.empty());
    const std::string &folder = scratch.path;
    const std::string target = folder + "/target.png", link = folder + "/link.png";
    {
        std::ofstream(target) << "old";
    }
    ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    ASSERT_EQ(symlink("target.png", link.c_str()), 0);
    uint32_t pixel = 0xFF112233u;
    ASSERT_EQ(png_write(link.c_str(), &pixel, 1, 1), 0);
    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(read_file(target).size(), 72u);
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    // A new file gets the ordinary mode of a created file.
    const mode_t mask = umask(022);
    ASSERT_EQ(png_write((folder + "/new.png").c_str(), &pixel, 1, 1), 0);
    umask(mask);
    ASSERT_EQ(stat((folder + "/new.png").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 3) << "no temporary file left";

    // A device (a node of the null device made here, which needs the
    // privilege) stays the device: nothing is renamed over it.
    const std::string device = folder + "/null.png";
    if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        std::printf("note: no device node made (%s); that case is not tried\n", std::strerror(errno));
        return;
    }
    EXPECT_EQ(png_write(device.c_str(), &pixel, 1, 1), -1);
    ASSERT_EQ(stat(device.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 4) << "no temporary file left";
}

// Every name the system takes for a plain file works, up to the name limit
// and in a path one byte short of the path limit, as a new file and over an
// older one; the temporary file beside it must fit wherever the target
// does. Past either limit the write fails as the system fails it.
TEST(PngWrite, EveryNameTheSystemTakesWorks) {
    scratch_folder scratch;
    ASSERT_FALSE(scratch.path.empty());
    const size_t name_max = size_t(pathconf(scratch.path.c_str(), _PC_NAME_MAX));
    ASSERT_EQ(name_max, size_t(NAME_MAX));
    std::vector<std::pair<std::string, bool>> cases;  // path, written
    for (size_t length : {size_t(1), size_t(200), name_max - 7, name_max - 6, name_max - 1, name_max})
        cases.push_back({scratch.path + "/" + std::string(length, 'n'), true});
    // A path one byte short of the limit, also with a name shorter than any
    // temporary name could be.
    for (size_t length : {size_t(1), name_max})
        cases.push_back({path_of_length(scratch.path, PATH_MAX - 1, length), true});
    cases.push_back({scratch.path + "/" + std::string(name_max + 1, 'n'), false});
    cases.push_back({path_of_length(scratch.path, PATH_MAX, 1), false});
    for (const auto &c : cases) ASSERT_FALSE(c.first.empty());
    const uint32_t small[1] = {0xFF112233u};
    const std::vector<uint32_t> larger(4, 0xFF445566u);
    for (const auto &[path, written] : cases) {
        SCOPED_TRACE(std::to_string(path.size()) + " bytes in all, a name of " +
                     std::to_string(path.size() - path.rfind('/') - 1));
        const std::string folder = path.substr(0, path.rfind('/'));
        const std::set<std::string> before = files_in(folder);
        errno = 0;
        if (!written) {
            EXPECT_EQ(png_write(path.c_str(), small, 1, 1), -1);
            EXPECT_EQ(errno, ENAMETOOLONG) << std::strerror(errno);
        } else {
            EXPECT_EQ(png_write(path.c_str(), small, 1, 1), 0) << std::strerror(errno);
            EXPECT_EQ(read_file(path).size(), 72u);
            EXPECT_EQ(png_write(path.c_str(), larger.data(), 2, 2), 0) << std::strerror(errno);
            EXPECT_EQ(read_file(path).size(), 82u) << "the older file replaced";
            EXPECT_EQ(std::remove(path.c_str()), 0);
        }
        EXPECT_EQ(files_in(folder), before) << "no temporary file left";
    }
}

// A failure leaves errno saying why, for the caller's error line, and no
// temporary file: a size that is no picture, buffers that cannot be
// allocated, a missing folder, a folder or another kind of file in the
// picture's place, and writes that fail.
TEST(PngWrite, FailuresLeaveTheirCauseInErrno) {
    scratch_folder scratch;
    ASSERT_FALSE(scratch.path.empty());
    const std::string &folder = scratch.path;
    ASSERT_EQ(mkdir((folder + "/taken.png").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo((folder + "/fifo.png").c_str(), 0600), 0);
    const std::string full = make_full_device(folder, "full.png");
    const uint32_t pixel = 0xFF112233u;
    const std::vector<uint32_t> big(320 * 224, 0xFF445566u);
    struct failure_case {
        const char *what;
        std::string path;
        int32_t width, height;
        int limit;  // a file size limit for the write, or 0
        int error;
    };
    std::vector<failure_case> cases = {
        {"no width", folder + "/a.png", 0, 1, 0, EINVAL},
        {"negative height", folder + "/a.png", 1, -1, 0, EINVAL},
        {"buffers too large to allocate", folder + "/a.png", INT32_MAX, INT32_MAX, 0, ENOMEM},
        {"no name", "", 1, 1, 0, ENOENT},
        {"missing folder", folder + "/missing/a.png", 1, 1, 0, ENOENT},
        {"a name that ends as a folder", folder + "/new/", 1, 1, 0, EISDIR},
        {"a folder in its place", folder + "/taken.png", 1, 1, 0, EISDIR},
        {"a FIFO in its place", folder + "/fifo.png", 1, 1, 0, EINVAL},
        {"a file in place of its folder", folder + "/fifo.png/a.png", 1, 1, 0, ENOTDIR},
        {"the file size limit", folder + "/a.png", 320, 224, 4096, EFBIG},
    };
    if (!full.empty()) cases.push_back({"a device in its place", full, 1, 1, 0, EINVAL});
    else std::printf("note: no device node made here; the device case is not tried\n");
    const std::set<std::string> before = files_in(folder);
    for (const failure_case &c : cases) {
        SCOPED_TRACE(c.what);
        int result, error;
        {
            file_size_limit limit(rlim_t(c.limit));
            errno = 0;
            result = png_write(c.path.c_str(), c.width > 1 ? big.data() : &pixel, c.width, c.height);
            error = errno;
        }
        EXPECT_EQ(result, -1);
        EXPECT_EQ(error, c.error) << std::strerror(error);
        EXPECT_EQ(files_in(folder), before) << "no temporary file left";
    }
}

#ifdef HAVE_LIBPNG
TEST(PngWrite, LibpngDecodesTheExactPixels) {
    auto px = test_picture(320, 224);
    std::string path = temp_path("libpng.png");
    ASSERT_EQ(png_write(path.c_str(), px.data(), 320, 224), 0);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&image, path.c_str()), 0) << image.message;
    EXPECT_EQ(image.width, 320u);
    EXPECT_EQ(image.height, 224u);
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0) << image.message;
    EXPECT_EQ(image.warning_or_error, 0u) << image.message;
    EXPECT_EQ(rgb, expected_rgb(px));
    std::remove(path.c_str());
}
#endif

TEST(PngWrite, PythonZlibDecodesTheExactPixels) {
#ifndef PYTHON3
    GTEST_SKIP() << "python3 not found at configure time";
#else
    // Several sizes: one block, a block boundary inside a row, many blocks.
    const int sizes[][2] = {{1, 1}, {320, 224}, {100, 300}, {640, 480}};
    for (auto &s : sizes) {
        auto px = test_picture(s[0], s[1]);
        std::string path = temp_path("py.png"), out = temp_path("py.rgb");
        ASSERT_EQ(png_write(path.c_str(), px.data(), s[0], s[1]), 0);
        std::string line;
        ASSERT_EQ(run_tool({PYTHON3, PNG_DECODE_SCRIPT, path, out}, &line), 0)
            << "decoder failed for " << s[0] << "x" << s[1];
        EXPECT_EQ(line, std::to_string(s[0]) + " " + std::to_string(s[1]) + "\n");
        EXPECT_EQ(read_file(out), expected_rgb(px)) << s[0] << "x" << s[1];
        std::remove(path.c_str());
        std::remove(out.c_str());
    }
#endif
}

}  // namespace
