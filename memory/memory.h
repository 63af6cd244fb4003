// Memory map and I/O: page tables over the 24-bit address space, bus slow
// paths, I/O ports, system latches, watchdog and calendar clock.
#pragma once
#include <cstdint>

struct input_state;

// --- Page tables and the address map (memory_map.cpp) ---

// Each entry points at a 64 KB page of 68000 memory (big-endian), or is null
// to send the access to a bus slow path.
extern uint8_t *page_read[256];
extern uint8_t *page_write[256];

struct map_config {
    const uint8_t *program_rom_image;  // 68000 byte order
    uint64_t program_rom_size;   // bytes, a nonzero multiple of 65,536
    const uint8_t *system_rom;   // 68000 byte order, 128 KB used
    int32_t backup_present;
};

void map_init(const map_config *config);
void map_reset();
uint32_t current_bank();
uint16_t peek16(uint32_t address);
uint8_t *work_ram_ptr();
uint8_t *backup_ram_ptr();

// Map switches thrown by the system latches.
void select_vector_page(int system);
void set_backup_ram_lock(int locked);

// --- Bus slow paths and the verify diversion (bus.cpp) ---

uint8_t bus_read8(uint32_t address);
uint16_t bus_read16(uint32_t address);
void bus_write8(uint32_t address, uint32_t value);
void bus_write16(uint32_t address, uint32_t value);

// One bus access recorded while the page tables are diverted.
struct access_record {
    uint8_t is_write;
    uint8_t size;  // bytes: 1 or 2
    uint32_t address;
    uint32_t value;
};

// While diverted, both page tables are empty and every access reaches a slow
// path, which appends it to native_access_log.
struct access_log {
    access_record *records;
    uint64_t count;
    uint64_t capacity;  // records
};
extern access_log native_access_log;

void divert_pages();
uint64_t restore_pages(const access_record **log);

// --- I/O ports and system latches (io_ports.cpp) ---

uint8_t port_read8(uint32_t address);
void port_write8(uint32_t address, uint8_t value);
void io_reset(int system_type);
void set_input_state(const input_state *state);

// --- Watchdog (watchdog.cpp) ---

// Clock at which the watchdog resets the machine; INT64_MAX while disarmed.
// The map's init and reset disarm it by storing INT64_MAX.
extern int64_t watchdog_deadline;
void watchdog_kick();
void watchdog_disarm();
int watchdog_expired();

// --- Calendar clock (rtc.cpp) ---

void rtc_set_fixed(int year, int month, int day, int hour, int minute, int second);
