// Placeholder I/O ports until the port decoder is built: every port reads
// as all ones, writes are ignored and the watchdog never expires.
#include "memory/memory.h"

uint8_t port_read8(uint32_t) { return 0xFF; }
void port_write8(uint32_t, uint8_t) {}
void io_reset(int) {}
void set_input_state(const input_state *) {}
void watchdog_kick() {}
int watchdog_expired() { return 0; }
void rtc_set_fixed(int, int, int, int, int, int) {}
