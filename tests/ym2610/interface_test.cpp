// The host interface: mode-register writes through the sync slot, timers
// requested from the host, timer flags and the IRQ line, busy status.
#include <gtest/gtest.h>

#include "ym_test_support.h"

namespace {

struct recording_host : ymfm::ymfm_interface {
    std::vector<std::pair<uint32_t, int32_t>> timers;
    std::vector<bool> irqs;
    std::vector<uint8_t> mode_writes;
    bool busy = false;
    uint32_t busy_requests = 0;
    bool defer_mode = false;

    void ymfm_sync_mode_write(uint8_t data) override {
        mode_writes.push_back(data);
        if (!defer_mode) ymfm_interface::ymfm_sync_mode_write(data);
    }
    void ymfm_set_timer(uint32_t tnum, int32_t duration) override { timers.emplace_back(tnum, duration); }
    void ymfm_set_busy_end(uint32_t) override { busy_requests++; }
    bool ymfm_is_busy() override { return busy; }
    void ymfm_update_irq(bool asserted) override { irqs.push_back(asserted); }
    void expire(uint32_t tnum) { m_engine->engine_timer_expired(tnum); }
    void apply_mode(uint8_t data) { m_engine->engine_mode_write(data); }
};

struct interface_fixture : ::testing::Test {
    recording_host host;
    ymfm::ym2610 chip{host};
    void w(uint8_t reg, uint8_t value) {
        chip.write(0, reg);
        chip.write(1, value);
    }
    void SetUp() override {
        host.timers.clear();
        host.irqs.clear();
    }
};

TEST_F(interface_fixture, TimerAPeriodFlagAndIrq) {
    w(0x24, 0xFF);
    w(0x25, 0x03);  // 1023: one FM sample
    w(0x27, 0x05);  // load and enable A
    ASSERT_EQ(host.timers.size(), 1u);
    EXPECT_EQ(host.timers[0], std::make_pair(0u, 144));
    EXPECT_EQ(chip.read(0) & 3, 0);
    host.expire(0);
    EXPECT_EQ(chip.read(0) & 3, 1);
    ASSERT_EQ(host.irqs, std::vector<bool>{true});
    ASSERT_EQ(host.timers.size(), 2u) << "a loaded timer is started again";
    EXPECT_EQ(host.timers[1], std::make_pair(0u, 144));
    w(0x27, 0x15);  // reset flag A, keep running
    EXPECT_EQ(chip.read(0) & 3, 0);
    EXPECT_EQ(host.irqs, (std::vector<bool>{true, false}));
    EXPECT_EQ(host.timers.size(), 2u) << "still loaded: not restarted";
    w(0x27, 0x00);
    ASSERT_EQ(host.timers.size(), 3u);
    EXPECT_EQ(host.timers[2], std::make_pair(0u, -1));
}

TEST_F(interface_fixture, TimerBPeriodAndDisabledFlag) {
    w(0x24, 0);
    w(0x25, 0);
    w(0x26, 0x00);
    w(0x27, 0x03);  // load both, flags not enabled
    ASSERT_EQ(host.timers.size(), 2u);
    EXPECT_EQ(host.timers[0], std::make_pair(0u, 1024 * 144));
    EXPECT_EQ(host.timers[1], std::make_pair(1u, 256 * 144 * 16));
    host.expire(1);
    EXPECT_EQ(chip.read(0) & 3, 0) << "overflow without its enable bit sets no flag";
    EXPECT_TRUE(host.irqs.empty());
    w(0x27, 0x0B);
    host.expire(1);
    EXPECT_EQ(chip.read(0) & 3, 2);
}

// Timer B counts at every 16th output; its prescaler runs freely from reset
// and a load does not restart it, so the first overflow after a load comes
// (256 - B) x 16 outputs less the outputs already counted towards the next
// prescaler step. Timer A counts every output.
TEST_F(interface_fixture, TimerBFirstPeriodFollowsTheFreeRunningPrescaler) {
    ymfm::ym2610::output_data out[64];
    uint32_t made = 0;
    for (uint32_t before : {0u, 1u, 7u, 15u, 16u, 21u, 47u}) {
        if (before > made) chip.generate(out, before - made);
        made = before;
        host.timers.clear();
        w(0x26, 0xF0);  // 16 counts
        w(0x24, 0xFF);
        w(0x25, 0x00);  // timer A 1020: 4 outputs
        w(0x27, 0x03);
        ASSERT_EQ(host.timers.size(), 2u);
        EXPECT_EQ(host.timers[0], std::make_pair(0u, 4 * 144)) << before;
        EXPECT_EQ(host.timers[1], std::make_pair(1u, static_cast<int32_t>((16 * 16 - before % 16) * 144)))
            << "after " << before << " outputs";
        host.expire(1);  // overflows come at prescaler steps: full periods from then on
        ASSERT_EQ(host.timers.size(), 3u);
        EXPECT_EQ(host.timers[2], std::make_pair(1u, 16 * 16 * 144));
        w(0x27, 0x00);
    }
    chip.reset();  // the prescaler starts again from reset
    chip.generate(out, 3);
    host.timers.clear();
    w(0x27, 0x02);
    ASSERT_EQ(host.timers.size(), 1u);
    EXPECT_EQ(host.timers[0], std::make_pair(1u, static_cast<int32_t>((256 * 16 - 3) * 144)));
}

TEST_F(interface_fixture, ModeWriteGoesThroughTheHost) {
    host.defer_mode = true;
    w(0x24, 0xFF);
    w(0x27, 0x01);
    EXPECT_EQ(host.mode_writes, std::vector<uint8_t>{0x01});
    EXPECT_TRUE(host.timers.empty()) << "deferred by the host";
    host.apply_mode(0x01);
    EXPECT_EQ(host.timers.size(), 1u);
}

TEST_F(interface_fixture, StatusShowsBusyFromTheHost) {
    uint32_t before = host.busy_requests;
    w(0x10, 0x00);
    EXPECT_GT(host.busy_requests, before);
    EXPECT_EQ(chip.read(0) & 0x80, 0);
    host.busy = true;
    EXPECT_EQ(chip.read(0) & 0x80, 0x80);
    EXPECT_EQ(chip.read(3), 0);
}

TEST_F(interface_fixture, ResetStopsRunningTimersAndDropsTheIrq) {
    w(0x27, 0x05);
    host.expire(0);
    ASSERT_EQ(host.irqs, std::vector<bool>{true});
    host.timers.clear();
    chip.reset();
    EXPECT_EQ(host.timers, (std::vector<std::pair<uint32_t, int32_t>>{{0u, -1}}));
    EXPECT_EQ(host.irqs, (std::vector<bool>{true, false}));
    EXPECT_EQ(chip.read(0), 0);
}

TEST(InterfaceDefaults, BaseSlotsAreHarmless) {
    ymfm::ymfm_interface plain;
    ymfm::ym2610 chip(plain);
    chip.write(0, 0x27);
    chip.write(1, 0x3F);
    chip.write(0, 0x10);
    chip.write(1, 0x80);
    ymfm::ym2610::output_data out[4];
    chip.generate(out, 4);
    EXPECT_EQ(chip.read(0), 0);
    EXPECT_EQ(plain.ymfm_external_read(ymfm::ACCESS_ADPCM_A, 0), 0);
}

}  // namespace
