// Runs zexdoc on a minimal CP/M host for a fixed number of T-states and
// prints how many times faster than a 4 MHz Z80 the kit ran it.
// Usage: z80_bench [zexdoc.com] [millions of T-states, default 2000]

#include "z80.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

uint8_t mem[65536];
unsigned long printed;

uint8_t bench_read(void *, uint16_t a) { return mem[a]; }
void bench_write(void *, uint16_t a, uint8_t v) { mem[a] = v; }
uint8_t bench_in(z80_state *, uint8_t) { return 0xFF; }
void bench_out(z80_state *, uint8_t, uint8_t) {}  // the host has no output ports

} // namespace

int main(int argc, char **argv)
{
    const char *path = argc > 1 ? argv[1] : Z80_BENCH_PROGRAM;
    double millions = argc > 2 ? std::atof(argv[2]) : 2000;
    FILE *f = std::fopen(path, "rb");
    if (!f) {
        std::fprintf(stderr, "error: cannot open %s\n", path);
        return 1;
    }
    size_t n = std::fread(mem + 0x100, 1, sizeof mem - 0x100, f);
    std::fclose(f);
    if (n == 0 || millions <= 0) {
        std::fprintf(stderr, "error: nothing to run\n");
        return 1;
    }
    mem[5] = 0xC9; // BDOS: RET; the host counts printed characters
    mem[6] = 0x00;
    mem[7] = 0xF0;

    z80_state z;
    z80_init(&z);
    z.mem_read = bench_read;
    z.mem_write = bench_write;
    z.port_in = bench_in;
    z.port_out = bench_out;
    z.pc = 0x100;
    z.sp = 0xF000;

    uint64_t limit = (uint64_t)(millions * 1e6);
    auto start = std::chrono::steady_clock::now();
    while (z.tstates < limit && z.pc != 0) {
        if (z.pc == 5)
            printed++;
        z80_step(&z);
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double per_second = (double)z.tstates / seconds;
    std::printf("z80 zexdoc: %llu T-states in %.2f s: %.1f million T-states/s, %.1f times a 4 MHz Z80 "
                "(%lu BDOS calls)\n",
                (unsigned long long)z.tstates, seconds, per_second / 1e6, per_second / 4e6, printed);
    return 0;
}
