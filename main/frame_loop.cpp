// The machine reset, the 264-step frame loop and its clock schedule.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include "exec/exec.h"
#include "frontend/frontend.h"
#include "main/main_internal.h"
#include "memory/memory.h"
#include "outputs/outputs.h"
#include "sound/sound.h"
#include "video/video.h"

int64_t frame_start_clock;
uint32_t frame_buffer[SCREEN_WIDTH * SCREEN_HEIGHT];

namespace {

stereo_frame audio_buffer[AUDIO_FRAMES];

// The 264 line steps of one frame; they end early when the watchdog resets
// the machine. The rows are drawn only when draw is set.
void run_frame_steps(bool draw) {
    const int64_t base = frame_start_clock;
    for (int64_t k = 1; k <= FRAME_LINES; k++) {
        const int64_t target = base + (k - 1) * LINE_CLOCKS;
        run_to_clock(target);
        if (watchdog_expired()) {
            machine_reset();
            return;
        }
        if (draw && k >= FIRST_DRAWN_STEP && k <= LAST_DRAWN_STEP) {
            int y = (int)(k - FIRST_DRAWN_STEP);
            render_line(y, frame_buffer + y * SCREEN_WIDTH);
        }
        if (k == VBLANK_STEP) {
            run_to_clock(target + VBLANK_OFFSET);
            video_vblank();
        }
        if (k == FRAME_LINES) {
            // The line counter reads line 0 during the frame's final clocks.
            frame_start_clock = base + FRAME_CLOCKS;
            run_to_clock(frame_start_clock);
            sound_sync();
            if (watchdog_expired()) machine_reset();
        }
    }
}

bool screenshot_due(const run_options *options, int64_t frame) {
    for (int32_t i = 0; i < options->screenshot_count; i++)
        if (options->screenshots[i].frame == frame) return true;
    return false;
}

// A window and a recording show every frame. Headless, the pixels are seen
// only by the screenshots, and drawing changes no machine state, so a frame
// is drawn only when a screenshot is due after it or after the next frame:
// a frame that the watchdog cuts short keeps the previous frame's lower
// rows. That previous frame drew all of its rows: had the watchdog cut it,
// the reset would have disarmed the watchdog, and a write sets it to expire
// eight frames later, so the frame after a reset is never cut.
bool frame_is_seen(const run_options *options, int64_t frame) {
    if (!options->headless || options->record_path) return true;
    return screenshot_due(options, frame) || screenshot_due(options, frame + 1);
}

void write_screenshots(const run_options *options, int64_t frame) {
    for (int32_t i = 0; i < options->screenshot_count; i++) {
        const screenshot_request &shot = options->screenshots[i];
        if (shot.frame != frame) continue;
        if (png_write(shot.path, frame_buffer, SCREEN_WIDTH, SCREEN_HEIGHT) != 0)
            std::fprintf(stderr, "error: cannot write %s: %s\n", shot.path, std::strerror(errno));
        else
            std::fprintf(stderr, "[tavrinox] frame %" PRId64 " -> %s\n", frame, shot.path);
    }
}

}  // namespace

void machine_reset() {
    map_reset();
    video_reset();
    palette_select_bank(0);
    fix_select(1);
    sound_select_rom(1);
    sound_reset();
    cpu_reset();
    irq_pending = 4;  // the level-3 reset request alone
    frame_start_clock = cpu_state.cycle_count;
}

void run_to_clock(int64_t target) {
    // The timer fires between runs, so each run ends at its due clock.
    while (cpu_state.cycle_count < target) {
        int64_t due = get_timer_due();
        int64_t limit = due < target ? due : target;
        if (limit > cpu_state.cycle_count) cpu_run_until(limit);
        if (get_timer_due() <= cpu_state.cycle_count) timer_fire();
    }
}

void run_frames(const run_options *options) {
    if (options->frames == 0) return;
    input_state input{};
    for (int64_t frame = 0;; frame++) {
        // The front end shows the previous frame; a stop signal acts as a quit.
        if (!frontend_frame(frame == 0 ? nullptr : frame_buffer, &input) || stop_requested) break;
        input_script_merge(frame, &input);
        set_input_state(&input);
        run_frame_steps(frame_is_seen(options, frame));
        uint64_t count = sound_pull(audio_buffer, AUDIO_FRAMES);
        frontend_audio(audio_buffer, count);
        write_screenshots(options, frame);
        if (frame + 1 == options->frames) break;
        input = input_state{};
    }
}
