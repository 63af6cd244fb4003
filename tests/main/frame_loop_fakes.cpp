/*
 * Logs the frame loop's device calls with both clocks and replaces the devices' effects with
 * settings held in fake. Time moves only in cpu_run_until, which sets cycle_count without
 * executing anything; runs, timer_fire and the vertical blank can move the timer's due clock, and
 * map_reset disarms the watchdog. get_timer_due and watchdog_expired answer without logging, so
 * polls do not come between the events that tests compare by position.
 */
#include "frame_loop_fakes.h"
#include <cerrno>
#include <gtest/gtest.h>
#include "exec/exec.h"
#include "frontend/frontend.h"
#include "memory/memory.h"
#include "sound/sound.h"
#include "video/video.h"

fake_machine fake;
cpu_state_block cpu_state;
uint8_t irq_pending;

// Also brings back the header's initial values; cpu_state and frame_start_clock are not part of
// it.
void fake_machine::reset() { *this = fake_machine{}; }

std::vector<loop_event> fake_machine::only(const std::string &what) const {
    std::vector<loop_event> out;
    for (const loop_event &e : events)
        if (e.what == what) out.push_back(e);
    return out;
}

namespace {
void note(const char *what, int64_t arg = 0) {
    fake.events.push_back({what, cpu_state.cycle_count, arg, frame_start_clock});
}
}  // namespace

// Executive
void cpu_run_until(int64_t limit) {
    // Noted before the clock moves, so a run's event carries the clock it started from.
    note("run", limit);
    if (cpu_state.cycle_count >= limit) return;
    // With limit 184320 as overshoot_limit and overshoot 800, the clock ends at 185120.
    cpu_state.cycle_count = limit + (limit == fake.overshoot_limit ? fake.overshoot : 0);
    if (limit == fake.reload_in_run_to) fake.timer_due = limit;
}
void cpu_reset() { note("cpu_reset"); }

// Memory map and I/O
void map_reset() {
    note("map_reset");
    fake.watchdog_deadline = INT64_MAX;
}
int watchdog_expired() { return cpu_state.cycle_count >= fake.watchdog_deadline; }
void set_input_state(const input_state *state) {
    note("set_input_state");
    fake.seen_by_ports.push_back(*state);
}

// Video
void video_reset() { note("video_reset"); }
void palette_select_bank(int bank) { note("palette_select_bank", bank); }
void fix_select(int system) { note("fix_select", system); }
int64_t get_timer_due() { return fake.timer_due; }
void timer_fire() {
    note("timer_fire", fake.timer_due);
    // Steps from the old due clock, not the current one: 5000 with period 76800 gives 81800.
    fake.timer_due = fake.timer_period ? fake.timer_due + fake.timer_period : INT64_MAX;
}
void video_vblank() {
    note("vblank");
    if (fake.vblank_reloads) fake.timer_due = cpu_state.cycle_count + fake.vblank_due_offset;
}
void render_line(int y, uint32_t *row) {
    note("render_line", y);
    EXPECT_EQ(row, frame_buffer + y * SCREEN_WIDTH);
}

// Sound
void sound_select_rom(int32_t system) { note("sound_select_rom", system); }
void sound_reset() { note("sound_reset"); }
void sound_sync() { note("sound_sync"); }
uint64_t sound_pull(stereo_frame *, uint64_t max_frames) {
    note("sound_pull", (int64_t)max_frames);
    return fake.audio_frames;
}

// Front end
int frontend_frame(const uint32_t *pixels, input_state *input) {
    note("frontend_frame", fake.frontend_calls);
    fake.frames_presented.push_back(pixels);
    for (uint8_t b : input->bytes) EXPECT_EQ(b, 0) << "input not cleared before the frame";
    input->bytes[INPUT_P1] |= fake.frontend_presses;
    // With quit_at_call 2, calls 0 and 1 return 1 and the third returns 0.
    return fake.frontend_calls++ < fake.quit_at_call;
}
void frontend_audio(const stereo_frame *, uint64_t count) { note("frontend_audio", (int64_t)count); }
int png_write(const char *, const uint32_t *pixels, int32_t width, int32_t height) {
    note("png_write");
    EXPECT_EQ(pixels, frame_buffer);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 224);
    // Set last, after the checks above, which might change errno.
    if (fake.png_result != 0) errno = fake.png_error;
    return fake.png_result;
}

// Scripted input
void input_script_merge(int64_t frame, input_state *state) {
    note("merge", frame);
    state->bytes[INPUT_P2] |= fake.script_presses;
}
