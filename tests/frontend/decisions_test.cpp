// The front end's pure decisions against their edge tables: the letterbox
// rectangle, the pacing deadline, the audio queue thresholds, the stick
// dead zone and the name ffmpeg is given.
#include <gtest/gtest.h>
#include "frontend/frontend_internal.h"

namespace {

TEST(Letterbox, LargestCentredRectangleOfTheSourceShape) {
    const struct {
        int32_t out_w, out_h;
        letterbox_rect want;
    } cases[] = {
        {1000, 500, {143, 0, 714, 500}},  // s = 2.2321429
        {640, 480, {0, 16, 640, 448}},
        {960, 672, {0, 0, 960, 672}},     // filled exactly
        {320, 224, {0, 0, 320, 224}},
        {1280, 1024, {0, 64, 1280, 896}},
        {1920, 1080, {188, 0, 1543, 1080}},
        {100, 1000, {0, 465, 100, 70}},
        {641, 449, {0, 0, 641, 449}},  // s = 2.003125 rounds the height up to 449
    };
    for (const auto &c : cases) {
        letterbox_rect r = letterbox_for(c.out_w, c.out_h);
        EXPECT_EQ(r.x, c.want.x) << c.out_w << "x" << c.out_h;
        EXPECT_EQ(r.y, c.want.y) << c.out_w << "x" << c.out_h;
        EXPECT_EQ(r.w, c.want.w) << c.out_w << "x" << c.out_h;
        EXPECT_EQ(r.h, c.want.h) << c.out_w << "x" << c.out_h;
    }
}

TEST(Pacing, PeriodIsTheWholePartOfTheFrequencyOverTheFrameRate) {
    EXPECT_EQ(frame_period_ticks(1000000000), 16896000u);  // 1e9 / 59.185606 = 16,896,000.4
    EXPECT_EQ(frame_period_ticks(1000), 16u);
    EXPECT_EQ(frame_period_ticks(12000000), 202752u);  // the machine clock: one frame exactly
    EXPECT_EQ(frame_period_ticks(59), 0u);
}

TEST(Pacing, DeadlineArithmeticAndBacklogDrop) {
    const uint64_t f = 1000000000, period = 16896000;
    const struct {
        uint64_t deadline, now;
        uint64_t want_deadline, want_delay_ms;
    } cases[] = {
        {0, 0, period, 16},                            // 16.896 ms ahead: sleep 16
        {5000, 5000 + period - 999999, 5000 + period, 0},  // 0.999999 ms ahead truncates to 0
        {0, period - 1000000, period, 1},
        {0, period, period, 0},                        // due now: no sleep, schedule kept
        {0, period + f / 10, period, 0},               // exactly 100 ms behind: kept
        {0, period + f / 10 + 1, period + f / 10 + 1, 0},  // more: the backlog is dropped
        {1ull << 40, (1ull << 40) + period + 50000000, (1ull << 40) + period, 0},
    };
    for (const auto &c : cases) {
        pacing_step s = pace_frame(c.deadline, c.now, f);
        EXPECT_EQ(s.deadline, c.want_deadline) << c.deadline << " " << c.now;
        EXPECT_EQ(s.delay_ms, c.want_delay_ms) << c.deadline << " " << c.now;
    }
}

// The sleeps truncate to whole milliseconds, but the deadline moves by whole
// periods, so a thousand frames take a thousand periods, not less.
TEST(Pacing, TruncatedSleepsDoNotAddUp) {
    const uint64_t f = 1000000000;
    uint64_t deadline = 0, now = 0;
    for (int i = 0; i < 1000; i++) {
        pacing_step s = pace_frame(deadline, now, f);
        deadline = s.deadline;
        now += s.delay_ms * 1000000;
        if (now < deadline) now += 1000000;  // the sleep's lost fraction, waited next frame
    }
    EXPECT_EQ(deadline, 1000 * frame_period_ticks(f));
    EXPECT_GE(now + 1000000, deadline);
}

TEST(AudioQueue, SilenceBelowThirtyMillisecondsAndDropAboveOneHundredTwenty) {
    const struct {
        uint32_t queued;
        uint32_t silence;
        bool queue;
    } cases[] = {
        {0, 6660, true},  {1, 6656, true},     {4, 6656, true},     {3000, 3660, true},
        {6656, 4, true},  {6657, 0, true},     {6658, 0, true},     {6659, 0, true},
        {6660, 0, true},  {20000, 0, true},    {26640, 0, true},    {26641, 0, false},
        {100000, 0, false},
    };
    for (const auto &c : cases) {
        queue_plan p = plan_audio_queue(c.queued);
        EXPECT_EQ(p.silence_bytes, c.silence) << c.queued;
        EXPECT_EQ(p.queue_frame, c.queue) << c.queued;
    }
}

TEST(Stick, DeadZoneOfTwelveThousandOnEachSide) {
    const struct {
        int16_t x, y;
        uint8_t bits;
    } cases[] = {
        {0, 0, 0},          {0, -12000, 0},      {0, -12001, 0x01},   {0, 12000, 0},
        {0, 12001, 0x02},   {-12000, 0, 0},      {-12001, 0, 0x04},   {12000, 0, 0},
        {12001, 0, 0x08},   {-32768, -32768, 0x05}, {32767, 32767, 0x0A},
    };
    for (const auto &c : cases) EXPECT_EQ(stick_bits(c.x, c.y), c.bits) << c.x << "," << c.y;
}

TEST(RecordName, RelativeNamesGetDotSlashAbsoluteNamesStayAsTheyAre) {
    EXPECT_EQ(record_output_name("out.mp4"), "./out.mp4");
    EXPECT_EQ(record_output_name("/tmp/-x.mp4"), "/tmp/-x.mp4");
    EXPECT_EQ(record_output_name("a b 'c' \"d\" $e; f.mp4"), "./a b 'c' \"d\" $e; f.mp4");
    EXPECT_EQ(record_output_name("-y.mp4"), "./-y.mp4");
    EXPECT_EQ(record_output_name("--help.mp4"), "./--help.mp4");
    EXPECT_EQ(record_output_name("sub/-z.mp4"), "./sub/-z.mp4");
    EXPECT_EQ(record_output_name("12:30.mp4"), "./12:30.mp4");
    EXPECT_EQ(record_output_name("file:x.mp4"), "./file:x.mp4");
    EXPECT_EQ(record_output_name("pipe:1"), "./pipe:1");
    EXPECT_EQ(record_output_name("/tmp/file:x.mp4"), "/tmp/file:x.mp4");
}

}  // namespace
