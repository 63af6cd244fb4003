// ym_render: plays a script of timed YM2610 register writes and writes the
// chip's output to a 16-bit stereo WAV file at the output rate (55,555 Hz in
// the header; the chip makes 8 MHz / 144 = 55,555.6 frames a second).
//
// Usage: ym_render SCRIPT OUT.wav
//
// Script format: one command a line; '#' starts a comment; numbers are decimal,
// 0x-prefixed hexadecimal or 0-prefixed octal.
//   rom FILE          sample memory for ADPCM-A and ADPCM-B (both read the same
//                     bytes from address 0); a relative path is taken from the
//                     script's folder
//   w BANK REG VALUE  write VALUE to register REG of bank 0 (address port 0,
//                     data port 1) or bank 1 (ports 2 and 3)
//   wait N            render N output frames
//   at N              render until N frames in all have been made (no-op when
//                     already there)
// Writes take effect before the next frame. The file holds every frame rendered;
// each side is FM + ADPCM of that side plus the SSG, clamped to 16 bits.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ymfm.h"

namespace {

struct render_host final : ymfm::ymfm_interface {
    std::vector<uint8_t> rom;
    uint8_t ymfm_external_read(ymfm::access_class type, uint32_t address) override {
        if (type != ymfm::ACCESS_ADPCM_A && type != ymfm::ACCESS_ADPCM_B) return 0;
        return address < rom.size() ? rom[address] : 0;
    }
};

bool parse_number(const char *text, unsigned long &value) {
    if (!text) return false;
    char *end = nullptr;
    errno = 0;
    value = std::strtoul(text, &end, 0);
    return errno == 0 && end != text && *end == '\0';
}

bool read_file(const std::string &path, std::vector<uint8_t> &out) {
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

void put16(std::vector<uint8_t> &v, uint32_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}
void put32(std::vector<uint8_t> &v, uint32_t x) {
    put16(v, x & 0xFFFF);
    put16(v, x >> 16);
}

bool write_wav(const char *path, const std::vector<int16_t> &frames) {
    const uint32_t rate = 55555, bytes = static_cast<uint32_t>(frames.size() * 2);
    std::vector<uint8_t> h;
    h.insert(h.end(), {'R', 'I', 'F', 'F'});
    put32(h, 36 + bytes);
    h.insert(h.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(h, 16);
    put16(h, 1);
    put16(h, 2);
    put32(h, rate);
    put32(h, rate * 4);
    put16(h, 4);
    put16(h, 16);
    h.insert(h.end(), {'d', 'a', 't', 'a'});
    put32(h, bytes);
    FILE *f = std::fopen(path, "wb");
    if (!f) return false;
    bool ok = std::fwrite(h.data(), 1, h.size(), f) == h.size();
    for (int16_t s : frames) {
        uint8_t b[2] = {static_cast<uint8_t>(s), static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8)};
        ok = ok && std::fwrite(b, 1, 2, f) == 2;
    }
    return std::fclose(f) == 0 && ok;
}

int16_t clamp16(int32_t v) {
    return static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

void render(ymfm::ym2610 &chip, std::vector<int16_t> &frames, unsigned long n) {
    ymfm::ym2610::output_data out;
    for (unsigned long i = 0; i < n; i++) {
        chip.generate(&out, 1);
        frames.push_back(clamp16(out.data[0] + out.data[2]));
        frames.push_back(clamp16(out.data[1] + out.data[2]));
    }
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "error: usage: ym_render SCRIPT OUT.wav\n");
        return 2;
    }
    std::string script = argv[1];
    FILE *f = std::fopen(script.c_str(), "r");
    if (!f) {
        std::fprintf(stderr, "error: cannot open %s\n", script.c_str());
        return 1;
    }
    std::string dir;
    size_t slash = script.rfind('/');
    if (slash != std::string::npos) dir = script.substr(0, slash + 1);

    render_host host;
    ymfm::ym2610 chip(host);
    chip.set_fidelity(ymfm::OPN_FIDELITY_MED);
    chip.update_prescale();
    chip.reset();

    std::vector<int16_t> frames;
    char line[1024];
    int line_no = 0;
    while (std::fgets(line, sizeof line, f)) {
        line_no++;
        if (char *hash = std::strchr(line, '#')) *hash = '\0';
        char *words[5] = {};
        int count = 0;
        for (char *w = std::strtok(line, " \t\r\n"); w; w = std::strtok(nullptr, " \t\r\n"))
            if (count < 5) words[count++] = w;
        if (count == 0) continue;
        std::string cmd = words[0];
        unsigned long a = 0, b = 0, c = 0;
        bool ok;
        if (cmd == "w") {
            ok = count == 4 && parse_number(words[1], a) && parse_number(words[2], b) &&
                 parse_number(words[3], c) && a <= 1 && b <= 0xFF && c <= 0xFF;
            if (ok) {
                chip.write(a * 2, static_cast<uint8_t>(b));
                chip.write(a * 2 + 1, static_cast<uint8_t>(c));
            }
        } else if (cmd == "wait") {
            ok = count == 2 && parse_number(words[1], a) && a <= 100000000ul;
            if (ok) render(chip, frames, a);
        } else if (cmd == "at") {
            ok = count == 2 && parse_number(words[1], a) && a <= 100000000ul;
            unsigned long made = frames.size() / 2;
            if (ok && a > made) render(chip, frames, a - made);
        } else if (cmd == "rom") {
            ok = count == 2;
            if (ok) {
                std::string path = words[1][0] == '/' ? std::string(words[1]) : dir + words[1];
                host.rom.clear();
                if (!read_file(path, host.rom)) {
                    std::fprintf(stderr, "error: cannot read %s\n", path.c_str());
                    std::fclose(f);
                    return 1;
                }
            }
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "error: %s:%d: bad command\n", script.c_str(), line_no);
            std::fclose(f);
            return 1;
        }
    }
    std::fclose(f);
    if (!write_wav(argv[2], frames)) {
        std::fprintf(stderr, "error: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
