// The serial calendar chip: a 4-bit command register clocked in LSB first,
// a 48-bit time register that is loaded on demand (from the host clock or a
// fixed time) and shifted out one bit per clock, and the TP pulse output.
// The chip never counts time itself; every load reads the source again.
#include "exec/exec.h"
#include "memory/io_internal.h"
#include "memory/memory.h"
#include <ctime>

rtc_record rtc_fixed_time;
int32_t rtc_use_fixed;

int32_t rtc_data_in;
int32_t rtc_prev_clk;
int32_t rtc_prev_stb;
uint8_t rtc_command_shift;
uint8_t rtc_command;
uint64_t rtc_shift_register;
int64_t rtc_pulse_half = 93750;

namespace {

constexpr int64_t clocks_per_second = 12000000;
constexpr uint64_t register_top_bit = 47;

uint64_t bcd(int value) { return (uint64_t)((value / 10) << 4 | value % 10); }

rtc_record make_record(int year, int month, int day, int weekday, int hour, int minute, int second) {
    return bcd(second) | bcd(minute) << 8 | bcd(hour) << 16 | bcd(day) << 24 | (uint64_t)weekday << 32 |
           (uint64_t)(month & 0xF) << 36 | bcd(year % 100) << 40;
}

rtc_record load_time() { return rtc_use_fixed ? rtc_fixed_time : rtc_now(); }

void run_command() {
    static const int64_t tp_rates[4] = {64, 256, 2048, 4096};
    static const int64_t tp_seconds[4] = {1, 10, 30, 60};
    switch (rtc_command) {
    case 3:
        rtc_shift_register = load_time();
        break;
    case 4: case 5: case 6: case 7:
        rtc_pulse_half = clocks_per_second / tp_rates[rtc_command - 4] / 2;
        break;
    case 8: case 9: case 10: case 11:
        rtc_pulse_half = tp_seconds[rtc_command - 8] * (clocks_per_second / 2);
        break;
    default:  // hold, shift, time set (the shifted value is not kept) and 12-15
        break;
    }
}

}  // namespace

rtc_record rtc_now() {
    time_t now = time(nullptr);
    struct tm local = {};
    localtime_r(&now, &local);
    return make_record(local.tm_year % 100, local.tm_mon + 1, local.tm_mday, local.tm_wday, local.tm_hour,
                       local.tm_min, local.tm_sec);
}

void rtc_set_fixed(int year, int month, int day, int hour, int minute, int second) {
    static const int month_offset[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    rtc_use_fixed = 1;
    int y = month < 3 ? year - 1 : year;
    // The caller checks the ranges; a month outside them still reads no
    // further than the table.
    const unsigned index = (unsigned)(month - 1);
    const int offset = index < 12 ? month_offset[index] : 0;
    int weekday = (y + y / 4 - y / 100 + y / 400 + offset + day) % 7;
    if (weekday < 0) weekday += 7;
    rtc_fixed_time = make_record(year, month, day, weekday, hour, minute, second);
}

void rtc_reset() {
    rtc_data_in = 0;
    rtc_prev_clk = 0;
    rtc_prev_stb = 0;
    rtc_command_shift = 0;
    rtc_command = 0;
    rtc_shift_register = load_time();
    rtc_pulse_half = 93750;
}

void rtc_control_write(uint8_t value) {
    rtc_data_in = value & 1;
    int clk = (value >> 1) & 1;
    int stb = (value >> 2) & 1;
    if (clk && !rtc_prev_clk) {
        rtc_command_shift = (uint8_t)(rtc_command_shift >> 1 | rtc_data_in << 3);
        if (rtc_command == 1)
            rtc_shift_register = rtc_shift_register >> 1 | (uint64_t)rtc_data_in << register_top_bit;
    }
    if (stb && !rtc_prev_stb) {
        rtc_command = rtc_command_shift & 0xF;
        run_command();
    }
    rtc_prev_clk = clk;
    rtc_prev_stb = stb;
}

int rtc_tp() { return (int)((cpu_state.cycle_count / rtc_pulse_half) & 1); }

int rtc_data_out() {
    if (rtc_command == 1) return (int)(rtc_shift_register & 1);
    return (int)((cpu_state.cycle_count / (clocks_per_second / 2)) & 1);  // 1 Hz
}
