// The calendar chip, driven through its control port and read back through
// status A, as the 68000 sees it.
#include "exec/exec.h"
#include "memory/io_internal.h"
#include "memory/memory.h"
#include "tests/io/io_fakes.h"
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

namespace {

// Bit 0 of a byte written here is the data line, bit 1 is CLK and bit 2 is STB: 3 raises CLK with
// a one on the data line, 4 is a bare strobe, and 6 raises CLK and STB together with data 0.
constexpr uint32_t control_port = 0x380051;
constexpr uint32_t status_a = 0x320001;
constexpr uint64_t mask48 = (uint64_t{1} << 48) - 1;

// TP is bit 6 of status A and the data output bit 7. Both helpers read the port afresh, so a test
// can set cpu_state.cycle_count between calls to sample a wave at chosen clocks.
int tp() { return (port_read8(status_a) >> 6) & 1; }
int data_out() { return (port_read8(status_a) >> 7) & 1; }

// One data bit with a full CLK pulse: set up, rise, fall.
void clock_bit(int bit) {
    port_write8(control_port, (uint8_t)bit);
    port_write8(control_port, (uint8_t)(bit | 2));
    port_write8(control_port, (uint8_t)bit);
}

// The command goes in lowest bit first, so 3 is sent as 1, 1, 0, 0, and the strobe with CLK low
// then latches it. Those four clocks act under the previous command: while that is command 1 they
// also shift the 48-bit register.
void send_command(int command) {
    for (int i = 0; i < 4; i++) clock_bit((command >> i) & 1);
    port_write8(control_port, 4);
    port_write8(control_port, 0);
}

// Needs command 1 in force. The register takes in a zero for each bit read, so a second call would
// not see the same value.
uint64_t read_out_register() {
    uint64_t value = 0;
    for (int i = 0; i < 48; i++) {
        // Sample before clocking: bit 0 is already on the output when shifting is selected, and
        // clocking first would lose it.
        value |= (uint64_t)data_out() << i;
        clock_bit(0);
    }
    return value;
}

// In the expected value the month and weekday are plain binary nibbles and the other fields are
// BCD, so December on a Thursday is 0xC4 while minute 59 is 0x59. Weekdays count from Sunday as 0.
struct fixed_case {
    int year, month, day, hour, minute, second;
    rtc_record expected;  // year, month<<4|weekday, day, hours, minutes, seconds
};

// Other tests pick entries 0, 2 and 3 by index, so new dates belong at the end. 31 February 2023
// keeps its day 31 but gets weekday 5, the Friday of 3 March, where the surplus days lead.
const fixed_case fixed_cases[] = {
    {2024, 2, 29, 12, 34, 56, 0x24'24'29'12'34'56},  // Thursday
    {1970, 1, 1, 0, 0, 0, 0x70'14'01'00'00'00},      // Thursday
    {2000, 1, 1, 0, 0, 0, 0x00'16'01'00'00'00},      // Saturday
    {2099, 12, 31, 23, 59, 59, 0x99'C4'31'23'59'59}, // Thursday
    {2026, 3, 1, 9, 5, 7, 0x26'30'01'09'05'07},      // Sunday
    {2023, 2, 31, 0, 0, 0, 0x23'25'31'00'00'00},     // day not checked against the month
};

TEST(rtc, fixed_time_fields_and_weekday) {
    for (const fixed_case &c : fixed_cases) {
        rtc_set_fixed(c.year, c.month, c.day, c.hour, c.minute, c.second);
        EXPECT_EQ(rtc_fixed_time, c.expected) << c.year << "-" << c.month << "-" << c.day;
    }
}

TEST(rtc, reset_loads_the_time) {
    // The fixed time must be set before the reset, because the reset is what copies it into the
    // shift register.
    rtc_set_fixed(2024, 2, 29, 12, 34, 56);
    reset_io_world();
    EXPECT_EQ(rtc_shift_register, fixed_cases[0].expected);
    EXPECT_EQ(rtc_command, 0);
    // Half a TP period in CPU clocks. With 12,000,000 clocks to the second, 2 * 93750 clocks make
    // a 64 Hz wave.
    EXPECT_EQ(rtc_pulse_half, 93750);
}

TEST(rtc, command_3_then_1_shifts_the_time_out_lsb_first) {
    // The reset loads 1970, so if command 3 failed to reload the register, the old date would come
    // out instead of 2024.
    rtc_set_fixed(1970, 1, 1, 0, 0, 0);
    reset_io_world();
    rtc_set_fixed(2024, 2, 29, 12, 34, 56);  // only a command 3 picks this up
    send_command(3);
    // Its four clocks arrive while command 3 is still in force, so they leave the loaded time
    // unshifted.
    send_command(1);
    EXPECT_EQ(read_out_register(), fixed_cases[0].expected);
}

TEST(rtc, shifted_in_bits_and_time_set_leave_the_calendar_alone) {
    rtc_set_fixed(2099, 12, 31, 23, 59, 59);
    reset_io_world();
    send_command(1);
    const uint64_t pattern = 0xA5C3'0F1E'2D3Cu & mask48;
    // New bits enter at the top and move down. After 48 clocks the first bit sent has reached bit
    // 0, so sending lowest first rebuilds the pattern unchanged.
    for (int i = 0; i < 48; i++) clock_bit((int)(pattern >> i) & 1);
    EXPECT_EQ(rtc_shift_register, pattern);
    send_command(2);  // its own four clocks still shift the register
    // Command 3 reloads the register from the calendar. Had command 2 stored the shifted pattern
    // as the time, the pattern would come back here instead of the fixed date.
    send_command(3);
    send_command(1);
    EXPECT_EQ(read_out_register(), fixed_cases[3].expected);
}

TEST(rtc, clock_held_high_shifts_once) {
    reset_io_world();
    port_write8(control_port, 3);
    port_write8(control_port, 3);
    port_write8(control_port, 3);
    // Three writes with CLK high hold one rising edge, so a single 1 has entered the top of the
    // four-bit command shifter.
    EXPECT_EQ(rtc_command_shift, 0x8);
    // CLK must fall before it can rise again. The second edge then moves 0x8 down and adds another
    // 1, giving 0xC.
    port_write8(control_port, 1);
    port_write8(control_port, 3);
    EXPECT_EQ(rtc_command_shift, 0xC);
}

TEST(rtc, clock_and_strobe_together_shift_before_taking_the_command) {
    rtc_set_fixed(1970, 1, 1, 0, 0, 0);
    reset_io_world();
    rtc_set_fixed(2000, 1, 1, 0, 0, 0);
    clock_bit(1);
    clock_bit(1);
    clock_bit(0);
    // After 1, 1, 0 the shifter holds 0110. Shifting in the last 0 first gives 0011, command 3;
    // taking the strobe first would latch 6.
    port_write8(control_port, 6);  // fourth bit 0 with CLK and STB rising: command 3
    EXPECT_EQ(rtc_command, 3);
    EXPECT_EQ(rtc_shift_register, fixed_cases[2].expected);
}

TEST(rtc, tp_square_wave_periods) {
    struct {
        int command;  // -1: straight after reset
        // Needs 64 bits: seven halves of the slowest rate are 2,520,000,000 clocks, more than a
        // signed 32-bit integer holds.
        int64_t half;
    } cases[] = {{-1, 93750},        {4, 93750},         {5, 23437},          {6, 2929},
                 {7, 1464},          {8, 6'000'000},     {9, 60'000'000},     {10, 180'000'000},
                 {11, 360'000'000}};
    // Each half period is 6,000,000 divided by the rate, with the fraction dropped: 256 Hz gives
    // 23437.5, kept as 23437. Commands 8 to 11 have periods of 1, 10, 30 and 60 seconds.
    for (auto c : cases) {
        reset_io_world();
        if (c.command >= 0) {
            send_command(7);  // start from another rate so the command must change it
            if (c.command == 7) send_command(4);
            send_command(c.command);
        }
        // Tied to the absolute clock, whatever the clock of the command.
        struct {
            int64_t clock;
            int level;
        } points[] = {{0, 0}, {c.half - 1, 0}, {c.half, 1}, {2 * c.half - 1, 1}, {2 * c.half, 0}, {7 * c.half, 1}};
        for (auto p : points) {
            cpu_state.cycle_count = p.clock;
            EXPECT_EQ(tp(), p.level) << "command " << c.command << " clock " << p.clock;
        }
    }
}

TEST(rtc, commands_without_a_rate_keep_the_tp_rate) {
    for (int command : {0, 1, 2, 3, 12, 13, 14, 15}) {
        reset_io_world();
        // Start from the rate of command 6 rather than the reset rate, so a command that fell back
        // to 93750 would also be caught.
        send_command(6);
        send_command(command);
        EXPECT_EQ(rtc_command, command);
        EXPECT_EQ(rtc_pulse_half, 2929) << command;
    }
}

TEST(rtc, data_out_is_a_1hz_wave_unless_shifting) {
    rtc_set_fixed(2024, 2, 29, 12, 34, 56);  // register bit 0 is 0
    for (int command : {0, 2, 3, 4, 8, 15}) {
        reset_io_world();
        send_command(command);
        struct {
            int64_t clock;
            int level;
        } points[] = {{0, 0}, {5'999'999, 0}, {6'000'000, 1}, {11'999'999, 1}, {12'000'000, 0}, {18'000'000, 1}};
        for (auto p : points) {
            cpu_state.cycle_count = p.clock;
            EXPECT_EQ(data_out(), p.level) << "command " << command << " clock " << p.clock;
        }
    }
    reset_io_world();
    send_command(3);
    send_command(1);
    // At this clock the 1 Hz wave would read 1, so reading 0 shows that the output now follows the
    // register. 0x56 ends in binary 10, hence a 1 after one shift.
    cpu_state.cycle_count = 6'000'000;
    EXPECT_EQ(data_out(), 0);  // bit 0 of the seconds 0x56
    clock_bit(0);
    EXPECT_EQ(data_out(), 1);
}

TEST(rtc, host_time_is_local_time) {
    int32_t saved = rtc_use_fixed;
    rtc_use_fixed = 0;
    const char *old_tz = getenv("TZ");
    // Copied because the pointer from getenv may no longer be valid once setenv changes the
    // variable.
    std::string saved_tz = old_tz ? old_tz : "";
    setenv("TZ", "UTC-3", 1);  // three hours east of UTC
    tzset();
    // Builds the expected record through gmtime_r on a shifted time, so it does not depend on the
    // local-time conversion being tested.
    auto expected_at = [](time_t t) {
        time_t shifted = t + 3 * 3600;
        struct tm u = {};
        gmtime_r(&shifted, &u);
        auto bcd = [](int v) { return (uint64_t)(v / 10 * 16 + v % 10); };
        return bcd(u.tm_sec) | bcd(u.tm_min) << 8 | bcd(u.tm_hour) << 16 | bcd(u.tm_mday) << 24 |
               (uint64_t)u.tm_wday << 32 | (uint64_t)(u.tm_mon + 1) << 36 | bcd(u.tm_year % 100) << 40;
    };
    // The second may change while rtc_now runs, so the result may match the time taken just before
    // or just after it.
    time_t before = time(nullptr);
    rtc_record now = rtc_now();
    time_t after = time(nullptr);
    EXPECT_TRUE(now == expected_at(before) || now == expected_at(after)) << std::hex << now;
    reset_io_world();  // a reset without a fixed time loads the host time too
    EXPECT_EQ(rtc_shift_register >> 24, now >> 24) << "date fields";  // same day unless run at midnight
    // An unset TZ is not the same as an empty one, so it is removed again if it was absent. The
    // checks above are all EXPECT, so a failed one still reaches this restoration.
    if (old_tz) setenv("TZ", saved_tz.c_str(), 1); else unsetenv("TZ");
    tzset();
    rtc_use_fixed = saved;
}

}  // namespace
