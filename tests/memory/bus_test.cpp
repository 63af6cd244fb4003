// The bus slow paths: decode order, byte lanes and the access log recorded
// while the page tables are diverted.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "memory/memory_internal.h"
#include "tests/memory/fake_devices.h"

namespace {

// Each test starts from a freshly initialised map over a 5 MB program image and a 128 KB system
// image, with the fake devices cleared.
class Bus : public ::testing::Test {
protected:
    std::vector<uint8_t> rom = std::vector<uint8_t>(0x500000);
    std::vector<uint8_t> sys = std::vector<uint8_t>(0x20000);
    void SetUp() override {
        reset_fake_devices();
        // Adding the 64 KB page number makes equal offsets in different pages differ: rom[0] is
        // 0x00 but rom[0x300000] is 0x30, so a read through the wrong bank shows up.
        for (size_t i = 0; i < rom.size(); i++) rom[i] = uint8_t(i * 3 + (i >> 16));
        for (size_t i = 0; i < sys.size(); i++) sys[i] = uint8_t(i ^ 0x5A);
        map_config c{rom.data(), rom.size(), sys.data(), 1};
        map_init(&c);
    }
    void TearDown() override {
        // A failed ASSERT can leave a test while the tables are still diverted. Restoring them
        // here keeps that state out of the next test.
        if (pages_diverted) {
            const access_record *log;
            restore_pages(&log);
        }
    }
};

using calls = std::vector<device_call>;

// Calls the slow paths directly and checks both the value and the exact device calls. Video
// registers are read as whole words at the even address and the byte is cut out: the fake word at
// 0x3C0006 is 0xB006, so byte 6 gives 0xB0 and byte 7 gives 0x06. Ports work the other way round:
// a word read is two byte reads, high byte first, so 0x320000 gives 0x40 and 0x41, joined as
// 0x4041.
TEST_F(Bus, ReadDecodeAndByteLanes) {
    struct {
        uint32_t address;
        int size;
        uint32_t expect;
        calls made;
    } cases[] = {
        {0x3C0006, 2, fake_video_word(0x3C0006), {{"video_read", 0x3C0006, 0}}},
        {0x3C0006, 1, uint32_t(fake_video_word(0x3C0006) >> 8), {{"video_read", 0x3C0006, 0}}},
        {0x3C0007, 1, uint32_t(fake_video_word(0x3C0006) & 0xFF), {{"video_read", 0x3C0006, 0}}},
        {0x3DFFFF, 1, uint32_t(fake_video_word(0x3DFFFE) & 0xFF), {{"video_read", 0x3DFFFE, 0}}},
        {0x3E0000, 1, fake_port_byte(0x3E0000), {{"port_read", 0x3E0000, 0}}},
        {0x3BFFFF, 1, fake_port_byte(0x3BFFFF), {{"port_read", 0x3BFFFF, 0}}},
        {0x300000, 1, fake_port_byte(0x300000), {{"port_read", 0x300000, 0}}},
        {0x320000,
         2,
         uint32_t(fake_port_byte(0x320000) << 8 | fake_port_byte(0x320001)),
         {{"port_read", 0x320000, 0}, {"port_read", 0x320001, 0}}},
        {0x400000, 2, 0, {{"palette_read", 0x400000, 0}}},
        {0x7FFFFF, 1, 0, {{"palette_read", 0x7FFFFE, 0}}},
        {0x800000, 1, 0xFF, {}},
        {0x2FFFF0, 2, 0xFFFF, {}},  // the bank register is write-only
        {0xE00000, 2, 0xFFFF, {}},
        {0x000000, 2, 0xFFFF, {}},  // slow paths never look at the tables
    };
    for (auto &c : cases) {
        // The log is emptied for each case, so an empty expected list proves that the access
        // reached no device.
        device_calls.clear();
        const uint32_t got = c.size == 1 ? bus_read8(c.address) : bus_read16(c.address);
        EXPECT_EQ(got, c.expect) << std::hex << c.address << " size " << c.size;
        EXPECT_EQ(device_calls, c.made) << std::hex << c.address << " size " << c.size;
    }
}

// Byte writes differ by device. A video register gets the byte on both lanes, 0x12 becoming
// 0x1212, while the palette word is read, merged and written back. Values wider than the access
// are cut: 0x10005 as a word is 0x0005, and 0x1FF as a byte is 0xFF.
TEST_F(Bus, WriteDecodeAndByteLanes) {
    // Known words make the kept half visible: 0xAB over the high byte of 0x1234 gives 0xAB34, over
    // the low byte 0x12AB.
    fake_palette[0] = 0x1234;
    fake_palette[1] = 0x1234;
    struct {
        uint32_t address;
        int size;
        uint32_t value;
        calls made;
    } cases[] = {
        {0x3C0002, 1, 0x12, {{"video_write", 0x3C0002, 0x1212}}},
        {0x3C0003, 1, 0x34, {{"video_write", 0x3C0002, 0x3434}}},
        {0x3C000C, 2, 0x10005, {{"video_write", 0x3C000C, 0x0005}}},
        {0x400000, 1, 0xAB, {{"palette_read", 0x400000, 0}, {"palette_write", 0x400000, 0xAB34}}},
        {0x400003, 1, 0xAB, {{"palette_read", 0x400002, 0}, {"palette_write", 0x400002, 0x12AB}}},
        {0x401000, 2, 0xBEEF, {{"palette_write", 0x401000, 0xBEEF}}},
        {0x320000, 2, 0x1234, {{"port_write", 0x320000, 0x12}, {"port_write", 0x320001, 0x34}}},
        {0x300001, 1, 0x1FF, {{"port_write", 0x300001, 0xFF}}},
        {0x3E0000, 1, 0x00, {{"port_write", 0x3E0000, 0x00}}},
        {0x800000, 2, 0x1234, {}},
        {0x000000, 2, 0x1234, {}},
        {0xD00000, 2, 0x1234, {}},
        {0x2FFFEE, 2, 0x0001, {}},
    };
    for (auto &c : cases) {
        device_calls.clear();
        if (c.size == 1)
            bus_write8(c.address, c.value);
        else
            bus_write16(c.address, c.value);
        EXPECT_EQ(device_calls, c.made) << std::hex << c.address << " size " << c.size;
    }
    EXPECT_EQ(fake_palette[0], 0xAB34);
    EXPECT_EQ(fake_palette[1], 0x12AB);
    // The write to 0xD00000 must leave backup RAM alone, and the one to 0x2FFFEE, just below the
    // bank register, must not select bank 1.
    EXPECT_EQ(backup_ram[0], 0);
    EXPECT_EQ(current_bank(), 0u);
}

TEST_F(Bus, DivertedAccessesAreRecordedAndStillTakeEffect) {
    // Unlocked before the diversion, so that the null write entry found at the end can come only
    // from the lock made during it.
    set_backup_ram_lock(0);
    uint8_t *const saved_read[] = {page_read[0x00], page_read[0x20], page_read[0xD0]};
    divert_pages();
    // With all live entries null, a routine that checks the page tables first falls through to the
    // slow paths, where its accesses are logged.
    for (int i = 0; i < 256; i++) {
        ASSERT_EQ(page_read[i], nullptr);
        ASSERT_EQ(page_write[i], nullptr);
    }
    bus_write16(0x100010, 0xBEEF);  // work RAM through the write shadow
    // Has to come before the vector-page switch below: here page 0 still shows the system image,
    // so the word is 0x5A5B.
    const uint16_t vec = bus_read16(0x000000);
    const uint8_t none = bus_read8(0x800000);
    const uint16_t video = bus_read16(0x3C0006);
    bus_write8(0x3C0003, 0x77);
    bus_write8(0x100011, 0x1EE);
    bus_write16(0x2FFFF0, 2);       // a bank switch stands after the diversion
    select_vector_page(0);          // so does a vector-page switch
    set_backup_ram_lock(1);         // and the lock
    // Read after the switch to bank 2. The window starts 1 MB into the image, so it shows offset
    // 0x300000 and the word is 0x3033.
    const uint16_t bank = bus_read16(0x200000);

    EXPECT_EQ(vec, uint16_t(sys[0] << 8 | sys[1]));
    EXPECT_EQ(none, 0xFF);
    EXPECT_EQ(video, fake_video_word(0x3C0006));
    EXPECT_EQ(bank, uint16_t(rom[0x300000] << 8 | rom[0x300001]));
    EXPECT_EQ(work_ram[0x10], 0xBE);
    EXPECT_EQ(work_ram[0x11], 0xEE);
    for (int i = 0; i < 256; i++) ASSERT_EQ(page_read[i], nullptr) << "map operations work on the shadows";

    const access_record *log = nullptr;
    const uint64_t n = restore_pages(&log);
    // Accesses are expected in call order with the value the caller passed, cut to the access
    // size: the video byte is logged as 0x77, not as the doubled 0x7777 that goes to the device.
    // The vector-page and lock calls are not bus accesses and leave no record.
    struct expected {
        uint8_t is_write, size;
        uint32_t address, value;
    } want[] = {
        {1, 2, 0x100010, 0xBEEF}, {0, 2, 0x000000, uint32_t(sys[0] << 8 | sys[1])},
        {0, 1, 0x800000, 0xFF},   {0, 2, 0x3C0006, fake_video_word(0x3C0006)},
        {1, 1, 0x3C0003, 0x77},   {1, 1, 0x100011, 0xEE},
        {1, 2, 0x2FFFF0, 0x0002}, {0, 2, 0x200000, uint32_t(rom[0x300000] << 8 | rom[0x300001])},
    };
    // Must be an ASSERT, because the loop below indexes want with n.
    ASSERT_EQ(n, std::size(want));
    for (size_t i = 0; i < n; i++) {
        EXPECT_EQ(log[i].is_write, want[i].is_write) << i;
        EXPECT_EQ(log[i].size, want[i].size) << i;
        EXPECT_EQ(log[i].address, want[i].address) << i;
        EXPECT_EQ(log[i].value, want[i].value) << i;
    }
    // Restoring brings back the map as changed meanwhile, not the pointers from before the
    // diversion: pages 0x00 and 0x20 differ from the saved ones, while 0xD0 keeps its read pointer
    // and loses its write pointer.
    EXPECT_EQ(page_read[0x00], rom.data());
    EXPECT_NE(page_read[0x00], saved_read[0]);
    EXPECT_EQ(page_read[0x20], rom.data() + 0x300000);
    EXPECT_NE(page_read[0x20], saved_read[1]);
    EXPECT_EQ(page_read[0xD0], saved_read[2]);
    EXPECT_EQ(page_write[0xD0], nullptr);
    EXPECT_EQ(page_write[0x10], work_ram);
}

TEST_F(Bus, LogGrowsByDoublingAndIsReused) {
    divert_pages();
    // One record more than 4096, so the buffer must have grown to 8192. The last address is
    // 0x100000 + 4096 = 0x101000, which also shows that growth kept the order.
    for (uint32_t i = 0; i < 4097; i++) bus_read8(0x100000 + i);
    const access_record *log = nullptr;
    ASSERT_EQ(restore_pages(&log), 4097u);
    EXPECT_EQ(native_access_log.capacity, 8192u);
    EXPECT_EQ(log[4096].address, 0x101000u);
    const access_record *first = log;

    // A second diversion counts from zero again but writes into the same buffer, so records from
    // an earlier restore are overwritten.
    divert_pages();
    bus_read8(0x800000);
    ASSERT_EQ(restore_pages(&log), 1u);
    EXPECT_EQ(log, first);
    EXPECT_EQ(log[0].address, 0x800000u);
    EXPECT_EQ(native_access_log.capacity, 8192u);
}

}  // namespace
