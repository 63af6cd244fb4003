// What the port callbacks see: the port byte (n or C), PC already past the
// instruction, and A and B as the instruction found them (block I/O
// decrements B after its callback).

#include "z80.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Shared by the memory callbacks and the port loggers, and it outlives each test, so every test
// clears it before placing its code. It spans the whole uint16_t range, so an address needs no
// bounds check.
uint8_t ram[65536];

struct port_call {
    char dir;
    uint8_t port;
    uint8_t value;
    uint16_t pc;
    uint8_t a;
    uint8_t b;
    uint8_t first_byte; // the byte at PC - 2
};

std::vector<port_call> calls;

uint8_t ram_read(void *, uint16_t a) { return ram[a]; }
void ram_write(void *, uint16_t a, uint8_t v) { ram[a] = v; }

uint8_t log_in(z80_state *z, uint8_t port)
{
    // The cast keeps pc - 2 within 16 bits, since a pc of 0 or 1 would otherwise give a negative
    // index. With pc at 0x0102 this reads ram[0x0100], the first opcode byte.
    calls.push_back({'r', port, 0x5A, z->pc, z->a, z->b, ram[(uint16_t)(z->pc - 2)]});
    return 0x5A;
}

void log_out(z80_state *z, uint8_t port, uint8_t v)
{
    calls.push_back({'w', port, v, z->pc, z->a, z->b, ram[(uint16_t)(z->pc - 2)]});
}

struct io_case {
    const char *name;
    std::vector<uint8_t> code; // at 0x0100
    char dir;
    uint8_t port;
    uint8_t value;      // moved through the port
    // A repeating block form that has not finished ends back at 0x0100, ready to run again; the
    // other forms end at 0x0102.
    uint16_t end_pc;    // after the step
    uint8_t end_b;      // after the step
    uint64_t tstates;
};

class PortCallbacks : public ::testing::TestWithParam<io_case> {};

TEST_P(PortCallbacks, SeePortPcAndRegistersBeforeTheInstructionsEffects)
{
    const io_case &c = GetParam();
    std::memset(ram, 0, sizeof ram);
    std::memcpy(ram + 0x0100, c.code.data(), c.code.size());
    ram[0x4000] = 0x77; // (HL) for the output block forms
    calls.clear();
    z80_state z;
    z80_init(&z);
    z.mem_read = ram_read;
    z.mem_write = ram_write;
    z.port_in = log_in;
    z.port_out = log_out;
    z.pc = 0x0100;
    // The register values differ, so a mixed-up source shows: A goes out in out_n_a, E in out_c_e,
    // and C is the port of the ED forms. B at 2 leaves 1 after a block step, so INIR and OTIR
    // repeat.
    z.a = 0x03;
    z.b = 0x02;
    z.c = 0x09;
    z.e = 0x44;
    z.h = 0x40;
    z.l = 0x00;

    z80_step(&z);
    // Must be an ASSERT: calls[0] below exists only if the callback ran.
    ASSERT_EQ(calls.size(), 1u);
    const port_call &k = calls[0];
    EXPECT_EQ(k.dir, c.dir);
    EXPECT_EQ(k.port, c.port);
    EXPECT_EQ(k.value, c.value);
    // Every form here is two bytes long, so this holds even for the repeating ones, whose PC moves
    // back only after the callback.
    EXPECT_EQ(k.pc, 0x0102);
    EXPECT_EQ(k.a, 0x03);
    EXPECT_EQ(k.b, 0x02);
    EXPECT_EQ(k.first_byte, c.code[0]);
    EXPECT_EQ(z.pc, c.end_pc);
    EXPECT_EQ(z.b, c.end_b);
    EXPECT_EQ(z.tstates, c.tstates);
    // Selects INI and INIR (ED A2, ED B2); IN r,(C) has a second byte below 0xA0 and leaves memory
    // alone.
    if (c.dir == 'r' && c.code[0] == 0xED && c.code[1] >= 0xA0) {
        EXPECT_EQ(ram[0x4000], 0x5A); // block input stored at (HL)
    }
}

// In inir_repeats B goes from 2 to 1, so PC returns to 0x0100 and the step costs 21 T-states,
// against 16 for ini. In in_b_c the input lands in B itself, hence the final 0x5A.
INSTANTIATE_TEST_SUITE_P(
    Forms, PortCallbacks,
    ::testing::Values(io_case{"in_a_n", {0xDB, 0x08}, 'r', 0x08, 0x5A, 0x0102, 0x02, 11},
                      io_case{"out_n_a", {0xD3, 0x1C}, 'w', 0x1C, 0x03, 0x0102, 0x02, 11},
                      io_case{"in_r_c", {0xED, 0x50}, 'r', 0x09, 0x5A, 0x0102, 0x02, 12},
                      io_case{"in_b_c", {0xED, 0x40}, 'r', 0x09, 0x5A, 0x0102, 0x5A, 12},
                      io_case{"out_c_e", {0xED, 0x59}, 'w', 0x09, 0x44, 0x0102, 0x02, 12},
                      io_case{"out_c_0", {0xED, 0x71}, 'w', 0x09, 0x00, 0x0102, 0x02, 12},
                      io_case{"ini", {0xED, 0xA2}, 'r', 0x09, 0x5A, 0x0102, 0x01, 16},
                      io_case{"inir_repeats", {0xED, 0xB2}, 'r', 0x09, 0x5A, 0x0100, 0x01, 21},
                      io_case{"outd", {0xED, 0xAB}, 'w', 0x09, 0x77, 0x0102, 0x01, 16},
                      io_case{"otir_repeats", {0xED, 0xB3}, 'w', 0x09, 0x77, 0x0100, 0x01, 21}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PortCallbacksRepeat, InirEndsWhenBReachesZero)
{
    std::memset(ram, 0, sizeof ram);
    ram[0x0100] = 0xED;
    ram[0x0101] = 0xB2; // INIR
    calls.clear();
    z80_state z;
    z80_init(&z);
    z.mem_read = ram_read;
    z.mem_write = ram_write;
    z.port_in = log_in;
    z.port_out = log_out;
    z.pc = 0x0100;
    z.b = 0x02;
    z.c = 0x0A;
    // L keeps its value from z80_init; the closing check for 0x4002 needs that to be 0.
    z.h = 0x40;
    z80_step(&z);
    // The first step left PC at 0x0100 with B at 1, so this one runs the same INIR again and
    // finishes it.
    z80_step(&z);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].b, 0x02);
    EXPECT_EQ(calls[1].b, 0x01);
    EXPECT_EQ(calls[1].pc, 0x0102);
    EXPECT_EQ(z.pc, 0x0102);
    EXPECT_EQ(z.b, 0x00);
    // The count adds up over both steps: 21 for the repeating one, 16 for the last.
    EXPECT_EQ(z.tstates, 21u + 16u);
    EXPECT_EQ(ram[0x4000], 0x5A);
    EXPECT_EQ(ram[0x4001], 0x5A);
    EXPECT_EQ(z.h << 8 | z.l, 0x4002);
}

} // namespace
