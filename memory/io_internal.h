// State of the I/O ports and the calendar clock, shared between the port
// decoder, the calendar chip model and their tests.
#pragma once
#include <cstdint>

// The ports' copy of the frame's input: player 1 bits, player 2 bits, then
// start, start2, select, select2, coin, coin2, service, test (nonzero while
// pressed).
extern uint8_t io_input_state[10];
// Status B bit 7 reads 1 while this is nonzero.
extern int32_t system_type_bit;

// A calendar value in the chip's 48-bit register layout:
// bits 0-7 seconds, 8-15 minutes, 16-23 hours (BCD, 24-hour), 24-31 day of
// the month (BCD), 32-35 weekday (0 = Sunday), 36-39 month (1-12),
// 40-47 year modulo 100 (BCD).
using rtc_record = uint64_t;

extern rtc_record rtc_fixed_time;
extern int32_t rtc_use_fixed;

// Serial state of the chip.
extern int32_t rtc_data_in;
extern int32_t rtc_prev_clk;
extern int32_t rtc_prev_stb;
extern uint8_t rtc_command_shift;  // collects the next 4-bit command, LSB first
extern uint8_t rtc_command;        // command in force
extern uint64_t rtc_shift_register;
extern int64_t rtc_pulse_half;  // half the TP period, in 68000 clocks

rtc_record rtc_now();
// The calendar's share of io_reset: serial state cleared, TP at 64 Hz, the
// register loaded with the time.
void rtc_reset();
// A byte written to the control port: bit 0 DATA IN, bit 1 CLK, bit 2 STB.
void rtc_control_write(uint8_t value);
// The two outputs as status A shows them, 0 or 1, at the current clock.
int rtc_tp();
int rtc_data_out();
