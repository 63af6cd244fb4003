// Reading ROM files and building the program and sprite images, on small
// layouts of our own.
#include <gtest/gtest.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include "test_support.h"

namespace {

// The end of the line that names a file which is not there.
const std::string gone = std::string(": ") + std::strerror(ENOENT) + "\n";

// Holds the outcome of one load_file call. The block belongs to the test that asked for it, which
// ends with std::free on each block that isn't null.
struct loaded {
    uint8_t *block;
    uint64_t size;
    std::string err;
};

loaded load(const std::string &folder, const std::string &name) {
    // The size starts at 0xDEAD so that a failed load can be shown to have left it alone. Starting
    // at 0 would look the same as an empty file that loaded.
    loaded l{nullptr, 0xDEAD, ""};
    // Capture has to start before the call and be fetched right after it. The fetch also ends the
    // capture, so the failure messages of the test itself reach the console again.
    testing::internal::CaptureStderr();
    l.block = load_file(folder.c_str(), name.c_str(), &l.size);
    l.err = testing::internal::GetCapturedStderr();
    return l;
}

TEST(LoadFile, ReadsTheWholeFile) {
    scratch_dir dir;
    write_file(dir.path / "a.rom", {1, 2, 3, 4, 5});
    loaded l = load(dir.str(), "a.rom");
    ASSERT_NE(l.block, nullptr);
    EXPECT_EQ(l.size, 5u);
    EXPECT_EQ(std::vector<uint8_t>(l.block, l.block + 5), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(l.err, "");
    std::free(l.block);
}

TEST(LoadFile, EmptyFileLoadsWithSizeZero) {
    scratch_dir dir;
    write_file(dir.path / "empty.rom", {});
    loaded l = load(dir.str(), "empty.rom");
    // An empty file still gives a block that isn't null. Null therefore means failure and nothing
    // else, and callers need not look at the size to tell the two apart.
    ASSERT_NE(l.block, nullptr);
    EXPECT_EQ(l.size, 0u);
    std::free(l.block);
}

TEST(LoadFile, MissingFileNamesTheJoinedPathAndStoresNothing) {
    scratch_dir dir;
    // The name carries a folder of its own, so the message shows that folder and name are joined
    // with one slash and reported as the full path.
    loaded l = load(dir.str(), "sub/none.rom");
    EXPECT_EQ(l.block, nullptr);
    EXPECT_EQ(l.size, 0xDEADu);
    EXPECT_EQ(l.err, "error: cannot open " + dir.str() + "/sub/none.rom" + gone);
}

// Only regular files are ROM files: a folder would report an absurd size
// and a FIFO would block the start-up for good. Each is loaded in a child
// that an alarm ends, so a loader that blocks fails instead of hanging.
TEST(LoadFile, OnlyRegularFilesLoad) {
    scratch_dir dir;
    std::filesystem::create_directory(dir.path / "folder.rom");
    ASSERT_EQ(mkfifo((dir.path / "fifo.rom").c_str(), 0600), 0);
    write_file(dir.path / "real.rom", {7, 8});
    // A relative link target is resolved from the folder of the link, so this leads to the
    // real.rom beside it. The link case must load: the rule applies to what the link leads to.
    std::filesystem::create_symlink("real.rom", dir.path / "link.rom");
    struct {
        const char *name;
        bool loads;
    } cases[] = {{"folder.rom", false}, {"fifo.rom", false}, {"link.rom", true}};
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string err_path = dir.str() + "/err.txt";
        // fork copies any stdio text still waiting in buffers. Flushing first keeps the child from
        // writing the parent's pending output a second time.
        std::fflush(nullptr);
        pid_t child = fork();
        if (child == 0) {
            // Opening a FIFO for reading waits for a writer, and none ever comes here. SIGALRM
            // then kills the child after five seconds, WIFEXITED turns false in the parent, and
            // the test fails with a message.
            alarm(5);
            // The child's messages go through a file because its memory is not shared with the
            // parent. Mode "w" empties the file, so no case sees the text of the one before.
            if (!std::freopen(err_path.c_str(), "w", stderr)) _exit(100);
            uint64_t size = 0xDEAD;
            uint8_t *block = load_file(dir.str().c_str(), c.name, &size);
            std::fflush(stderr);
            // The exit status carries the result: 0 for the right two bytes, 1 for a refusal that
            // left size alone, 100 when stderr could not be redirected, 101 for wrong contents,
            // 102 for a refusal that changed size. _exit leaves at once, so the child never runs
            // the rest of the test program.
            if (block) _exit(size == 2 && block[0] == 7 && block[1] == 8 ? 0 : 101);
            _exit(size == 0xDEAD ? 1 : 102);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << "the loader blocked or crashed";
        const std::vector<uint8_t> err = read_file(err_path);
        if (c.loads) {
            EXPECT_EQ(WEXITSTATUS(status), 0);
            EXPECT_TRUE(err.empty());
        } else {
            EXPECT_EQ(WEXITSTATUS(status), 1);
            EXPECT_EQ(std::string(err.begin(), err.end()),
                      "error: " + dir.str() + "/" + c.name + " is not a regular file\n");
        }
    }
}

TEST(LoadFile, PathTooLongIsRefusedNotCut) {
    // Build a folder so deep that the joined path passes 1,023 characters
    // exactly inside the file name, and put a file at the cut-off name: a
    // loader that cut the path would open that other file.
    scratch_dir dir;
    // Each step adds 101 characters, a slash and 100 letters, so from a shorter start the folder
    // ends between 800 and 900 characters long. That leaves 122 to 222 for the file name, which
    // stays within the usual 255-character limit for one name.
    std::filesystem::path folder = dir.path;
    while (folder.string().size() < 800) folder /= std::string(100, 'd');
    std::filesystem::create_directories(folder);
    // The extra 1 is the slash between folder and name. With a folder of 850 characters, room is
    // 172, and 850 + 1 + 172 gives exactly 1,023.
    size_t room = 1023 - folder.string().size() - 1;
    std::string cut_name(room, 'x');
    write_file(folder / cut_name, {0x55});
    loaded l = load(folder.string(), cut_name + "yyyy");
    EXPECT_EQ(l.block, nullptr);
    EXPECT_EQ(l.size, 0xDEADu);
    EXPECT_EQ(l.err, "error: path too long: " + folder.string() + "/" + cut_name + "yyyy\n");

    // The longest path allowed, 1,023 characters, still loads; one more is
    // refused, where a cut would have opened the file of 1,023.
    loaded fits = load(folder.string(), cut_name);
    ASSERT_NE(fits.block, nullptr);
    EXPECT_EQ(fits.size, 1u);
    std::free(fits.block);
    loaded one_over = load(folder.string(), cut_name + "y");
    EXPECT_EQ(one_over.block, nullptr);
    EXPECT_EQ(one_over.size, 0xDEADu);
    EXPECT_EQ(one_over.err, "error: path too long: " + folder.string() + "/" + cut_name + "y\n");
}

TEST(Byteswap16, ExchangesWholeWordsOnly) {
    struct swap_case {
        std::vector<uint8_t> in, out;
    } cases[] = {
        {{}, {}},
        {{1}, {1}},
        {{1, 2}, {2, 1}},
        {{1, 2, 3}, {2, 1, 3}},
        {{1, 2, 3, 4, 5, 6}, {2, 1, 4, 3, 6, 5}},
    };
    for (swap_case &c : cases) {
        std::vector<uint8_t> data = c.in;
        // The swap works in place and by pairs. With three bytes only 1 and 2 change places, and
        // the 3 has no partner and stays. The empty case passes size 0 with a data pointer that
        // may be null.
        byteswap16(data.data(), data.size());
        EXPECT_EQ(data, c.out) << c.in.size();
    }
}

// A 128 KB program image from two chunks: the first swapped, the second
// copied from file offset 2 without swapping.
game_descriptor small_game(uint32_t second_offset, uint32_t second_dest, uint32_t second_length) {
    // Value-initialization leaves every chunk entry after the two set below at zero. The first
    // chunk fills 0 to 0xFFFF, so the upper half of the image is free for whatever the test does
    // with the second.
    game_descriptor g{};
    g.id = "small";
    g.title = "Small";
    g.program_size = 0x20000;
    g.program_chunks[0] = {"p1.rom", 0, 0, 0x10000, 1};
    g.program_chunks[1] = {"p2.rom", second_offset, second_dest, second_length, 0};
    g.sprite_size = 0x400;
    return g;
}

struct program_result {
    uint8_t *image;
    std::string err;
};

program_result build_program(const std::string &folder, const game_descriptor &g) {
    testing::internal::CaptureStderr();
    uint8_t *image = load_program_roms(folder.c_str(), &g);
    return {image, testing::internal::GetCapturedStderr()};
}

TEST(ProgramRoms, ChunksLandSwappedOrNotAndTheRestIsZero) {
    scratch_dir dir;
    std::vector<uint8_t> p1(0x10000);
    // Neighbouring bytes differ by 7 modulo 256, so no pair looks the same swapped and unswapped,
    // and a missing swap shows at the first word.
    for (size_t i = 0; i < p1.size(); i++) p1[i] = (uint8_t)(i * 7 + 1);
    write_file(dir.path / "p1.rom", p1);
    // The 0xEE bytes surround the five that are wanted, at file offsets 2 to 6. A wrong offset or
    // length would bring one of them into the image.
    write_file(dir.path / "p2.rom", {0xEE, 0xEE, 0x11, 0x22, 0x33, 0x44, 0x55, 0xEE});
    game_descriptor g = small_game(2, 0x18000, 5);  // odd length, swap off
    program_result r = build_program(dir.str(), g);
    ASSERT_NE(r.image, nullptr) << r.err;
    for (size_t i = 0; i < 0x10000; i += 2) {
        ASSERT_EQ(r.image[i], p1[i + 1]) << i;
        ASSERT_EQ(r.image[i + 1], p1[i]) << i;
    }
    EXPECT_EQ(std::vector<uint8_t>(r.image + 0x18000, r.image + 0x18005),
              (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44, 0x55}));
    // Both gaps are checked, 0x10000 to 0x17FFF and 0x18005 to 0x1FFFF, so bytes that no chunk
    // covers must read as zero and not as leftover memory.
    for (size_t i = 0x10000; i < 0x20000; i++) {
        if (i >= 0x18000 && i < 0x18005) continue;
        ASSERT_EQ(r.image[i], 0) << i;
    }
    std::free(r.image);
}

TEST(ProgramRoms, OddSwappedChunkKeepsItsFinalByte) {
    scratch_dir dir;
    write_sized(dir.path / "p1.rom", 0x10000, 0);
    write_file(dir.path / "p2.rom", {1, 2, 3, 4, 5});
    game_descriptor g = small_game(0, 0x10000, 5);
    // With swapping on, (1, 2) and (3, 4) change places and the lone 5 stays at index 4. The sixth
    // byte checked lies past the chunk and must still be zero.
    g.program_chunks[1].swap = 1;
    program_result r = build_program(dir.str(), g);
    ASSERT_NE(r.image, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(r.image + 0x10000, r.image + 0x10006),
              (std::vector<uint8_t>{2, 1, 4, 3, 5, 0}));
    std::free(r.image);
}

// One message serves both limits, the end of the file and the end of the image. In the last two
// cases 0xFFFFFFFF + 2 is 1 in 32-bit arithmetic, which would pass either limit, so the sums need
// more than 32 bits.
TEST(ProgramRoms, ChunkOutsideItsFileOrTheImageIsRefused) {
    struct bad_chunk {
        uint32_t offset, dest, length;
    } cases[] = {
        {0, 0x10000, 9},           // one byte more than the file holds
        {8, 0x10000, 1},           // starts at the file's end
        {0, 0x1FFFC, 8},           // runs past the image's end
        {0xFFFFFFFF, 0x10000, 2},  // wraps at 32 bits to a small sum
        {0, 0xFFFFFFFF, 2},
    };
    scratch_dir dir;
    write_sized(dir.path / "p1.rom", 0x10000, 0);
    write_sized(dir.path / "p2.rom", 8, 0xAA);
    for (const bad_chunk &c : cases) {
        program_result r = build_program(dir.str(), small_game(c.offset, c.dest, c.length));
        EXPECT_EQ(r.image, nullptr) << c.offset << " " << c.dest;
        EXPECT_EQ(r.err, "error: p2.rom is smaller than the layout expects\n");
    }
    // Here both limits are met exactly: all 8 bytes of the file are used, and 0x1FFF8 + 8 is
    // 0x20000, the size of the image.
    program_result exact = build_program(dir.str(), small_game(0, 0x1FFF8, 8));
    EXPECT_NE(exact.image, nullptr);
    std::free(exact.image);
}

TEST(ProgramRoms, MissingChunkFileFails) {
    scratch_dir dir;
    // The first chunk is in order, so the failure comes from the second alone, and no partly
    // filled image may be returned.
    write_sized(dir.path / "p1.rom", 0x10000, 0);
    program_result r = build_program(dir.str(), small_game(0, 0x10000, 1));
    EXPECT_EQ(r.image, nullptr);
    EXPECT_EQ(r.err, "error: cannot open " + dir.str() + "/p2.rom" + gone);
}

game_descriptor sprite_game(uint32_t sprite_size) {
    game_descriptor g{};
    g.sprite_size = sprite_size;
    g.sprite_pairs[0] = {"c1.rom", "c2.rom"};
    g.sprite_pairs[1] = {"c3.rom", "c4.rom"};
    return g;
}

// The first file of a pair supplies the even offsets and the second the odd ones. The first pair
// fills offsets 0 to 3, the next starts at 4 and ends at 9, and the remaining six bytes stay zero.
// File sizes may differ from pair to pair.
TEST(SpriteRoms, PairsInterleaveOneAfterAnother) {
    scratch_dir dir;
    write_file(dir.path / "c1.rom", {1, 3});
    write_file(dir.path / "c2.rom", {2, 4});
    write_file(dir.path / "c3.rom", {5, 7, 9});
    write_file(dir.path / "c4.rom", {6, 8, 10});
    game_descriptor g = sprite_game(16);
    testing::internal::CaptureStderr();
    uint8_t *image = load_sprite_roms(dir.str().c_str(), &g);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(image, image + 16),
              (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 0, 0, 0, 0, 0}));
    std::free(image);
}

TEST(SpriteRoms, MismatchedOrOversizedPairsNameTheFilesAndTheRule) {
    scratch_dir dir;
    write_file(dir.path / "c1.rom", {1, 3});
    write_file(dir.path / "c2.rom", {2, 4});
    write_file(dir.path / "c3.rom", {5, 7, 9});
    write_file(dir.path / "c4.rom", {6, 8});
    game_descriptor g = sprite_game(16);
    testing::internal::CaptureStderr();
    EXPECT_EQ(load_sprite_roms(dir.str().c_str(), &g), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "error: c3.rom (3 bytes) and c4.rom (2 bytes) must be the same size\n");

    // The pair is made equal again so that only the image size is at odds. The first pair takes 4
    // bytes and the second 6, which is one more than 9.
    write_file(dir.path / "c4.rom", {6, 8, 10});
    g = sprite_game(9);  // the pairs hold 10 bytes
    testing::internal::CaptureStderr();
    EXPECT_EQ(load_sprite_roms(dir.str().c_str(), &g), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "error: c3.rom and c4.rom pass the end of the 9-byte sprite image\n");

    g = sprite_game(10);  // exactly full
    uint8_t *image = load_sprite_roms(dir.str().c_str(), &g);
    EXPECT_NE(image, nullptr);
    std::free(image);
}

// The folder is empty, yet only c1.rom and c2.rom are reported: the loader finishes the pair it is
// on, then stops before the next.
TEST(SpriteRoms, BothFilesOfAPairAreTriedBeforeFailing) {
    scratch_dir dir;
    game_descriptor g = sprite_game(16);
    testing::internal::CaptureStderr();
    EXPECT_EQ(load_sprite_roms(dir.str().c_str(), &g), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "error: cannot open " + dir.str() + "/c1.rom" + gone + "error: cannot open " + dir.str() + "/c2.rom" + gone);
}

}  // namespace
