// A flat 16 MB memory behind the kit's callbacks, with an optional log of
// every access and a hook that runs inside each callback.
#pragma once

#include <cstdint>
#include <vector>

namespace test_bus {

enum kind : uint8_t { read_data, write_data, read_immediate, read_pcrelative, read_disassembler };

struct access {
    kind what;
    uint8_t size;  // bytes
    uint32_t address;
    uint32_t value;
};

extern uint8_t memory[1 << 24];
extern bool logging;
extern std::vector<access> log;
// Called after every access the kit makes (not the disassembler's).
extern void (*hook)(const access&);

void put16(uint32_t address, uint16_t value);
uint16_t get16(uint32_t address);
void put32(uint32_t address, uint32_t value);
void clear();  // memory to zero, log empty, logging off, no hook

}  // namespace test_bus
