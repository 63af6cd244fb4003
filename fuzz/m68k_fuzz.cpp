// The 68000 kit running random code: a 64 KB memory seen through every
// address (vectors and code from the input), random registers, status
// register and interrupt level, a few thousand clocks at a time, and the
// disassembler over the same bytes. The status register may only ever
// hold its implemented bits.
#include <cstring>
#include "fuzz/fuzz_data.h"
#include "m68k.h"

namespace {

uint8_t memory[0x10000];

// Folds a 32-bit address into the 64 KB, so random code cannot index outside memory: 0x12345 reads
// memory[0x2345].
uint32_t at(unsigned int address) { return address & 0xFFFF; }

}  // namespace

unsigned int m68k_read_memory_8(unsigned int a) { return memory[at(a)]; }
// High byte first, the 68000's order. Each byte is folded on its own, so a word at 0xFFFF takes
// its low byte from address 0.
unsigned int m68k_read_memory_16(unsigned int a) { return memory[at(a)] << 8 | memory[at(a + 1)]; }
unsigned int m68k_read_memory_32(unsigned int a) { return m68k_read_memory_16(a) << 16 | m68k_read_memory_16(a + 2); }
void m68k_write_memory_8(unsigned int a, unsigned int v) { memory[at(a)] = uint8_t(v); }
void m68k_write_memory_16(unsigned int a, unsigned int v) {
    memory[at(a)] = uint8_t(v >> 8);
    memory[at(a + 1)] = uint8_t(v);
}
void m68k_write_memory_32(unsigned int a, unsigned int v) {
    m68k_write_memory_16(a, v >> 16);
    m68k_write_memory_16(a + 2, v);
}
unsigned int m68k_read_immediate_16(unsigned int a) { return m68k_read_memory_16(a); }
unsigned int m68k_read_immediate_32(unsigned int a) { return m68k_read_memory_32(a); }
unsigned int m68k_read_pcrelative_8(unsigned int a) { return m68k_read_memory_8(a); }
unsigned int m68k_read_pcrelative_16(unsigned int a) { return m68k_read_memory_16(a); }
unsigned int m68k_read_pcrelative_32(unsigned int a) { return m68k_read_memory_32(a); }
unsigned int m68k_read_disassembler_16(unsigned int a) { return m68k_read_memory_16(a); }
unsigned int m68k_read_disassembler_32(unsigned int a) { return m68k_read_memory_32(a); }

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    m68k_init();
    m68k_set_cpu_type(M68K_CPU_TYPE_68000);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_data in{data, size};
    uint32_t regs[16];
    // Registers, status, pointers and interrupt level use up the first 79 bytes; the rest becomes
    // memory from address 0, vectors first.
    for (uint32_t &r : regs) r = in.u32();
    const uint16_t sr = in.u16();
    const uint32_t usp = in.u32(), ssp = in.u32(), pc = in.u32();
    const uint8_t irq = in.u8();
    const std::string image = in.rest();
    std::memset(memory, 0, sizeof memory);
    std::memcpy(memory, image.data(), image.size() < sizeof memory ? image.size() : sizeof memory);

    // CPU state outlives an input: a stop word left set would make m68k_execute return 0 until an
    // interrupt is due.
    m68k_stop_word = 0;
    m68k_set_irq(0);
    // SR comes first because its S bit decides which of USP and SSP goes to r[15] and which to
    // other_sp.
    m68k_set_reg(M68K_REG_SR, sr);
    m68k_set_reg(M68K_REG_USP, usp);
    m68k_set_reg(M68K_REG_SSP, ssp);
    for (int i = 0; i < 16; i++) m68k_set_reg(M68K_REG_D0 + i, regs[i]);
    m68k_set_reg(M68K_REG_PC, pc);
    for (int slice = 0; slice < 4; slice++) {
        // The line rises from 0 here, so level 7 is taken even at mask 7.
        if (slice == 2) m68k_set_irq(irq % 8);
        // Budgets are 500, 1200, 1900 and 2600 clocks; a stopped CPU may return 0.
        const int clocks = m68k_execute(500 + 700 * slice);
        FUZZ_CHECK(clocks >= 0);
        // 0xA71F is T (bit 15), S (13), the interrupt mask (10-8) and the five condition codes
        // (4-0).
        FUZZ_CHECK((m68k_get_reg(nullptr, M68K_REG_SR) & ~0xA71Fu) == 0);
    }
    char text[M68K_DISASM_MAX];
    // Starts on an even address; running past 0xFFFF wraps in at().
    for (unsigned int address = pc & 0xFFFE, n = 0; n < 16; n++) {
        const unsigned int length = m68k_disassemble(text, address, M68K_CPU_TYPE_68000);
        FUZZ_CHECK(length >= 2 && std::strlen(text) < M68K_DISASM_MAX);
        address += length;
    }
    return 0;
}
