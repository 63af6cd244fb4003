// FM engine of the YM2610: operators with phase and envelope generators, the
// eight algorithms, feedback, LFO and channel 3 special mode.
#include <cstring>

#include "ym2610_engines.h"
#include "ym2610_tables.h"

namespace ymfm {

namespace {

// Samples per LFO step for LFO rates 0-7: the chip steps one sample sooner than
// the published periods of 109, 78, 72, 68, 63, 45, 9 and 6 samples (3.98 Hz to
// 72.2 Hz over 128 steps).
constexpr uint32_t k_lfo_period[8] = {108, 77, 71, 67, 62, 44, 8, 5};
// Right shift of the tremolo depth for AM sensitivity 0-3 (0 dB, 1.4, 5.9, 11.8 dB).
constexpr uint32_t k_ams_shift[4] = {31, 3, 1, 0};
// Register slot order (+0, +4, +8, +C) is OP1, OP3, OP2, OP4.
constexpr int k_slot_op[4] = {0, 2, 1, 3};
// Special-mode frequency register (0xA8 + i) used by OP1, OP2 and OP3.
constexpr int k_special_index[3] = {1, 2, 0};

uint8_t key_code(uint32_t fnum, uint32_t block) {
    uint32_t f11 = (fnum >> 10) & 1, f10 = (fnum >> 9) & 1, f9 = (fnum >> 8) & 1,
             f8 = (fnum >> 7) & 1;
    uint32_t n3 = (f11 & (f10 | f9 | f8)) | ((f11 ^ 1) & f10 & f9 & f8);
    return static_cast<uint8_t>((block << 2) | (f11 << 1) | n3);
}

inline uint32_t phase_step(uint32_t fnum, uint32_t block, const fm_operator &op) {
    int32_t base = static_cast<int32_t>((fnum << block) >> 1);
    int32_t d = g_detune[op.dt & 3][op.kc];
    base += (op.dt & 4) ? -d : d;
    base &= 0x1FFFF;  // a negative detune at the bottom wraps to a high pitch, as on the chip
    return op.mul ? static_cast<uint32_t>(base) * op.mul : static_cast<uint32_t>(base) >> 1;
}

void update_operator(fm_channel &ch, int i) {
    fm_operator &op = ch.op[i];
    op.kc = key_code(op.fnum, op.block);
    uint32_t ksr = op.kc >> (3 - op.ks);
    auto rate = [ksr](uint32_t r) -> uint8_t {
        if (!r) return 0;
        uint32_t v = 2 * r + ksr;
        return static_cast<uint8_t>(v > 63 ? 63 : v);
    };
    op.rate[EG_ATTACK] = rate(op.ar);
    op.rate[EG_DECAY] = rate(op.dr);
    op.rate[EG_SUSTAIN] = rate(op.sr);
    uint32_t rr = 4u * op.rr + 2 + ksr;
    op.rate[EG_RELEASE] = static_cast<uint8_t>(rr > 63 ? 63 : rr);
    ch.step[i] = phase_step(op.fnum, op.block, op);
}

void update_frequencies(fm_engine &fm, int c) {
    fm_channel &ch = fm.ch[c];
    ch.pm_key = 0xFF;
    bool special = c == 2 && (fm.mode & 0xC0);
    for (int i = 0; i < 4; i++) {
        fm_operator &op = ch.op[i];
        if (special && i < 3) {
            op.fnum = fm.sp_fnum[k_special_index[i]];
            op.block = fm.sp_block[k_special_index[i]];
        } else {
            op.fnum = ch.fnum;
            op.block = ch.block;
        }
        update_operator(ch, i);
    }
}

void key_on(fm_channel &ch, int i) {
    fm_operator &op = ch.op[i];
    if (op.key) return;
    op.key = 1;
    ch.phase[i] = 0;
    op.ssg_inv = (op.ssg & 8) ? (op.ssg >> 2) & 1 : 0;
    if (op.rate[EG_ATTACK] >= 62) {
        op.att = 0;
        op.state = EG_DECAY;
    } else {
        op.state = EG_ATTACK;
    }
}

void key_off(fm_operator &op) {
    if (!op.key) return;
    op.key = 0;
    if (op.ssg_inv) {
        // Release continues from the level that was heard.
        op.att = 0x200 - (op.att < 0x200 ? op.att : 0x200);
        op.ssg_inv = 0;
    }
    op.state = EG_RELEASE;
}

// SSG-EG: the envelope runs four times as fast and turns at attenuation 0x200,
// where it restarts, reverses or holds.
void ssg_eg_turn(fm_operator &op) {
    if (op.ssg & 1) {
        if (op.ssg & 2) op.ssg_inv ^= 1;
        op.att = op.ssg_inv ? 0x200 : 0x3FF;
        op.state = EG_HOLD;
        return;
    }
    if (op.ssg & 2) op.ssg_inv ^= 1;
    if (op.rate[EG_ATTACK] >= 62) {
        op.att = 0;
        op.state = EG_DECAY;
    } else {
        op.state = EG_ATTACK;
    }
}

inline void attack_step(fm_operator &op, uint32_t rate, int32_t inc) {
    if (rate >= 62) {
        op.att = 0;
    } else if (inc) {
        op.att += (~op.att * inc) >> 4;
    }
    if (op.att <= 0) {
        op.att = 0;
        op.state = EG_DECAY;
    }
}

void eg_step_ssg(fm_operator &op, uint32_t counter) {
    if (op.state == EG_HOLD) return;
    if (op.state != EG_ATTACK && op.state != EG_RELEASE && op.att >= 0x200) ssg_eg_turn(op);
    if (op.state == EG_DECAY && op.att >= op.sustain) op.state = EG_SUSTAIN;
    if (op.state == EG_HOLD) return;

    const uint32_t r = op.rate[op.state];
    const uint32_t shift = g_eg_shift[r];
    if (counter & ((1u << shift) - 1)) return;
    const int32_t inc = g_eg_inc[r][(counter >> shift) & 7];
    if (op.state == EG_ATTACK) {
        attack_step(op, r, inc);
        return;
    }
    if (op.att < 0x200)
        op.att += 4 * inc;
    else if (op.state == EG_RELEASE)
        op.att = 0x3FF;
    if (op.att > 0x3FF) op.att = 0x3FF;
}

// One envelope clock. Without SSG-EG an operator never holds, so only the
// decay-to-sustain turn comes before its rate's counter test.
inline void eg_step(fm_operator &op, uint32_t counter) {
    if (op.ssg & 8) {
        eg_step_ssg(op, counter);
        return;
    }
    if (op.state == EG_DECAY && op.att >= op.sustain) op.state = EG_SUSTAIN;
    const uint32_t r = op.rate[op.state];
    const uint32_t shift = g_eg_shift[r];
    if (counter & ((1u << shift) - 1)) return;
    const int32_t inc = g_eg_inc[r][(counter >> shift) & 7];
    if (op.state == EG_ATTACK) {
        attack_step(op, r, inc);
        return;
    }
    op.att += inc;
    if (op.att > 0x3FF) op.att = 0x3FF;
}

// The heard envelope (inverted by SSG-EG) plus the total level; refreshed
// whenever one of them changes, so that a sample only adds the tremolo.
inline void refresh_level(fm_operator &op) {
    int32_t e = op.att;
    if (op.ssg_inv) e = 0x200 - (e < 0x200 ? e : 0x200);
    op.level = e + op.tl;
}

inline int32_t op_level(const fm_operator &op, int32_t am) {
    const int32_t e = op.level + (am & op.am_mask);
    return e > 0x3FF ? 0x3FF : e;
}

// Released to silence: the envelope stays at the bottom until a key-on, which
// also restarts the phase, so such an operator needs no work at all.
inline bool at_rest(const fm_operator &op) {
    return op.state == EG_RELEASE && op.att >= 0x3FF;
}

// One operator: sine of the phase plus modulation (10-bit phase units), scaled by
// the attenuation in the log domain; 14-bit signed result.
inline int32_t op_out(uint32_t phase, int32_t mod, int32_t level) {
    const uint32_t idx = ((phase >> 10) + static_cast<uint32_t>(mod)) & 0x3FF;
    const int32_t v = g_op_pow[g_sine_log[idx & 0x1FF] + (static_cast<uint32_t>(level) << 2)];
    return (idx & 0x200) ? -v : v;
}

}  // namespace

void fm_reset(fm_engine &fm, uint8_t channel_mask) {
    std::memset(&fm, 0, sizeof fm);
    for (int c = 0; c < 6; c++) {
        fm_channel &ch = fm.ch[c];
        ch.enabled = (channel_mask >> c) & 1;
        ch.mask_l = ch.mask_r = -1;  // both outputs on at power-on
        ch.am_shift = static_cast<uint8_t>(k_ams_shift[0]);
        ch.fb_shift = 10;
        for (fm_operator &op : ch.op) {
            op.att = 0x3FF;
            op.state = EG_RELEASE;
            refresh_level(op);
        }
        ch.resting = 1;
        update_frequencies(fm, c);
    }
}

void fm_write_lfo(fm_engine &fm, uint8_t data) {
    fm.lfo_on = (data >> 3) & 1;
    fm.lfo_rate = data & 7;
    if (!fm.lfo_on) {
        fm.lfo_div = 0;
        fm.lfo_step = 0;
    }
}

void fm_write_mode(fm_engine &fm, uint8_t data) {
    bool was = (fm.mode & 0xC0) != 0;
    fm.mode = data;
    if (was != ((data & 0xC0) != 0)) update_frequencies(fm, 2);
}

void fm_write_key(fm_engine &fm, uint8_t data) {
    uint32_t sel = data & 7;
    if ((sel & 3) == 3) return;
    fm_channel &ch = fm.ch[(sel & 3) + (sel >> 2) * 3];
    if (!ch.enabled) return;
    for (int i = 0; i < 4; i++) {
        if ((data >> (4 + i)) & 1)
            key_on(ch, i);
        else
            key_off(ch.op[i]);
        refresh_level(ch.op[i]);
    }
    ch.resting = at_rest(ch.op[0]) && at_rest(ch.op[1]) && at_rest(ch.op[2]) && at_rest(ch.op[3]);
}

// Per operator (slot in bits 2-3): 0x30 detune and multiple, 0x40 total
// level, 0x50 key scale and attack, 0x60 AM enable and decay, 0x70 sustain
// rate, 0x80 sustain level and release, 0x90 SSG envelope. Per channel:
// 0xA0 frequency low, 0xA4 block and frequency high (latched until 0xA0),
// 0xA8-0xAE slot 2's special-mode frequencies, 0xB0 feedback and algorithm,
// 0xB4 pan, AM and PM sensitivity.
void fm_write_channel(fm_engine &fm, uint32_t bank, uint8_t address, uint8_t data) {
    uint32_t c = address & 3;
    if (c == 3) return;
    if ((address & 0xF8) == 0xA8) {
        // Channel 3's special-mode frequencies, whatever slot their low bits
        // name; bank 1 has none.
        if (bank != 0) return;
        if (address & 4) {
            fm.sp_latch[c] = data & 0x3F;
        } else {
            fm.sp_fnum[c] = static_cast<uint16_t>(((fm.sp_latch[c] & 7) << 8) | data);
            fm.sp_block[c] = (fm.sp_latch[c] >> 3) & 7;
            update_frequencies(fm, 2);
        }
        return;
    }
    int ci = static_cast<int>(c + 3 * bank);
    fm_channel &ch = fm.ch[ci];
    if (!ch.enabled) return;

    if (address < 0xA0) {
        const int oi = k_slot_op[(address >> 2) & 3];
        fm_operator &op = ch.op[oi];
        ch.pm_key = 0xFF;
        switch (address & 0xF0) {
        case 0x30:
            op.dt = (data >> 4) & 7;
            op.mul = data & 15;
            ch.step[oi] = phase_step(op.fnum, op.block, op);
            break;
        case 0x40:
            op.tl = (data & 0x7F) << 3;
            refresh_level(op);
            break;
        case 0x50:
            op.ks = data >> 6;
            op.ar = data & 31;
            update_operator(ch, oi);
            break;
        case 0x60:
            op.am_mask = (data & 0x80) ? -1 : 0;
            op.dr = data & 31;
            update_operator(ch, oi);
            break;
        case 0x70:
            op.sr = data & 31;
            update_operator(ch, oi);
            break;
        case 0x80: {
            uint32_t sl = data >> 4;
            op.sustain = static_cast<int32_t>((sl == 15 ? 31 : sl) << 5);
            op.rr = data & 15;
            update_operator(ch, oi);
            break;
        }
        case 0x90:
            op.ssg = data & 15;
            if (!(op.ssg & 8)) {
                op.ssg_inv = 0;
                if (op.state == EG_HOLD) op.state = EG_SUSTAIN;
            }
            refresh_level(op);
            break;
        }
        return;
    }

    switch (address & 0xFC) {
    case 0xA0:
        ch.fnum = static_cast<uint16_t>(((ch.latch & 7) << 8) | data);
        ch.block = (ch.latch >> 3) & 7;
        update_frequencies(fm, ci);
        break;
    case 0xA4: ch.latch = data & 0x3F; break;
    case 0xB0:
        ch.fb_shift = static_cast<uint8_t>(10 - ((data >> 3) & 7));
        ch.fb_mask = (data & 0x38) ? -1 : 0;
        ch.alg = data & 7;
        break;
    case 0xB4:
        ch.mask_l = (data & 0x80) ? -1 : 0;
        ch.mask_r = (data & 0x40) ? -1 : 0;
        ch.am_shift = static_cast<uint8_t>(k_ams_shift[(data >> 4) & 3]);
        ch.pms = data & 7;
        break;
    }
}

void fm_clock(fm_engine &fm, int32_t &left, int32_t &right) {
    if (fm.lfo_on && ++fm.lfo_div >= k_lfo_period[fm.lfo_rate]) {
        fm.lfo_div = 0;
        fm.lfo_step = (fm.lfo_step + 1) & 127;
    }
    const uint32_t s = fm.lfo_step;
    const int32_t am = static_cast<int32_t>(((s & 0x40) ? (s & 0x3F) ^ 0x3F : (s & 0x3F)) << 1);
    const uint32_t p = s >> 2;
    const uint32_t pm_height = (p & 8) ? 15 - (p & 15) : (p & 7);
    const bool pm_down = (p & 16) != 0;

    // The envelopes step at every third sample.
    if (++fm.eg_div == 3) {
        fm.eg_div = 0;
        fm.eg_counter++;
        for (fm_channel &ch : fm.ch) {
            if (!ch.enabled || ch.resting) continue;
            fm_operator *op = ch.op;
            for (int i = 0; i < 4; i++) {
                eg_step(op[i], fm.eg_counter);
                refresh_level(op[i]);
            }
            ch.resting = at_rest(op[0]) && at_rest(op[1]) && at_rest(op[2]) && at_rest(op[3]);
        }
    }

    for (fm_channel &ch : fm.ch) {
        if (!ch.enabled) continue;
        // Every operator silent: OP1's output, and so its feedback history,
        // went to 0 well before its envelope reached the bottom.
        if (ch.resting) continue;
        fm_operator *op = ch.op;

        const int32_t ch_am = am >> ch.am_shift;
        const int32_t l1 = op_level(op[0], ch_am), l2 = op_level(op[1], ch_am),
                      l3 = op_level(op[2], ch_am), l4 = op_level(op[3], ch_am);

        const int32_t fbmod = ((ch.hist[0] + ch.hist[1]) >> ch.fb_shift) & ch.fb_mask;
        const int32_t o1 = op_out(ch.phase[0], fbmod, l1);
        ch.hist[1] = ch.hist[0];
        ch.hist[0] = o1;
        int32_t o2, o3, o4, out;
        // Operators 1-4 are op[0]-op[3]; operator 1 also feeds itself back.
        switch (ch.alg) {
        case 0:  // 1->2->3->4->out
            o2 = op_out(ch.phase[1], o1 >> 1, l2);
            o3 = op_out(ch.phase[2], o2 >> 1, l3);
            out = op_out(ch.phase[3], o3 >> 1, l4);
            break;
        case 1:  // (1+2)->3->4->out
            o2 = op_out(ch.phase[1], 0, l2);
            o3 = op_out(ch.phase[2], (o1 + o2) >> 1, l3);
            out = op_out(ch.phase[3], o3 >> 1, l4);
            break;
        case 2:  // (1 + 2->3)->4->out
            o2 = op_out(ch.phase[1], 0, l2);
            o3 = op_out(ch.phase[2], o2 >> 1, l3);
            out = op_out(ch.phase[3], (o1 + o3) >> 1, l4);
            break;
        case 3:  // (1->2 + 3)->4->out
            o2 = op_out(ch.phase[1], o1 >> 1, l2);
            o3 = op_out(ch.phase[2], 0, l3);
            out = op_out(ch.phase[3], (o2 + o3) >> 1, l4);
            break;
        case 4:  // 1->2 + 3->4 -> out
            o2 = op_out(ch.phase[1], o1 >> 1, l2);
            o3 = op_out(ch.phase[2], 0, l3);
            o4 = op_out(ch.phase[3], o3 >> 1, l4);
            out = o2 + o4;
            break;
        case 5:  // 1->2 + 1->3 + 1->4 -> out
            o2 = op_out(ch.phase[1], o1 >> 1, l2);
            o3 = op_out(ch.phase[2], o1 >> 1, l3);
            o4 = op_out(ch.phase[3], o1 >> 1, l4);
            out = o2 + o3 + o4;
            break;
        case 6:  // 1->2 + 3 + 4 -> out
            o2 = op_out(ch.phase[1], o1 >> 1, l2);
            o3 = op_out(ch.phase[2], 0, l3);
            o4 = op_out(ch.phase[3], 0, l4);
            out = o2 + o3 + o4;
            break;
        default:  // 7: 1 + 2 + 3 + 4 -> out
            o2 = op_out(ch.phase[1], 0, l2);
            o3 = op_out(ch.phase[2], 0, l3);
            o4 = op_out(ch.phase[3], 0, l4);
            out = o1 + o2 + o3 + o4;
            break;
        }
        // The carriers add without clipping; only the chip's output is limited.
        left += out & ch.mask_l;
        right += out & ch.mask_r;

        if (ch.pms && pm_height) {
            // The vibrato offset changes every 4 LFO steps: recompute the
            // increments only then.
            const uint8_t key = static_cast<uint8_t>(ch.pms << 4 | pm_down << 3 | pm_height);
            if (key != ch.pm_key) {
                ch.pm_key = key;
                for (int i = 0; i < 4; i++) {
                    int32_t d = g_pm[ch.pms][pm_height][op[i].fnum >> 4];
                    uint32_t f = static_cast<uint32_t>(op[i].fnum + (pm_down ? -d : d));
                    ch.pm_step[i] = phase_step(f, op[i].block, op[i]);
                }
            }
            for (int i = 0; i < 4; i++) ch.phase[i] = (ch.phase[i] + ch.pm_step[i]) & 0xFFFFF;
        } else {
            for (int i = 0; i < 4; i++) ch.phase[i] = (ch.phase[i] + ch.step[i]) & 0xFFFFF;
        }
    }
}

}  // namespace ymfm
