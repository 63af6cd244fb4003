// Address decode, mirrors, the bank window, the vector page and the backup
// RAM lock, checked through the page tables as routines use them.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "memory/memory_internal.h"
#include "tests/memory/fake_devices.h"

namespace {

// Reads and writes the way a routine does: the live page entry first, the
// slow path when it is null.
uint16_t cpu_read16(uint32_t a) {
    // Keeps 24 address bits and clears bit 0. The largest offset is then 0xFFFE, so the second
    // byte stays inside the same 64 KB page.
    a &= 0xFFFFFE;
    if (const uint8_t *p = page_read[a >> 16]) return uint16_t(p[a & 0xFFFF] << 8 | p[(a & 0xFFFF) + 1]);
    return bus_read16(a);
}
uint8_t cpu_read8(uint32_t a) {
    a &= 0xFFFFFF;
    if (const uint8_t *p = page_read[a >> 16]) return p[a & 0xFFFF];
    return bus_read8(a);
}
void cpu_write16(uint32_t a, uint16_t v) {
    a &= 0xFFFFFE;
    // Read and write entries are separate: a ROM page has a read pointer but a null write pointer,
    // so a write to it goes to the slow path and is dropped there.
    if (uint8_t *p = page_write[a >> 16]) {
        p[a & 0xFFFF] = uint8_t(v >> 8);
        p[(a & 0xFFFF) + 1] = uint8_t(v);
        return;
    }
    bus_write16(a, v);
}

// SetUp prepares the system image and clears the RAM but builds no map. Each test calls boot with
// the image size it needs before touching an address, and may call it again for another size.
class MemoryMap : public ::testing::Test {
protected:
    std::vector<uint8_t> rom;
    std::vector<uint8_t> sys = std::vector<uint8_t>(0x20000);

    void SetUp() override {
        reset_fake_devices();
        // Starts with 0xC0, 0xC1 while the program image starts with 0x00, 0x01, so a read at
        // address 0 tells which of the two is mapped.
        for (size_t i = 0; i < sys.size(); i++) sys[i] = uint8_t(0xC0 ^ (i >> 8) ^ i);
        // Both RAM areas are globals that outlive a test, and map_reset keeps their contents, so
        // they are cleared here.
        std::memset(work_ram, 0, sizeof work_ram);
        std::memset(backup_ram, 0, sizeof backup_ram);
    }
    void boot(size_t rom_size, int32_t backup = 1) {
        // May move the image's storage. Page pointers from an earlier boot are stale until
        // map_init runs below.
        rom.assign(rom_size, 0);
        for (size_t i = 0; i < rom_size; i++) rom[i] = uint8_t((i >> 16) * 7 + i);
        map_config c{rom.data(), rom_size, sys.data(), backup};
        // An arbitrary starting value, so that finding INT64_MAX later proves map_init set it.
        watchdog_deadline = 12345;
        map_init(&c);
    }
    uint8_t *rom_at(size_t offset) { return rom.data() + offset; }
    uint8_t *sys_at(size_t offset) { return sys.data() + offset; }
};

// The table index is the top byte of the 24-bit address. Work RAM fills pages 0x10 to 0x1F with
// one 64 KB block, and the two system pages alternate from 0xC0, so 0xC2 shows the first again. A
// null entry means the slow path decides.
TEST_F(MemoryMap, AddressDecodeAndMirrors) {
    boot(0x500000);
    struct {
        uint32_t page;
        uint8_t *read, *write;
    } cases[] = {
        {0x00, vector_page, nullptr},        {0x01, rom_at(0x10000), nullptr},
        {0x0F, rom_at(0xF0000), nullptr},    {0x10, work_ram, work_ram},
        {0x17, work_ram, work_ram},          {0x1F, work_ram, work_ram},
        {0x20, rom_at(0x100000), nullptr},   {0x2F, rom_at(0x1F0000), nullptr},
        {0x30, nullptr, nullptr},            {0x3C, nullptr, nullptr},
        {0x40, nullptr, nullptr},            {0x7F, nullptr, nullptr},
        {0x80, nullptr, nullptr},            {0xBF, nullptr, nullptr},
        {0xC0, sys_at(0), nullptr},          {0xC1, sys_at(0x10000), nullptr},
        {0xC2, sys_at(0), nullptr},          {0xCF, sys_at(0x10000), nullptr},
        {0xD0, backup_ram, nullptr},         {0xDF, backup_ram, nullptr},
        {0xE0, nullptr, nullptr},            {0xFF, nullptr, nullptr},
    };
    for (auto &c : cases) {
        EXPECT_EQ(page_read[c.page], c.read) << std::hex << "read page " << c.page;
        EXPECT_EQ(page_write[c.page], c.write) << std::hex << "write page " << c.page;
    }
    EXPECT_EQ(watchdog_deadline, INT64_MAX);

    // Work RAM written in one mirror reads back in every other.
    cpu_write16(0x100010, 0xBEEF);
    EXPECT_EQ(cpu_read16(0x1F0010), 0xBEEF);
    EXPECT_EQ(cpu_read8(0x180011), 0xEF);
    // Undecoded space reads all ones and ignores writes.
    EXPECT_EQ(cpu_read8(0x800000), 0xFF);
    EXPECT_EQ(cpu_read16(0xE00000), 0xFFFF);
    cpu_write16(0xE00000, 0x1234);
    cpu_write16(0x000100, 0x1234);  // ROM
    EXPECT_EQ(cpu_read16(0xE00000), 0xFFFF);
    EXPECT_EQ(cpu_read16(0x000100), uint16_t(rom[0x100] << 8 | rom[0x101]));
    // None of the accesses above may have reached a device, including the ignored writes.
    EXPECT_TRUE(device_calls.empty());
}

// The overlay covers the first 0x80 bytes: 0x7E is the last word from the system image and 0x80
// the first from the program image. Switching it off points page 0 straight at the program image;
// map_reset switches it on again.
TEST_F(MemoryMap, VectorPageOverlay) {
    boot(0x500000);
    for (uint32_t a : {0x000000u, 0x000040u, 0x00007Eu})
        EXPECT_EQ(cpu_read16(a), uint16_t(sys[a] << 8 | sys[a + 1])) << std::hex << a;
    for (uint32_t a : {0x000080u, 0x001000u, 0x00FFFEu})
        EXPECT_EQ(cpu_read16(a), uint16_t(rom[a] << 8 | rom[a + 1])) << std::hex << a;
    select_vector_page(0);
    EXPECT_EQ(page_read[0], rom_at(0));
    EXPECT_EQ(cpu_read16(0x000000), uint16_t(rom[0] << 8 | rom[1]));
    select_vector_page(1);
    EXPECT_EQ(page_read[0], vector_page);
    select_vector_page(0);
    map_reset();
    EXPECT_EQ(page_read[0], vector_page);
}

// The window shows 1 MB plus the bank offset, and the four banks of a 5 MB image repeat: value 3
// shows 0x400000, and 4 wraps to 0x100000. Word and byte writes from 0x2FFFF0 to the end of the
// window all reach the register.
TEST_F(MemoryMap, BankWindowFiveMegabytes) {
    boot(0x500000);
    struct {
        uint32_t value;
        bool word;
        uint32_t address;
        size_t shows;
    } cases[] = {
        {0, true, 0x2FFFF0, 0x100000},   {1, true, 0x2FFFF0, 0x200000}, {3, true, 0x2FFFFE, 0x400000},
        {4, true, 0x2FFFF0, 0x100000},   {7, true, 0x2FFFF0, 0x400000}, {0x0009, true, 0x2FFFF0, 0x200000},
        {0x0A, false, 0x2FFFF7, 0x300000}, {0xFB, false, 0x2FFFFF, 0x400000}, {2, false, 0x2FFFF0, 0x300000},
    };
    for (auto &c : cases) {
        if (c.word)
            bus_write16(c.address, c.value);
        else
            bus_write8(c.address, c.value);
        // Three bits of the value are kept even where the window wraps: 7 reports 0x700000 while
        // the pages show 0x400000.
        EXPECT_EQ(current_bank(), (c.value & 7) * 0x100000u) << std::hex << c.address << " " << c.value;
        for (uint32_t i = 0; i < 16; i++)
            EXPECT_EQ(page_read[0x20 + i], rom_at(c.shows + i * 0x10000)) << std::hex << c.value << " page " << i;
    }
    // A write below the register does nothing.
    bus_write16(0x2FFFEE, 0);
    // Still bank 2 from the last case; had the write of 0 been decoded, this would read 0.
    EXPECT_EQ(current_bank(), 0x200000u);
    map_reset();
    EXPECT_EQ(current_bank(), 0u);
    EXPECT_EQ(page_read[0x20], rom_at(0x100000));
}

TEST_F(MemoryMap, BankWindowOneMegabyteShowsTheFirstMegabyte) {
    boot(0x100000);
    for (uint32_t i = 0; i < 16; i++) {
        EXPECT_EQ(page_read[0x20 + i], rom_at(i * 0x10000)) << i;
        // Page 0 is left out because it points at the vector page, a separate buffer, rather than
        // into the image.
        if (i) {
            EXPECT_EQ(page_read[i], page_read[0x20 + i]) << i;
        }
    }
    EXPECT_EQ(page_read[0x00], vector_page);  // page 0x20 still shows the image itself
    // With a single megabyte there is nothing to switch to, so the bank stays 0.
    bus_write16(0x2FFFF0, 1);
    EXPECT_EQ(current_bank(), 0u);
    EXPECT_EQ(page_read[0x20], rom_at(0));
}

// An image of eight pages fills sixteen by repeating, so page 8 shows offset 0 again. 0x18000
// bytes hold one whole page, which then appears everywhere.
TEST_F(MemoryMap, SmallImagesRepeat) {
    boot(0x80000);
    for (uint32_t i = 0; i < 8; i++) {
        EXPECT_EQ(page_read[8 + i], rom_at(i * 0x10000)) << i;
        EXPECT_EQ(page_read[0x28 + i], rom_at(i * 0x10000)) << i;
    }
    // An image that is not whole pages maps only its whole pages, so no
    // pointer reaches past its end.
    boot(0x18000);
    for (uint32_t i = 1; i < 16; i++) EXPECT_EQ(page_read[i], rom_at(0)) << i;
    for (uint32_t i = 0; i < 16; i++) EXPECT_EQ(page_read[0x20 + i], rom_at(0)) << i;
    // Half a page maps nothing, so reads give all ones. The vector overlay still answers at
    // address 0 until it is switched off.
    boot(0x8000);
    for (uint32_t i = 1; i < 16; i++) EXPECT_EQ(page_read[i], nullptr) << i;
    EXPECT_EQ(cpu_read16(0x000000), uint16_t(sys[0] << 8 | sys[1]));
    EXPECT_EQ(cpu_read16(0x000100), 0xFFFF);
    select_vector_page(0);
    EXPECT_EQ(cpu_read16(0x000000), 0xFFFF);
}

// The lock removes the write pointers and leaves the read pointers, so locked RAM stays readable.
// map_reset locks it again without clearing it.
TEST_F(MemoryMap, BackupRamLock) {
    boot(0x500000);
    cpu_write16(0xD00000, 0x1234);  // locked after start
    EXPECT_EQ(cpu_read16(0xD00000), 0x0000);
    set_backup_ram_lock(0);
    cpu_write16(0xD00000, 0x1234);
    EXPECT_EQ(cpu_read16(0xDF0000), 0x1234);  // mirrored
    cpu_write16(0x100000, 0x5678);
    map_reset();
    EXPECT_EQ(page_write[0xD0], nullptr);
    cpu_write16(0xD00000, 0xAAAA);
    EXPECT_EQ(cpu_read16(0xD00000), 0x1234);  // contents kept, write ignored
    EXPECT_EQ(cpu_read16(0x100000), 0x5678);
    set_backup_ram_lock(0);
    set_backup_ram_lock(1);
    EXPECT_EQ(page_write[0xDF], nullptr);

    // Without backup RAM the pages stay unmapped, and unlocking must not bring them in.
    boot(0x500000, 0);
    set_backup_ram_lock(0);
    for (int i = 0xD0; i <= 0xDF; i++) {
        EXPECT_EQ(page_read[i], nullptr);
        EXPECT_EQ(page_write[i], nullptr);
    }
    EXPECT_EQ(cpu_read16(0xD00000), 0xFFFF);
}

// peek16 takes the word at the even address, so 0x100001 reads 0x100000, and gives 0xFFFF for
// device pages without calling the device.
TEST_F(MemoryMap, Peek16ReadsMemoryOnly) {
    boot(0x500000);
    cpu_write16(0x100000, 0xCAFE);
    EXPECT_EQ(peek16(0x100001), 0xCAFE);
    EXPECT_EQ(peek16(0x0C100000), 0xCAFE);  // bits 24-31 ignored
    EXPECT_EQ(peek16(0x3C0000), 0xFFFF);
    EXPECT_EQ(peek16(0x400000), 0xFFFF);
    EXPECT_EQ(peek16(0x300000), 0xFFFF);
    EXPECT_TRUE(device_calls.empty());
    divert_pages();
    EXPECT_EQ(peek16(0x100000), 0xCAFE);  // reads the map in force
    const access_record *log;
    // Zero records: peeking during a diversion does not add to the access log.
    EXPECT_EQ(restore_pages(&log), 0u);
}

}  // namespace
