// Bus slow paths: the devices behind null page entries (video registers,
// palette RAM, I/O ports, the bank register), and the access log that the
// verify mode records while the page tables are diverted.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include "memory/memory_internal.h"
#include "video/video.h"

// Handles the 68000 accesses that the page tables do not resolve, by sending each address to the
// video registers, the palette, the I/O ports or the bank register. Normally an access arrives
// here because its page entry is null. Between divert_pages and restore_pages all entries are
// null, so memory accesses come too: they are served from the shadow tables, fall back to the
// device decode where the shadow is null, and are appended to this log.
access_log native_access_log;

static bool in_video_block(uint32_t a) { return (a & 0xFE0000) == 0x3C0000; }
static bool in_palette(uint32_t a) { return a >= 0x400000 && a <= 0x7FFFFF; }
static bool in_ports(uint32_t a) { return a >= 0x300000 && a <= 0x3FFFFF; }

// Big-endian lanes: of the word 0x1234 the even address gets 0x12 and the odd one 0x34.
static uint8_t word_lane(uint16_t word, uint32_t a) { return (a & 1) ? uint8_t(word) : uint8_t(word >> 8); }

static uint8_t decode_read8(uint32_t a) {
    // Tested first because 0x3C0000-0x3DFFFF also lies inside the port range, which would
    // otherwise claim it.
    if (in_video_block(a)) return word_lane(video_reg_read(a & ~1u), a);
    if (in_palette(a)) return word_lane(palette_read(a & ~1u), a);
    if (in_ports(a)) return port_read8(a);
    return 0xFF;
}

static uint16_t decode_read16(uint32_t a) {
    if (in_video_block(a)) return video_reg_read(a);
    if (in_palette(a)) return palette_read(a);
    if (in_ports(a)) {
        const uint8_t hi = port_read8(a);  // the even byte is read first
        return uint16_t(hi << 8 | port_read8(a | 1));
    }
    return 0xFFFF;
}

// Images of up to 1 MB have nothing to switch, so the write is ignored. Otherwise the low three
// bits count: 0x0A selects bank 2, offset 0x200000, and the window pages are pointed there at
// once.
static void select_bank(uint32_t v) {
    if (map_settings.program_rom_size <= 0x100000) return;
    rom_bank_offset = (v & 7) * 0x100000;
    map_bank_window();
}

static bool is_bank_register(uint32_t a) { return a >= 0x2FFFF0 && a <= 0x2FFFFF; }

void io_write8(uint32_t a, uint8_t v) {
    if (in_video_block(a)) {
        // The byte goes out on both halves of the word: writing 0x12 stores 0x1212.
        video_reg_write(a & ~1u, uint16_t(v * 0x0101));
    } else if (in_palette(a)) {
        // The palette takes whole words, so a byte write merges with the current entry: 0xAB
        // written to the odd address of 0x1234 gives 0x12AB.
        const uint16_t old = palette_read(a & ~1u);
        const uint16_t word = (a & 1) ? uint16_t((old & 0xFF00) | v) : uint16_t((old & 0x00FF) | v << 8);
        palette_write(a & ~1u, word);
    } else if (in_ports(a)) {
        port_write8(a, v);
    } else if (is_bank_register(a)) {
        select_bank(v);
    }
}

void io_write16(uint32_t a, uint16_t v) {
    if (in_video_block(a)) {
        video_reg_write(a, v);
    } else if (in_palette(a)) {
        palette_write(a, v);
    } else if (in_ports(a)) {
        // The high byte goes to the even port first, the same order as in a word read.
        port_write8(a, uint8_t(v >> 8));
        port_write8(a | 1, uint8_t(v));
    } else if (is_bank_register(a)) {
        select_bank(v);
    }
}

static void log_access(uint8_t is_write, uint8_t size, uint32_t address, uint32_t value) {
    access_log &log = native_access_log;
    if (log.count == log.capacity) {
        // The count equals the capacity at 0 only before the first allocation, because
        // divert_pages resets the count but keeps the buffer. After that the buffer doubles: 4096,
        // 8192 and so on.
        const uint64_t capacity = log.count == 0 ? 4096 : log.count * 2;
        void *grown = std::realloc(log.records, capacity * sizeof(access_record));
        if (!grown) {
            // A verification without its full record would report false
            // differences; there is no way to go on honestly.
            std::fprintf(stderr, "error: out of memory for the bus access log\n");
            std::abort();
        }
        log.records = static_cast<access_record *>(grown);
        log.capacity = capacity;
    }
    log.records[log.count++] = access_record{is_write, size, address, value};
}

uint8_t bus_read8(uint32_t a) {
    // Outside a diversion only the device decode is needed, and nothing is logged.
    if (!pages_diverted) return decode_read8(a);
    const uint8_t *p = page_read_shadow[(a >> 16) & 0xFF];
    const uint8_t v = p ? p[a & 0xFFFF] : decode_read8(a);
    log_access(0, 1, a, v);
    return v;
}

uint16_t bus_read16(uint32_t a) {
    if (!pages_diverted) return decode_read16(a);
    const uint8_t *p = page_read_shadow[(a >> 16) & 0xFF];
    const uint32_t o = a & 0xFFFE;  // callers pass even addresses; never run past the page
    const uint16_t v = p ? uint16_t(p[o] << 8 | p[o + 1]) : decode_read16(a);
    log_access(0, 2, a, v);
    return v;
}

void bus_write8(uint32_t a, uint32_t value) {
    const uint8_t v = uint8_t(value);
    if (!pages_diverted) {
        io_write8(a, v);
        return;
    }
    // Logged before the write takes effect, with the value already cut to its size: 0x1234 is
    // recorded as 0x34.
    log_access(1, 1, a, v);
    if (uint8_t *p = page_write_shadow[(a >> 16) & 0xFF]) {
        p[a & 0xFFFF] = v;
        return;
    }
    io_write8(a, v);
}

void bus_write16(uint32_t a, uint32_t value) {
    const uint16_t v = uint16_t(value);
    if (!pages_diverted) {
        io_write16(a, v);
        return;
    }
    log_access(1, 2, a, v);
    if (uint8_t *p = page_write_shadow[(a >> 16) & 0xFF]) {
        const uint32_t o = a & 0xFFFE;  // callers pass even addresses; never run past the page
        p[o] = uint8_t(v >> 8);
        p[o + 1] = uint8_t(v);
        return;
    }
    io_write16(a, v);
}

// Starts a fresh log and moves the map into the shadows. Must not be called again before
// restore_pages: the second copy would overwrite the saved map with nulls.
void divert_pages() {
    native_access_log.count = 0;
    pages_diverted = 1;
    for (int i = 0; i < 256; i++) {
        page_read_shadow[i] = page_read[i];
        page_write_shadow[i] = page_write[i];
        page_read[i] = nullptr;
        page_write[i] = nullptr;
    }
}

// Copies the shadows back, so bank or lock changes made during the diversion stay in force. The
// records still belong to native_access_log; later logging overwrites or moves them, so the caller
// must use them before the next diversion and not free them.
uint64_t restore_pages(const access_record **log) {
    pages_diverted = 0;
    for (int i = 0; i < 256; i++) {
        page_read[i] = page_read_shadow[i];
        page_write[i] = page_write_shadow[i];
    }
    *log = native_access_log.records;
    return native_access_log.count;
}
