// The catch-up clocks, the chip timers on the Z80's clock and the sample
// ring with its pull.
#include <climits>

#include "sound_fixture.h"

namespace {

using namespace op;

struct Timing : SoundFixture {};

// The clocks are derived from the 68000's cycle count: 3,000,000 / 3 = 1,000,000 Z80 clocks, and
// 1,000,000 / 72 = 13,888 whole samples. Setting both counters there keeps the reset from leaving
// a backlog to catch up. The fill and read values only have to be recognisable, since a reset must
// not drop frames still waiting to be pulled.
TEST_F(Timing, ResetStandsTheClocksAtTheCallersTimeAndKeepsTheRing) {
    start();
    sample_ring_fill = 5;
    sample_ring_read = 77;
    cpu_state.cycle_count = 3000000;
    sound_reset();
    EXPECT_EQ(z80_clock, 1000000);
    EXPECT_EQ(samples_made, 13888);
    EXPECT_EQ(sample_ring_fill, 5u);
    EXPECT_EQ(sample_ring_read, 77u);
    EXPECT_EQ(timer_a_due, INT64_MAX);
    EXPECT_EQ(timer_b_due, INT64_MAX);
}

TEST_F(Timing, SyncAtOrPastTheTargetRunsNoInstruction) {
    put(system_rom, 0, {JR, 0xFE});
    start();
    // The target is cycle_count / 3 truncated: 3,001 and 3,002 still mean 1,000.
    const struct {
        int64_t cycles, clock;
    } cases[] = {{3000, 1000}, {3000, 1007}, {3001, 1000}, {3002, 1000}};
    for (const auto &c : cases) {
        cpu_state.cycle_count = c.cycles;
        // A clock of 1,007 against a target of 1,000 is what an instruction that ran past an
        // earlier target leaves behind.
        z80_clock = c.clock;
        const uint64_t t = z80.tstates;
        sound_sync();
        EXPECT_EQ(z80.tstates, t) << c.cycles << " at " << c.clock;
        EXPECT_EQ(z80_clock, c.clock);
    }
    // One clock short of the target runs one whole instruction past it.
    z80_clock = 1007;
    // 3,026 / 3 truncates to 1,008, one clock ahead of the Z80, so a single JR of 12 T-states runs
    // and ends at 1,019.
    cpu_state.cycle_count = 3 * 1008 + 2;
    sound_sync();
    EXPECT_EQ(z80_clock, 1007 + 12);
}

TEST_F(Timing, AHaltedZ80LeavesTheStateOfOneStepAtATime) {
    put(system_rom, 0, {DI, HALT});
    start();
    // Written at clock 0, so timer A's due times are the multiples of 72: the 13th overflow falls
    // at 936 and the next is due at 1,008.
    chip(0, 0x24, 0xFF);
    chip(0, 0x25, 3);
    chip(0, 0x27, 0x05);  // timer A every 72 clocks, its flag enabled
    run_to(1000);
    // DI and HALT take 8 T-states and two R counts; then 248 halted steps.
    EXPECT_EQ(z80_clock, 1000);
    EXPECT_EQ(z80.tstates, 1000u);
    // The 992 clocks left after DI and HALT make 248 steps of 4. R counts each one in its low
    // seven bits: 250 & 0x7F = 122.
    EXPECT_EQ(z80.r, (2 + 248) & 0x7F);
    EXPECT_EQ(z80.pc, 2);
    EXPECT_EQ(ym_shadow.ym_timer_flags, 1);
    EXPECT_EQ(timer_a_due, 1008);
    EXPECT_EQ(z80.int_pending, 1) << "INT stays requested while interrupts are off";
    z80.r = 0x85;
    run_to(1003);
    EXPECT_EQ(z80_clock, 1004) << "a whole step past the target";
    EXPECT_EQ(z80.r, 0x86) << "bit 7 of R is kept";
}

struct period_case {
    uint8_t r24, r25, r26;
    int64_t a, b;
};

// Timer A counts up from a 10-bit value, 0x24 giving the high eight bits and 0x25 the low two:
// 0x80 and 1 make 513, so the period is (1024 - 513) x 72. Timer B's period is (256 - r26) x
// 1,152.
TEST_F(Timing, PeriodsComeFromTheRegisterMirrorInZ80Clocks) {
    const period_case cases[] = {
        {0xFF, 3, 0xFF, 72, 1152},
        {0x00, 0, 0x00, 73728, 294912},
        {0x80, 1, 0x80, (1024 - 513) * 72, 128 * 1152},
        {0x80, 0xFE, 0x01, (1024 - 514) * 72, 255 * 1152},  // only the low two bits of 0x25 count
    };
    start();
    for (const period_case &c : cases) {
        chip(0, 0x24, c.r24);
        chip(0, 0x25, c.r25);
        chip(0, 0x26, c.r26);
        EXPECT_EQ(timer_a_period(), c.a);
        EXPECT_EQ(timer_b_period(), c.b);
    }
}

TEST_F(Timing, StartedTimerOverflowsAtItsDueTimeAndCatchesUpWholePeriods) {
    start();
    z80_clock = 500;
    chip(0, 0x24, 0xFF);
    chip(0, 0x25, 3);
    chip(0, 0x27, 0x05);  // load and enable A
    EXPECT_EQ(timer_a_due, 572);
    z80_clock = 571;
    ym_timers_update();
    EXPECT_EQ(ym_shadow.ym_timer_flags, 0);
    z80_clock = 572;
    ym_timers_update();
    EXPECT_EQ(ym_shadow.ym_timer_flags, 1);
    EXPECT_EQ(timer_a_due, 644);
    // Clock 942 lies several periods past the due time of 644. The update steps on in whole
    // periods to 1,004, the first due time still ahead, so the timer keeps its phase instead of
    // restarting from the late call.
    z80_clock = 572 + 5 * 72 + 10;
    ym_timers_update();
    EXPECT_EQ(timer_a_due, 572 + 6 * 72);
    EXPECT_EQ(timer_b_due, INT64_MAX) << "B never started";

    // B the same way; bit 5 resets only B's flag.
    chip(0, 0x26, 0xFF);
    // A's load bit was already set, so this write starts only B, counting from the current clock.
    chip(0, 0x27, 0x0F);
    EXPECT_EQ(timer_b_due, z80_clock + 1152);
    z80_clock += 1152;
    ym_timers_update();
    EXPECT_EQ(ym_shadow.ym_timer_flags, 3);
    chip(0, 0x27, 0x2F);
    EXPECT_EQ(ym_shadow.ym_timer_flags, 1);
}

TEST_F(Timing, LoadBitAlreadySetLeavesTheDueTimeAndANewPeriodAppliesNextOverflow) {
    start();
    chip(0, 0x24, 0xFF);
    // With 0xFF in 0x24 this gives the shortest period, 72 clocks, so A is first due at 72.
    chip(0, 0x25, 3);
    chip(0, 0x27, 0x01);
    const int64_t due = timer_a_due;
    z80_clock = 30;
    chip(0, 0x24, 0xFE);  // period (1024 - 1019) x 72
    // The load bit does not change here, so the running period still ends at 72. The new one, 5 x
    // 72 = 360 clocks, is used only when that overflow sets the next due time, 432.
    chip(0, 0x27, 0x05);
    EXPECT_EQ(timer_a_due, due);
    z80_clock = due;
    ym_timers_update();
    EXPECT_EQ(timer_a_due, due + 5 * 72);
    chip(0, 0x27, 0x04);
    EXPECT_EQ(timer_a_due, INT64_MAX) << "load bit clear stops the timer";
}

TEST_F(Timing, LoadEnableAndResetInOneWriteStartsATimerWithItsFlagClear) {
    start();
    ym_shadow.ym_timer_flags = 3;
    z80_clock = 1000;
    // 0x15 sets bit 0 (load A), bit 2 (enable A's flag) and bit 4 (reset A's flag). The period
    // registers are still zero, hence the longest period, 1,024 x 72. Only A's flag is cleared, so
    // 3 becomes 2.
    chip(0, 0x27, 0x15);
    EXPECT_EQ(timer_a_due, 1000 + 73728);
    EXPECT_EQ(ym_shadow.ym_timer_flags, 2);
    EXPECT_EQ(ym_shadow.timer_control, 0x15);
    EXPECT_EQ(ym_shadow.register_mirror[0][0x27], 0x15);
}

// A watchdog reset or a ROM switch leaves no timer loaded and no flag set,
// so the next program's first 0x27 write starts its timers.
TEST_F(Timing, ResetClearsTimerControlAndFlagsForTheNextProgram) {
    const struct {
        const char *name;
        void (*reset)();
    } cases[] = {{"sound reset", [] { sound_reset(); }}, {"ROM switch", [] { sound_select_rom(0); }}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Selecting the ROM that is already selected does nothing, so the switch to 0 resets only
        // if the system ROM is selected first.
        sound_rom_system = 1;
        cpu_state.cycle_count = 0;
        start();
        chip(0, 0x27, 0x0F);  // both timers loaded, their flags enabled
        ym_shadow.ym_timer_flags = 3;
        cpu_state.cycle_count = 3 * 5000;
        c.reset();
        EXPECT_EQ(ym_shadow.ym_timer_flags, 0);
        // The same value as before the reset. Had the old load bits survived, they would count as
        // already set and the due times would not be measured from clock 5,000.
        chip(0, 0x27, 0x0F);
        EXPECT_EQ(timer_a_due, 5000 + 73728);
        EXPECT_EQ(timer_b_due, 5000 + 294912);
    }
}

// IM 1 handler: counts, resets flag A (keeping A loaded and enabled), EI, RETI.
struct TimerInterrupt : Timing {
    void load() {
        put(system_rom, 0, {LD_SP, 0, 0, ED, IM1, EI, JR, 0xFE});
        // IM 1 enters at 0x38. Writing 0x15 drops the flag and with it INT before EI. The load bit
        // stays set, so the due time does not move and the handler's own length adds no drift.
        put(system_rom, 0x38, {PUSH_AF, LD_HL, 0x00, 0xF8, INC_HL_MEM, LD_A, 0x27, OUT_N, 0x04, LD_A, 0x15, OUT_N,
                               0x05, POP_AF, EI, ED, RETI});
        start();
        chip(0, 0x24, 0xF0);  // 64 x 72 = 4,608 clocks
        chip(0, 0x25, 0);
        chip(0, 0x26, 0xFC);  // B the same: 4 x 1,152
    }
};

TEST_F(TimerInterrupt, EnabledFlagDrivesIntAsALevelUntilTheZ80ResetsIt) {
    load();
    chip(0, 0x27, 0x05);
    // Overflows fall at 4,608, 9,216 and so on up to 46,080. The extra 100 clocks let the handler
    // count the tenth, well before the eleventh at 50,688.
    run_to(4608 * 10 + 100);
    EXPECT_EQ(z80_ram[0], 10);
}

TEST_F(TimerInterrupt, TimerWithoutItsFlagEnableNeverRaisesInt) {
    const struct {
        const char *name;
        uint8_t control;  // load bit only
        // A reference, so that the check after the run reads the timer's current due time and not
        // the one at table set-up.
        const int64_t &due;
    } cases[] = {{"A", 0x01, timer_a_due}, {"B", 0x02, timer_b_due}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        cpu_state.cycle_count = 0;
        load();
        chip(0, 0x27, c.control);
        run_to(4608 * 10 + 100);
        EXPECT_EQ(z80_ram[0], 0);
        EXPECT_EQ(ym_shadow.ym_timer_flags, 0);
        EXPECT_EQ(c.due, 4608 * 11) << "the period keeps going";
    }
}

// SSG noise from reset: a sequence without repeats, the same every time.
struct Ring : Timing {
    // Register 7's enable bits are active low: 0x37 leaves only noise on channel A. Register 8
    // sets that channel to full fixed volume.
    void noise() {
        chip(0, 0x06, 0x01);
        chip(0, 0x07, 0x37);
        chip(0, 0x08, 0x0F);
    }
    // Takes n frames straight from the chip, then starts again with the same register writes, so
    // that the frames a test later gets through the ring must match these one for one.
    std::vector<stereo_frame> reference(size_t n) {
        start();
        noise();
        std::vector<stereo_frame> out(n);
        ym_generate(out.data(), n);
        start();
        noise();
        return out;
    }
    static bool same(const stereo_frame &a, const stereo_frame &b) { return a.left == b.left && a.right == b.right; }
};

TEST_F(Ring, OverflowKeepsTheNewestFramesAndPullReturnsTheOldestSurvivors) {
    const std::vector<stereo_frame> ref = reference(20000);
    size_t distinct = 0;
    // Counts changes between neighbouring frames. With a constant output the comparisons below
    // would pass even for frames from the wrong position.
    for (size_t i = 1; i < 200; i++) distinct += !same(ref[i], ref[i - 1]);
    ASSERT_GT(distinct, 50u) << "the noise must tell frames apart";

    // The 71 clocks beyond 20,000 samples are one short of another, so no further frame may
    // appear.
    z80_clock = 20000 * 72 + 71;
    sample_catch_up();
    EXPECT_EQ(samples_made, 20000);
    EXPECT_EQ(sample_ring_fill, 16384u);
    // Frame i goes to slot i % 16,384. The oldest of the newest 16,384 frames is 20,000 - 16,384 =
    // 3,616, which is also its slot and so the read index.
    EXPECT_EQ(sample_ring_read, 20000u % 16384u);

    std::vector<stereo_frame> out(4096);
    ASSERT_EQ(sound_pull(out.data(), 4096), 4096u);
    for (size_t i = 0; i < 4096; i++) ASSERT_TRUE(same(out[i], ref[20000 - 16384 + i])) << i;
    EXPECT_EQ(sample_ring_fill, 16384u - 4096u);
}

TEST_F(Ring, CatchUpStraddlingTheRingsEndContinuesAtIndexZero) {
    const std::vector<stereo_frame> ref = reference(1000);
    // From slot 16,000 there is room for 384 frames before the end; the other 616 continue from
    // slot 0. After the pull the read index wraps the same way, to 616.
    sample_ring_read = 16000;
    sample_ring_fill = 0;
    z80_clock = 1000 * 72;
    sample_catch_up();
    EXPECT_EQ(sample_ring_fill, 1000u);
    for (size_t i = 0; i < 384; i++) ASSERT_TRUE(same(sample_ring[16000 + i], ref[i])) << i;
    for (size_t i = 0; i < 616; i++) ASSERT_TRUE(same(sample_ring[i], ref[384 + i])) << i;

    std::vector<stereo_frame> out(1000);
    ASSERT_EQ(sound_pull(out.data(), 4096), 1000u);
    for (size_t i = 0; i < 1000; i++) ASSERT_TRUE(same(out[i], ref[i])) << i;
    EXPECT_EQ(sample_ring_read, (16000u + 1000u) & 0x3FFF);
    EXPECT_EQ(sample_ring_fill, 0u);
}

TEST_F(Ring, PullWithMaxZeroStillProducesTheDueFramesAndRunsNoZ80) {
    put(system_rom, 0, {JR, 0xFE});
    start();
    z80_clock = 939 * 72;
    // The 68000's time is far ahead of the Z80's clock, so a pull that synced first would move
    // z80_clock and yield more than 939 frames.
    cpu_state.cycle_count = 3 * 5000 * 72;
    EXPECT_EQ(sound_pull(nullptr, 0), 0u);
    EXPECT_EQ(sample_ring_fill, 939u);
    EXPECT_EQ(z80_clock, 939 * 72) << "pull runs the chip, not the Z80";
    std::vector<stereo_frame> out(4096);
    EXPECT_EQ(sound_pull(out.data(), 100), 100u);
    EXPECT_EQ(sound_pull(out.data(), 4096), 839u);
    EXPECT_EQ(sound_pull(out.data(), 4096), 0u);
}

TEST_F(Ring, ChipWritesProduceTheSamplesDueBeforeThem) {
    start();
    z80_clock = 50 * 72 + 3;
    // Even an address latch write first produces the 50 whole samples due; the 3 spare clocks make
    // none.
    z80_port_out(&z80, 0x04, 0x08);
    EXPECT_EQ(sample_ring_fill, 50u);
    z80_clock = 80 * 72;
    z80_port_in(&z80, 0x06);
    EXPECT_EQ(sample_ring_fill, 80u) << "before the ADPCM status read";
    // Ten more samples are due by now, so an unchanged fill shows that this read skips the
    // catch-up.
    z80_clock = 90 * 72;
    z80_port_in(&z80, 0x04);
    EXPECT_EQ(sample_ring_fill, 80u) << "the timer flags need no samples";
}

}  // namespace
