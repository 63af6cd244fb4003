// Shared pieces of the YM2610 tests: a sample-memory host, register helpers,
// reference ADPCM decoders and an encoder, the render tool runner and signal
// measurements.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ymfm.h"

namespace ymt {

constexpr double k_output_rate = 8000000.0 / 144.0;

// Sample memory served for the access classes it accepts; counts reads per class.
struct rom_host : ymfm::ymfm_interface {
    std::vector<uint8_t> rom;
    bool accept[ymfm::ACCESS_CLASSES] = {false, true, true, false};
    uint32_t reads[ymfm::ACCESS_CLASSES] = {};
    uint8_t ymfm_external_read(ymfm::access_class type, uint32_t address) override;
};

// Chip with the host and the output fidelity the program uses.
struct chip_fixture {
    rom_host host;
    ymfm::ym2610 chip{host};
    chip_fixture();
    void w(uint32_t bank, uint8_t reg, uint8_t value);
    std::vector<ymfm::ym2610::output_data> run(uint32_t n);
};

// FM channel slot c (0-5): one operator voice on algorithm 7 with only the
// operators in audible_ops (bit 0 = OP1 ... bit 3 = OP4) at total level 0.
struct fm_voice {
    int slot = 1;
    int alg = 7;
    int fb = 0;
    uint8_t audible_ops = 1;
    int fnum = 1038, block = 4, mul = 1;
    int ar = 31, dr = 0, sr = 0, sl = 0, rr = 15, ks = 0;
    uint8_t pan = 0xC0;  // register 0xB4 value (pan, AMS, PMS)
    uint8_t am_ops = 0;  // operators with AM on
};
// The writes (bank, register, value) that set the voice up, without key-on.
std::vector<uint32_t> fm_voice_writes(const fm_voice &v);
void apply_writes(chip_fixture &f, const std::vector<uint32_t> &writes);
std::string script_writes(const std::vector<uint32_t> &writes);
// Key-on register value for a slot with an operator mask.
uint8_t key_value(int slot, uint8_t ops);

// Reference ADPCM decoders from the chips' published algorithms.
std::vector<int32_t> ref_adpcm_a(const std::vector<uint8_t> &nibbles);
std::vector<int32_t> ref_adpcm_b(const std::vector<uint8_t> &nibbles);
// Greedy ADPCM-A encoder for 12-bit samples, two nibbles a byte, high first.
std::vector<uint8_t> encode_adpcm_a(const std::vector<int32_t> &samples);

// Render tool.
struct wav_data {
    std::vector<int32_t> left, right;
};
std::string scratch_path(const std::string &name);
bool write_file(const std::string &path, const std::string &text);
bool write_file(const std::string &path, const std::vector<uint8_t> &bytes);
// Writes the script, runs ym_render on it and reads the WAV back.
bool render_script(const std::string &name, const std::string &script, wav_data &out);

// Frequency from rising zero crossings of the signal less its mean, over
// samples [from, to).
double measure_frequency(const std::vector<int32_t> &x, size_t from, size_t to);
// Largest magnitude in each window of the given length.
std::vector<int32_t> window_peaks(const std::vector<int32_t> &x, size_t from, size_t to,
                                  size_t window);

}  // namespace ymt
