/*
 * Loads a whole file into memory and decodes it with a bounds-checked little-endian cursor. After
 * a header with a count, each case holds a name, two states and a transaction list, with fixed
 * marker words checked on the way. A failed read yields 0 and sets a flag, so the parser can read
 * on and test the flag at block ends. Cases decoded before a failure stay in the caller's vector.
 */
#include "vector_file.h"

#include <cstdio>
#include <cstring>

namespace {

struct reader {
    const std::vector<uint8_t>& d;
    size_t at;
    bool ok = true;
    uint32_t u32() {
        if (at + 4 > d.size()) {
            ok = false;
            return 0;
        }
        // The top byte is made unsigned before shifting, since 0x80 or more would otherwise reach
        // the sign bit of an int.
        uint32_t v = d[at] | d[at + 1] << 8 | d[at + 2] << 16 | (uint32_t)d[at + 3] << 24;
        at += 4;
        return v;
    }
    uint16_t u16() {
        if (at + 2 > d.size()) {
            ok = false;
            return 0;
        }
        uint16_t v = (uint16_t)(d[at] | d[at + 1] << 8);
        at += 2;
        return v;
    }
    uint8_t u8() {
        if (at + 1 > d.size()) {
            ok = false;
            return 0;
        }
        return d[at++];
    }
};

bool read_state(reader& r, vector_state& s) {
    r.u32();
    if (r.u32() != 0x01234567) return false;
    for (auto& v : s.regs) v = r.u32();
    s.prefetch[0] = r.u32();
    s.prefetch[1] = r.u32();
    uint32_t n = r.u32();
    // Testing ok stops a corrupt count from appending entries long after the data has run out.
    for (uint32_t i = 0; i < n && r.ok; i++) {
        uint32_t a = r.u32();
        s.ram.emplace_back(a, r.u16());
    }
    return r.ok;
}

}  // namespace

bool read_vector_file(const std::string& path, std::vector<vector_case>& cases) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::vector<uint8_t> d;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) d.insert(d.end(), buf, buf + n);
    std::fclose(f);
    reader r{d, 0};
    if (r.u32() != 0x1A3F5D71) return false;
    uint32_t count = r.u32();
    for (uint32_t i = 0; i < count; i++) {
        size_t start = r.at;
        uint32_t size = r.u32();
        if (r.u32() != 0xABC12367) return false;
        vector_case c;
        r.u32();
        if (r.u32() != 0x89ABCDEF) return false;
        uint32_t len = r.u32();
        if (r.at + len > d.size()) return false;
        c.name.assign((const char*)&d[r.at], len);
        r.at += len;
        if (!read_state(r, c.initial) || !read_state(r, c.final_state)) return false;
        r.u32();
        if (r.u32() != 0x456789AB) return false;
        c.cycles = r.u32();
        uint32_t transactions = r.u32();
        c.address_error = false;
        for (uint32_t t = 0; t < transactions && r.ok; t++) {
            uint8_t kind = r.u8();
            r.u32();
            if (kind == 4 || kind == 5) c.address_error = true;
            if (kind) for (int k = 0; k < 5; k++) r.u32();
        }
        if (!r.ok) return false;
        // The stored size counts from the record's own first byte, so a record at 8 with size 100
        // puts the next at 108, whatever was left unparsed.
        r.at = start + size;
        cases.push_back(std::move(c));
    }
    return true;
}
