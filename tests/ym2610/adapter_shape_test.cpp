// The kit used the way the program's sound side holds it: a host object
// derived from the interface that owns the chip as its member, reads sample
// memory from several regions laid end to end, and takes one output per call.
#include <gtest/gtest.h>

#include <memory>

#include "ym_test_support.h"

namespace {

class region_host final : public ymfm::ymfm_interface {
public:
    region_host() : chip(*this, 0x36) {}
    ymfm::ym2610 chip;
    const uint8_t *regions[8] = {};
    uint64_t sizes[8] = {};
    int32_t count = 0;

    uint8_t ymfm_external_read(ymfm::access_class type, uint32_t address) override {
        if (type != ymfm::ACCESS_ADPCM_A && type != ymfm::ACCESS_ADPCM_B) return 0;
        for (int32_t i = 0; i < count; i++) {
            if (address < sizes[i]) return regions[i][address];
            address -= static_cast<uint32_t>(sizes[i]);
        }
        return 0;
    }
};

TEST(AdapterShape, MemberChipReadsAcrossRegionsOneOutputPerCall) {
    auto host = std::make_unique<region_host>();
    std::vector<uint8_t> a(0x100, 0x77), b(0x100, 0x07);
    host->regions[0] = a.data();
    host->regions[1] = b.data();
    host->sizes[0] = a.size();
    host->sizes[1] = b.size();
    host->count = 2;
    host->chip.set_fidelity(ymfm::OPN_FIDELITY_MED);
    host->chip.update_prescale();
    host->chip.reset();

    // ADPCM-A channel 0 over bytes 0x000-0x1FF: the first half from region 0,
    // the second from region 1.
    auto w = [&](uint32_t bank, uint8_t reg, uint8_t v) {
        host->chip.write(bank * 2, reg);
        host->chip.write(bank * 2 + 1, v);
    };
    w(1, 0x01, 0x3F);
    w(1, 0x08, 0xDF);
    w(1, 0x10, 0x00);
    w(1, 0x18, 0x00);
    w(1, 0x20, 0x01);
    w(1, 0x28, 0x00);
    w(1, 0x00, 0x01);

    std::vector<uint8_t> nibbles(1024, 7);
    for (size_t i = 512; i < 1024; i += 2) nibbles[i] = 0;  // region 1: 0x07
    const auto ref = ymt::ref_adpcm_a(nibbles);
    ymfm::ym2610::output_data out[2];
    for (size_t i = 0; i < 3 * 1024; i++) {
        out[1].data[0] = out[1].data[1] = out[1].data[2] = 0x5A5A5A5A;
        host->chip.generate(out, 1);
        ASSERT_EQ(out[0].data[0], 15 * ref[i / 3]) << i;
        ASSERT_EQ(out[1].data[0], 0x5A5A5A5A) << "one output per call";
    }
    host->chip.generate(out, 1);
    EXPECT_EQ(host->chip.read(2), 0x01);
}

}  // namespace
