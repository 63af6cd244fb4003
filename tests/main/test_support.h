// Shared helpers of the start-up tests: scratch folders, files and the
// game layout of this build.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>
#include "main/main_internal.h"

// The descriptor that main() passes, with this build's values.

// A fresh folder under the system's temporary folder, removed on destruction.
struct scratch_dir {
    std::filesystem::path path;
    scratch_dir();
    ~scratch_dir();
    std::string str() const { return path.string(); }
};

void write_file(const std::filesystem::path &path, const std::vector<uint8_t> &bytes);
void write_sized(const std::filesystem::path &path, uint64_t size, uint8_t fill = 0);
std::vector<uint8_t> read_file(const std::filesystem::path &path);

// Copies the generated ROM set (game/ and system/) into dir.
void copy_test_roms(const std::filesystem::path &dir);
