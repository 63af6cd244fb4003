// Sound timing: the Z80 catch-up behind the 68000, the chip's two timers on
// the Z80's clock, the sample ring and the calls the frame loop makes.
#include <climits>
#include <cstring>

#include "exec/exec.h"
#include "sound/sound_internal.h"

int64_t z80_clock;
int64_t samples_made;
ym_shadow_state ym_shadow;
int64_t timer_a_due = INT64_MAX;
int64_t timer_b_due = INT64_MAX;
stereo_frame sample_ring[SAMPLE_RING_FRAMES];
uint64_t sample_ring_read;
uint64_t sample_ring_fill;

namespace {

constexpr uint64_t ring_mask = SAMPLE_RING_FRAMES - 1;

// Moves an overflowed timer's due time past zc, all elapsed periods at once.
void timer_advance(int64_t &due, int64_t period, int64_t zc) { due += ((zc - due) / period + 1) * period; }

// A halted Z80 that no interrupt can wake spends 4 T-states and one R count
// a step and touches nothing else; its steps up to the first one that
// reaches the target or a timer's due time are taken at once, leaving the
// state that stepping them one by one would leave.
void skip_halted_steps(int64_t target) {
    int64_t limit = target;
    if (timer_a_due < limit) limit = timer_a_due;
    if (timer_b_due < limit) limit = timer_b_due;
    int64_t n = (limit - z80_clock + 3) / 4;
    if (n < 1) n = 1;
    z80.tstates += (uint64_t)(4 * n);
    z80.r = (uint8_t)((z80.r & 0x80) | ((z80.r + n) & 0x7F));
    z80.q = 0;
    z80.ei_delay = 0;
    z80_clock += 4 * n;
}

}  // namespace

int64_t timer_a_period() {
    const uint8_t *r = ym_shadow.register_mirror[0];
    return (1024 - ((int64_t)r[0x24] << 2 | (r[0x25] & 3))) * 72;
}

int64_t timer_b_period() {
    return (256 - (int64_t)ym_shadow.register_mirror[0][0x26]) * 1152;
}

// Runs after every Z80 step: the periods are only looked up on an overflow.
void ym_timers_update() {
    const int64_t zc = z80_clock;
    if (timer_a_due <= zc) {
        timer_advance(timer_a_due, timer_a_period(), zc);
        if (ym_shadow.timer_control & 0x04) ym_shadow.ym_timer_flags |= 1;
    }
    if (timer_b_due <= zc) {
        timer_advance(timer_b_due, timer_b_period(), zc);
        if (ym_shadow.timer_control & 0x08) ym_shadow.ym_timer_flags |= 2;
    }
}

void timer_control_write(uint8_t value) {
    const uint8_t old = ym_shadow.timer_control;
    const int64_t zc = z80_clock;
    if (value & 0x01) {
        if (!(old & 0x01)) timer_a_due = zc + timer_a_period();
    } else {
        timer_a_due = INT64_MAX;
    }
    if (value & 0x02) {
        if (!(old & 0x02)) timer_b_due = zc + timer_b_period();
    } else {
        timer_b_due = INT64_MAX;
    }
    if (value & 0x10) ym_shadow.ym_timer_flags &= (uint8_t)~1;
    if (value & 0x20) ym_shadow.ym_timer_flags &= (uint8_t)~2;
    ym_shadow.timer_control = value;
}

void z80_catch_up() {
    const int64_t target = cpu_state.cycle_count / 3;
    while (z80_clock < target) {
        // The timer flags drive INT as a level until the Z80 clears them.
        const uint8_t int_line = (ym_shadow.ym_timer_flags & 3) ? 1 : 0;
        z80.int_pending = int_line;
        if (z80.halted && !z80.nmi_pending && !(int_line && z80.iff1)) {
            skip_halted_steps(target);
        } else {
            const uint64_t before = z80.tstates;
            z80_step(&z80);
            z80_clock += (int64_t)(z80.tstates - before);
        }
        ym_timers_update();
    }
}

void sample_catch_up() {
    const int64_t target = z80_clock / Z80_CLOCKS_PER_SAMPLE;
    while (samples_made < target) {
        const uint64_t w = (sample_ring_read + sample_ring_fill) & ring_mask;
        uint64_t n = (uint64_t)(target - samples_made);
        if (n > SAMPLE_RING_FRAMES - w) n = SAMPLE_RING_FRAMES - w;
        ym_generate(sample_ring + w, n);
        samples_made += (int64_t)n;
        sample_ring_fill += n;
        if (sample_ring_fill > SAMPLE_RING_FRAMES) {
            // The oldest frames were overwritten: keep the newest ring-full.
            sample_ring_read = (sample_ring_read + sample_ring_fill) & ring_mask;
            sample_ring_fill = SAMPLE_RING_FRAMES;
        }
    }
}

int sound_init(const uint8_t *game_rom, uint64_t game_size, const uint8_t *system_rom,
               const uint8_t *const *sample_roms, const uint64_t *sample_sizes, int32_t sample_count) {
    if (ym_init(sample_roms, sample_sizes, sample_count) != 0) return -1;
    game_sound_rom = game_rom;
    game_sound_size = game_size;
    system_sound_rom = system_rom;
    sound_command = 0;
    sound_reply = 0;
    sound_reset();
    return 0;
}

void sound_reset() {
    z80_init(&z80);
    nmi_enabled = 0;
    command_pending = 0;
    std::memset(z80_ram, 0, sizeof z80_ram);
    std::memset(&ym_shadow, 0, sizeof ym_shadow);
    z80.mem_read = z80_read;
    z80.mem_write = z80_write;
    z80.port_in = z80_port_in;
    z80.port_out = z80_port_out;
    nmi_delivered = 0;
    z80.tstates = 0;
    z80_bank[0] = 0xF000;
    z80_bank[1] = 0xE000;
    z80_bank[2] = 0xC000;
    z80_bank[3] = 0x8000;
    timer_a_due = INT64_MAX;
    timer_b_due = INT64_MAX;
    z80_clock = cpu_state.cycle_count / 3;
    ym_reset();
    samples_made = z80_clock / Z80_CLOCKS_PER_SAMPLE;
}

void sound_sync() { z80_catch_up(); }

uint64_t sound_pull(stereo_frame *frames, uint64_t max_frames) {
    sample_catch_up();
    const uint64_t n = max_frames < sample_ring_fill ? max_frames : sample_ring_fill;
    const uint64_t first = n < SAMPLE_RING_FRAMES - sample_ring_read ? n : SAMPLE_RING_FRAMES - sample_ring_read;
    if (first) std::memcpy(frames, sample_ring + sample_ring_read, first * sizeof(stereo_frame));
    if (n > first) std::memcpy(frames + first, sample_ring, (n - first) * sizeof(stereo_frame));
    sample_ring_read = (sample_ring_read + n) & ring_mask;
    sample_ring_fill -= n;
    return n;
}

// Empty: the sound state is global and the chip adapter is kept until exit.
void sound_shutdown() {}
