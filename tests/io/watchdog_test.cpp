// The watchdog: armed by writes to the odd addresses of the first block.
#include "exec/exec.h"
#include "memory/memory.h"
#include "tests/io/io_fakes.h"
#include <gtest/gtest.h>

namespace {

// A nonzero start, so a deadline counted from clock 0 instead of from the kick would fail.
constexpr int64_t kick_clock = 5'000'003;

TEST(watchdog, disarmed_never_expires) {
    reset_io_world();
    // 1'622'015 is the clock at which a kick at clock 0 would expire; the two largest values check
    // that a huge clock alone does not trip a disarmed watchdog.
    for (int64_t clock : {int64_t{0}, int64_t{1'622'015}, int64_t{1} << 62, INT64_MAX - 1}) {
        cpu_state.cycle_count = clock;
        EXPECT_EQ(watchdog_expired(), 0) << clock;
    }
}

TEST(watchdog, expires_eight_frames_less_one_clock_after_the_kick) {
    // The lowest odd address of the block, one inside it and the highest: each must arm the
    // watchdog.
    for (uint32_t kick_address : {0x300001u, 0x300081u, 0x31FFFFu}) {
        reset_io_world();
        cpu_state.cycle_count = kick_clock;
        port_write8(kick_address, 0);
        // Eight frames of 202,752 clocks are 1,622,016, so expiry is first seen at 1,622,015 and
        // stays set from then on.
        struct {
            int64_t after;
            int expired;
        } cases[] = {{0, 0}, {1'622'014, 0}, {1'622'015, 1}, {1'622'016, 1}, {100'000'000, 1}};
        for (auto c : cases) {
            cpu_state.cycle_count = kick_clock + c.after;
            EXPECT_EQ(watchdog_expired(), c.expired) << std::hex << kick_address << std::dec << " +" << c.after;
        }
    }
}

TEST(watchdog, each_kick_moves_the_deadline) {
    reset_io_world();
    cpu_state.cycle_count = kick_clock;
    port_write8(0x300001, 0);
    cpu_state.cycle_count = kick_clock + 1'000'000;
    port_write8(0x300001, 0xFF);
    // The first kick's deadline. The second kick came 1,000,000 clocks later and must have moved
    // expiry by that much, whatever byte it wrote.
    cpu_state.cycle_count = kick_clock + 1'622'015;
    EXPECT_EQ(watchdog_expired(), 0);
    cpu_state.cycle_count = kick_clock + 1'000'000 + 1'622'014;
    EXPECT_EQ(watchdog_expired(), 0);
    cpu_state.cycle_count += 1;
    EXPECT_EQ(watchdog_expired(), 1);
}

TEST(watchdog, disarm_stops_an_armed_watchdog) {
    reset_io_world();
    port_write8(0x300001, 0);
    cpu_state.cycle_count = 10'000'000;
    // An ASSERT, since disarming proves nothing unless the watchdog had really expired.
    ASSERT_EQ(watchdog_expired(), 1);
    watchdog_disarm();
    EXPECT_EQ(watchdog_expired(), 0);
    port_write8(0x300001, 0);  // rearmed from the current clock
    cpu_state.cycle_count += 1'622'014;
    EXPECT_EQ(watchdog_expired(), 0);
    cpu_state.cycle_count += 1;
    EXPECT_EQ(watchdog_expired(), 1);
}

}  // namespace
