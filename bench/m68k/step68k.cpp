// Stepping cost: the shared 68000 workload run one instruction per
// m68k_execute(1) call with the PC read after each, the way the executive
// steps uncovered code.  Prints the stepped instructions, so that a count of
// host instructions (callgrind) can be divided by them.
// usage: step68k PROGRAM.bin STEPS
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "m68k.h"

namespace {

// The full 24-bit address space as flat memory, so a masked address can't leave the array. It
// starts as zeros, and the program can overwrite its own code.
uint8_t mem[1 << 24];

// Big-endian word read. Clearing bit 0 along with the top byte keeps a + 1 in range: 0x1003 reads
// the bytes at 0x1002 and 0x1003.
unsigned r16(unsigned a) {
    a &= 0xFFFFFE;
    return mem[a] << 8 | mem[a + 1];
}

void w16(unsigned a, unsigned v) {
    a &= 0xFFFFFE;
    mem[a] = uint8_t(v >> 8);
    mem[a + 1] = uint8_t(v);
}

}  // namespace

extern "C" {
unsigned int m68k_read_memory_8(unsigned int a) { return mem[a & 0xFFFFFF]; }
unsigned int m68k_read_memory_16(unsigned int a) { return r16(a); }
// Each half is masked separately, so a long at 0xFFFFFE takes its low word from address 0.
unsigned int m68k_read_memory_32(unsigned int a) { return r16(a) << 16 | r16(a + 2); }
void m68k_write_memory_8(unsigned int a, unsigned int v) { mem[a & 0xFFFFFF] = uint8_t(v); }
void m68k_write_memory_16(unsigned int a, unsigned int v) { w16(a, v); }
void m68k_write_memory_32(unsigned int a, unsigned int v) {
    w16(a, v >> 16);
    w16(a + 2, v);
}
unsigned int m68k_read_immediate_16(unsigned int a) { return r16(a); }
unsigned int m68k_read_immediate_32(unsigned int a) { return r16(a) << 16 | r16(a + 2); }
unsigned int m68k_read_pcrelative_8(unsigned int a) { return mem[a & 0xFFFFFF]; }
unsigned int m68k_read_pcrelative_16(unsigned int a) { return r16(a); }
unsigned int m68k_read_pcrelative_32(unsigned int a) { return r16(a) << 16 | r16(a + 2); }
unsigned int m68k_read_disassembler_16(unsigned int a) { return r16(a); }
unsigned int m68k_read_disassembler_32(unsigned int a) { return r16(a) << 16 | r16(a + 2); }
}

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "error: usage: step68k PROGRAM.bin STEPS\n");
        return 1;
    }
    FILE *f = std::fopen(argv[1], "rb");
    if (!f) {
        std::fprintf(stderr, "error: cannot open %s\n", argv[1]);
        return 1;
    }
    // At most 1 MiB from 0x1000, ending below 0x101000 and so clear of the stack, which grows down
    // from 0x10F000.
    size_t n = std::fread(mem + 0x1000, 1, 0x100000, f);
    std::fclose(f);
    (void)n;
    const long long steps = std::atoll(argv[2]);
    m68k_init();
    m68k_set_cpu_type(M68K_CPU_TYPE_68000);
    // Registers are set directly, so no reset vectors are needed. SR goes first: it selects
    // supervisor mode, making A7 the supervisor stack pointer, and masks interrupt levels 1 to 6.
    m68k_set_reg(M68K_REG_SR, 0x2700);
    m68k_set_reg(M68K_REG_A7, 0x10F000);
    m68k_set_reg(M68K_REG_PC, 0x1000);
    timespec t0, t1;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    long long clocks = 0;
    unsigned pc_sum = 0;
    for (long long i = 0; i < steps; i++) {
        // Any instruction costs more than one clock, so a budget of 1 ends after a single
        // instruction; the return value is the clocks it really used.
        clocks += m68k_execute(1);
        // Printing the sum keeps the PC reads from being optimised away; it may wrap.
        pc_sum += m68k_get_reg(nullptr, M68K_REG_PC);
    }
    clock_gettime(CLOCK_MONOTONIC, &t1);
    const double s = double(t1.tv_sec - t0.tv_sec) + double(t1.tv_nsec - t0.tv_nsec) / 1e9;
    std::printf("%lld steps, %lld clocks, %.1f M steps/s (%.1fx a 12 MHz 68000), pc sum %08X\n", steps, clocks,
                double(steps) / s / 1e6, double(clocks) / s / 12e6, pc_sum);
    return 0;
}
