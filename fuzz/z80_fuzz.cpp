// The Z80 kit running random code: 64 KB of memory and the registers from
// the input, port reads served from the input, maskable and non-maskable
// interrupts raised now and then; every step must take T-states.
#include <cstring>
#include "fuzz/fuzz_data.h"
#include "z80.h"

namespace {

uint8_t memory[0x10000];
fuzz_data *ports;

uint8_t read(void *, uint16_t a) { return memory[a]; }
void write(void *, uint16_t a, uint8_t v) { memory[a] = v; }
uint8_t port_in(z80_state *, uint8_t) { return ports->u8(); }
void port_out(z80_state *, uint8_t, uint8_t) {}  // outputs reach no device here

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_data in{data, size};
    z80_state z;
    z80_init(&z);
    z.mem_read = read;
    z.mem_write = write;
    z.port_in = port_in;
    z.port_out = port_out;
    z.pc = in.u16();
    z.sp = in.u16();
    z.a = in.u8();
    z.f = in.u8();
    z.b = in.u8();
    z.c = in.u8();
    z.d = in.u8();
    z.e = in.u8();
    z.h = in.u8();
    z.l = in.u8();
    z.ix = in.u16();
    z.iy = in.u16();
    z.i = in.u8();
    z.im = in.u8() % 3;
    z.iff1 = z.iff2 = in.u8() & 1;
    const uint8_t interrupts = in.u8();
    const uint16_t code_size = in.u16();
    std::memset(memory, 0, sizeof memory);
    for (uint32_t i = 0; i < code_size && in.left; i++) memory[uint16_t(z.pc + i)] = in.u8();
    fuzz_data port_data = in;
    ports = &port_data;
    for (int step = 0; step < 3000; step++) {
        if (step == 1000 && (interrupts & 1)) z.int_pending = 1;
        if (step == 2000 && (interrupts & 2)) z80_pulse_nmi(&z);
        const uint64_t before = z.tstates;
        z80_step(&z);
        FUZZ_CHECK(z.tstates > before);
        FUZZ_CHECK(z.iff1 <= 1 && z.iff2 <= 1 && z.im <= 2);
    }
    return 0;
}
