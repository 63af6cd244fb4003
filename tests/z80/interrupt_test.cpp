// Interrupt acceptance of z80_step: EI delay, NMI before INT, leaving HALT,
// the three maskable modes with their entry times, and the pending bits.

#include "z80.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

namespace {

// One flat 64K memory shared by the tests; SetUp clears it, so no program carries over from one
// test to the next.
uint8_t ram[65536];

uint8_t ram_read(void *, uint16_t a) { return ram[a]; }
void ram_write(void *, uint16_t a, uint8_t v) { ram[a] = v; }
uint8_t no_in(z80_state *, uint8_t) { return 0xFF; }
void no_out(z80_state *, uint8_t, uint8_t) {}

class Interrupts : public ::testing::Test {
protected:
    z80_state z;

    void SetUp() override
    {
        std::memset(ram, 0, sizeof ram); // all NOPs
        z80_init(&z);
        z.mem_read = ram_read;
        z.mem_write = ram_write;
        z.port_in = no_in;
        z.port_out = no_out;
        // The stack lies well away from the code at 0x0100 and the entry points in low memory, so
        // pushes do not overwrite either.
        z.sp = 0x8000;
        z.pc = 0x0100;
    }

    void load(uint16_t at, std::initializer_list<uint8_t> bytes)
    {
        for (uint8_t b : bytes)
            ram[at++] = b;
    }

    // Return address on top of the stack, low byte first. The cast wraps the second address to 0
    // when SP is 0xFFFF.
    uint16_t stacked() const { return (uint16_t)(ram[z.sp] | ram[(uint16_t)(z.sp + 1)] << 8); }

    // T-states of one step.
    uint64_t step()
    {
        // An interrupt is accepted at the end of the step that ran the instruction, so the result
        // is the instruction's time plus the entry time, such as 4 + 11 for a NOP and an NMI.
        uint64_t before = z.tstates;
        z80_step(&z);
        return z.tstates - before;
    }
};

TEST_F(Interrupts, ResetStateAsDocumented)
{
    z80_state fresh;
    // Starts from a nonzero pattern, so the zero and null checks below pass only if z80_init
    // really sets those fields.
    std::memset(&fresh, 0xA5, sizeof fresh);
    z80_init(&fresh);
    EXPECT_EQ(fresh.pc, 0x0000);
    EXPECT_EQ(fresh.sp, 0xFFFF);
    EXPECT_EQ(fresh.a, 0xFF);
    EXPECT_EQ(fresh.f, 0xFF);
    EXPECT_EQ(fresh.iff1, 0);
    EXPECT_EQ(fresh.iff2, 0);
    EXPECT_EQ(fresh.im, 0);
    EXPECT_EQ(fresh.int_pending, 0);
    EXPECT_EQ(fresh.nmi_pending, 0);
    EXPECT_EQ(fresh.halted, 0);
    EXPECT_EQ(fresh.tstates, 0u);
    EXPECT_EQ(fresh.mem_read, nullptr);
    EXPECT_EQ(fresh.mem_write, nullptr);
    EXPECT_EQ(fresh.port_in, nullptr);
    EXPECT_EQ(fresh.port_out, nullptr);
    EXPECT_EQ(fresh.user, nullptr);
}

TEST_F(Interrupts, EiDelaysAcceptanceByOneInstruction)
{
    load(0x0100, {0xFB, 0xFB, 0x00}); // EI; EI; NOP
    z.im = 1;
    z.int_pending = 1;
    z80_pulse_nmi(&z);

    step(); // EI: neither interrupt after it
    EXPECT_EQ(z.pc, 0x0101);
    EXPECT_EQ(z.iff1, 1);
    EXPECT_EQ(z.ei_delay, 1);
    EXPECT_EQ(z.nmi_pending, 1);
    step(); // a second EI renews the delay
    EXPECT_EQ(z.pc, 0x0102);
    EXPECT_EQ(z.nmi_pending, 1);
    step(); // NOP, then the NMI
    EXPECT_EQ(z.pc, 0x0066);
    // The address after the NOP, which shows that the NOP ran before the NMI was taken.
    EXPECT_EQ(stacked(), 0x0103);
}

TEST_F(Interrupts, NmiGoesBeforeIntAndRetnRestoresIff1)
{
    load(0x0066, {0xED, 0x45}); // RETN
    z.im = 1;
    z.iff1 = z.iff2 = 1;
    z.int_pending = 1;
    z80_pulse_nmi(&z);

    EXPECT_EQ(step(), 4u + 11u);
    EXPECT_EQ(z.pc, 0x0066);
    EXPECT_EQ(stacked(), 0x0101);
    EXPECT_EQ(z.nmi_pending, 0);
    EXPECT_EQ(z.int_pending, 1); // still requesting, now masked
    // The NMI clears IFF1 but leaves IFF2 as the saved copy, which RETN puts back.
    EXPECT_EQ(z.iff1, 0);
    EXPECT_EQ(z.iff2, 1);

    EXPECT_EQ(step(), 14u + 13u); // RETN, then the INT it unmasked
    EXPECT_EQ(z.pc, 0x0038);
    // RETN popped 0x0101 and the INT pushed it again at once, before the instruction there could
    // run.
    EXPECT_EQ(stacked(), 0x0101);
    EXPECT_EQ(z.int_pending, 0);
    // A maskable interrupt clears both flip-flops, where the NMI above cleared only the first.
    EXPECT_EQ(z.iff1, 0);
    EXPECT_EQ(z.iff2, 0);
}

TEST_F(Interrupts, IntWaitsWhileMaskedAndStaysPending)
{
    load(0x0100, {0xF3, 0x00, 0xFB, 0x00}); // DI; NOP; EI; NOP
    z.im = 1;
    z.iff1 = z.iff2 = 1;
    z.int_pending = 1;
    // Interrupts are enabled on entry, yet DI runs first and acceptance is checked after it, so
    // the request is already masked.
    step();
    step();
    EXPECT_EQ(z.pc, 0x0102);
    EXPECT_EQ(z.int_pending, 1);
    // EI enables interrupts but holds acceptance back for one instruction, so PC only moves on to
    // the NOP.
    step();
    EXPECT_EQ(z.pc, 0x0103);
    step();
    EXPECT_EQ(z.pc, 0x0038);
    EXPECT_EQ(stacked(), 0x0104);
}

TEST_F(Interrupts, HaltSpinsUntilAnInterruptResumesAfterIt)
{
    load(0x0100, {0x76}); // HALT
    z.im = 1;
    z.iff1 = z.iff2 = 1;
    // Bit 7 set with a zero count below it shows both that R counts and that its top bit stays:
    // HALT and three idle steps reach 0x84.
    z.r = 0x80;
    EXPECT_EQ(step(), 4u);
    EXPECT_EQ(z.halted, 1);
    EXPECT_EQ(z.pc, 0x0101);
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(step(), 4u); // a NOP's time, one R count, PC kept
        EXPECT_EQ(z.pc, 0x0101);
    }
    EXPECT_EQ(z.r, 0x84); // bit 7 kept
    z.int_pending = 1;
    // One more idle NOP time, then the mode 1 entry.
    EXPECT_EQ(step(), 4u + 13u);
    EXPECT_EQ(z.halted, 0);
    EXPECT_EQ(z.pc, 0x0038);
    // The return address is the one after HALT, so a handler that returns does not halt again.
    EXPECT_EQ(stacked(), 0x0101);
    EXPECT_EQ(z.r, 0x86); // the acknowledge counts as a fetch

    // An NMI leaves HALT too, even with interrupts disabled.
    z.pc = 0x0100;
    z.iff1 = z.iff2 = 0;
    step();
    EXPECT_EQ(z.halted, 1);
    z80_pulse_nmi(&z);
    EXPECT_EQ(step(), 4u + 11u);
    EXPECT_EQ(z.halted, 0);
    EXPECT_EQ(z.pc, 0x0066);
    EXPECT_EQ(stacked(), 0x0101);
}

struct mode_case {
    const char *name;
    int mode;
    uint16_t target;
    // Time of the interrupt entry alone; the test adds the 4 T-states of the NOP before it.
    uint64_t entry_tstates;
};

// Takes SetUp and the helpers from the fixture and adds the mode table as its parameter.
class InterruptModes : public Interrupts, public ::testing::WithParamInterface<mode_case> {};

TEST_P(InterruptModes, EntryTargetAndTime)
{
    const mode_case &m = GetParam();
    z.im = (uint8_t)m.mode;
    z.i = 0x12;
    // The vector straddles a page, at 0x12FF and 0x1300, so its high byte is found only if the
    // address carries into I's half. Read low byte first it gives 0x5634.
    load(0x12FF, {0x34, 0x56}); // IM 2 vector at (I << 8) | 0xFF
    z.iff1 = z.iff2 = 1;
    z.int_pending = 1;
    EXPECT_EQ(step(), 4u + m.entry_tstates);
    EXPECT_EQ(z.pc, m.target);
    // One pushed word below the initial 0x8000.
    EXPECT_EQ(z.sp, 0x7FFE);
    EXPECT_EQ(stacked(), 0x0101);
    EXPECT_EQ(z.iff1, 0);
    EXPECT_EQ(z.iff2, 0);
    EXPECT_EQ(z.int_pending, 0);
}

// Modes 0 and 1 share a target because 0xFF, the byte that also forms the low half of the mode 2
// vector address, is the opcode RST 38h.
INSTANTIATE_TEST_SUITE_P(Modes, InterruptModes,
                         ::testing::Values(mode_case{"im0", 0, 0x0038, 13}, mode_case{"im1", 1, 0x0038, 13},
                                           mode_case{"im2", 2, 0x5634, 19}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Interrupts, ImInstructionsSelectTheMode)
{
    // IM 2, IM 1, IM 0. The mode is 0 after z80_init, so in this order each step has to change it.
    load(0x0100, {0xED, 0x5E, 0xED, 0x56, 0xED, 0x46});
    step();
    EXPECT_EQ(z.im, 2);
    step();
    EXPECT_EQ(z.im, 1);
    step();
    EXPECT_EQ(z.im, 0);
}

TEST_F(Interrupts, RedundantPrefixIsItsOwnUninterruptedStep)
{
    load(0x0100, {0xDD, 0xFD, 0x21, 0x34, 0x12}); // DD (ignored) FD LD IY,0x1234
    z.im = 1;
    z.iff1 = z.iff2 = 1;
    z.int_pending = 1;
    // The lone DD costs 4 T-states as a step of its own, and the enabled request must wait,
    // because the next prefix and its instruction follow.
    EXPECT_EQ(step(), 4u);
    EXPECT_EQ(z.pc, 0x0101);
    EXPECT_EQ(z.int_pending, 1);
    EXPECT_EQ(step(), 14u + 13u);
    EXPECT_EQ(z.iy, 0x1234);
    // IX unchanged shows that the later FD replaced the DD.
    EXPECT_EQ(z.ix, 0x0000);
    EXPECT_EQ(stacked(), 0x0105);
}

} // namespace
