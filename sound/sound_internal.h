// The sound side's own state and steps, shared by its files (and its tests).
#pragma once
#include <cstdint>

#include "sound/sound.h"
#include "ymfm.h"
#include "z80.h"

// --- Z80 bus: memory map, ports and the two latches (z80_bus.cpp) ---

inline constexpr uint32_t SYSTEM_SOUND_SIZE = 0x20000;
inline constexpr uint32_t Z80_RAM_SIZE = 0x800;

extern z80_state z80;
extern uint8_t z80_ram[Z80_RAM_SIZE];
extern uint32_t z80_bank[4];
extern int32_t sound_rom_system;
extern const uint8_t *system_sound_rom;
extern const uint8_t *game_sound_rom;
extern uint64_t game_sound_size;
extern uint8_t sound_command;
extern uint8_t sound_reply;
extern int32_t nmi_enabled;
extern int32_t command_pending;
extern int32_t nmi_delivered;

uint8_t z80_read(void *user, uint16_t address);
void z80_write(void *user, uint16_t address, uint8_t value);
uint8_t z80_port_in(z80_state *state, uint8_t port);
void z80_port_out(z80_state *state, uint8_t port, uint8_t value);

// --- Timing: catch-up, chip timers and the sample ring (sound_timing.cpp) ---

struct ym_shadow_state {
    uint8_t address_latch[2];
    uint8_t register_mirror[2][256];
    uint8_t timer_control;
    uint8_t ym_timer_flags;
};

inline constexpr uint64_t SAMPLE_RING_FRAMES = 16384;
inline constexpr int64_t Z80_CLOCKS_PER_SAMPLE = 72;

extern int64_t z80_clock;
extern int64_t samples_made;
extern ym_shadow_state ym_shadow;
extern int64_t timer_a_due;
extern int64_t timer_b_due;
extern stereo_frame sample_ring[SAMPLE_RING_FRAMES];
extern uint64_t sample_ring_read;
extern uint64_t sample_ring_fill;

int64_t timer_a_period();
int64_t timer_b_period();
void z80_catch_up();
void ym_timers_update();
void timer_control_write(uint8_t value);
void sample_catch_up();

// --- The sound chip behind its host adapter (ym_adapter.cpp) ---

inline constexpr int32_t MAX_SAMPLE_REGIONS = 8;

struct sample_region_table {
    const uint8_t *pointers[MAX_SAMPLE_REGIONS];
    uint64_t sizes[MAX_SAMPLE_REGIONS];
    int32_t count;
};

class corvane_ym final : public ymfm::ymfm_interface {
public:
    corvane_ym();
    ~corvane_ym() override = default;
    uint8_t ymfm_external_read(ymfm::access_class type, uint32_t address) override;

    ymfm::ym2610 chip;
    sample_region_table sample_regions{};
};

extern corvane_ym *ym_instance;

// Returns 0, or -1 (with one "error: " line) when the chip cannot be built.
int ym_init(const uint8_t *const *pointers, const uint64_t *sizes, int32_t count);
void ym_reset();
void ym_write(uint32_t offset, uint8_t data);
uint8_t ym_read(uint32_t offset);
void ym_generate(stereo_frame *frames, uint64_t count);
// One chip output mixed to a stereo frame: SSG added to both sides, clamped.
stereo_frame ym_mix(int32_t left, int32_t right, int32_t ssg);
