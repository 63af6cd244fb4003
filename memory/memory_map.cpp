// The 68000 address map: read and write page tables over the 24-bit space,
// the program-ROM bank window, the vector page and the backup-RAM lock.
#include <cstdint>
#include <cstring>
#include "memory/memory_internal.h"

// Builds the page tables that turn the top address byte into a pointer to 64 KB of ROM or RAM, and
// changes them when a bank, the vector page or the backup-RAM lock is switched. map_init must run
// first, with the pages not diverted; it fills the fixed areas and then applies the same switch
// defaults as map_reset. Later switches go through read_map and write_map, so they reach the real
// map even during a diversion.
uint8_t *page_read[256];
uint8_t *page_write[256];
uint8_t *page_read_shadow[256];
uint8_t *page_write_shadow[256];
int32_t pages_diverted;

map_config map_settings;
uint32_t rom_bank_offset;

uint8_t work_ram[0x10000];
uint8_t backup_ram[0x10000];
uint8_t vector_page[0x10000];

// The image size the map may use: whole 64 KB pages only, so that no page
// pointer reaches past the end of a short or odd-sized image.
static uint64_t rom_pages_bytes() { return map_settings.program_rom_size & ~uint64_t(0xFFFF); }

static uint8_t *rom_at(uint64_t offset) { return const_cast<uint8_t *>(map_settings.program_rom_image) + offset; }

// Only the write entries go null: reads still see the RAM, while writes fall to the bus decode,
// which has no device there and drops them.
static void lock_backup_ram_pages() {
    uint8_t **w = write_map();
    for (int i = 0xD0; i <= 0xDF; i++) w[i] = nullptr;
}

// Bank 0, system vectors, backup RAM locked, watchdog disarmed.
static void reset_switches() {
    rom_bank_offset = 0;
    watchdog_deadline = INT64_MAX;
    map_bank_window();
    read_map()[0x00] = vector_page;
    lock_backup_ram_pages();
}

void map_init(const map_config *config) {
    // The structure is copied but the ROM images are not; page entries point into them, so they
    // must outlive the map.
    map_settings = *config;
    for (int i = 0; i < 256; i++) {
        page_read[i] = nullptr;
        page_write[i] = nullptr;
    }
    const uint64_t size = rom_pages_bytes();
    if (size != 0) {
        const uint64_t low = size < 0x100000 ? size : 0x100000;
        // A smaller ROM repeats through the first megabyte: with 0x80000 bytes, page 0x08 shows
        // offset 0 again.
        for (int i = 0x00; i <= 0x0F; i++) page_read[i] = rom_at((uint64_t(i) * 0x10000) % low);
    }
    for (int i = 0x10; i <= 0x1F; i++) {
        page_read[i] = work_ram;
        page_write[i] = work_ram;
    }
    uint8_t *sys = const_cast<uint8_t *>(map_settings.system_rom);
    // The two 64 KB halves of the system ROM alternate over the sixteen pages.
    for (int i = 0xC0; i <= 0xCF; i++) page_read[i] = sys + ((i & 1) ? 0x10000 : 0);
    if (map_settings.backup_present)
        for (int i = 0xD0; i <= 0xDF; i++) page_read[i] = backup_ram;

    // A nonzero rounded size means at least one full page, so this copy stays inside the image.
    if (size != 0)
        std::memcpy(vector_page, map_settings.program_rom_image, 0x10000);
    else
        std::memset(vector_page, 0xFF, sizeof vector_page);
    // Lays the system's first 128 bytes, 32 vectors of four bytes, over the game's; the rest of
    // the page stays the game's.
    std::memcpy(vector_page, map_settings.system_rom, 128);

    reset_switches();
}

void map_reset() { reset_switches(); }

// Banks count from the second megabyte and wrap at the image's end: with 0x300000 bytes, bank 2
// gives 0x200000 % 0x200000 = 0 and shows the same pages as bank 0. An image of up to 1 MB is
// repeated through the window instead.
void map_bank_window() {
    uint8_t **r = read_map();
    const uint64_t size = rom_pages_bytes();
    for (uint32_t i = 0; i < 16; i++) {
        if (size == 0)
            r[0x20 + i] = nullptr;
        else if (size > 0x100000)
            r[0x20 + i] = rom_at(0x100000 + uint32_t(rom_bank_offset + i * 0x10000) % (size - 0x100000));
        else
            r[0x20 + i] = rom_at((uint64_t(i) * 0x10000) % size);
    }
}

void select_vector_page(int system) {
    read_map()[0x00] = system ? vector_page : (rom_pages_bytes() ? rom_at(0) : nullptr);
}

void set_backup_ram_lock(int locked) {
    if (map_settings.backup_present && !locked) {
        uint8_t **w = write_map();
        for (int i = 0xD0; i <= 0xDF; i++) w[i] = backup_ram;
    } else {
        lock_backup_ram_pages();
    }
}

// Gives the byte offset, not the bank number: 0x200000 for bank 2.
uint32_t current_bank() { return rom_bank_offset; }

// Reads through the map in force without logging or touching a device; a null page gives 0xFFFF.
uint16_t peek16(uint32_t address) {
    const uint8_t *p = read_map()[(address >> 16) & 0xFF];
    if (!p) return 0xFFFF;
    const uint32_t o = address & 0xFFFE;
    return uint16_t(p[o] << 8 | p[o + 1]);
}

uint8_t *work_ram_ptr() { return work_ram; }
uint8_t *backup_ram_ptr() { return backup_ram; }
