// The state block's SR image and the operations that change S, T and the
// mask: the SR writer, exception entry, interrupt entry and reset. Bus
// order is read from the access log of a diverted map.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "exec/exec_internal.h"
#include "memory/memory_internal.h"
#include "tests/memory/fake_devices.h"

namespace {

// One bus access, with size in bytes. The defaulted comparison lets a test match whole vectors, so
// a missing, extra or reordered access fails as surely as a wrong value.
struct bus_op {
    uint8_t is_write, size;
    uint32_t address, value;
    bool operator==(const bus_op &) const = default;
};

std::ostream &operator<<(std::ostream &o, const bus_op &b) {
    return o << (b.is_write ? "W" : "R") << int(b.size * 8) << " $" << std::hex << b.address << "=" << b.value;
}

class CpuState : public ::testing::Test {
protected:
    std::vector<uint8_t> rom = std::vector<uint8_t>(0x100000);
    std::vector<uint8_t> sys = std::vector<uint8_t>(0x20000);

    // Stores v big-endian, as the 68000 reads it: the top byte goes to the lowest address.
    static void put32(std::vector<uint8_t> &m, size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++) m[at + i] = uint8_t(v >> (24 - 8 * i));
    }
    void SetUp() override {
        reset_fake_devices();
        put32(sys, 0, 0x0010F000);  // reset SSP
        put32(sys, 4, 0x00C00400);  // reset PC
        // Each vector gets its own handler address, so the PC after an entry tells which vector
        // was read: vector 5 leads to 0x00C00050 and vector 27 to 0x00C001B0.
        for (uint32_t v = 2; v < 32; v++) put32(sys, v * 4, 0x00C00000 + v * 0x10);
        map_config c{rom.data(), rom.size(), sys.data(), 1};
        map_init(&c);
        // cpu_state is global, so whatever the previous test left in it has to be wiped.
        std::memset(&cpu_state, 0, sizeof cpu_state);
    }
    // Runs f with the map diverted and returns its bus traffic in order.
    template <typename F> std::vector<bus_op> traffic(F f) {
        divert_pages();
        f();
        const access_record *log;
        const uint64_t n = restore_pages(&log);
        std::vector<bus_op> ops;
        for (uint64_t i = 0; i < n; i++) ops.push_back({log[i].is_write, log[i].size, log[i].address, log[i].value});
        return ops;
    }
};

// A7 starts at 0x1000 and the inactive stack pointer at 0x2000 in each case, so a swap shows as
// the two values trading places. It must happen exactly when S changes. An image of 0xFFFF reads
// back as 0xA71F: T, S, mask 7 and the five condition bits.
TEST_F(CpuState, SetSrSplitsTheImageAndSwapsStacksOnAModeChange) {
    struct {
        uint8_t s_before;
        uint16_t sr;
        uint32_t a7_after, other_after;
        uint16_t image_after;
    } cases[] = {
        {1, 0x2700, 0x1000, 0x2000, 0x2700},  // same S: stacks stay
        {1, 0x0000, 0x2000, 0x1000, 0x0000},  // to user: A7 is the user stack
        {0, 0x2000, 0x2000, 0x1000, 0x2000},  // to supervisor
        {0, 0x001F, 0x1000, 0x2000, 0x001F},
        {1, 0xFFFF, 0x1000, 0x2000, 0xA71F},  // unused bits compose as 0
        {1, 0x8515, 0x2000, 0x1000, 0x8515},
    };
    for (auto &c : cases) {
        cpu_state.flag_s = c.s_before;
        cpu_state.a[7] = 0x1000;
        cpu_state.other_sp = 0x2000;
        cpu_set_sr(c.sr);
        EXPECT_EQ(cpu_state.a[7], c.a7_after) << std::hex << c.sr;
        EXPECT_EQ(cpu_state.other_sp, c.other_after) << std::hex << c.sr;
        EXPECT_EQ(sr_image(), c.image_after) << std::hex << c.sr;
        // The first five of these neighbouring bytes are X N Z V C. Each byte must hold exactly 0
        // or 1, since other code uses flags as numbers: alu_sbcd8 subtracts flag_x directly.
        const uint8_t *bytes = &cpu_state.flag_x;
        for (int i = 0; i < 7; i++) EXPECT_LE(bytes[i], 1) << "flag byte " << i;
    }
}

// Checks the frame's layout, the order of its writes and what entry leaves alone. With the
// supervisor stack at 0x10F000, the PC goes to 0x10EFFC and 0x10EFFE, high word first, then SR to
// 0x10EFFA below it; the vector is read last.
TEST_F(CpuState, ExceptionFrame) {
    struct {
        const char *name;
        uint8_t s;
        uint32_t a7, other_sp;
        uint32_t frame_sp;  // supervisor stack on entry
    } cases[] = {
        {"supervisor", 1, 0x10F000, 0x10E000, 0x10F000},
        {"user: frame on the supervisor stack", 0, 0x10E000, 0x10F000, 0x10F000},
        {"odd stack pointer", 1, 0x10F001, 0x10E000, 0x10F001},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(&cpu_state, 0, sizeof cpu_state);
        cpu_state.flag_s = c.s;
        cpu_state.a[7] = c.a7;
        cpu_state.other_sp = c.other_sp;
        cpu_state.flag_t = 1;
        cpu_state.int_mask = 5;
        cpu_state.flag_n = cpu_state.flag_c = 1;
        cpu_state.stopped = 1;
        cpu_state.cycle_count = 1000;
        cpu_state.instruction_count = 77;
        // Taken before entry, which clears T and sets S; the frame must hold the old image, 0xA509
        // from supervisor mode and 0x8509 from user mode.
        const uint16_t old = sr_image();
        const uint32_t s = c.frame_sp;
        const auto ops = traffic([] { cpu_exception(5, 0x00ABCDEF); });
        const std::vector<bus_op> want = {
            {1, 2, (s - 4) & 0xFFFFFE, 0x00AB},
            {1, 2, (s - 2) & 0xFFFFFE, 0xCDEF},
            {1, 2, (s - 6) & 0xFFFFFE, old},
            {0, 2, 0x000014, 0x00C0},
            {0, 2, 0x000016, 0x0050},
        };
        EXPECT_EQ(ops, want);
        EXPECT_EQ(cpu_state.a[7], s - 6);  // keeps bit 0
        // From user mode the old A7 is parked here; from supervisor mode there is no swap.
        EXPECT_EQ(cpu_state.other_sp, c.s ? c.other_sp : c.a7);
        EXPECT_EQ(cpu_state.pc, 0x00C00050u);
        EXPECT_EQ(cpu_state.flag_s, 1);
        EXPECT_EQ(cpu_state.flag_t, 0);
        EXPECT_EQ(cpu_state.int_mask, 5);
        EXPECT_EQ(cpu_state.flag_n, 1);
        // cpu_exception leaves the stopped state and the interrupt mask as they were, whereas
        // cpu_take_interrupt changes both. It adds 34 clocks and counts no instruction.
        EXPECT_EQ(cpu_state.stopped, 1);
        EXPECT_EQ(cpu_state.cycle_count, 1034);
        EXPECT_EQ(cpu_state.instruction_count, 77u);
    }
}

// Level 3 uses vector 24 + 3 = 27, read at 27 * 4 = 0x6C. The stacked SR, 0x8204, is the image
// before entry: T set, user mode, mask 2 and Z. Afterwards the mask equals the level taken,
// stopped is cleared and 44 clocks have been added.
TEST_F(CpuState, InterruptEntry) {
    cpu_state.flag_s = 0;
    cpu_state.a[7] = 0x10E000;
    cpu_state.other_sp = 0x10F000;
    cpu_state.int_mask = 2;
    cpu_state.flag_t = 1;
    cpu_state.flag_z = 1;
    cpu_state.stopped = 1;
    cpu_state.pc = 0x01000A04;  // all 32 bits are stacked
    cpu_state.cycle_count = 500;
    const auto ops = traffic([] { cpu_take_interrupt(3); });
    const std::vector<bus_op> want = {
        {1, 2, 0x10EFFC, 0x0100}, {1, 2, 0x10EFFE, 0x0A04}, {1, 2, 0x10EFFA, 0x8204},
        {0, 2, 0x00006C, 0x00C0}, {0, 2, 0x00006E, 0x01B0},
    };
    EXPECT_EQ(ops, want);
    EXPECT_EQ(cpu_state.int_mask, 3);
    EXPECT_EQ(cpu_state.flag_s, 1);
    EXPECT_EQ(cpu_state.flag_t, 0);
    EXPECT_EQ(cpu_state.flag_z, 1);
    EXPECT_EQ(cpu_state.stopped, 0);
    EXPECT_EQ(cpu_state.a[7], 0x10EFFAu);
    EXPECT_EQ(cpu_state.other_sp, 0x10E000u);
    EXPECT_EQ(cpu_state.pc, 0x00C001B0u);
    EXPECT_EQ(cpu_state.cycle_count, 544);
    EXPECT_EQ(cpu_state.instruction_count, 0u);
}

TEST_F(CpuState, ResetReadsTheStackPointerFirstAndKeepsTheCounters) {
    // Every register starts as junk, so a zero afterwards can only come from the reset.
    for (uint32_t &r : cpu_state.r) r = 0xDEADBEEF;
    cpu_state.other_sp = 0x1234;
    cpu_state.pc = 0x5678;
    // The flag bytes are filled in one store; the mask and S are then set to values that reset
    // must change, to give an SR of 0x2700.
    std::memset(&cpu_state.flag_x, 1, 9);
    cpu_state.int_mask = 3;
    cpu_state.flag_s = 0;
    cpu_state.cycle_count = 123456;
    cpu_state.run_deadline = 200000;
    cpu_state.instruction_count = 999;
    const auto ops = traffic([] { cpu_reset(); });
    // Four word reads and no writes: the stack pointer from 0 and 2, then the PC from 4 and 6,
    // each high word first.
    const std::vector<bus_op> want = {
        {0, 2, 0, 0x0010}, {0, 2, 2, 0xF000}, {0, 2, 4, 0x00C0}, {0, 2, 6, 0x0400},
    };
    EXPECT_EQ(ops, want);
    // Stops at A6, because A7, the sixteenth register, is loaded from the vector.
    for (int i = 0; i < 15; i++) EXPECT_EQ(cpu_state.r[i], 0u) << i;
    EXPECT_EQ(cpu_state.a[7], 0x0010F000u);
    EXPECT_EQ(cpu_state.pc, 0x00C00400u);
    EXPECT_EQ(cpu_state.other_sp, 0u);
    EXPECT_EQ(sr_image(), 0x2700);
    EXPECT_EQ(cpu_state.stopped, 0);
    // Time runs on through a reset: the clock, the deadline and the instruction count keep their
    // values, and the reset itself adds no clocks.
    EXPECT_EQ(cpu_state.cycle_count, 123456);
    EXPECT_EQ(cpu_state.run_deadline, 200000);
    EXPECT_EQ(cpu_state.instruction_count, 999u);
}

}  // namespace
