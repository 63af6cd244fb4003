// The recorder's frame writes against a slow reader while a timer signal
// keeps interrupting them: every frame arrives whole and in order.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>
#include <chrono>
#include <string>
#include <thread>
#include <vector>
#include "frontend/frontend_internal.h"

namespace {

// Pushes known frames through recorder_write into a pipe and checks what comes out at the other
// end. The first test pairs a slow reader thread with a millisecond timer, so writes block and are
// interrupted; the second closes the read end beforehand. Both hand the write end over through the
// shared record_pipe, which must be set before the first write.
volatile sig_atomic_t ticks;
void on_tick(int) { ticks = ticks + 1; }

TEST(FrameWrite, PartialWritesAndInterruptionsDeliverWholeFrames) {
    struct sigaction action {};
    action.sa_handler = on_tick;  // no SA_RESTART: blocked writes end early
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGALRM, &action, nullptr), 0);
    // 1000 microseconds, both for the first tick and for the interval.
    itimerval every_ms{{0, 1000}, {0, 1000}};
    ASSERT_EQ(setitimer(ITIMER_REAL, &every_ms, nullptr), 0);

    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::string received;
    std::thread reader([&] {
        char chunk[3000];
        ssize_t n;
        // Only 0, the end of the stream, stops the loop; a read interrupted by the timer gives -1
        // and is tried again.
        while ((n = read(ends[0], chunk, sizeof chunk)) != 0) {
            if (n > 0) received.append(chunk, (size_t)n);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    std::vector<uint32_t> frames[3];
    for (int f = 0; f < 3; f++) {
        frames[f].resize(RECORD_FRAME_BYTES / 4);
        // Word 5 of frame 2 is 0x02000005, so a lost, repeated or misplaced piece shows up in the
        // comparison.
        for (size_t i = 0; i < frames[f].size(); i++) frames[f][i] = (uint32_t)(f * 0x01000000u + i);
    }
    record_pipe = ends[1];
    testing::internal::CaptureStderr();
    for (const auto &frame : frames) recorder_write(frame.data());
    std::string err = testing::internal::GetCapturedStderr();
    itimerval off{};
    // A zero interval and value disarm the timer.
    setitimer(ITIMER_REAL, &off, nullptr);
    EXPECT_EQ(record_pipe, ends[1]);  // still recording
    // Closing the write end lets the reader see the end of the stream; without it the join would
    // wait forever.
    close(record_pipe);
    record_pipe = -1;
    reader.join();
    close(ends[0]);

    EXPECT_EQ(err, "");
    // Shows that the timer really ran during the test.
    EXPECT_GT(ticks, 10);
    ASSERT_EQ(received.size(), 3 * RECORD_FRAME_BYTES);
    for (int f = 0; f < 3; f++)
        EXPECT_EQ(received.compare(f * RECORD_FRAME_BYTES, RECORD_FRAME_BYTES, (const char *)frames[f].data(),
                                   RECORD_FRAME_BYTES),
                  0)
            << f;
}

// A reader that has gone: one warning, the pipe closed, later frames skipped.
TEST(FrameWrite, GoneReaderStopsTheRecordingWithOneWarning) {
    // With the signal ignored, writing to the broken pipe fails with an error instead of killing
    // the test program.
    signal(SIGPIPE, SIG_IGN);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    record_pipe = ends[1];
    std::vector<uint32_t> frame(RECORD_FRAME_BYTES / 4);
    testing::internal::CaptureStderr();
    recorder_write(frame.data());
    // Finds record_pipe already at -1, so it must add no second warning.
    recorder_write(frame.data());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "warning: recording stopped: Broken pipe\n");
    EXPECT_EQ(record_pipe, -1);
}

}  // namespace
