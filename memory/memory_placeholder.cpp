// Placeholder memory map until the address map is built: nothing is mapped,
// every read gives all ones and writes are ignored.
#include "memory/memory.h"

uint8_t *page_read[256];
uint8_t *page_write[256];

void map_init(const map_config *) {}
void map_reset() {}
uint32_t current_bank() { return 0; }
uint16_t peek16(uint32_t) { return 0xFFFF; }
uint8_t bus_read8(uint32_t) { return 0xFF; }
uint16_t bus_read16(uint32_t) { return 0xFFFF; }
void bus_write8(uint32_t, uint32_t) {}
void bus_write16(uint32_t, uint32_t) {}
void divert_pages() {}
uint64_t restore_pages(const access_record **log) {
    *log = nullptr;
    return 0;
}
