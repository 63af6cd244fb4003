// The YM2610's four sound engines as plain state records: FM, SSG, ADPCM-A and
// ADPCM-B. The chip class in ymfm.h holds one of each; the free functions in
// ym2610_engines.h run them.
#pragma once

#include <cstdint>

namespace ymfm {

// ---------------------------------------------------------------------------
// FM (OPN core, six channel slots of which the channel mask enables some)

enum : uint8_t { EG_ATTACK = 0, EG_DECAY = 1, EG_SUSTAIN = 2, EG_RELEASE = 3, EG_HOLD = 4 };

struct fm_operator {
    int32_t att;         // envelope attenuation, 0 (loud) .. 0x3FF (silent)
    uint8_t state;       // EG_*
    uint8_t key;         // key-on line as last written
    uint8_t ssg_inv;     // SSG-EG output currently inverted
    uint8_t rate[4];     // effective rates 0-63 for attack, decay, sustain, release
    int32_t sustain;     // sustain level in attenuation units
    int32_t tl;          // total level in attenuation units
    int32_t level;       // heard envelope plus total level, before tremolo
    int32_t am_mask;     // all ones when tremolo applies
    uint8_t ssg;         // SSG-EG bits: 8 enable, 4 attack, 2 alternate, 1 hold
    uint8_t dt, mul, ks, ar, dr, sr, rr;
    uint16_t fnum;       // frequency source of this operator (the channel's, or its own in
    uint8_t block;       //   channel 3 special mode)
    uint8_t kc;          // key code 0-31 from block and F-number
};

struct fm_channel {
    fm_operator op[4];   // OP1, OP2, OP3, OP4 (logical order, not register order)
    // By operator, side by side so that the four advance together:
    uint32_t phase[4];   // 20-bit phase accumulator; the top 10 bits index the sine
    uint32_t step[4];    // phase increment per sample, without vibrato
    uint32_t pm_step[4]; // phase increment at the channel's current vibrato offset
    uint16_t fnum;
    uint8_t block;
    uint8_t latch;       // block / F-number high byte waiting for the low byte
    uint8_t alg, pms;
    uint8_t am_shift;    // right shift of the tremolo depth for the AM sensitivity
    uint8_t fb_shift;    // right shift of OP1's summed history for the feedback,
    int32_t fb_mask;     //   and all ones when there is feedback
    uint8_t enabled;     // present on this chip (channel mask)
    uint8_t resting;     // every operator released to silence
    uint8_t pm_key;      // vibrato offset pm_step was made for; 0xFF none
    int32_t hist[2];     // OP1's two previous outputs, for feedback
    int32_t mask_l, mask_r;  // all ones when the output goes to that side
};

struct fm_engine {
    fm_channel ch[6];
    uint16_t sp_fnum[3];  // channel 3 special-mode frequencies written at 0xA8-0xAA
    uint8_t sp_block[3];
    uint8_t sp_latch[3];
    uint8_t mode;         // register 0x27
    uint8_t lfo_on, lfo_rate;
    uint32_t lfo_div, lfo_step;  // step 0-127 of the LFO waveform
    uint32_t eg_div, eg_counter;
};

// ---------------------------------------------------------------------------
// SSG (three square-wave tones, noise, envelope), run in ticks of 16 input clocks

// The SSG's counters as absolute tick times: tones 0-2, noise, envelope.
enum : uint32_t { SSG_NOISE = 3, SSG_ENV = 4, SSG_COUNTERS = 5 };

struct ssg_engine {
    uint8_t regs[16];
    uint64_t now;                    // ticks run since reset
    uint64_t last[SSG_COUNTERS];     // tick at which each counter last fired (or restarted)
    uint64_t due[SSG_COUNTERS];      // tick at which it fires next; the envelope's is
                                     //   never while it holds
    uint64_t next;                   // the earliest due of the heard counters
    uint8_t heard;                   // bit per counter whose firings can change the
                                     //   output; the others are brought up to date
                                     //   only when they become heard
    uint32_t period[SSG_COUNTERS];   // ticks between firings
    int32_t out;                     // output of the current state
    uint8_t tone_out[3];
    uint32_t lfsr;
    uint8_t env_pos;                 // step 0-31 within the cycle
    uint8_t env_up;                  // counting upward in this cycle
    uint8_t env_hold;                // stopped at env_level
    uint8_t env_level;
};

// ---------------------------------------------------------------------------
// ADPCM: six ADPCM-A channels at a third of the output rate, one ADPCM-B channel

struct adpcm_a_channel {
    uint8_t playing;
    uint8_t at_end;       // the final nibble has been played
    uint8_t data;         // byte whose low nibble comes next
    uint32_t nibble;      // nibble address (byte address x 2 + 1 for the low nibble)
    uint32_t end;         // last byte address of the sample
    int32_t acc;          // 12-bit signed accumulator
    int32_t step_index;
    int32_t gain_l, gain_r;
};

struct adpcm_a_engine {
    adpcm_a_channel ch[6];
    uint8_t regs[0x30];
    uint32_t div;         // output counter modulo 3
    int32_t out_l, out_r; // mix of the six channels, held between nibbles
    uint8_t dirty;        // a register write changed the mix
};

struct adpcm_b_engine {
    uint8_t regs[0x10];   // registers 0x10-0x1F of bank 0
    uint8_t playing;
    uint8_t at_end;
    uint8_t data;
    uint32_t nibble, start, end;
    uint32_t pos;         // 16-bit position between the two newest samples
    int32_t acc, step;
    int32_t prev, cur;    // the two newest decoded samples
};

struct adpcm_status {
    uint8_t flags;        // bits 0-5 ADPCM-A channel ended, bit 7 ADPCM-B ended
    uint8_t mask;         // flags held clear by register 0x1C
};

}  // namespace ymfm
