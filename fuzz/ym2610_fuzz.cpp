// The YM2610 kit under random register writes, reads, timer expiries and
// output runs, with sample memory from the input: nothing it is asked may
// fault or overflow.
#include <vector>
#include "fuzz/fuzz_data.h"
#include "ymfm.h"

namespace {

struct sample_host : ymfm::ymfm_interface {
    std::string samples;
    uint8_t ymfm_external_read(ymfm::access_class, uint32_t address) override {
        return samples.empty() ? 0 : uint8_t(samples[address % samples.size()]);
    }
    ymfm::ymfm_engine_callbacks *engine() { return m_engine; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_data in{data, size};
    sample_host host;
    ymfm::ym2610 chip(host);
    chip.set_fidelity(ymfm::opn_fidelity(in.u8() % 3));
    chip.reset();
    ymfm::ym2610::output_data out[64];
    for (int op = 0; op < 400 && in.left; op++) {
        const uint8_t what = in.u8();
        switch (what % 8) {
        case 0: case 1: case 2: case 3: {
            const uint8_t bank = what >> 7;
            chip.write(bank * 2, in.u8());
            chip.write(bank * 2 + 1, in.u8());
            break;
        }
        case 4: chip.read(in.u8() % 4); break;
        case 5: host.engine()->engine_timer_expired(in.u8() & 1); break;
        case 6: host.samples.append(std::string(1 + in.u8(), char(in.u8()))); break;
        default: chip.generate(out, 1 + in.u8() % 64); break;
        }
    }
    chip.generate(out, 64);
    return 0;
}
