// Operations on the YM2610's engine records (ym2610_parts.h), used by the chip
// class in ym2610.cpp.
#pragma once

#include <cstdint>

#include "ym2610_parts.h"

namespace ymfm {

class ymfm_interface;

// FM. Registers 0x30-0xB6 of bank b reach channel slots 3b to 3b + 2.
void fm_reset(fm_engine &fm, uint8_t channel_mask);
void fm_write_channel(fm_engine &fm, uint32_t bank, uint8_t address, uint8_t data);
void fm_write_lfo(fm_engine &fm, uint8_t data);
void fm_write_key(fm_engine &fm, uint8_t data);
void fm_write_mode(fm_engine &fm, uint8_t data);
// One output sample: adds the panned channel outputs to left and right.
void fm_clock(fm_engine &fm, int32_t &left, int32_t &right);

// SSG. Registers 0x00-0x0F of bank 0.
void ssg_reset(ssg_engine &ssg);
void ssg_write(ssg_engine &ssg, uint8_t address, uint8_t data);
// Runs the given number of ticks and returns the summed output of every tick
// (average) or of the last tick only.
int32_t ssg_run(ssg_engine &ssg, uint32_t ticks, bool average);

// ADPCM-A. Registers 0x00-0x2F of bank 1.
void adpcm_a_reset(adpcm_a_engine &a);
void adpcm_a_write(adpcm_a_engine &a, uint8_t address, uint8_t data);
void adpcm_a_clock(adpcm_a_engine &a, ymfm_interface &intf, adpcm_status &status,
                   int32_t &left, int32_t &right);

// ADPCM-B. Registers 0x10-0x1B of bank 0.
void adpcm_b_reset(adpcm_b_engine &b);
void adpcm_b_write(adpcm_b_engine &b, uint8_t address, uint8_t data);
void adpcm_b_clock(adpcm_b_engine &b, ymfm_interface &intf, adpcm_status &status,
                   int32_t &left, int32_t &right);

}  // namespace ymfm
