// ADPCM engines of the YM2610. ADPCM-A: six channels of 4-bit ADPCM with a
// 12-bit accumulator, one nibble per channel every third output (18.5 kHz).
// ADPCM-B: one channel of Yamaha delta ADPCM with a 16-bit accumulator, played
// at delta-N / 65536 of the output rate with linear interpolation. Both read
// their samples, high nibble first, from the host's sample memory.
#include <cstring>

#include "ym2610_engines.h"
#include "ym2610_tables.h"
#include "ymfm.h"

namespace ymfm {

namespace {

// Positions count nibbles, so they need one bit more than a byte address and wrap at the top of
// the 24-bit space.
constexpr uint32_t k_nibble_mask = 0x1FFFFFF;  // 24-bit byte addresses

// Channel level and total level are both inverted into attenuations and added, giving a table
// index from 0 (loudest) to 94. Bits 7 and 6 of the channel register switch left and right.
void adpcm_a_gain(adpcm_a_engine &a, int c) {
    const uint8_t v = a.regs[0x08 + c];
    const uint32_t att = (31u - (v & 31)) + (63u - (a.regs[0x01] & 63));
    const int32_t g = g_adpcm_a_gain[att];
    a.ch[c].gain_l = (v & 0x80) ? g : 0;
    a.ch[c].gain_r = (v & 0x40) ? g : 0;
}

// Start and end registers count 256-byte pages, and the end page is played to its last byte. A
// start value of 0x0012 is byte 0x1200, nibble 0x2400. The gains are not touched here.
void adpcm_a_key_on(adpcm_a_engine &a, int c) {
    adpcm_a_channel &ch = a.ch[c];
    const uint32_t start = ((a.regs[0x18 + c] << 8) | a.regs[0x10 + c]) << 8;
    ch.end = ((((a.regs[0x28 + c] << 8) | a.regs[0x20 + c])) << 8) | 0xFF;
    ch.nibble = start << 1;
    ch.acc = 0;
    ch.step_index = 0;
    ch.playing = 1;
    ch.at_end = 0;
}

// Memory is read on even positions only; the byte stays in ch.data for the low nibble that
// follows. This relies on playback starting at an even nibble, which key-on ensures.
inline void adpcm_a_decode(adpcm_a_channel &ch, ymfm_interface &intf) {
    const uint32_t nib = ch.nibble;
    uint32_t n;
    if (!(nib & 1)) {
        ch.data = intf.ymfm_external_read(ACCESS_ADPCM_A, nib >> 1);
        n = ch.data >> 4;
    } else {
        n = ch.data & 15;
    }
    // The accumulator is 12 bits wide and wraps.
    ch.acc = (((ch.acc + g_adpcm_a_delta[ch.step_index][n]) & 0xFFF) ^ 0x800) - 0x800;
    ch.step_index = g_adpcm_a_next[ch.step_index][n];
    // The end is matched by equality, after the low nibble of the last byte. at_end only marks it,
    // so this last sample is still heard until the next tick.
    if ((nib & 1) && (nib >> 1) == ch.end) ch.at_end = 1;
    ch.nibble = (nib + 1) & k_nibble_mask;
}

// Unlike ADPCM-A, the start address is kept, because adpcm_b_clock needs it again for repeat.
void adpcm_b_start(adpcm_b_engine &b) {
    b.start = ((b.regs[0x03] << 8) | b.regs[0x02]) << 8;
    b.end = (((b.regs[0x05] << 8) | b.regs[0x04]) << 8) | 0xFF;
    b.nibble = b.start << 1;
    b.pos = 0;
    b.acc = 0;
    b.step = 127;
    b.prev = b.cur = 0;
    b.playing = 1;
    b.at_end = 0;
}

inline void adpcm_b_decode(adpcm_b_engine &b, ymfm_interface &intf) {
    const uint32_t nib = b.nibble;
    uint32_t n;
    if (!(nib & 1)) {
        b.data = intf.ymfm_external_read(ACCESS_ADPCM_B, nib >> 1);
        n = b.data >> 4;
    } else {
        n = b.data & 15;
    }
    // The low three bits give a magnitude in odd eighths of the step and bit 3 the sign. With step
    // 127, nibble 7 adds 15 * 127 >> 3 = 238 and nibble 15 subtracts it.
    const int32_t diff = ((2 * static_cast<int32_t>(n & 7) + 1) * b.step) >> 3;
    int32_t acc = (n & 8) ? b.acc - diff : b.acc + diff;
    b.acc = acc > 32767 ? 32767 : acc < -32768 ? -32768 : acc;
    // The scale is in 64ths. The lower limit of 127 keeps the step from shrinking to nothing.
    int32_t step = (b.step * k_adpcm_b_step_scale[n & 7]) >> 6;
    b.step = step < 127 ? 127 : step > 24576 ? 24576 : step;
    if ((nib & 1) && (nib >> 1) == b.end) b.at_end = 1;
    b.nibble = (nib + 1) & k_nibble_mask;
    b.prev = b.cur;
    b.cur = b.acc;
}

}  // namespace

void adpcm_a_reset(adpcm_a_engine &a) {
    // This clears the gains too, so a channel stays mute after key-on until a level register is
    // written.
    std::memset(&a, 0, sizeof a);
}

// The register is stored before its effects run, because key-on and gain read their values back
// from regs.
void adpcm_a_write(adpcm_a_engine &a, uint8_t address, uint8_t data) {
    if (address >= 0x30) return;
    a.regs[address] = data;
    a.dirty = 1;
    if (address == 0x00) {
        for (int c = 0; c < 6; c++) {
            if (!((data >> c) & 1)) continue;
            if (data & 0x80)
                a.ch[c].playing = 0;  // dump: stop without an end flag
            else
                adpcm_a_key_on(a, c);
        }
    } else if (address == 0x01) {
        for (int c = 0; c < 6; c++) adpcm_a_gain(a, c);
    } else if (address >= 0x08 && address <= 0x0D) {
        adpcm_a_gain(a, address - 0x08);
    }
}

void adpcm_a_clock(adpcm_a_engine &a, ymfm_interface &intf, adpcm_status &status,
                   int32_t &left, int32_t &right) {
    // Decoding happens on one call in three, the first call after a reset included.
    const bool tick = a.div == 0;
    if (++a.div == 3) a.div = 0;
    if (tick) {
        for (int c = 0; c < 6; c++) {
            adpcm_a_channel &ch = a.ch[c];
            if (!ch.playing) continue;
            // The channel stops one tick after its last nibble, which gives that sample its full
            // length. A masked end flag is not raised, but the channel stops all the same.
            if (ch.at_end) {
                ch.playing = 0;
                status.flags |= static_cast<uint8_t>((1u << c) & ~status.mask);
                continue;
            }
            adpcm_a_decode(ch, intf);
        }
    }
    // Between ticks the last mix is held; a register write forces a new one, so level changes and
    // stops are heard at once.
    if (tick || a.dirty) {
        a.dirty = 0;
        a.out_l = a.out_r = 0;
        for (const adpcm_a_channel &ch : a.ch) {
            if (!ch.playing) continue;
            a.out_l += (ch.acc * ch.gain_l) >> 13;
            a.out_r += (ch.acc * ch.gain_r) >> 13;
        }
    }
    left += a.out_l;
    right += a.out_r;
}

void adpcm_b_reset(adpcm_b_engine &b) {
    std::memset(&b, 0, sizeof b);
    b.step = 127;
}

void adpcm_b_write(adpcm_b_engine &b, uint8_t address, uint8_t data) {
    if (address < 0x10 || address >= 0x20) return;
    b.regs[address - 0x10] = data;
    if (address == 0x10) {
        // Bit 0 overrides the start bit, and a write with bit 7 clear also stops playback. Neither
        // raises the end flag.
        if (!(data & 0x01) && (data & 0x80))
            adpcm_b_start(b);
        else
            b.playing = 0;
    }
}

void adpcm_b_clock(adpcm_b_engine &b, ymfm_interface &intf, adpcm_status &status,
                   int32_t &left, int32_t &right) {
    if (!b.playing) return;
    // pos is a 16-bit fraction of a sample. As delta-N is below 0x10000, at most one nibble falls
    // due per output; 0x8000 decodes one every second output.
    b.pos += (static_cast<uint32_t>(b.regs[0x0A]) << 8) | b.regs[0x09];
    if (b.pos >= 0x10000) {
        b.pos -= 0x10000;
        if (b.at_end) {
            if (!(b.regs[0x00] & 0x10)) {
                b.playing = 0;
                status.flags |= static_cast<uint8_t>(0x80 & ~status.mask);
                return;
            }
            // Repeat: the decoder starts over at the start address.
            b.nibble = b.start << 1;
            // prev and cur are left alone, so interpolation runs smoothly from the last sample
            // into the first of the repeat.
            b.acc = 0;
            b.step = 127;
            b.at_end = 0;
        }
        adpcm_b_decode(b, intf);
    }
    // The difference can reach 65535 and pos 0xFFFF, so the product needs 64 bits.
    int32_t v = b.prev + static_cast<int32_t>((static_cast<int64_t>(b.cur - b.prev) * b.pos) >> 16);
    // Level 255 is close to the full 16-bit range.
    v = (v * b.regs[0x0B]) >> 8;
    if (b.regs[0x01] & 0x80) left += v;
    if (b.regs[0x01] & 0x40) right += v;
}

}  // namespace ymfm
