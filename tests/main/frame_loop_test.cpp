// The frame loop against recording stand-ins of every device: the clock of
// each step, the timer between runs, the watchdog's early end of a frame,
// the reset sequence and the per-frame hand-offs.
#include <gtest/gtest.h>
#include <cerrno>
#include <string>
#include <vector>
#include "exec/exec.h"
#include "frame_loop_fakes.h"

namespace {

struct FrameLoop : testing::Test {
    run_options options{};
    void SetUp() override {
        fake.reset();
        cpu_state = cpu_state_block{};
        frame_start_clock = 0;
        irq_pending = 0;
        stop_requested = 0;
        options.frames = 1;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const loop_event &e : fake.events) out.push_back(e.what);
        return out;
    }
    // Index of the first event named what at or after from.
    size_t find(const std::string &what, size_t from = 0) const {
        for (size_t i = from; i < fake.events.size(); i++)
            if (fake.events[i].what == what) return i;
        return SIZE_MAX;
    }
};

const std::vector<std::string> reset_sequence = {"map_reset",        "video_reset", "palette_select_bank",
                                                 "fix_select",       "sound_select_rom", "sound_reset",
                                                 "cpu_reset"};

TEST_F(FrameLoop, OneFrameRunsEveryStepToItsClock) {
    run_frames(&options);

    std::vector<int64_t> limits, expected;
    for (const loop_event &e : fake.only("run")) limits.push_back(e.arg);
    for (int64_t k = 2; k <= 264; k++) {
        expected.push_back((k - 1) * 768);
        if (k == 241) expected.push_back(240 * 768 + 574);
    }
    expected.push_back(202752);
    EXPECT_EQ(limits, expected);

    // Row y is drawn once the 68000 has reached display line y + 16.
    std::vector<loop_event> rows = fake.only("render_line");
    ASSERT_EQ(rows.size(), 224u);
    for (int64_t y = 0; y < 224; y++) {
        EXPECT_EQ(rows[y].arg, y);
        EXPECT_EQ(rows[y].clock, (y + 16) * 768);
    }
    std::vector<loop_event> vblank = fake.only("vblank");
    ASSERT_EQ(vblank.size(), 1u);
    EXPECT_EQ(vblank[0].clock, 240 * 768 + 574);

    // The final 768 clocks run with frame_start_clock already advanced.
    const loop_event last_run = fake.only("run").back();  // a copy: only() returns a temporary
    EXPECT_EQ(last_run.clock, 263 * 768);
    EXPECT_EQ(last_run.frame_start, 202752);
    EXPECT_EQ(frame_start_clock, 202752);

    std::vector<std::string> n = names();
    std::vector<std::string> head(n.begin(), n.begin() + 3);
    EXPECT_EQ(head, (std::vector<std::string>{"frontend_frame", "merge", "set_input_state"}));
    std::vector<std::string> tail(n.end() - 3, n.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"sound_sync", "sound_pull", "frontend_audio"}));
    EXPECT_EQ(fake.only("sound_sync")[0].clock, 202752);
    EXPECT_EQ(fake.only("sound_pull")[0].arg, 4096);
    EXPECT_EQ(fake.only("frontend_audio")[0].arg, 939);
    EXPECT_EQ(fake.frames_presented, (std::vector<const uint32_t *>{nullptr}));
}

TEST_F(FrameLoop, TimerFiresBetweenRunsAtItsDueClock) {
    fake.timer_due = 1000;
    run_frames(&options);
    std::vector<std::string> n = names();
    size_t fire = find("timer_fire");
    ASSERT_NE(fire, SIZE_MAX);
    EXPECT_EQ(fake.events[fire].clock, 1000);
    EXPECT_EQ(fake.events[fire - 1].what, "run");
    EXPECT_EQ(fake.events[fire - 1].arg, 1000);
    EXPECT_EQ(fake.events[fire + 1].what, "run");
    EXPECT_EQ(fake.events[fire + 1].arg, 1536);
    EXPECT_EQ(fake.only("timer_fire").size(), 1u);
}

TEST_F(FrameLoop, TimerDueAtAStepTargetFiresInThatStep) {
    fake.timer_due = 2304;  // the target of step 4
    run_frames(&options);
    size_t fire = find("timer_fire");
    ASSERT_NE(fire, SIZE_MAX);
    EXPECT_EQ(fake.events[fire - 1].arg, 2304);
    EXPECT_EQ(fake.events[fire + 1].arg, 3072);
}

TEST_F(FrameLoop, DueClockMovedByARunIsReadAfresh) {
    // A reload inside the run of step 20 lands on that step's target: it
    // fires right after the run, before the row of step 20 is drawn.
    fake.reload_in_run_to = 19 * 768;
    run_frames(&options);
    size_t fire = find("timer_fire");
    ASSERT_NE(fire, SIZE_MAX);
    EXPECT_EQ(fake.events[fire - 1].what, "run");
    EXPECT_EQ(fake.events[fire - 1].arg, 19 * 768);
    EXPECT_EQ(fake.events[fire + 1].what, "render_line");
    EXPECT_EQ(fake.events[fire + 1].arg, 19 - 16);
}

TEST_F(FrameLoop, PassedDueClockWaitsForACallWithClocksToRun) {
    // The run of step 241 overshoots by 800 clocks, past the vertical
    // blank's clock and the target of step 242. A timer
    // that the vertical blank makes due at once then fires neither in the
    // rest of step 241 nor in step 242, which has nothing to run, but at the
    // start of step 243, before its run.
    fake.overshoot_limit = 240 * 768;
    fake.overshoot = 800;
    fake.vblank_reloads = true;
    run_frames(&options);
    size_t vblank = find("vblank");
    ASSERT_NE(vblank, SIZE_MAX);
    EXPECT_EQ(fake.events[vblank].clock, 240 * 768 + 800);
    EXPECT_EQ(fake.events[vblank - 1].arg, 240 * 768);  // nothing ran towards the vertical blank
    EXPECT_EQ(fake.events[vblank + 1].what, "timer_fire");
    EXPECT_EQ(fake.events[vblank + 1].clock, 240 * 768 + 800);
    EXPECT_EQ(fake.events[vblank + 2].what, "run");
    EXPECT_EQ(fake.events[vblank + 2].arg, 242 * 768);
}

TEST_F(FrameLoop, RepeatingTimerSplitsRunsAtEachDueClock) {
    fake.timer_due = 5000;
    fake.timer_period = 76800;
    run_frames(&options);
    std::vector<int64_t> fired;
    for (const loop_event &e : fake.only("timer_fire")) {
        fired.push_back(e.arg);
        EXPECT_EQ(e.clock, e.arg);
    }
    EXPECT_EQ(fired, (std::vector<int64_t>{5000, 81800, 158600}));
}

TEST_F(FrameLoop, ResetRunsItsStepsInOrderAndLeavesOnlyTheResetRequest) {
    irq_pending = 3;
    cpu_state.cycle_count = 12345;
    machine_reset();
    EXPECT_EQ(names(), reset_sequence);
    EXPECT_EQ(fake.only("palette_select_bank")[0].arg, 0);
    EXPECT_EQ(fake.only("fix_select")[0].arg, 1);
    EXPECT_EQ(fake.only("sound_select_rom")[0].arg, 1);
    EXPECT_EQ(irq_pending, 4);
    EXPECT_EQ(frame_start_clock, 12345);
}

TEST_F(FrameLoop, WatchdogInAStepEndsTheFrameAfterAReset) {
    fake.watchdog_deadline = 50 * 768 + 10;  // found after the run of step 52
    options.frames = 2;
    run_frames(&options);

    size_t reset = find("map_reset");
    ASSERT_NE(reset, SIZE_MAX);
    EXPECT_EQ(fake.events[reset].clock, 51 * 768);
    std::vector<std::string> n = names();
    std::vector<std::string> after(n.begin() + reset, n.begin() + reset + 9);
    std::vector<std::string> want = reset_sequence;
    want.insert(want.end(), {"sound_pull", "frontend_audio"});
    EXPECT_EQ(after, want);

    // Rows 0-34 were drawn before the expiry; no vertical blank, no sound
    // catch-up in that frame.
    size_t next_frame = find("frontend_frame", reset);
    int drawn = 0, vblanks = 0, syncs = 0;
    for (size_t i = 0; i < next_frame; i++) {
        drawn += fake.events[i].what == "render_line";
        vblanks += fake.events[i].what == "vblank";
        syncs += fake.events[i].what == "sound_sync";
    }
    EXPECT_EQ(drawn, 35);
    EXPECT_EQ(vblanks, 0);
    EXPECT_EQ(syncs, 0);

    // The next frame is based on the reset's clock.
    EXPECT_EQ(fake.events[find("run", next_frame)].arg, 51 * 768 + 768);
    EXPECT_EQ(fake.only("render_line")[35].clock, 51 * 768 + 16 * 768);
    EXPECT_EQ(frame_start_clock, 51 * 768 + 202752);
}

TEST_F(FrameLoop, WatchdogFoundAtTheFrameEndResetsAfterTheSoundCatchUp) {
    fake.watchdog_deadline = 202752 - 100;
    run_frames(&options);
    std::vector<std::string> n = names();
    size_t sync = find("sound_sync");
    ASSERT_NE(sync, SIZE_MAX);
    std::vector<std::string> after(n.begin() + sync + 1, n.end());
    std::vector<std::string> want = reset_sequence;
    want.insert(want.end(), {"sound_pull", "frontend_audio"});
    EXPECT_EQ(after, want);
    EXPECT_EQ(fake.only("render_line").size(), 224u);
    EXPECT_EQ(frame_start_clock, 202752);
}

TEST_F(FrameLoop, FrameLimitCountsFramesAndZeroRunsNone) {
    options.frames = 3;
    run_frames(&options);
    EXPECT_EQ(fake.frames_presented, (std::vector<const uint32_t *>{nullptr, frame_buffer, frame_buffer}));
    std::vector<int64_t> merged;
    for (const loop_event &e : fake.only("merge")) merged.push_back(e.arg);
    EXPECT_EQ(merged, (std::vector<int64_t>{0, 1, 2}));

    fake.reset();
    options.frames = 0;
    run_frames(&options);
    EXPECT_TRUE(fake.events.empty());
}

TEST_F(FrameLoop, QuitOrStopSignalEndsTheLoopBeforeTheFrameRuns) {
    options.frames = -1;
    fake.quit_at_call = 2;
    run_frames(&options);
    EXPECT_EQ(fake.frames_presented, (std::vector<const uint32_t *>{nullptr, frame_buffer, frame_buffer}));
    EXPECT_EQ(fake.only("merge").size(), 2u);
    EXPECT_EQ(names().back(), "frontend_frame");

    SetUp();
    options.frames = -1;
    stop_requested = 1;
    run_frames(&options);
    EXPECT_EQ(names(), (std::vector<std::string>{"frontend_frame"}));
}

TEST_F(FrameLoop, PortsSeeTheFrontEndAndScriptPressesAndInputStartsEmpty) {
    options.frames = 2;
    fake.frontend_presses = 0x01;
    fake.script_presses = 0x10;
    run_frames(&options);  // frontend_frame checks that each frame's input starts zeroed
    ASSERT_EQ(fake.seen_by_ports.size(), 2u);
    for (const input_state &s : fake.seen_by_ports) {
        EXPECT_EQ(s.bytes[INPUT_P1], 0x01);
        EXPECT_EQ(s.bytes[INPUT_P2], 0x10);
    }
}

TEST_F(FrameLoop, ScreenshotsOfEachFrameInCommandLineOrder) {
    options.frames = 3;
    options.screenshots[0] = {1, "a.png"};
    options.screenshots[1] = {0, "b.png"};
    options.screenshots[2] = {1, "c.png"};
    options.screenshots[3] = {7, "never.png"};
    options.screenshot_count = 4;
    testing::internal::CaptureStderr();
    run_frames(&options);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[tavrinox] frame 0 -> b.png\n[tavrinox] frame 1 -> a.png\n[tavrinox] frame 1 -> c.png\n");
    // Each is written after its frame's audio.
    size_t shot = find("png_write");
    EXPECT_EQ(fake.events[shot - 1].what, "frontend_audio");

    SetUp();
    options.frames = 1;
    options.screenshots[0] = {0, "bad.png"};
    options.screenshot_count = 1;
    fake.png_result = -1;
    fake.png_error = EACCES;
    testing::internal::CaptureStderr();
    run_frames(&options);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "error: cannot write bad.png: Permission denied\n");
}

TEST_F(FrameLoop, HeadlessDrawsOnlyTheFramesBeforeAScreenshot) {
    // Frame index of each drawn row: the frame is counted at each call of
    // the front end.
    auto drawn_frames = [] {
        std::vector<int64_t> frames;
        int64_t frame = -1;
        for (const loop_event &e : fake.events) {
            if (e.what == "frontend_frame") frame++;
            if (e.what == "render_line" && e.arg == 0) frames.push_back(frame);
        }
        return frames;
    };
    struct item {
        int32_t headless;
        const char *record;
        std::vector<int64_t> drawn;
    };
    const std::vector<int64_t> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    const item rows[] = {
        {1, nullptr, {2, 3, 8, 9, 10, 11}},  // each shot's frame and the one before it
        {1, "out.mkv", all},                  // recorded
        {0, nullptr, all},                    // shown in a window
    };
    for (const item &r : rows) {
        SetUp();
        options.headless = r.headless;
        options.record_path = r.record;
        options.frames = 12;
        options.screenshots[0] = {3, "a.png"};
        options.screenshots[1] = {9, "b.png"};
        options.screenshots[2] = {11, "c.png"};
        options.screenshot_count = 3;
        testing::internal::CaptureStderr();
        run_frames(&options);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(drawn_frames(), r.drawn) << r.headless << " " << (r.record ? r.record : "");
        EXPECT_EQ(fake.only("render_line").size(), 224 * r.drawn.size());
        // The machine runs the same steps either way.
        EXPECT_EQ(fake.only("run").size(), 12 * 265u);  // with the vertical blank's
        EXPECT_EQ(fake.only("vblank").size(), 12u);
    }

    // A frame cut short by the watchdog keeps the previous frame's lower
    // rows, which were drawn because its screenshot is due.
    SetUp();
    options.headless = 1;
    options.frames = 3;
    options.screenshots[0] = {2, "cut.png"};
    options.screenshot_count = 1;
    fake.watchdog_deadline = 2 * 202752 + 50 * 768 + 10;
    testing::internal::CaptureStderr();
    run_frames(&options);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(drawn_frames(), (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(fake.only("render_line").size(), 224u + 35u);
}

}  // namespace
