#include "test_support.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>

const game_descriptor vantreel = {
    "vantreel",
    "Duskwarden",
    0x500000,
    {{"game-p1.rom", 0, 0, 0x100000, 1}, {"game-p2.rom", 0, 0x100000, 0x400000, 1}},
    0x2800000,
    {{"game-c1.rom", "game-c2.rom"}, {"game-c3.rom", "game-c4.rom"}, {"game-c5.rom", "game-c6.rom"}},
    "game-s1.rom",
    "game-m1.rom",
    {"game-v1.rom", "game-v2.rom", "game-v3.rom", "game-v4.rom"},
};

scratch_dir::scratch_dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavrinox-test-XXXXXX").string();
    char *made = mkdtemp(pattern.data());
    if (!made) std::abort();
    path = made;
}

scratch_dir::~scratch_dir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

void write_file(const std::filesystem::path &path, const std::vector<uint8_t> &bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write((const char *)bytes.data(), (std::streamsize)bytes.size());
    ASSERT_TRUE(out.good()) << path;
}

void write_sized(const std::filesystem::path &path, uint64_t size, uint8_t fill) {
    write_file(path, std::vector<uint8_t>(size, fill));
}

std::vector<uint8_t> read_file(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void copy_test_roms(const std::filesystem::path &dir) {
    std::filesystem::copy(TEST_ROMS "/game", dir / "game");
    std::filesystem::copy(TEST_ROMS "/system", dir / "system");
}
