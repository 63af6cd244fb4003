// Video register file: decode tables, VRAM addressing, the line counter,
// the display-position timer, the acknowledge register and auto-animation.
#include "exec/exec.h"
#include "main/main.h"
#include "memory/memory.h"
#include "tests/video/exec_observer.h"
#include "video/video.h"
#include "video/video_internal.h"
#include <gtest/gtest.h>

namespace {

class VideoRegisters : public ::testing::Test {
protected:
    void SetUp() override {
        video_reset();
        irq_pending = 0;
        cpu_state.cycle_count = 0;
        cpu_state.run_deadline = INT64_MAX;
        frame_start_clock = 0;
        observed = {};
    }
};

// A snapshot of everything a register write can change.
struct reg_state {
    uint16_t address, modulo, word_1234;
    uint8_t mode, speed, disabled;
    uint32_t reload;
    uint8_t irq;
    bool operator==(const reg_state &) const = default;
};
reg_state snapshot() {
    return {vram_address, vram_modulo, vram[0x1234], video_mode, anim_speed, anim_disabled, timer_reload, irq_pending};
}

TEST_F(VideoRegisters, WriteDecodeRepeatsEvery16Bytes) {
    struct row {
        uint32_t offset;
        uint16_t value;
        reg_state expect;  // from a start of address 0x1234, modulo 1, irq 7
    };
    const row rows[] = {
        {0x0, 0x4321, {0x4321, 1, 0, 0, 0, 0, 0, 7}},
        {0x2, 0xBEEF, {0x1235, 1, 0xBEEF, 0, 0, 0, 0, 7}},
        {0x4, 0x0020, {0x1234, 0x20, 0, 0, 0, 0, 0, 7}},
        // bits 0-2 ignored, bit 3 stops the animation, bits 4-7 mode, 8-15 speed
        {0x6, 0x5AFF, {0x1234, 1, 0, 0xF0, 0x5A, 1, 0, 7}},
        {0x6, 0x0177, {0x1234, 1, 0, 0x70, 0x01, 0, 0, 7}},
        {0x8, 0xABCD, {0x1234, 1, 0, 0, 0, 0, 0xABCD0000u, 7}},
        {0xA, 0xABCD, {0x1234, 1, 0, 0, 0, 0, 0x0000ABCDu, 7}},
        {0xC, 0x0002, {0x1234, 1, 0, 0, 0, 0, 0, 5}},
        {0xE, 0xFFFF, {0x1234, 1, 0, 0, 0, 0, 0, 7}},
    };
    const uint32_t bases[] = {0x3C0000, 0x3C0010, 0x3C1230, 0x3DFFF0};
    for (uint32_t base : bases)
        for (const row &r : rows) {
            video_reset();
            vram_address = 0x1234;
            irq_pending = 7;
            video_reg_write(base + r.offset, r.value);
            EXPECT_EQ(snapshot(), r.expect) << std::hex << "write at " << base + r.offset;
        }
}

TEST_F(VideoRegisters, ReadDecodeRepeatsEvery8Bytes) {
    vram_address = 0x1234;
    vram[0x1234] = 0xBEEF;
    vram_modulo = 0x0042;
    anim_counter = 3;
    cpu_state.cycle_count = 768 * 10;  // line 10
    const uint16_t line = (uint16_t)((0x100 + 10) << 7 | 3);
    const uint16_t expect[8] = {0xBEEF, 0xBEEF, 0x0042, line, 0xBEEF, 0xBEEF, 0x0042, line};
    const uint32_t bases[] = {0x3C0000, 0x3C0010, 0x3C7FF0, 0x3DFFF0};
    for (uint32_t base : bases)
        for (int i = 0; i < 8; i++)
            EXPECT_EQ(video_reg_read(base + 2 * i), expect[i]) << std::hex << "read at " << base + 2 * i;
    EXPECT_EQ(vram_address, 0x1234) << "reads never move the address";
}

TEST_F(VideoRegisters, DataWritesAdvanceAndWrapTheAddress) {
    struct row {
        uint16_t address, modulo;
        uint32_t stored_at;
        uint16_t next;
    };
    const row rows[] = {
        {0x0000, 1, 0x0000, 0x0001},
        {0x7FFF, 1, 0x7FFF, 0x0000},  // bits 0-14 wrap
        {0xFFFF, 1, 0x87FF, 0x8000},  // bit 15 stays
        {0x8800, 1, 0x8000, 0x8801},  // upper words mirror every 0x800
        {0x1000, 0, 0x1000, 0x1000},  // modulo 0 rewrites one word
        {0x7FF0, 0x20, 0x7FF0, 0x0010},
        {0x8000, 0x8001, 0x8000, 0x8001},  // the modulo's bit 15 cannot move bit 15
        {0x0010, 0xFFFF, 0x0010, 0x000F},  // a modulo of -1 steps back
    };
    for (const row &r : rows) {
        video_reset();
        video_reg_write(0x3C0004, r.modulo);
        video_reg_write(0x3C0000, r.address);
        video_reg_write(0x3C0002, 0x5A5A);
        EXPECT_EQ(vram[r.stored_at], 0x5A5A) << std::hex << r.address;
        EXPECT_EQ(vram_address, r.next) << std::hex << r.address;
    }
}

TEST_F(VideoRegisters, UpperVramIsReachedThroughItsMirror) {
    video_reg_write(0x3C0000, 0x8000);
    for (uint16_t v : {0x1111, 0x2222, 0x3333}) video_reg_write(0x3C0002, v);
    EXPECT_EQ(vram[0x8000], 0x1111);
    EXPECT_EQ(vram[0x8001], 0x2222);
    EXPECT_EQ(vram[0x8002], 0x3333);
    video_reg_write(0x3C0000, 0x8800);
    EXPECT_EQ(video_reg_read(0x3C0000), 0x1111);
    video_reg_write(0x3C0000, 0xF801);
    EXPECT_EQ(video_reg_read(0x3C0002), 0x2222);
    // Nothing outside 0x8000-0x87FF of the upper half is ever written.
    for (uint32_t i = 0x8800; i < 0x10000; i++) ASSERT_EQ(vram[i], 0) << std::hex << i;
}

TEST_F(VideoRegisters, LineCounterAtTheFrameEdges) {
    anim_counter = 0x0D;  // only bits 0-2 show
    struct row {
        int64_t offset;  // clocks from frame_start_clock
        uint16_t expect;
    };
    const row rows[] = {
        {0, 0x8005},             // line 0 reads 0x100
        {767, 0x8005},
        {768, 0x8085},           // line 1
        {255 * 768, 0xFF85},     // line 255 reads 0x1FF
        {256 * 768 - 1, 0xFF85},
        {256 * 768, 0x7C05},     // line 256 reads 0xF8
        {263 * 768 + 767, 0x7F85},  // line 263 reads 0xFF
        // The final 768 clocks of a frame run after frame_start_clock moved on.
        {-768, 0x7F85},  // L = -1
        {-767, 0x8005},  // rounds toward zero: L = 0
        {-1, 0x8005},
    };
    for (const row &r : rows) {
        frame_start_clock = 1000000;
        cpu_state.cycle_count = 1000000 + r.offset;
        EXPECT_EQ(video_reg_read(0x3C0006), r.expect) << "offset " << r.offset;
    }
}

TEST_F(VideoRegisters, LowWordWriteArmsTheTimerAndShortensTheRun) {
    cpu_state.cycle_count = 5000;
    video_reg_write(0x3C0006, 0x0030);
    video_reg_write(0x3C0008, 0x0000);
    EXPECT_TRUE(observed.stop_by.empty()) << "a high-word write never reloads";
    EXPECT_EQ(get_timer_due(), INT64_MAX);
    video_reg_write(0x3C000A, 0x0000);
    EXPECT_EQ(get_timer_due(), 5002);
    ASSERT_EQ(observed.stop_by, std::vector<int64_t>{5002});
    EXPECT_EQ(cpu_state.run_deadline, 5002) << "the running slice ends at the due clock";

    // A 32-bit reload value: period 2 x (0x00012345 + 1).
    cpu_state.cycle_count = 6000;
    video_reg_write(0x3C0008, 0x0001);
    video_reg_write(0x3C000A, 0x2345);
    EXPECT_EQ(get_timer_due(), 6000 + 2 * (0x12345 + 1));
    EXPECT_EQ(observed.stop_by.size(), 2u);
}

TEST_F(VideoRegisters, LowWordWriteWithoutReloadBitLeavesTheTimer) {
    video_reg_write(0x3C0006, 0x0010);
    video_reg_write(0x3C000A, 0x0100);
    EXPECT_EQ(get_timer_due(), INT64_MAX);
    EXPECT_TRUE(observed.stop_by.empty());
}

TEST_F(VideoRegisters, AllOnesReloadCancelsAPendingExpiry) {
    video_reg_write(0x3C0006, 0x0030);
    video_reg_write(0x3C000A, 0x0010);
    ASSERT_NE(get_timer_due(), INT64_MAX);
    video_reg_write(0x3C0008, 0xFFFF);
    video_reg_write(0x3C000A, 0xFFFF);
    EXPECT_EQ(get_timer_due(), INT64_MAX);
    EXPECT_EQ(observed.stop_by.size(), 1u) << "cancelling arms nothing";
}

TEST_F(VideoRegisters, RepeatCountsFromTheOldDueClockEvenWhenLate) {
    video_reg_write(0x3C0006, 0x00B0);  // irq, reload on write, repeat
    video_reg_write(0x3C000A, 383);     // 768 clocks
    const int64_t d = get_timer_due();
    ASSERT_EQ(d, 768);
    cpu_state.cycle_count = d + 7;  // the run overshot its deadline
    timer_fire();
    EXPECT_EQ(get_timer_due(), d + 768);
    EXPECT_EQ(observed.stop_by.back(), d + 768);
    EXPECT_EQ(irq_pending, 2);
    cpu_state.cycle_count = d + 768;
    timer_fire();
    EXPECT_EQ(get_timer_due(), d + 2 * 768);
    EXPECT_EQ(observed.stop_by.size(), 3u) << "every arm shortens the run";
    EXPECT_EQ(observed.sync_irq, 0) << "expiries run between 68000 runs";
}

TEST_F(VideoRegisters, FireOutcomesByMode) {
    struct row {
        uint16_t mode;
        uint32_t reload;
        uint8_t irq;
        int64_t due;  // after a fire at the due clock 1000
    };
    const row rows[] = {
        {0x10, 383, 2, INT64_MAX},     // one-shot with interrupt
        {0x90, 383, 2, 1768},          // repeating
        {0x80, 383, 0, 1768},          // repeats but never interrupts
        {0x00, 383, 0, INT64_MAX},
        {0x90, 0xFFFFFFFFu, 2, INT64_MAX},  // a never-reload does not repeat
    };
    for (const row &r : rows) {
        video_reset();
        irq_pending = 0;
        video_reg_write(0x3C0006, r.mode);
        timer_reload = r.reload;
        timer_due = 1000;
        cpu_state.cycle_count = 1000;
        timer_fire();
        EXPECT_EQ(irq_pending, r.irq) << std::hex << r.mode;
        EXPECT_EQ(get_timer_due(), r.due) << std::hex << r.mode;
    }
}

TEST_F(VideoRegisters, VerticalBlankReloadsFromTheCurrentClock) {
    video_reg_write(0x3C0006, 0x0050);
    video_reg_write(0x3C000A, 99);  // no reload: bit 5 clear
    EXPECT_EQ(get_timer_due(), INT64_MAX);
    cpu_state.cycle_count = 184894;
    video_vblank();
    EXPECT_EQ(get_timer_due(), 184894 + 200);
    EXPECT_EQ(observed.stop_by, std::vector<int64_t>{184894 + 200});
    EXPECT_EQ(irq_pending, 1);

    // Without bit 6 the vertical blank leaves an armed timer alone.
    video_reg_write(0x3C0006, 0x0010);
    video_vblank();
    EXPECT_EQ(get_timer_due(), 184894 + 200);
    EXPECT_EQ(observed.sync_irq, 0);
}

TEST_F(VideoRegisters, AcknowledgeBitsMapToRequestLevels) {
    struct row {
        uint8_t before;
        uint16_t value;
        uint8_t after;
    };
    const row rows[] = {
        {7, 0x7, 0}, {7, 0x1, 3}, {7, 0x2, 5}, {7, 0x4, 6},
        {7, 0x0, 7}, {7, 0xFFF8, 7}, {2, 0x2, 0}, {0, 0x7, 0},
    };
    for (const row &r : rows) {
        irq_pending = r.before;
        observed = {};
        video_reg_write(0x3C000C, r.value);
        EXPECT_EQ(irq_pending, r.after) << "ack " << r.value << " from " << int(r.before);
        EXPECT_EQ(observed.sync_irq, 1) << "the interpreter hears of every acknowledge";
    }
}

TEST_F(VideoRegisters, AnimationCountdown) {
    video_reg_write(0x3C0006, 0x0500);  // speed 5: a step every sixth blank
    std::vector<int> counters;
    for (int i = 0; i < 13; i++) {
        video_vblank();
        counters.push_back(anim_counter);
    }
    EXPECT_EQ(counters, (std::vector<int>{1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3}));

    // Stopped: neither the counter nor the countdown moves.
    video_reg_write(0x3C0006, 0x0508);
    uint8_t countdown = anim_countdown;
    for (int i = 0; i < 20; i++) video_vblank();
    EXPECT_EQ(anim_counter, 3);
    EXPECT_EQ(anim_countdown, countdown);

    // Speed 0 steps every blank and wraps at 256.
    video_reg_write(0x3C0006, 0x0000);
    anim_countdown = 0;
    anim_counter = 0xFF;
    video_vblank();
    EXPECT_EQ(anim_counter, 0);
}

TEST_F(VideoRegisters, ResetRestoresPowerOnState) {
    video_reg_write(0x3C0006, 0xFFF0);
    video_reg_write(0x3C0004, 7);
    video_reg_write(0x3C0000, 0x0123);
    video_reg_write(0x3C0002, 0x4444);
    video_reg_write(0x3C000A, 5);
    anim_counter = 9;
    anim_countdown = 3;
    irq_pending = 5;
    video_reset();
    EXPECT_EQ(vram[0x0123], 0);
    EXPECT_EQ(vram_address, 0);
    EXPECT_EQ(vram_modulo, 1);
    EXPECT_EQ(video_mode, 0);
    EXPECT_EQ(anim_speed, 0);
    EXPECT_EQ(anim_counter, 0);
    EXPECT_EQ(anim_countdown, 0);
    EXPECT_EQ(anim_disabled, 0);
    EXPECT_EQ(timer_reload, 0u);
    EXPECT_EQ(get_timer_due(), INT64_MAX);
    EXPECT_EQ(irq_pending, 5) << "requests are not the video's to reset";
}

TEST_F(VideoRegisters, ByteAccessesThroughTheBus) {
    // A byte write repeats the byte in both halves of the register word.
    bus_write8(0x3C0007, 0x5A);
    EXPECT_EQ(anim_speed, 0x5A);
    EXPECT_EQ(video_mode, 0x50);
    EXPECT_EQ(anim_disabled, 1);
    bus_write8(0x3C0002, 0x12);
    EXPECT_EQ(vram[0], 0x1212);
    // Byte reads take the high byte at the even address, the low at the odd.
    anim_counter = 6;
    cpu_state.cycle_count = 768 * 3;
    EXPECT_EQ(bus_read16(0x3C0006), 0x8186);
    EXPECT_EQ(bus_read8(0x3C0006), 0x81);
    EXPECT_EQ(bus_read8(0x3C0007), 0x86);
    // The whole 128 KB block decodes to the registers.
    bus_write16(0x3DFFF4, 0x0003);
    EXPECT_EQ(vram_modulo, 3);
    EXPECT_EQ(bus_read16(0x3DFFFC), 3);
}

}  // namespace
