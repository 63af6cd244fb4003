// Reader of the single-instruction 68000 test vectors (one file per
// instruction form, little-endian binary).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct vector_state {
    // D0-D7, A0-A6, USP, SSP, SR, PC; PC is 4 bytes past the instruction.
    uint32_t regs[19];
    uint32_t prefetch[2];
    std::vector<std::pair<uint32_t, uint16_t>> ram;  // even address, word
};

struct vector_case {
    std::string name;
    vector_state initial, final_state;
    uint32_t cycles;
    bool address_error;  // a transaction of kind 4 or 5
};

// Reads every case of one file; false when it cannot be read or is malformed.
bool read_vector_file(const std::string& path, std::vector<vector_case>& cases);
