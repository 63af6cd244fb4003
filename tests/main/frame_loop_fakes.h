// Recording stand-ins for every device call of the frame loop, so that its
// clock schedule and order of calls can be checked exactly.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "main/main_internal.h"
#include "outputs/outputs.h"

struct loop_event {
    std::string what;
    int64_t clock;        // cycle_count when the call was made
    int64_t arg;
    int64_t frame_start;  // frame_start_clock at that moment
};

struct fake_machine {
    std::vector<loop_event> events;
    // cpu_run_until runs to its limit, or not at all when the clock has
    // reached it; the run to overshoot_limit ends overshoot clocks late.
    int64_t overshoot_limit = -1;
    int64_t overshoot = 0;
    // Display-position timer: next due clock and repeat period (0 = none).
    int64_t timer_due = INT64_MAX;
    int64_t timer_period = 0;
    // A run to exactly this limit reloads the timer to expire at that limit,
    // as a register write inside the run would.
    int64_t reload_in_run_to = -1;
    // The vertical blank reloads the timer to expire this many clocks after
    // the current clock (unset: no reload).
    bool vblank_reloads = false;
    int64_t vblank_due_offset = 0;
    // The watchdog expires once cycle_count reaches this; resets disarm it.
    int64_t watchdog_deadline = INT64_MAX;
    // frontend_frame returns 0 from this call on (counted from 0).
    int64_t quit_at_call = INT64_MAX;
    int64_t frontend_calls = 0;
    // What the front end and the script press, by frame.
    uint8_t frontend_presses = 0;
    uint8_t script_presses = 0;
    std::vector<input_state> seen_by_ports;
    std::vector<const uint32_t *> frames_presented;
    int png_result = 0;
    int png_error = 0;  // errno left by a png_write that fails
    uint64_t audio_frames = 939;

    void reset();
    std::vector<loop_event> only(const std::string &what) const;
};

extern fake_machine fake;
