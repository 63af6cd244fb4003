// Memory map internals shared by the map, the bus slow paths and their tests.
#pragma once
#include <cstdint>
#include "memory/memory.h"

// While pages_diverted is set the shadows hold the machine's real map and
// page_read/page_write are all null; every map operation works on the map
// in force.
extern uint8_t *page_read_shadow[256];
extern uint8_t *page_write_shadow[256];
extern int32_t pages_diverted;

extern map_config map_settings;  // kept copy of what start-up passed
extern uint32_t rom_bank_offset; // (bank & 7) * 0x100000

extern uint8_t work_ram[0x10000];
extern uint8_t backup_ram[0x10000];
extern uint8_t vector_page[0x10000];

inline uint8_t **read_map() { return pages_diverted ? page_read_shadow : page_read; }
inline uint8_t **write_map() { return pages_diverted ? page_write_shadow : page_write; }

void map_bank_window();

// Device decode of a write, without recording.
void io_write8(uint32_t address, uint8_t value);
void io_write16(uint32_t address, uint16_t value);
