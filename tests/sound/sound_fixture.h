// A sound side set up on a system sound ROM of our own bytes, run by moving
// the 68000's clock and syncing, as the frame loop does.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "exec/exec.h"
#include "sound/sound_internal.h"

struct SoundFixture : testing::Test {
    std::vector<uint8_t> system_rom = std::vector<uint8_t>(SYSTEM_SOUND_SIZE, 0);
    std::vector<uint8_t> game_rom = std::vector<uint8_t>(0x10000, 0);
    std::vector<uint8_t> samples;

    void SetUp() override {
        cpu_state.cycle_count = 0;
        sound_rom_system = 1;
        sample_ring_read = sample_ring_fill = 0;
    }

    // Places bytes in the system ROM at an address.
    void put(std::vector<uint8_t> &rom, uint32_t at, std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes) rom[at++] = b;
    }
    void start() {
        const uint8_t *regions[1] = {samples.data()};
        uint64_t sizes[1] = {samples.size()};
        ASSERT_EQ(sound_init(game_rom.data(), game_rom.size(), system_rom.data(), regions, sizes,
                             samples.empty() ? 0 : 1),
                  0);
    }
    // Runs the Z80 up to z80 clock zc (68000 clock 3 x zc).
    void run_to(int64_t zc) {
        cpu_state.cycle_count = zc * 3;
        sound_sync();
    }
    // A chip register write the way the Z80's port decoder makes it.
    void chip(int bank, uint8_t reg, uint8_t value) {
        z80_port_out(&z80, (uint8_t)(4 + 2 * bank), reg);
        z80_port_out(&z80, (uint8_t)(5 + 2 * bank), value);
    }
};

// Z80 opcodes the test programs use.
namespace op {
inline constexpr uint8_t LD_SP = 0x31, LD_A = 0x3E, LD_B = 0x06, LD_C = 0x0E, LD_HL = 0x21, OUT_N = 0xD3,
                         IN_N = 0xDB, INC_HL_MEM = 0x34, LD_MEM_A = 0x32, JR = 0x18, HALT = 0x76, ED = 0xED,
                         IN_A_C = 0x78, RETN = 0x45, EI = 0xFB, IM1 = 0x56, RETI = 0x4D, PUSH_AF = 0xF5,
                         POP_AF = 0xF1, DI = 0xF3;
}
