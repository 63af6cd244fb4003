// Reads a fuzz input as a stream of small values; past its end every read
// gives zeros, so a target never runs out of input halfway.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

struct fuzz_data {
    const uint8_t *p;
    size_t left;

    uint8_t u8() {
        if (!left) return 0;
        left--;
        return *p++;
    }
    uint16_t u16() { return uint16_t(u8() | u8() << 8); }
    uint32_t u32() { return uint32_t(u16() | uint32_t(u16()) << 16); }
    // The rest of the input, as it is.
    std::string rest() {
        std::string s(reinterpret_cast<const char *>(p), left);
        p += left;
        left = 0;
        return s;
    }
};

// A scratch folder of this process, made once, for targets that need files.
inline std::string fuzz_scratch_dir() {
    static std::string dir = [] {
        const char *base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/tavrinox-fuzz.XXXXXX";
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        return pattern;
    }();
    return dir;
}

inline void fuzz_write_file(const std::string &path, const std::string &bytes) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
        std::perror(path.c_str());
        std::abort();
    }
}

// Standard error as it was before libFuzzer's -close_fd_mask=2 silenced
// what the code under test prints.
inline const int fuzz_report_fd = dup(2);

// Stops the target where a check fails; libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                                          \
    do {                                                                                               \
        if (!(condition)) {                                                                            \
            dprintf(fuzz_report_fd, "check failed at %s:%d: %s\n", __FILE__, __LINE__, #condition);     \
            std::abort();                                                                              \
        }                                                                                              \
    } while (0)
