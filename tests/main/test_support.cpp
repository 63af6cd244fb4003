/*
 * Gives the start-up tests a temporary folder tied to an object's lifetime, plus whole-file
 * helpers that create, fill, load and copy test data.
 */
#include "test_support.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>

scratch_dir::scratch_dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavrinox-test-XXXXXX").string();
    // mkdtemp replaces the trailing X characters in place, so it needs the string's own writable
    // buffer.
    char *made = mkdtemp(pattern.data());
    if (!made) std::abort();
    path = made;
}

scratch_dir::~scratch_dir() {
    // The error_code overload reports a failed removal through its argument, so the destructor
    // does not throw for it.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

void write_file(const std::filesystem::path &path, const std::vector<uint8_t> &bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write((const char *)bytes.data(), (std::streamsize)bytes.size());
    // A failed ASSERT returns from this helper alone; the calling test carries on.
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
