// Input and status ports, the write decode and the system latches.
#include "main/main.h"
#include "memory/io_internal.h"
#include "memory/memory.h"
#include "tests/io/io_fakes.h"
#include <gtest/gtest.h>

namespace {

// One read of one port: input holds 1 bits for pressed buttons, while expected is the byte as the
// port returns it, where a pressed button reads as 0.
struct read_case {
    const char *what;
    input_state input;
    int system_type;
    uint32_t address;
    uint8_t expected;
};

// Bytes not listed stay 0, that is, released. An index listed twice keeps its last value; the
// values are not combined.
input_state pressed(std::initializer_list<std::pair<int, uint8_t>> bytes) {
    input_state s = {};
    for (auto [index, value] : bytes) s.bytes[index] = value;
    return s;
}

// Fills even the bytes that stand for a single button with 0xFF, so a port that let more than its
// own bit through would show it: status B must still read 0xF0 and status A 0x38.
input_state everything_pressed() {
    input_state s = {};
    for (auto &b : s.bytes) b = 0xFF;
    return s;
}

// At clock 0 with the chip holding, TP and DATA OUT both read 0, so status A
// shows the button bits alone.
const read_case read_cases[] = {
    {"p1 idle", {}, 1, 0x300000, 0xFF},
    {"p1 up+a", pressed({{INPUT_P1, 0x11}}), 1, 0x300000, 0xEE},
    {"p1 up+a mirror", pressed({{INPUT_P1, 0x11}}), 1, 0x31FFFE, 0xEE},
    {"p1 up+a mirror 2", pressed({{INPUT_P1, 0x11}}), 1, 0x300180, 0xEE},
    {"p1 all", pressed({{INPUT_P1, 0xFF}}), 1, 0x300000, 0x00},
    {"p1 not on p2", pressed({{INPUT_P1, 0xFF}}), 1, 0x340000, 0xFF},
    {"p2 right+d", pressed({{INPUT_P2, 0x88}}), 1, 0x340000, 0x77},
    {"p2 mirror", pressed({{INPUT_P2, 0x88}}), 1, 0x35FFF2, 0x77},
    {"p2 not on p1", pressed({{INPUT_P2, 0xFF}}), 1, 0x300000, 0xFF},
    {"test port idle", {}, 1, 0x300081, 0xBF},
    {"test port pressed", pressed({{INPUT_TEST, 1}}), 1, 0x300081, 0x3F},
    {"test port mirror", pressed({{INPUT_TEST, 1}}), 1, 0x31FFFF, 0x3F},
    {"test port needs bit 7", pressed({{INPUT_TEST, 1}}), 1, 0x300001, 0xFF},
    {"odd p1 block without bit 7", everything_pressed(), 1, 0x30007F, 0xFF},
    {"status a idle", {}, 1, 0x320001, 0x3F},
    {"status a coin", pressed({{INPUT_COIN, 1}}), 1, 0x320001, 0x3E},
    {"status a coin2", pressed({{INPUT_COIN2, 1}}), 1, 0x320001, 0x3D},
    {"status a service", pressed({{INPUT_SERVICE, 1}}), 1, 0x320001, 0x3B},
    {"status a all, mirror", everything_pressed(), 1, 0x33FFFF, 0x38},
    {"status a ignores start", pressed({{INPUT_START, 1}, {INPUT_P1, 0xFF}}), 1, 0x320001, 0x3F},
    {"status b idle", {}, 1, 0x380000, 0xFF},
    {"status b system type 0", {}, 0, 0x380000, 0x7F},
    {"status b start", pressed({{INPUT_START, 1}}), 1, 0x380000, 0xFE},
    {"status b select", pressed({{INPUT_SELECT, 1}}), 1, 0x380000, 0xFD},
    {"status b start2", pressed({{INPUT_START2, 1}}), 1, 0x380000, 0xFB},
    {"status b select2", pressed({{INPUT_SELECT2, 1}}), 1, 0x380000, 0xF7},
    {"status b all, mirror", everything_pressed(), 1, 0x39FFFE, 0xF0},
    {"status b ignores coin", pressed({{INPUT_COIN, 1}, {INPUT_TEST, 1}}), 1, 0x380000, 0xFF},
    {"p2 block odd", everything_pressed(), 1, 0x340001, 0xFF},
    {"status b block odd", everything_pressed(), 1, 0x380001, 0xFF},
    {"block 0x360000 even", everything_pressed(), 1, 0x360000, 0xFF},
    {"block 0x360000 odd", everything_pressed(), 1, 0x360001, 0xFF},
    {"latch block even", everything_pressed(), 1, 0x3A0000, 0xFF},
    {"latch block odd", everything_pressed(), 1, 0x3A0003, 0xFF},
    {"block 0x3E0000 even", everything_pressed(), 1, 0x3E0000, 0xFF},
    {"block 0x3E0000 odd", everything_pressed(), 1, 0x3FFFFF, 0xFF},
};

// Up+a is 0x11 in the input state and reads back inverted as 0xEE. The mirror rows repeat a read
// at another address of the same block, and the "not on" and "ignores" rows check that a button
// does not leak into another port.
TEST(io_ports, reads_inputs_active_low) {
    for (const read_case &c : read_cases) {
        reset_io_world();
        // The second reset sets the row's system type, which shows in bit 7 of status B (0x7F for
        // type 0, 0xFF for type 1). It has to come before set_input_state, because io_reset
        // releases all inputs.
        io_reset(c.system_type);
        set_input_state(&c.input);
        EXPECT_EQ(port_read8(c.address), c.expected) << c.what;
    }
}

// Presses everything first so that the reset has something to release; the four values are the
// idle ones from read_cases.
TEST(io_ports, reset_releases_everything) {
    reset_io_world();
    input_state all = everything_pressed();
    set_input_state(&all);
    io_reset(1);
    EXPECT_EQ(port_read8(0x300000), 0xFF);
    EXPECT_EQ(port_read8(0x300081), 0xBF);
    EXPECT_EQ(port_read8(0x320001), 0x3F);
    EXPECT_EQ(port_read8(0x380000), 0xFF);
}

TEST(io_ports, sound_latches) {
    reset_io_world();
    fake_sound_reply = 0x5A;
    EXPECT_EQ(port_read8(0x320000), 0x5A);
    EXPECT_EQ(port_read8(0x33FFFE), 0x5A);
    port_write8(0x320000, 0x12);
    port_write8(0x320001, 0x34);  // the odd byte of a word write goes nowhere
    port_write8(0x33FFFE, 0x56);
    // Both reads appear, so each one must reach the sound side rather than a stored copy, and 0x34
    // is absent because it went to an odd address.
    std::vector<switch_call> expected = {
        {"sound_reply_read", 0}, {"sound_reply_read", 0}, {"sound_command_write", 0x12}, {"sound_command_write", 0x56}};
    EXPECT_EQ(switch_calls, expected);
}

TEST(io_ports, writes_that_switch_nothing) {
    // Includes close neighbours of working ports: 0x380050 and 0x380053 lie beside the calendar
    // port at 0x380051, and 0x3A0012 is the even partner of latch address 0x3A0013.
    const uint32_t addresses[] = {0x300000, 0x31FFFE, 0x340000, 0x340001, 0x360000, 0x360001, 0x380000,
                                  0x380001, 0x380050, 0x380053, 0x3A0000, 0x3A0012, 0x3E0000, 0x3E0001};
    for (uint32_t a : addresses) {
        reset_io_world();
        port_write8(a, 0xFF);
        port_write8(a, 0x00);
        EXPECT_TRUE(switch_calls.empty()) << std::hex << a;
        // reset_io_world disarms the watchdog, so a deadline still at INT64_MAX shows that neither
        // write armed it.
        EXPECT_EQ(watchdog_deadline, INT64_MAX) << std::hex << a;
        // The OR is 0 only if all three calendar lines are still 0.
        EXPECT_EQ(rtc_prev_clk | rtc_prev_stb | rtc_data_in, 0) << std::hex << a;
    }
}

TEST(io_ports, calendar_control_port_and_mirrors) {
    // The addresses differ in bit 7 of the low byte and in the bits above it, yet all must reach
    // the same port. Writing 0x07 sets its three low bits, one for each field checked.
    for (uint32_t a : {0x380051u, 0x3800D1u, 0x39FFD1u, 0x381251u}) {
        reset_io_world();
        port_write8(a, 0x07);
        EXPECT_EQ(rtc_data_in, 1) << std::hex << a;
        EXPECT_EQ(rtc_prev_clk, 1) << std::hex << a;
        EXPECT_EQ(rtc_prev_stb, 1) << std::hex << a;
    }
}

struct latch_case {
    int latch;
    std::vector<const char *> calls;  // in the order they must be made
};

// Latches with an empty list must leave the log empty. Latch 5 makes two calls, and their order
// counts because whole logs are compared.
const latch_case latch_cases[] = {
    {0, {}},
    {1, {"select_vector_page"}},
    {2, {}},
    {3, {}},
    {4, {}},
    {5, {"fix_select", "sound_select_rom"}},
    {6, {"set_backup_ram_lock"}},
    {7, {"palette_select_bank"}},
};

// Every call of a latch gets the same argument, the new state of the latch.
std::vector<switch_call> expected_calls(const latch_case &c, int on) {
    std::vector<switch_call> v;
    for (const char *name : c.calls) v.push_back({name, on});
    return v;
}

TEST(io_ports, system_latches_with_mirrors) {
    // Base addresses, then mirrors: higher bits of the low byte, the top of
    // the block, the byte written being irrelevant.
    const uint32_t bases[] = {0x3A0000, 0x3A0060, 0x3A5A80, 0x3BFFE0};
    for (const latch_case &c : latch_cases) {
        for (uint32_t base : bases) {
            for (int on : {1, 0}) {
                // Bits 1-3 pick the latch, bit 0 makes the address odd, and bit 4 is set for off.
                // Latch 5 switched off at the first base gives 0x3A0000 | 0xA | 1 | 0x10 =
                // 0x3A001B. The bases must keep bits 0-4 clear, or the OR would pick another latch
                // or state.
                uint32_t address = base | (uint32_t)(c.latch << 1) | 1 | (on ? 0 : 0x10);
                for (uint8_t value : {0x00, 0xFF}) {
                    // A fresh log for each write, so the comparison sees the calls of that write
                    // alone.
                    reset_io_world();
                    port_write8(address, value);
                    EXPECT_EQ(switch_calls, expected_calls(c, on)) << std::hex << address;
                }
            }
        }
    }
}

// Writing a latch its present state again must still make the call, so the first entry appears
// twice.
TEST(io_ports, latch_writes_repeat_their_switch) {
    reset_io_world();
    port_write8(0x3A0003, 0);  // system vectors
    port_write8(0x3A0003, 0);
    port_write8(0x3A0013, 0);  // game vectors
    port_write8(0x3A001B, 0);  // game fix tiles, then game sound ROM
    std::vector<switch_call> expected = {{"select_vector_page", 1},
                                         {"select_vector_page", 1},
                                         {"select_vector_page", 0},
                                         {"fix_select", 0},
                                         {"sound_select_rom", 0}};
    EXPECT_EQ(switch_calls, expected);
}

}  // namespace
