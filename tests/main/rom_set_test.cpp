// Loading this build's whole ROM set from folders made by the ROM set tool,
// then broken one file at a time.
#include <gtest/gtest.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include "test_support.h"

namespace {

// The end of the line that names a file which is not there.
const std::string gone = std::string(": ") + std::strerror(ENOENT) + "\n";

// Gives each test its own copy of the ROM set, so files can be removed or rewritten freely. The
// loaded blocks stay in set until the next load or the end of the test.
struct RomSet : testing::Test {
    scratch_dir dir;
    std::string game_dir, system_dir;
    run_options options{};
    rom_set set{};
    std::string err;

    void SetUp() override {
        copy_test_roms(dir.path);
        game_dir = (dir.path / "game").string();
        system_dir = (dir.path / "system").string();
        // The options keep bare pointers into these strings, so game_dir and system_dir must not
        // change once they are set here.
        options.rom_path = game_dir.c_str();
        options.bios_path = system_dir.c_str();
        options.bios_name = "base-prog.rom";
    }
    std::filesystem::path game(const char *name) { return dir.path / "game" / name; }
    std::filesystem::path system(const char *name) { return dir.path / "system" / name; }
    void TearDown() override { release(); }
    // Runs after failed loads as well, so each pointer that load_rom_set leaves in set must be
    // null, which std::free ignores, or a block that std::free can take.
    void release() {
        for (uint8_t *p : {set.program_rom_image, set.system_rom, set.system_fix_rom, set.system_sound_rom,
                           set.zoom_rom, set.sprite_rom_image, set.game_fix_rom, set.game_sound_rom})
            std::free(p);
        for (int i = 0; i < set.sample_count; i++) std::free((void *)set.sample_roms[i]);
        // Clearing comes last because the loop above needs sample_count. It also makes a second
        // release harmless, such as the one in TearDown.
        set = rom_set{};
    }
    int load() {
        // Frees the result of the load before, so a test can call load() several times without
        // leaking.
        release();
        testing::internal::CaptureStderr();
        int status = load_rom_set(&options, &vantreel_game, &set);
        err = testing::internal::GetCapturedStderr();
        return status;
    }
};

// Ends the report for some failures and is absent for others. The tests compare the whole of
// stderr, so they also pin down which failures go without it.
const char summary[] = "error: missing ROM files; see docs/running.md for the expected set\n";

// Puts the first byte highest, as the 68000 does: 12 34 56 78 reads as 0x12345678. The cast
// matters because a byte is promoted to signed int, where a value such as 0xCA shifted by 24 does
// not fit.
uint32_t be32(const uint8_t *p) { return (uint32_t)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

TEST_F(RomSet, GeneratedSetLoadsInTheOrderTheMachineReadsIt) {
    ASSERT_EQ(load(), 0) << err;
    EXPECT_EQ(err, "");
    // The system ROM is back in 68000 order: stack pointer, then the reset
    // entry inside the system ROM block.
    EXPECT_EQ(be32(set.system_rom), 0x00110000u);
    // The mask keeps the top 12 bits, so any entry from 0xC00000 to 0xCFFFFF passes and the test
    // does not depend on the exact address.
    EXPECT_EQ(be32(set.system_rom + 4) & 0xFFF00000u, 0x00C00000u);
    // The game program's marks on both sides of the split between the files.
    EXPECT_EQ(be32(set.program_rom_image), 0x12345678u);
    EXPECT_EQ(set.program_rom_image[4], 0xAB);
    EXPECT_EQ(set.program_rom_image[5], 0xCD);
    EXPECT_EQ(be32(set.program_rom_image + 0x100000), 0xCAFEF00Du);
    EXPECT_EQ(set.system_fix_size, 0x20000u);
    EXPECT_EQ(set.system_sound_size, 0x20000u);
    EXPECT_EQ(set.zoom_size, 0x10000u);
    EXPECT_GT(set.game_sound_size, 0u);
    EXPECT_NE(set.sprite_rom_image, nullptr);
    EXPECT_NE(set.game_fix_rom, nullptr);
    EXPECT_EQ(set.sample_count, 4);
}

TEST_F(RomSet, EachMissingFileIsNamedBeforeOneSummary) {
    std::filesystem::remove(game("game-s1.rom"));
    EXPECT_EQ(load(), 1);
    EXPECT_EQ(err, "error: cannot open " + game_dir + "/game-s1.rom" + gone + summary);

    // game-s1.rom is still gone from the first half, so three files are missing now. Loading goes
    // on past each of them and reports system files, then sprites, then the game's fix ROM, with a
    // single summary at the end.
    std::filesystem::remove(system("base-zoom.rom"));
    std::filesystem::remove(game("game-c4.rom"));
    EXPECT_EQ(load(), 1);
    EXPECT_EQ(err, "error: cannot open " + system_dir + "/base-zoom.rom" + gone + "error: cannot open " + game_dir +
                       "/game-c4.rom" + gone + "error: cannot open " + game_dir + "/game-s1.rom" + gone + summary);
}

TEST_F(RomSet, ShortProgramFileNamesTheFile) {
    // One byte short of 4 MB, the smallest shortfall there can be.
    write_sized(game("game-p2.rom"), 0x3FFFFF);
    EXPECT_EQ(load(), 1);
    EXPECT_EQ(err, std::string("error: game-p2.rom is smaller than the layout expects\n") + summary);
}

TEST_F(RomSet, SpritePairThatBreaksItsRuleIsNamedBeforeTheSummary) {
    const std::vector<uint8_t> c2 = read_file(game("game-c2.rom"));
    write_sized(game("game-c2.rom"), 100);
    EXPECT_EQ(load(), 1);
    EXPECT_EQ(err, "error: game-c1.rom (" + std::to_string(std::filesystem::file_size(game("game-c1.rom"))) +
                       " bytes) and game-c2.rom (100 bytes) must be the same size\n" + summary);
    // With the first pair whole again, the next load can get as far as the third pair.
    write_file(game("game-c2.rom"), c2);

    // The third pair made so large that the six files pass 40 MB.
    const uint64_t used = 2 * (std::filesystem::file_size(game("game-c1.rom")) +
                               std::filesystem::file_size(game("game-c3.rom")));
    // The two files together pass the space left by 2 bytes. If the first two pairs held 0x800000,
    // 0x2000000 would remain, half would be 0x1000001 and the total 0x2800002.
    const uint64_t half = (0x2800000 - used) / 2 + 1;
    write_sized(game("game-c5.rom"), half);
    write_sized(game("game-c6.rom"), half);
    EXPECT_EQ(load(), 1);
    EXPECT_EQ(err, std::string("error: game-c5.rom and game-c6.rom pass the end of the 41943040-byte sprite image\n") +
                       summary);
}

TEST_F(RomSet, AFolderInPlaceOfAFileIsNamed) {
    for (const std::filesystem::path &file : {game("game-s1.rom"), system("base-fix.rom")}) {
        std::filesystem::remove(file);
        std::filesystem::create_directory(file);
    }
    // The system file is reported first although the loop replaced it last, so the order is that
    // of loading.
    EXPECT_EQ(load(), 1);
    EXPECT_EQ(err, "error: " + system_dir + "/base-fix.rom is not a regular file\n" + "error: " + game_dir +
                       "/game-s1.rom is not a regular file\n" + summary);
}

TEST_F(RomSet, SystemRomMustHold128KB) {
    options.bios_name = "other.rom";
    // One byte under 128 KB. The usual base-prog.rom is still in the folder, so a refusal that
    // names other.rom shows that bios_name picks the file.
    write_sized(system("other.rom"), 0x1FFFF);
    EXPECT_EQ(load(), 1);
    EXPECT_EQ(err, "error: other.rom is not a 128 KB system ROM\n");

    write_sized(system("other.rom"), 0x20000);
    EXPECT_EQ(load(), 0) << err;
}

TEST_F(RomSet, OnlyTheFirst128KBOfTheSystemRomAreSwapped) {
    // Four bytes more than 128 KB. The marks sit on the first word, the last word inside the limit
    // and the first word beyond it, so a swap that stops early or runs on is caught.
    std::vector<uint8_t> rom(0x20004, 0);
    rom[0] = 0x11;
    rom[1] = 0x22;
    rom[0x1FFFE] = 0x33;
    rom[0x1FFFF] = 0x44;
    rom[0x20000] = 0x55;
    rom[0x20001] = 0x66;
    write_file(system("base-prog.rom"), rom);
    ASSERT_EQ(load(), 0) << err;
    EXPECT_EQ(set.system_rom_size, 0x20004u);
    EXPECT_EQ(set.system_rom[0], 0x22);
    EXPECT_EQ(set.system_rom[1], 0x11);
    EXPECT_EQ(set.system_rom[0x1FFFE], 0x44);
    EXPECT_EQ(set.system_rom[0x1FFFF], 0x33);
    EXPECT_EQ(set.system_rom[0x20000], 0x55);
    EXPECT_EQ(set.system_rom[0x20001], 0x66);
}

// Files that the video and sound set-up read at fixed sizes (or modulo
// their size) are refused when shorter, instead of being read past the end.
TEST_F(RomSet, FilesReadAtFixedSizesAreRefusedWhenShort) {
    struct short_case {
        const char *folder, *name;
        uint64_t size;
        const char *line;
    } cases[] = {
        {"system", "base-fix.rom", 0x1FFFF, "error: base-fix.rom holds 131071 bytes; it must hold at least 131072\n"},
        {"system", "base-snd.rom", 0x8000, "error: base-snd.rom holds 32768 bytes; it must hold at least 131072\n"},
        {"system", "base-zoom.rom", 0xFFFF, "error: base-zoom.rom holds 65535 bytes; it must hold at least 65536\n"},
        {"game", "game-m1.rom", 0, "error: game-m1.rom holds 0 bytes; it must hold at least 1\n"},
    };
    // The checks in this loop are EXPECT, which carries on after a failure. An ASSERT would leave
    // the test before the file is put back.
    for (const short_case &c : cases) {
        std::filesystem::path file = dir.path / c.folder / c.name;
        std::vector<uint8_t> original = read_file(file);
        write_sized(file, c.size);
        EXPECT_EQ(load(), 1) << c.name;
        EXPECT_EQ(err, c.line);
        // Putting the file back leaves just one short file in each case. The load after the loop
        // confirms that the set is whole again.
        write_file(file, original);
    }
    EXPECT_EQ(load(), 0) << err;
}

TEST_F(RomSet, EmptySampleRomLoadsWithSizeZero) {
    write_file(game("game-v2.rom"), {});
    ASSERT_EQ(load(), 0) << err;
    EXPECT_EQ(set.sample_count, 4);
    // Samples are stored in file order, so game-v2.rom is at index 1. It keeps its place with size
    // 0 and a block that isn't null, and the later samples do not move up.
    EXPECT_EQ(set.sample_sizes[1], 0u);
    EXPECT_NE(set.sample_roms[1], nullptr);
}

TEST_F(RomSet, MissingSampleRomFailsWithTheLoaderMessageAlone) {
    std::filesystem::remove(game("game-v3.rom"));
    EXPECT_EQ(load(), 1);
    EXPECT_EQ(err, "error: cannot open " + game_dir + "/game-v3.rom" + gone);
}

TEST_F(RomSet, WithoutASystemFolderEverythingComesFromTheGameFolder) {
    for (const char *name : {"base-prog.rom", "base-fix.rom", "base-snd.rom", "base-zoom.rom"})
        std::filesystem::copy_file(system(name), game(name));
    run_options parsed;
    // argv needs writable characters, so the path is copied. The copy lives until the test ends,
    // which covers the load below even if parsed points into it.
    std::string rom_arg = game_dir;
    char *argv[] = {(char *)"tavrinox", (char *)"--rom-path", rom_arg.data(), nullptr};
    ASSERT_EQ(parse_options(3, argv, &parsed), 0);
    std::filesystem::remove_all(dir.path / "system");
    testing::internal::CaptureStderr();
    // Called directly because load() would use the fixture's options, which name a system folder.
    // Nothing has been loaded yet, so set holds no blocks that this call could lose.
    EXPECT_EQ(load_rom_set(&parsed, &vantreel_game, &set), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
