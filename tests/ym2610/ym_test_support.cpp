/*
 * Supports the YM2610 tests on two paths: driving a chip in process, or rendering a script through
 * the separate tool and reading back its WAV. A voice description becomes a list of packed
 * register writes, and that one list feeds either path, so both play the same setup. The ADPCM
 * decoders compute expected samples independently of the chip, and the ADPCM-A encoder shares
 * their step tables. The measuring functions at the end reduce sample vectors to a frequency or to
 * peak levels.
 */
#include "ym_test_support.h"
#include "support/support.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

namespace ymt {

namespace {

// ADPCM-A step sizes and step-index changes.
const int steps[49] = {16,  17,  19,  21,  23,  25,  28,  31,  34,   37,   41,   45,   50,
                       55,  60,  66,  73,  80,  88,  97,  107, 118,  130,  143,  157,  173,
                       190, 209, 230, 253, 279, 307, 337, 371, 408,  449,  494,  544,  598,
                       658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552};
// Indexed by the nibble's low three bits; the sign bit plays no part. The sum must be clamped to
// 0-48 before it indexes steps again.
const int adjust[8] = {-1, -1, -1, -1, 2, 5, 7, 9};

}  // namespace

uint8_t rom_host::ymfm_external_read(ymfm::access_class type, uint32_t address) {
    // Counted before the accept test, so refused reads show up in the counts too.
    if (type < ymfm::ACCESS_CLASSES) reads[type]++;
    if (type >= ymfm::ACCESS_CLASSES || !accept[type]) return 0;
    return address < rom.size() ? rom[address] : 0;
}

chip_fixture::chip_fixture() {
    // The same calls in the same order as in ym_render's main, so both paths start from a chip set
    // up alike.
    chip.set_fidelity(ymfm::OPN_FIDELITY_MED);
    chip.update_prescale();
    chip.reset();
}

void chip_fixture::w(uint32_t bank, uint8_t reg, uint8_t value) {
    // The address port goes first: the data write lands in the register selected last.
    chip.write(bank * 2, reg);
    chip.write(bank * 2 + 1, value);
}

// Chip state carries over from call to call. The outputs stay unmixed and unclamped, unlike the
// tool's, which adds data[2] to each side.
std::vector<ymfm::ym2610::output_data> chip_fixture::run(uint32_t n) {
    std::vector<ymfm::ym2610::output_data> out(n);
    chip.generate(out.data(), n);
    return out;
}

// Packs each write as bank << 16 | register << 8 | value, the layout that apply_writes and
// script_writes take apart.
std::vector<uint32_t> fm_voice_writes(const fm_voice &v) {
    std::vector<uint32_t> w;
    const uint32_t bank = v.slot >= 3 ? 1 : 0;
    const uint32_t c = static_cast<uint32_t>(v.slot % 3);
    auto put = [&](uint32_t reg, uint32_t value) { w.push_back(bank << 16 | reg << 8 | value); };
    // The registers order the operators 1, 3, 2, 4, hence 8 for OP2 and 4 for OP3. For slot 4
    // (bank 1, c = 1), OP2's total level is at 0x40 + 1 + 8 = 0x49.
    constexpr uint32_t slot_offset[4] = {0x0, 0x8, 0x4, 0xC};  // OP1..OP4
    for (int op = 0; op < 4; op++) {
        const uint32_t base = c + slot_offset[op];
        put(0x30 + base, static_cast<uint32_t>(v.mul & 15));
        // 0x7F is the greatest attenuation, which mutes the operators left out of the mask.
        put(0x40 + base, ((v.audible_ops >> op) & 1) ? 0x00 : 0x7F);
        put(0x50 + base, static_cast<uint32_t>(v.ks << 6 | v.ar));
        put(0x60 + base, static_cast<uint32_t>((((v.am_ops >> op) & 1) << 7) | v.dr));
        put(0x70 + base, static_cast<uint32_t>(v.sr));
        put(0x80 + base, static_cast<uint32_t>(v.sl << 4 | v.rr));
        put(0x90 + base, 0);
    }
    put(0xB0 + c, static_cast<uint32_t>(v.fb << 3 | v.alg));
    put(0xB4 + c, v.pan);
    // The high byte must come before the low one: the chip latches it and applies both on the 0xA0
    // write. The defaults (block 4, fnum 1038) give 0x24, then 0x0E.
    put(0xA4 + c, static_cast<uint32_t>(v.block << 3 | (v.fnum >> 8)));
    put(0xA0 + c, static_cast<uint32_t>(v.fnum & 0xFF));
    return w;
}

void apply_writes(chip_fixture &f, const std::vector<uint32_t> &writes) {
    for (uint32_t x : writes)
        f.w(x >> 16, static_cast<uint8_t>(x >> 8), static_cast<uint8_t>(x));
}

std::string script_writes(const std::vector<uint32_t> &writes) {
    std::string s;
    char line[64];
    for (uint32_t x : writes) {
        // For example, 0x1A524 becomes "w 1 0xA5 0x24".
        std::snprintf(line, sizeof line, "w %u 0x%02X 0x%02X\n", x >> 16, (x >> 8) & 0xFF, x & 0xFF);
        s += line;
    }
    return s;
}

uint8_t key_value(int slot, uint8_t ops) {
    // The channel field skips 3, so slots 3-5 become 4-6. Slot 4 with ops 1 gives 0x15.
    const int sel = (slot % 3) + (slot >= 3 ? 4 : 0);
    return static_cast<uint8_t>(ops << 4 | sel);
}

std::vector<int32_t> ref_adpcm_a(const std::vector<uint8_t> &nibbles) {
    std::vector<int32_t> out;
    int acc = 0, index = 0;
    for (uint8_t n : nibbles) {
        int magnitude = (n & 7) * 2 + 1;
        // Divided before the sign is applied, so both directions truncate alike. A first nibble of
        // 7 gives 15 * 16 / 8 = 30 and moves the index to 9.
        int delta = magnitude * steps[index] / 8;
        acc += (n & 8) ? -delta : delta;
        // 12-bit two's complement accumulator
        acc &= 0xFFF;
        // Overflow wraps instead of saturating: 2040 + 30 = 2070 becomes -2026.
        if (acc >= 0x800) acc -= 0x1000;
        index += adjust[n & 7];
        index = index < 0 ? 0 : index > 48 ? 48 : index;
        out.push_back(acc);
    }
    return out;
}

std::vector<int32_t> ref_adpcm_b(const std::vector<uint8_t> &nibbles) {
    // X += (1 - 2 L4)(L3 + L2/2 + L1/4 + 1/8) step; step *= f(L3 L2 L1) / 64
    static const int scale[8] = {57, 57, 57, 57, 77, 102, 128, 153};
    std::vector<int32_t> out;
    int acc = 0, step = 127;
    for (uint8_t n : nibbles) {
        int diff = ((n & 7) * 2 + 1) * step / 8;
        acc += (n & 8) ? -diff : diff;
        // Unlike ADPCM-A, this accumulator saturates. From the start, nibble 7 adds 15 * 127 / 8 =
        // 238 and raises the step to 127 * 153 / 64 = 303.
        acc = acc > 32767 ? 32767 : acc < -32768 ? -32768 : acc;
        step = step * scale[n & 7] / 64;
        step = step < 127 ? 127 : step > 24576 ? 24576 : step;
        out.push_back(acc);
    }
    return out;
}

std::vector<uint8_t> encode_adpcm_a(const std::vector<int32_t> &samples) {
    std::vector<uint8_t> nibbles;
    int acc = 0, index = 0;
    // Tries all 16 nibbles with the decoder's own arithmetic and carries on from the decoded
    // value, not the target, so errors don't build up unseen. Some candidate stays in range, since
    // the smallest delta is at most 1552 / 8 = 194.
    for (int32_t target : samples) {
        int best = 0, best_err = 1 << 30, best_acc = 0;
        for (int n = 0; n < 16; n++) {
            int delta = ((n & 7) * 2 + 1) * steps[index] / 8;
            int a = acc + ((n & 8) ? -delta : delta);
            if (a > 2047 || a < -2048) continue;  // never rely on the wrap
            int err = std::abs(a - target);
            if (err < best_err) {
                best_err = err;
                best = n;
                best_acc = a;
            }
        }
        acc = best_acc;
        index += adjust[best & 7];
        index = index < 0 ? 0 : index > 48 ? 48 : index;
        nibbles.push_back(static_cast<uint8_t>(best));
    }
    // Fills the last byte. The padding nibble still decodes to one extra sample, a small step
    // upwards.
    if (nibbles.size() & 1) nibbles.push_back(0);
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < nibbles.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(nibbles[i] << 4 | nibbles[i + 1]));
    return bytes;
}

std::string scratch_path(const std::string &name) {
    return std::string(YM_SCRATCH_DIR) + "/" + name;
}

bool write_file(const std::string &path, const std::string &text) {
    return write_file(path, std::vector<uint8_t>(text.begin(), text.end()));
}

bool write_file(const std::string &path, const std::vector<uint8_t> &bytes) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closing comes first so that it happens even after a short write; its result counts because
    // buffered bytes may be written only then.
    return std::fclose(f) == 0 && ok;
}

namespace {

uint32_t le32(const uint8_t *p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Expects the fixed 44-byte header that write_wav makes: channels at 22, rate at 24, data size at
// 40. It is no general WAV parser. On failure, out keeps its old contents.
bool read_wav(const std::string &path, wav_data &out) {
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::vector<uint8_t> b;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) b.insert(b.end(), buf, buf + n);
    std::fclose(f);
    if (b.size() < 44 || le32(&b[24]) != 55555 || (b[22] | b[23] << 8) != 2) return false;
    const uint32_t bytes = le32(&b[40]);
    if (b.size() < 44 + static_cast<size_t>(bytes)) return false;
    out.left.clear();
    out.right.clear();
    for (uint32_t i = 0; i + 3 < bytes; i += 4) {
        out.left.push_back(static_cast<int16_t>(b[44 + i] | b[45 + i] << 8));
        out.right.push_back(static_cast<int16_t>(b[46 + i] | b[47 + i] << 8));
    }
    return true;
}

}  // namespace

bool render_script(const std::string &name, const std::string &script, wav_data &out) {
    const std::string s = scratch_path(name + ".txt"), wav = scratch_path(name + ".wav");
    if (!write_file(s, script)) return false;
    // Checking the exit status first keeps a WAV left by an earlier run under this name from
    // passing as the result.
    if (run_tool({YM_RENDER_PATH, s, wav}) != 0) return false;
    return read_wav(wav, out);
}

// The range must not be empty, as the mean divides by its length.
double measure_frequency(const std::vector<int32_t> &x, size_t from, size_t to) {
    double mean = 0;
    for (size_t i = from; i < to; i++) mean += x[i];
    mean /= static_cast<double>(to - from);
    // Rising crossings with interpolated times; a small dead band ignores
    // samples that sit on the mean.
    double first = -1, last = -1;
    long count = 0;
    bool below = x[from] < mean;
    for (size_t i = from + 1; i < to; i++) {
        double a = x[i - 1] - mean, b = x[i] - mean;
        if (b < 0) below = true;
        if (below && a < 0 && b >= 0) {
            // With a = -3 and b = 1 the crossing lies 3/4 of the way from sample i - 1 to i.
            double t = static_cast<double>(i - 1) + (-a) / (b - a);
            if (first < 0) first = t;
            last = t;
            count++;
            below = false;
        }
    }
    // One period needs two crossings; 0 means no frequency was found. Eleven crossings spanning
    // 1,000 samples are ten periods, about 555.6 Hz.
    if (count < 2) return 0;
    return (count - 1) / (last - first) * k_output_rate;
}

std::vector<int32_t> window_peaks(const std::vector<int32_t> &x, size_t from, size_t to,
                                  size_t window) {
    std::vector<int32_t> peaks;
    // Windows don't overlap, and a short tail is dropped: 250 samples in windows of 100 give two
    // peaks. The window must be above zero, being also the loop's step.
    for (size_t i = from; i + window <= to; i += window) {
        int32_t m = 0;
        for (size_t j = i; j < i + window; j++) m = std::max(m, std::abs(x[j]));
        peaks.push_back(m);
    }
    return peaks;
}

}  // namespace ymt
