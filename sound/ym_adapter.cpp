// The YM2610 behind its host adapter corvane_ym: sample ROM reads for the two
// ADPCM engines and the calls the rest of the sound side makes on the chip.
#include <cstdio>
#include <exception>
#include <new>

#include "sound/sound_internal.h"

corvane_ym *ym_instance;

corvane_ym::corvane_ym() : chip(*this, 0x36) {}

// The sample ROMs form one address space, region 0 first.
uint8_t corvane_ym::ymfm_external_read(ymfm::access_class type, uint32_t address) {
    if (type != ymfm::ACCESS_ADPCM_A && type != ymfm::ACCESS_ADPCM_B) return 0;
    for (int32_t i = 0; i < sample_regions.count; i++) {
        if (address < sample_regions.sizes[i]) return sample_regions.pointers[i][address];
        address -= (uint32_t)sample_regions.sizes[i];
    }
    return 0;
}

int ym_init(const uint8_t *const *pointers, const uint64_t *sizes, int32_t count) {
    if (!ym_instance) {
        // The chip's construction may throw; the sound side reports it and
        // fails instead of letting it end the process without a word.
        try {
            ym_instance = new corvane_ym();
        } catch (const std::exception &e) {
            std::fprintf(stderr, "error: cannot set up the sound chip: %s\n", e.what());
            return -1;
        } catch (...) {
            std::fprintf(stderr, "error: cannot set up the sound chip: unknown failure\n");
            return -1;
        }
    }
    sample_region_table &regions = ym_instance->sample_regions;
    regions.count = count < MAX_SAMPLE_REGIONS ? count : MAX_SAMPLE_REGIONS;
    for (int32_t i = 0; i < regions.count; i++) {
        regions.pointers[i] = pointers[i];
        regions.sizes[i] = sizes[i];
    }
    ym_instance->chip.set_fidelity(ymfm::OPN_FIDELITY_MED);
    ym_instance->chip.update_prescale();
    ym_instance->chip.reset();
    return 0;
}

void ym_reset() {
    if (ym_instance) ym_instance->chip.reset();
}

void ym_write(uint32_t offset, uint8_t data) {
    if (ym_instance) ym_instance->chip.write(offset, data);
}

uint8_t ym_read(uint32_t offset) { return ym_instance ? ym_instance->chip.read(offset) : 0; }

stereo_frame ym_mix(int32_t left, int32_t right, int32_t ssg) {
    auto clamp = [](int32_t v) { return (int16_t)(v < -32768 ? -32768 : v > 32767 ? 32767 : v); };
    return {clamp(left + ssg), clamp(right + ssg)};
}

void ym_generate(stereo_frame *frames, uint64_t count) {
    if (!ym_instance) {
        for (uint64_t i = 0; i < count; i++) frames[i] = {0, 0};
        return;
    }
    ymfm::ym2610 &chip = ym_instance->chip;
    for (uint64_t i = 0; i < count; i++) {
        ymfm::ym2610::output_data out;
        chip.generate(&out, 1);
        frames[i] = ym_mix(out.data[0], out.data[1], out.data[2]);
    }
}
