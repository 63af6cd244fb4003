// The executive over the real memory map, with the test ROMs assembled from
// game_prog.s and bios_prog.s, the test unit's entry table and logging
// device stand-ins: the acknowledge register clears interrupt requests as
// the video's does, and a write to 0x3C0000 lowers the run's deadline.
#pragma once
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "exec/exec_internal.h"
#include "memory/memory_internal.h"
#include "tests/exec/test_unit.h"
#include "tests/memory/fake_devices.h"

inline std::vector<uint8_t> load_program(const char *name, size_t size) {
    std::vector<uint8_t> image(size, 0);
    const std::string path = std::string(EXEC_TEST_PROGRAMS) + "/" + name;
    FILE *f = std::fopen(path.c_str(), "rb");
    EXPECT_NE(f, nullptr) << path;
    if (f) {
        const size_t n = std::fread(image.data(), 1, size, f);
        EXPECT_GT(n, 0u) << path;
        std::fclose(f);
    }
    return image;
}

class Exec : public ::testing::Test {
protected:
    std::vector<uint8_t> rom;
    std::vector<uint8_t> sys;
    int64_t stop_at = 0;

    void boot(int32_t interp_only = 0, size_t rom_size = 0x100000, const routine_entry *rows = test_entry_table,
              uint64_t count = test_entry_count) {
        reset_fake_devices();
        rom = load_program("exec_game_prog.bin", rom_size);
        sys = load_program("exec_bios_prog.bin", 0x20000);
        map_config c{rom.data(), rom.size(), sys.data(), 1};
        map_init(&c);
        std::memset(&cpu_state, 0, sizeof cpu_state);
        irq_pending = 0;
        miss_count = 0;
        native_blocks = 0;
        interpreted_instructions = 0;
        std::memset(profile_table, 0, sizeof profile_table);
        init_dispatch(rows, count, interp_only);
        on_video_write = [this](uint32_t address, uint16_t value) {
            if (address == 0x3C000C) {
                // As the video's register: bit 0 clears level 3, bit 2 level 1.
                const uint8_t clear = uint8_t((value & 1) << 2 | (value & 2) | (value & 4) >> 2);
                irq_pending &= uint8_t(~clear);
                sync_interpreter_irq();
            } else if (address == 0x3C0000) {
                cpu_stop_by(stop_at);
            }
        };
    }
    // Supervisor mode on the stack at the top of work RAM.
    void start_at(uint32_t pc, uint8_t mask = 7) {
        cpu_state.flag_s = 1;
        cpu_state.a[7] = 0x10F000;
        cpu_state.other_sp = 0x10E000;
        cpu_state.int_mask = mask;
        cpu_state.pc = pc;
    }
    std::vector<uint32_t> misses() const { return std::vector<uint32_t>(miss_list, miss_list + miss_count); }
};
