/*
 * Serves the m68k core's memory callbacks from one big-endian byte array that tests can also fill
 * and inspect directly. Reads fetch and then report through note; writes store first, so a hook
 * already sees the new contents. Addresses are cut to 24 bits for the array, while the log and
 * hook get them as the core passed them. Memory, log, switch and hook are shared globals, so clear
 * belongs before each independent test.
 */
#include "test_bus.h"

#include <cstring>

#include "m68k.h"

namespace test_bus {

uint8_t memory[1 << 24];
bool logging;
std::vector<access> log;
void (*hook)(const access&);

namespace {

uint32_t r16(uint32_t a) {
    // Drops bit 0 too, so an odd address reads the word containing it: 0x1001 yields bytes 0x1000
    // and 0x1001, and a + 1 stays inside the array.
    a &= 0xFFFFFE;
    return memory[a] << 8 | memory[a + 1];
}

void w16(uint32_t a, uint32_t v) {
    a &= 0xFFFFFE;
    memory[a] = (uint8_t)(v >> 8);
    memory[a + 1] = (uint8_t)v;
}

uint32_t note(kind what, int size, uint32_t address, uint32_t value) {
    access a{what, (uint8_t)size, address, value};
    if (logging) log.push_back(a);
    if (hook) hook(a);
    return value;
}

}  // namespace

void put16(uint32_t address, uint16_t value) { w16(address, value); }
uint16_t get16(uint32_t address) { return (uint16_t)r16(address); }
void put32(uint32_t address, uint32_t value) {
    w16(address, value >> 16);
    // Masked again in w16, so a long at 0xFFFFFE puts its low word at address 0.
    w16(address + 2, value);
}

void clear() {
    std::memset(memory, 0, sizeof memory);
    log.clear();
    logging = false;
    hook = nullptr;
}

}  // namespace test_bus

using namespace test_bus;

extern "C" {

unsigned int m68k_read_memory_8(unsigned int a) { return note(read_data, 1, a, memory[a & 0xFFFFFF]); }
unsigned int m68k_read_memory_16(unsigned int a) { return note(read_data, 2, a, r16(a)); }
unsigned int m68k_read_memory_32(unsigned int a) { return note(read_data, 4, a, r16(a) << 16 | r16(a + 2)); }
void m68k_write_memory_8(unsigned int a, unsigned int v) {
    memory[a & 0xFFFFFF] = (uint8_t)v;
    note(write_data, 1, a, v);
}
void m68k_write_memory_16(unsigned int a, unsigned int v) {
    w16(a, v);
    note(write_data, 2, a, v);
}
void m68k_write_memory_32(unsigned int a, unsigned int v) {
    w16(a, v >> 16);
    w16(a + 2, v);
    note(write_data, 4, a, v);
}
unsigned int m68k_read_immediate_16(unsigned int a) { return note(read_immediate, 2, a, r16(a)); }
unsigned int m68k_read_immediate_32(unsigned int a) { return note(read_immediate, 4, a, r16(a) << 16 | r16(a + 2)); }
unsigned int m68k_read_pcrelative_8(unsigned int a) { return note(read_pcrelative, 1, a, memory[a & 0xFFFFFF]); }
unsigned int m68k_read_pcrelative_16(unsigned int a) { return note(read_pcrelative, 2, a, r16(a)); }
unsigned int m68k_read_pcrelative_32(unsigned int a) {
    return note(read_pcrelative, 4, a, r16(a) << 16 | r16(a + 2));
}
// The disassembler reads bypass note and so leave the log unchanged.
unsigned int m68k_read_disassembler_16(unsigned int a) { return r16(a); }
unsigned int m68k_read_disassembler_32(unsigned int a) { return r16(a) << 16 | r16(a + 2); }

}  // extern "C"
