// YM2610 throughput with every channel busy: four FM channels with LFO
// vibrato and tremolo, three SSG channels with tone, noise and envelope, six
// ADPCM-A channels and ADPCM-B on repeat; and with nothing keyed on. Prints
// output frames per second, the factor over real time (8 MHz / 144 = 55,556
// frames a second) and the cost of one output frame.
//
// Usage: ym2610_bench [seconds of audio per run, default 20]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ymfm.h"

namespace {

struct bench_host final : ymfm::ymfm_interface {
    std::vector<uint8_t> rom;
    uint8_t ymfm_external_read(ymfm::access_class, uint32_t address) override {
        return rom[address & (rom.size() - 1)];
    }
};

void w(ymfm::ym2610 &chip, uint32_t bank, uint8_t reg, uint8_t value) {
    chip.write(bank * 2, reg);
    chip.write(bank * 2 + 1, value);
}

void setup(ymfm::ym2610 &chip) {
    w(chip, 0, 0x22, 0x08 | 3);  // LFO on
    const int slots[4] = {1, 2, 4, 5};
    const int fnums[4] = {0x269, 0x2B5, 0x30D, 0x41A};
    for (int i = 0; i < 4; i++) {
        const uint32_t bank = slots[i] / 3, c = slots[i] % 3;
        for (uint32_t op = 0; op < 16; op += 4) {
            w(chip, bank, static_cast<uint8_t>(0x30 + c + op), static_cast<uint8_t>(0x11 + op / 4));
            w(chip, bank, static_cast<uint8_t>(0x40 + c + op), static_cast<uint8_t>(0x10 + op));
            w(chip, bank, static_cast<uint8_t>(0x50 + c + op), 0x5F);
            w(chip, bank, static_cast<uint8_t>(0x60 + c + op), 0x85);
            w(chip, bank, static_cast<uint8_t>(0x70 + c + op), 0x02);
            w(chip, bank, static_cast<uint8_t>(0x80 + c + op), 0x24);
        }
        w(chip, bank, static_cast<uint8_t>(0xB0 + c), static_cast<uint8_t>(0x38 | (i * 2)));
        w(chip, bank, static_cast<uint8_t>(0xB4 + c), 0xC0 | 0x20 | 0x05);
        w(chip, bank, static_cast<uint8_t>(0xA4 + c), static_cast<uint8_t>(0x20 | (fnums[i] >> 8)));
        w(chip, bank, static_cast<uint8_t>(0xA0 + c), static_cast<uint8_t>(fnums[i]));
        w(chip, 0, 0x28, static_cast<uint8_t>(0xF0 | (slots[i] % 3) | (slots[i] >= 3 ? 4 : 0)));
    }
    // SSG: three tones, noise on A, envelope on C.
    const uint8_t ssg[] = {0x1C, 0x01, 0x80, 0x00, 0x40, 0x02, 0x05, 0x36,
                           0x0F, 0x0C, 0x10, 0x00, 0x04, 0x0E};
    for (uint8_t r = 0; r < sizeof ssg; r++) w(chip, 0, r, ssg[r]);
    // ADPCM-A: six channels over long stretches of the ROM.
    w(chip, 1, 0x01, 0x3F);
    for (uint8_t c = 0; c < 6; c++) {
        w(chip, 1, static_cast<uint8_t>(0x08 + c), 0xDF);
        w(chip, 1, static_cast<uint8_t>(0x10 + c), 0x00);
        w(chip, 1, static_cast<uint8_t>(0x18 + c), c);
        w(chip, 1, static_cast<uint8_t>(0x20 + c), 0xFF);
        w(chip, 1, static_cast<uint8_t>(0x28 + c), c);
    }
    w(chip, 1, 0x00, 0x3F);
    // ADPCM-B on repeat at three quarters of the output rate.
    const uint8_t b[][2] = {{0x11, 0xC0}, {0x12, 0x00}, {0x13, 0x00}, {0x14, 0xFF}, {0x15, 0x0F},
                            {0x19, 0x00}, {0x1A, 0xC0}, {0x1B, 0xC0}, {0x10, 0x90}};
    for (const auto &x : b) w(chip, 0, x[0], x[1]);
}

// Median output rate of three runs of the given number of frames, generated
// `block` outputs a call, with every channel busy or with nothing keyed on.
double measure(bench_host &host, uint32_t frames, uint32_t block, bool busy, int64_t &checksum) {
    std::vector<ymfm::ym2610::output_data> out(block);
    std::vector<double> rates;
    for (int run = 0; run < 3; run++) {
        ymfm::ym2610 chip(host);
        chip.set_fidelity(ymfm::OPN_FIDELITY_MED);
        chip.update_prescale();
        chip.reset();
        if (busy) setup(chip);
        auto t0 = std::chrono::steady_clock::now();
        for (uint32_t done = 0; done < frames; done += 1024) {
            // Keep every ADPCM-A channel playing: restart the ones that ended.
            uint8_t ended = chip.read(2) & 0x3F;
            if (ended) {
                w(chip, 0, 0x1C, ended);
                w(chip, 0, 0x1C, 0x00);
                w(chip, 1, 0x00, ended);
            }
            for (uint32_t i = 0; i < 1024; i += block) {
                chip.generate(out.data(), block);
                checksum += out[block - 1].data[0] + out[block - 1].data[2];
            }
        }
        auto t1 = std::chrono::steady_clock::now();
        rates.push_back(frames / std::chrono::duration<double>(t1 - t0).count());
    }
    std::sort(rates.begin(), rates.end());
    return rates[1];
}

}  // namespace

int main(int argc, char **argv) {
    double seconds = argc > 1 ? std::atof(argv[1]) : 20.0;
    if (!(seconds > 0)) {
        std::fprintf(stderr, "error: usage: ym2610_bench [seconds]\n");
        return 2;
    }
    const double rate = 8000000.0 / 144.0;
    const uint32_t frames = static_cast<uint32_t>(seconds * rate);

    bench_host host;
    host.rom.resize(1 << 20);
    uint32_t x = 1;
    for (uint8_t &v : host.rom) {
        x = x * 1664525u + 1013904223u;
        v = static_cast<uint8_t>(x >> 24);
    }
    // Busy at 1024 outputs a call and at one a call, as the program's sound
    // side calls it; then idle at one a call.
    const struct {
        const char *name;
        uint32_t block;
        bool busy;
    } cases[] = {{"busy", 1024, true}, {"busy", 1, true}, {"idle", 1, false}};
    for (const auto &c : cases) {
        int64_t checksum = 0;
        const double median = measure(host, frames, c.block, c.busy, checksum);
        std::printf("ym2610: %s, %4u a call: %.0f frames/s, %.1f x real time (%.0f frames/s), %.1f ns a"
                    " frame, median of 3 runs of %.1f s (checksum %lld)\n",
                    c.name, c.block, median, median / rate, rate, 1e9 / median, seconds,
                    static_cast<long long>(checksum));
    }
    return 0;
}
