// The Z80's memory map, bank windows, port decoder, latches and NMI rules,
// driven by small Z80 programs of our own where the kit's part matters.
#include <climits>

#include "sound_fixture.h"

namespace {

using namespace op;

struct Bus : SoundFixture {
    void SetUp() override {
        SoundFixture::SetUp();
        // Every ROM byte names its own address (low byte, then high bits) so
        // that a read shows which ROM offset it reached.
        for (uint32_t i = 0; i < system_rom.size(); i++) system_rom[i] = (uint8_t)(i ^ (i >> 8) ^ (i >> 16));
        for (uint32_t i = 0; i < game_rom.size(); i++) game_rom[i] = (uint8_t)~(i ^ (i >> 8));
    }
    uint8_t sys(uint32_t offset) { return system_rom[offset % system_rom.size()]; }
};

TEST_F(Bus, OnlyRamIsWritableAndWindowsShowTheirBanks) {
    start();
    for (uint32_t a = 0; a < 0xF800; a += 0x37) {
        const uint8_t before = z80_read(nullptr, (uint16_t)a);
        z80_write(nullptr, (uint16_t)a, (uint8_t)~before);
        EXPECT_EQ(z80_read(nullptr, (uint16_t)a), before) << std::hex << a;
    }
    z80_write(nullptr, 0xF800, 0x5A);
    z80_write(nullptr, 0xFFFF, 0xA5);
    EXPECT_EQ(z80_ram[0], 0x5A);
    EXPECT_EQ(z80_ram[0x7FF], 0xA5);
    EXPECT_EQ(system_rom[0xF800], sys(0xF800)) << "the ROM itself is untouched";

    // After reset every window shows the ROM bytes at its own address.
    for (uint32_t a : {0x0000u, 0x7FFFu, 0x8000u, 0xBFFFu, 0xC000u, 0xDFFFu, 0xE000u, 0xEFFFu, 0xF000u, 0xF7FFu})
        EXPECT_EQ(z80_read(nullptr, (uint16_t)a), sys(a)) << std::hex << a;
}

struct window_case {
    uint16_t address;
    int window;
    uint32_t bank_offset;
    uint32_t rom_offset;  // what the address then reads
};

TEST_F(Bus, WindowSumsWrapModuloTheRomSize) {
    const window_case cases[] = {
        {0x8000, 3, 255u * 0x4000, 0x1C000},            // bank 255 of 16 KB in a 128 KB ROM
        {0xBFFF, 3, 255u * 0x4000, 0x1FFFF},
        {0xC123, 2, 17u * 0x2000, (17u * 0x2000 + 0x123) % 0x20000},
        {0xEFFF, 1, 31u * 0x1000, 0x1FFFF},
        {0xF000, 0, 64u * 0x800, 0},                    // exactly the ROM size
        {0xF7FF, 0, 0xFFFFFFFFu, (0xFFFFFFFFu + 0x7FFu) % 0x20000},  // the 32-bit sum wraps first
    };
    start();
    for (const window_case &c : cases) {
        z80_bank[c.window] = c.bank_offset;
        EXPECT_EQ(z80_read(nullptr, c.address), sys(c.rom_offset)) << std::hex << c.address;
    }
    // The game ROM (64 KB here) wraps at its own size.
    sound_select_rom(0);
    z80_bank[3] = 7u * 0x4000;
    EXPECT_EQ(z80_read(nullptr, 0x8001), game_rom[(7u * 0x4000 + 1) % 0x10000]);
    EXPECT_EQ(z80_read(nullptr, 0x0002), game_rom[2]);
}

struct bank_case {
    const char *name;
    std::vector<uint8_t> program;  // runs from 0, then spins
    int window;
    uint32_t bank_offset;
};

TEST_F(Bus, BankNumberComesFromAForInANAndFromBForCAddressedInputs) {
    const bank_case cases[] = {
        {"IN A,(8) with A=3", {LD_A, 3, LD_B, 9, IN_N, 0x08}, 0, 3 * 0x800},
        {"IN A,(9)", {LD_A, 5, IN_N, 0x09}, 1, 5 * 0x1000},
        {"IN A,(0x1A) (mirror of 10)", {LD_A, 2, IN_N, 0x1A}, 2, 2 * 0x2000},
        {"IN A,(11)", {LD_A, 7, IN_N, 0x0B}, 3, 7 * 0x4000},
        {"IN A,(C) with C=8 takes B", {LD_A, 3, LD_B, 6, LD_C, 0x08, ED, IN_A_C}, 0, 6 * 0x800},
        {"IN A,(C) with C=11", {LD_A, 1, LD_B, 0xFF, LD_C, 0x0B, ED, IN_A_C}, 3, 0xFFu * 0x4000},
    };
    for (const bank_case &c : cases) {
        SCOPED_TRACE(c.name);
        std::fill(system_rom.begin(), system_rom.begin() + 0x100, 0);
        std::copy(c.program.begin(), c.program.end(), system_rom.begin());
        put(system_rom, (uint32_t)c.program.size(), {JR, 0xFE});
        cpu_state.cycle_count = 0;
        start();
        run_to(200);
        EXPECT_EQ(z80_bank[c.window], c.bank_offset);
        const uint32_t reset_banks[4] = {0xF000, 0xE000, 0xC000, 0x8000};
        for (int w = 0; w < 4; w++)
            if (w != c.window) {
                EXPECT_EQ(z80_bank[w], reset_banks[w]);
            }
    }
    // IN A,(8) with A = 3: 0xF000-0xF7FF then read ROM bytes 0x1800-0x1FFF.
    z80_bank[0] = 3 * 0x800;
    EXPECT_EQ(z80_read(nullptr, 0xF000), sys(0x1800));
    EXPECT_EQ(z80_read(nullptr, 0xF7FF), sys(0x1FFF));
}

TEST_F(Bus, PortMirrorsReachTheSameFunctions) {
    start();
    z80_port_out(&z80, 0x14, 0x21);
    EXPECT_EQ(ym_shadow.address_latch[0], 0x21);
    z80_port_out(&z80, 0x04, 0x22);
    EXPECT_EQ(ym_shadow.address_latch[0], 0x22);
    z80_port_out(&z80, 0x35, 0x99);
    EXPECT_EQ(ym_shadow.register_mirror[0][0x22], 0x99);
    z80_port_out(&z80, 0xF6, 0x10);
    z80_port_out(&z80, 0x07, 0x42);
    EXPECT_EQ(ym_shadow.register_mirror[1][0x10], 0x42);

    z80_port_out(&z80, 0x28, 0);
    EXPECT_EQ(nmi_enabled, 1) << "0x28 enables like 0x08";
    z80_port_out(&z80, 0x18, 0);
    EXPECT_EQ(nmi_enabled, 0) << "0x18 disables";
    z80_port_out(&z80, 0x38, 0);
    EXPECT_EQ(nmi_enabled, 0);
    z80_port_out(&z80, 0x1C, 0x77);
    EXPECT_EQ(sound_reply, 0x77) << "reply latch at 0x0C and its mirrors";

    // Port 4 shows only the timer flags; port 5 the mirror of bank 0's
    // addressed register, whatever register that is.
    ym_shadow.ym_timer_flags = 3;
    EXPECT_EQ(z80_port_in(&z80, 0x04), 3);
    EXPECT_EQ(z80_port_in(&z80, 0x44), 3);
    chip(0, 0x30, 0xAB);
    EXPECT_EQ(z80_port_in(&z80, 0x05), 0xAB);
    for (uint8_t p : {1, 2, 3, 7, 12, 13, 14, 15}) EXPECT_EQ(z80_port_in(&z80, p), 0) << int(p);
}

TEST_F(Bus, BankOneDataWriteIsNeverTimerControl) {
    start();
    chip(0, 0x24, 0xFF);
    chip(0, 0x25, 3);
    chip(0, 0x27, 0x05);  // A running; bank 0's latch stays at 0x27
    ym_shadow.ym_timer_flags = 3;
    const int64_t due = timer_a_due;
    // As timer control 0x3A would stop A, start B and reset both flags.
    chip(1, 0x27, 0x3A);
    EXPECT_EQ(ym_shadow.register_mirror[1][0x27], 0x3A);
    EXPECT_EQ(ym_shadow.register_mirror[0][0x27], 0x05);
    EXPECT_EQ(ym_shadow.timer_control, 0x05);
    EXPECT_EQ(ym_shadow.ym_timer_flags, 3);
    EXPECT_EQ(timer_a_due, due);
    EXPECT_EQ(timer_b_due, INT64_MAX);
}

TEST_F(Bus, OutputToPortZeroClearsTheLatchButNotThePendingCommand) {
    start();
    sound_command_write(0x42);
    z80_port_out(&z80, 0x00, 0x99);
    EXPECT_EQ(sound_command, 0);
    EXPECT_EQ(command_pending, 1);
    EXPECT_EQ(z80_port_in(&z80, 0x10), 0) << "port 0x10 reads the command latch";
    EXPECT_EQ(command_pending, 0);
}

// The command NMI counts its calls in RAM and stores the command it read.
struct Nmi : Bus {
    void load(std::initializer_list<uint8_t> main_program) {
        std::fill(system_rom.begin(), system_rom.begin() + 0x100, 0);
        put(system_rom, 0, main_program);
        put(system_rom, 0x66, {PUSH_AF, LD_HL, 0x00, 0xF8, INC_HL_MEM, IN_N, 0x00, LD_MEM_A, 0x01, 0xF8, POP_AF, ED,
                               RETN});
        start();
    }
    int nmis() { return z80_ram[0]; }
    uint8_t command_read() { return z80_ram[1]; }
};

TEST_F(Nmi, TwoCommandsBeforeTheReadRaiseOneNmiAndTheSecondIsRead) {
    load({LD_SP, 0, 0, OUT_N, 0x08, JR, 0xFE});
    run_to(100);
    ASSERT_EQ(nmi_enabled, 1);
    sound_command_write(0x11);
    sound_command_write(0x22);
    run_to(400);
    EXPECT_EQ(nmis(), 1);
    EXPECT_EQ(command_read(), 0x22);
    EXPECT_EQ(command_pending, 0);
    sound_command_write(0x33);
    run_to(700);
    EXPECT_EQ(nmis(), 2) << "a read ends the pending state; the next command raises its own NMI";
    EXPECT_EQ(command_read(), 0x33);
}

TEST_F(Nmi, ACommandWrittenWhileDisabledIsAnnouncedByTheEnable) {
    // Spins until RAM byte 0xF802 is set, then enables NMIs.
    load({LD_SP, 0, 0, 0x3A, 0x02, 0xF8, 0xB7 /* or a */, 0x28, 0xFA /* jr z,-6 */, OUT_N, 0x08, JR, 0xFE});
    run_to(100);
    sound_command_write(0x55);
    EXPECT_EQ(nmi_delivered, 0);
    run_to(300);
    EXPECT_EQ(nmis(), 0);
    z80_ram[2] = 1;
    run_to(600);
    EXPECT_EQ(nmis(), 1);
    EXPECT_EQ(command_read(), 0x55);

    // Enabling again with nothing pending raises none.
    z80_port_out(&z80, 0x18, 0);
    z80_port_out(&z80, 0x08, 0);
    run_to(900);
    EXPECT_EQ(nmis(), 1);
}

TEST_F(Nmi, DisablingLetsTheNextEnableAnnounceAStillPendingCommand) {
    load({LD_SP, 0, 0, JR, 0xFE});
    run_to(50);
    z80_port_out(&z80, 0x08, 0);
    sound_command_write(0x66);
    EXPECT_EQ(z80.nmi_pending, 1);
    z80.nmi_pending = 0;  // as if the Z80 had taken it without reading port 0
    z80_port_out(&z80, 0x08, 0);
    EXPECT_EQ(z80.nmi_pending, 0) << "still enabled: no second NMI for the same command";
    z80_port_out(&z80, 0x18, 0);
    z80_port_out(&z80, 0x08, 0);
    EXPECT_EQ(z80.nmi_pending, 1);
}

TEST_F(Bus, RomSwitchRestartsTheZ80AndKeepsBothLatches) {
    // Both ROMs start with a program that writes 0xAA to RAM and spins.
    put(system_rom, 0, {LD_A, 0xAA, LD_MEM_A, 0x00, 0xF8, OUT_N, 0x08, JR, 0xFE});
    put(game_rom, 0, {LD_A, 0xBB, LD_MEM_A, 0x10, 0xF8, JR, 0xFE});
    start();
    run_to(100);
    ASSERT_EQ(z80_ram[0], 0xAA);
    sound_command_write(0x12);
    sound_reply = 0x34;
    z80_bank[2] = 0x4000;

    // The same value: the Z80 neither runs nor resets.
    cpu_state.cycle_count = 600 * 3;
    const int64_t clock = z80_clock;
    sound_select_rom(1);
    EXPECT_EQ(z80_clock, clock);
    EXPECT_EQ(z80_bank[2], 0x4000u);

    sound_select_rom(0);
    EXPECT_EQ(sound_command, 0x12);
    EXPECT_EQ(sound_reply, 0x34);
    EXPECT_EQ(z80_ram[0], 0) << "RAM cleared";
    EXPECT_EQ(z80_bank[2], 0xC000u);
    EXPECT_EQ(nmi_enabled, 0);
    EXPECT_EQ(command_pending, 0);
    EXPECT_EQ(z80_clock, 600);
    run_to(700);
    EXPECT_EQ(z80_ram[0x10], 0xBB) << "the game ROM runs from address 0";
}

TEST_F(Bus, RomSwitchFirstRunsTheOldProgramUpToTheCallersTime) {
    // The old program replies in its instruction at Z80 clocks 269-280, just
    // before the switch at 300.
    put(system_rom, 0, {LD_B, 20, 0x10, 0xFE /* djnz $ */, LD_A, 0x5A, OUT_N, 0x0C, JR, 0xFE});
    start();
    cpu_state.cycle_count = 3 * 300;
    sound_select_rom(0);
    EXPECT_EQ(sound_reply, 0x5A);
}

TEST_F(Bus, CommandAndReplyBringTheZ80UpToTheCallersTime) {
    // Counts in RAM, then answers every command with itself plus one.
    put(system_rom, 0, {LD_SP, 0, 0, OUT_N, 0x08, 0x21, 0x00, 0xF8, INC_HL_MEM, JR, 0xFD});
    put(system_rom, 0x66, {PUSH_AF, IN_N, 0x00, 0x3C /* inc a */, OUT_N, 0x0C, POP_AF, ED, RETN});
    start();
    cpu_state.cycle_count = 3000;
    sound_command_write(0x41);
    EXPECT_GE(z80_clock, 1000);
    EXPECT_LT(z80_clock, 1000 + 23);
    cpu_state.cycle_count = 3300;
    EXPECT_EQ(sound_reply_read(), 0x42);
    EXPECT_GE(z80_clock, 1100);
}

}  // namespace
