// The kit's interface as the program drives it: budgets, interrupts, the
// timeslice end from a callback, register ids, the stop word, and the order
// and kind of the callbacks the kit makes.
#include <gtest/gtest.h>

#include <vector>

#include "m68k.h"
#include "test_bus.h"

namespace {


// The interrupt handler for level n starts at handler + 0x100 * n, so the PC after an entry shows
// which level was taken.
const uint32_t code_at = 0x1000, handler = 0x2000, stack = 0x10000;

// Starts each test in supervisor mode with interrupt mask 0 and an empty stack at 0x10000. Tests
// place code with code(), run it with m68k_execute or logged(), and then look at registers, memory
// or the access log.
class m68k_interface : public ::testing::Test {
protected:
    void SetUp() override {
        test_bus::clear();
        m68k_init();
        // Autovectors 25 to 31 serve levels 1 to 7. Level 2 uses vector 26 at address 0x68, which
        // points to 0x2200.
        for (int level = 1; level <= 7; level++) test_bus::put32((24 + level) * 4, handler + 0x100 * level);
        m68k_set_reg(M68K_REG_SR, 0x2000);
        m68k_set_reg(M68K_REG_A7, stack);
        m68k_set_reg(M68K_REG_PC, code_at);
    }
    void TearDown() override { test_bus::clear(); }

    // Writes consecutive words to memory and leaves the CPU alone, so a test that has already run
    // code must set the PC back itself.
    static void code(uint32_t at, std::initializer_list<uint16_t> words) {
        for (uint16_t w : words) {
            test_bus::put16(at, w);
            at += 2;
        }
    }

    // Returns the accesses of this one call in order. The log is emptied first, so when an
    // instruction runs without an interrupt entry before it, entry 0 is its opcode fetch. The
    // clock count is dropped, so tests that need it call m68k_execute directly.
    static std::vector<test_bus::access> logged(int budget) {
        test_bus::log.clear();
        test_bus::logging = true;
        m68k_execute(budget);
        test_bus::logging = false;
        return test_bus::log;
    }
};

// Leaves out the value transferred; tests that care compare it separately.
bool same(const test_bus::access& a, test_bus::kind what, int size, uint32_t address) {
    return a.what == what && a.size == size && a.address == address;
}

// The two MOVEQs load different registers, so a test can tell how many handler instructions have
// run.
const uint16_t nop = 0x4E71, moveq_5_d0 = 0x7005, moveq_6_d1 = 0x7206;

}  // namespace

TEST_F(m68k_interface, budget_of_one_runs_one_instruction_after_an_interrupt_entry) {
    code(code_at, {nop, nop});
    code(handler + 0x200, {moveq_5_d0, moveq_6_d1});
    m68k_set_irq(2);
    // The entry costs 44 clocks and does not count as the call's one instruction: the first MOVEQ,
    // 4 clocks, still runs and the second does not.
    EXPECT_EQ(m68k_execute(1), 44 + 4);
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_D0), 5u);
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_D1), 0u);
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_PC), handler + 0x202);
    // The supervisor bit is kept and the mask rises to the level taken.
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_SR), 0x2200u);
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_A7), stack - 6);
    EXPECT_EQ(test_bus::get16(stack - 6), 0x2000);  // the old SR
    EXPECT_EQ(test_bus::get16(stack - 4), 0);       // the PC, high word
    EXPECT_EQ(test_bus::get16(stack - 2), code_at);
    // The level is now the mask: not taken again.
    EXPECT_EQ(m68k_execute(1), 4);
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_D1), 6u);
}

TEST_F(m68k_interface, interrupts_above_the_mask_only_and_level_seven_once_on_its_rise) {
    code(code_at, {nop, nop, nop, nop});
    for (int level = 1; level <= 7; level++) code(handler + 0x100 * level, {nop, nop});
    m68k_set_reg(M68K_REG_SR, 0x2300);
    // Level 3 against mask 3 is not above it, so the NOP runs instead of the handler.
    m68k_set_irq(3);
    EXPECT_EQ(m68k_execute(1), 4);
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_PC), code_at + 2);

    m68k_set_reg(M68K_REG_SR, 0x2700);
    // Level 7 gets through a mask of 7 because the request has just risen from 3. The 48 clocks
    // are the entry and one NOP.
    m68k_set_irq(7);
    EXPECT_EQ(m68k_execute(1), 48);
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_PC), handler + 0x702);
    EXPECT_EQ(m68k_execute(1), 4);  // held at 7: no second entry
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_PC), handler + 0x704);
}

TEST_F(m68k_interface, set_irq_only_records_the_level) {
    code(code_at, {nop});
    code(handler + 0x500, {nop});
    test_bus::logging = true;
    m68k_set_irq(5);
    test_bus::logging = false;
    // Recording the request makes no bus access; stacking and the vector fetch wait for the next
    // m68k_execute.
    EXPECT_TRUE(test_bus::log.empty());
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_PC), code_at);
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_SR), 0x2000u);
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_A7), stack);
    EXPECT_EQ(m68k_execute(1), 48);
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_PC), handler + 0x502);
}

TEST_F(m68k_interface, end_timeslice_from_a_callback_ends_the_call_after_that_instruction) {
    // NOP, NOP, MOVE.W D0,($5000).W, then NOPs.
    code(code_at, {nop, nop, 0x31C0, 0x5000, nop, nop, nop, nop});
    test_bus::hook = [](const test_bus::access& a) {
        if (a.what == test_bus::write_data && a.address == 0x5000) m68k_end_timeslice();
    };
    // The write happens inside the third instruction, which is finished before the call returns.
    // The total is 20 clocks out of a budget of 1000.
    EXPECT_EQ(m68k_execute(1000), 4 + 4 + 12);
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_PC), code_at + 8);
    test_bus::hook = nullptr;
    // The hook is already removed, so nothing cuts this call short and both NOPs fit.
    EXPECT_EQ(m68k_execute(8), 8);  // the next call has its whole budget
}

TEST_F(m68k_interface, execute_runs_whole_instructions_until_the_budget_is_spent) {
    code(code_at, {nop, nop, nop, nop, nop});
    // After two NOPs 8 clocks are used, less than 9, so a third runs and the call returns more
    // than its budget.
    EXPECT_EQ(m68k_execute(9), 12);
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_PC), code_at + 6);
}

TEST_F(m68k_interface, writing_sr_by_id_moves_no_stack_pointer) {
    m68k_set_reg(M68K_REG_SR, 0x2700);
    m68k_set_reg(M68K_REG_A7, 0x1111);
    // In supervisor mode A7 and SSP name the active pointer and USP the inactive one.
    m68k_set_reg(M68K_REG_USP, 0x2222);
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_SSP), 0x1111u);
    m68k_set_irq(3);
    // Only SR changes. The active pointer stays 0x1111 but now answers to USP, and the inactive
    // 0x2222 answers to SSP.
    m68k_set_reg(M68K_REG_SR, 0x0000);
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_A7), 0x1111u);  // now the user stack pointer
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_USP), 0x1111u);
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_SSP), 0x2222u);
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_PC), code_at);  // no interrupt taken
    // In user mode the SSP id reaches the inactive pointer, so A7 must not move. Back in
    // supervisor mode the same 0x3333 is read as USP.
    m68k_set_reg(M68K_REG_SSP, 0x3333);
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_A7), 0x1111u);
    m68k_set_reg(M68K_REG_SR, 0x2000);
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_A7), 0x1111u);
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_USP), 0x3333u);
}

TEST_F(m68k_interface, an_instruction_writing_sr_exchanges_the_stack_pointers) {
    code(code_at, {0x46FC, 0x0000});  // MOVE #$0000,SR
    m68k_set_reg(M68K_REG_USP, 0x2222);
    m68k_execute(1);
    // Unlike a write by id, the MOVE to SR leaves supervisor mode properly: A7 takes the old USP
    // and the supervisor stack pointer is kept under SSP.
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_A7), 0x2222u);
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_SSP), stack);
}

TEST_F(m68k_interface, pc_and_stack_keep_all_32_bits) {
    // The bus has 24 address bits, so 0x81001000 and 0x001000 reach the same memory, while the PC
    // must keep its top byte.
    code(code_at, {0x4EF9, 0x8100, 0x1000});  // JMP ($81001000).L
    m68k_execute(1);
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_PC), 0x81001000u);
    code(code_at, {nop});
    test_bus::log.clear();
    test_bus::logging = true;
    m68k_execute(1);  // fetched at the 24-bit address
    test_bus::logging = false;
    // An ASSERT because the next line indexes the log. One entry also shows that a NOP fetches its
    // own word and nothing ahead of it.
    ASSERT_EQ(test_bus::log.size(), 1u);
    EXPECT_EQ(test_bus::log[0].address, code_at);
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_PC), 0x81001002u);
}

TEST_F(m68k_interface, stop_word) {
    code(code_at, {0x4E72, 0x2000, nop});  // STOP #$2000
    code(handler + 0x100, {nop});
    // STOP ends the call after its own 4 clocks, whatever budget is left.
    EXPECT_EQ(m68k_execute(1000), 4);
    EXPECT_EQ(m68k_stop_word, M68K_STOP_STOPPED);
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_PC), code_at + 4);
    EXPECT_TRUE(logged(1000).empty());  // stopped: nothing runs
    EXPECT_EQ(m68k_execute(1000), 0);

    m68k_stop_word = M68K_STOP_HALTED;  // halted: not even an interrupt
    // Level 1 is above the mask 0 that STOP loaded, so only the halted state can be holding it
    // back.
    m68k_set_irq(1);
    EXPECT_EQ(m68k_execute(1), 0);
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_PC), code_at + 4);

    // The level 1 request is still pending. In the stopped state it wakes the CPU, and taking it
    // clears the stop word.
    m68k_stop_word = M68K_STOP_STOPPED;
    EXPECT_EQ(m68k_execute(1), 44 + 4);
    EXPECT_EQ(m68k_stop_word, 0u);
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_PC), handler + 0x102);
    EXPECT_EQ(test_bus::get16(stack - 2), code_at + 4);  // resumes after STOP

    m68k_stop_word = 0;
    // Withdraws the request so that the step below has no entry to add to its 4 clocks.
    m68k_set_irq(0);
    m68k_set_reg(M68K_REG_PC, code_at + 4);
    EXPECT_EQ(m68k_execute(1), 4);  // cleared by the program: runs again
}

TEST_F(m68k_interface, stop_in_user_mode_is_a_privilege_violation) {
    // Vector 8 is the privilege violation, read from address 0x20.
    test_bus::put32(8 * 4, handler);
    code(code_at, {0x4E72, 0x2000});
    m68k_set_reg(M68K_REG_SR, 0x0000);
    // Set after SR: in user mode the SSP id names the inactive pointer, which the exception entry
    // will switch to.
    m68k_set_reg(M68K_REG_SSP, stack);
    EXPECT_EQ(m68k_execute(1), 34);
    EXPECT_EQ(m68k_stop_word, 0u);
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_PC), handler);
}

TEST_F(m68k_interface, long_writes_to_a_predecrement_destination_go_low_word_first) {
    m68k_set_reg(M68K_REG_A0, 0x5000);
    m68k_set_reg(M68K_REG_D0, 0x11112222);
    m68k_set_reg(M68K_REG_D1, 0x33334444);
    code(code_at, {0x2100});  // MOVE.L D0,-(A0)
    auto log = logged(1);
    // Entry 0 is the opcode fetch, followed by two word writes in place of one long write: the low
    // word 0x2222 at 0x4FFE, then the high word 0x1111 at 0x4FFC.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_TRUE(same(log[1], test_bus::write_data, 2, 0x4FFE));
    EXPECT_EQ(log[1].value, 0x2222u);
    EXPECT_TRUE(same(log[2], test_bus::write_data, 2, 0x4FFC));
    EXPECT_EQ(log[2].value, 0x1111u);

    m68k_set_reg(M68K_REG_PC, code_at);
    m68k_set_reg(M68K_REG_A0, 0x5000);
    code(code_at, {0x48E0, 0xC000});  // MOVEM.L D0-D1,-(A0)
    log = logged(1);
    // Opcode, register mask and four word writes.
    ASSERT_EQ(log.size(), 6u);
    // D1 is stored before D0, each low word first, so addresses fall steadily and D0 ends up at
    // the lowest one, 0x4FF8.
    const uint32_t order[4][2] = {{0x4FFE, 0x4444}, {0x4FFC, 0x3333}, {0x4FFA, 0x2222}, {0x4FF8, 0x1111}};
    for (int i = 0; i < 4; i++) {
        EXPECT_TRUE(same(log[2 + i], test_bus::write_data, 2, order[i][0])) << i;
        EXPECT_EQ(log[2 + i].value, order[i][1]) << i;
    }
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_A0), 0x4FF8u);
}

TEST_F(m68k_interface, other_long_accesses_use_the_32_bit_callbacks) {
    m68k_set_reg(M68K_REG_A0, 0x5000);
    m68k_set_reg(M68K_REG_D0, 0x11112222);
    code(code_at, {0x2080});  // MOVE.L D0,(A0)
    auto log = logged(1);
    // Without predecrement the long goes out as one 32-bit write after the opcode fetch.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_TRUE(same(log[1], test_bus::write_data, 4, 0x5000));

    m68k_set_reg(M68K_REG_PC, code_at);
    code(code_at, {0x00A0, 0x1234, 0x5678});  // ORI.L #imm,-(A0): read, then write, both at A0 - 4
    log = logged(1);
    // The immediate also arrives in one 32-bit read, so three operand accesses follow the opcode.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_TRUE(same(log[1], test_bus::read_immediate, 4, code_at + 2));
    EXPECT_TRUE(same(log[2], test_bus::read_data, 4, 0x4FFC));
    EXPECT_TRUE(same(log[3], test_bus::write_data, 4, 0x4FFC));

    m68k_set_reg(M68K_REG_PC, code_at);
    code(code_at, {0x4CD8, 0x0003});  // MOVEM.L (A0)+,D0-D1
    log = logged(1);
    // Opcode, mask and one long read per register. A0 was not set again, so the reads start at
    // 0x4FFC, where the ORI left it.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_TRUE(same(log[2], test_bus::read_data, 4, 0x4FFC));
    EXPECT_TRUE(same(log[3], test_bus::read_data, 4, 0x5000));
}

TEST_F(m68k_interface, immediate_and_pc_relative_reads_have_their_own_callbacks) {
    code(code_at, {0x303A, 0x0010});  // MOVE.W ($10,PC),D0
    // The displacement counts from the extension word, not from the opcode: 0x1002 + 0x10 is
    // 0x1012.
    test_bus::put16(code_at + 0x12, 0xBEEF);
    auto log = logged(1);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_TRUE(same(log[0], test_bus::read_immediate, 2, code_at));
    EXPECT_TRUE(same(log[1], test_bus::read_immediate, 2, code_at + 2));
    EXPECT_TRUE(same(log[2], test_bus::read_pcrelative, 2, code_at + 0x12));
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_D0), 0xBEEFu);
}

TEST_F(m68k_interface, clear_and_set_write_without_reading) {
    m68k_set_reg(M68K_REG_A0, 0x5000);
    code(code_at, {0x4250});  // CLR.W (A0)
    auto log = logged(1);
    // A real 68000 reads the operand of CLR before writing it. Here only the opcode fetch and the
    // write may appear, which matters for device registers that react to being read.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_TRUE(same(log[1], test_bus::write_data, 2, 0x5000));
}

TEST_F(m68k_interface, exception_frame_is_a_long_pc_write_then_the_sr_word) {
    // TRAP #0 uses vector 32, at address 0x80.
    test_bus::put32(32 * 4, handler);
    code(code_at, {0x4E40});  // TRAP #0
    auto log = logged(1);
    ASSERT_EQ(log.size(), 4u);
    EXPECT_TRUE(same(log[1], test_bus::write_data, 4, stack - 4));
    EXPECT_EQ(log[1].value, code_at + 2);
    EXPECT_TRUE(same(log[2], test_bus::write_data, 2, stack - 6));
    EXPECT_EQ(log[2].value, 0x2000u);
    // The vector is fetched after the frame has been written, and through the data callback rather
    // than the immediate one.
    EXPECT_TRUE(same(log[3], test_bus::read_data, 4, 32 * 4));
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_PC), handler);
}

TEST_F(m68k_interface, odd_word_accesses_run_without_an_address_error) {
    m68k_set_reg(M68K_REG_A0, 0x5001);
    test_bus::put16(0x5000, 0x1234);
    code(code_at, {0x3010});  // MOVE.W (A0),D0
    auto log = logged(1);
    ASSERT_EQ(log.size(), 2u);
    // The odd address reaches the bus unchanged; any rounding is up to the callback.
    EXPECT_TRUE(same(log[1], test_bus::read_data, 2, 0x5001));
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_D0), 0x1234u);  // the bus made it even
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_PC), code_at + 2);
}

TEST_F(m68k_interface, an_interrupt_that_becomes_due_inside_a_slice_is_taken_before_the_next_instruction) {
    // MOVE #$2000,SR lowers the mask below the pending level 2.
    code(code_at, {0x46FC, 0x2000, nop, nop});
    code(handler + 0x200, {0x4E72, 0x2700});  // STOP ends the slice
    m68k_set_reg(M68K_REG_SR, 0x2700);
    m68k_set_irq(2);
    // MOVE to SR takes 16 clocks, the entry 44 and the handler's STOP 4.
    EXPECT_EQ(m68k_execute(1000), 16 + 44 + 4);
    // The stacked PC is the NOP after the MOVE, so no further instruction ran before the interrupt
    // was taken.
    EXPECT_EQ(test_bus::get16(stack - 2), code_at + 4);
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_PC), handler + 0x204);
}

TEST_F(m68k_interface, a_level_raised_from_a_callback_is_taken_at_the_next_instruction_boundary) {
    code(code_at, {0x31C0, 0x5000, nop, nop});  // MOVE.W D0,($5000).W
    code(handler + 0x300, {0x4E72, 0x2700});
    test_bus::hook = [](const test_bus::access& a) {
        if (a.what == test_bus::write_data && a.address == 0x5000) m68k_set_irq(3);
    };
    EXPECT_EQ(m68k_execute(1), 12);  // one instruction: not taken within this call
    // The request raised during the write is still waiting when the call returns.
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_PC), code_at + 4);
    test_bus::hook = nullptr;
    m68k_set_reg(M68K_REG_PC, code_at);
    // The first half left level 3 pending. It has to be withdrawn, or the second run would enter
    // the handler before reaching the write.
    m68k_set_irq(0);
    test_bus::hook = [](const test_bus::access& a) {
        if (a.what == test_bus::write_data && a.address == 0x5000) m68k_set_irq(3);
    };
    EXPECT_EQ(m68k_execute(1000), 12 + 44 + 4);
    EXPECT_EQ(test_bus::get16(stack - 2), code_at + 4);
    // This value comes from the handler's STOP #$2700; the entry itself would have left the mask
    // at 3.
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_SR), 0x2700u);
}

TEST_F(m68k_interface, writing_sr_by_id_below_a_pending_level_lets_the_next_step_take_it) {
    code(code_at, {nop, nop, nop});
    code(handler + 0x300, {nop});
    m68k_set_reg(M68K_REG_SR, 0x2700);
    m68k_set_irq(3);
    // Mask 7 hides level 3, so only the NOP runs.
    EXPECT_EQ(m68k_execute(1), 4);
    m68k_set_reg(M68K_REG_SR, 0x2000);  // noted, not taken here
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_PC), code_at + 2);
    EXPECT_EQ(m68k_execute(1), 44 + 4);
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_PC), handler + 0x302);

    // A request withdrawn before the next call is not taken.
    m68k_set_reg(M68K_REG_SR, 0x2000);
    m68k_set_reg(M68K_REG_PC, code_at);
    // The request is raised above the mask and dropped again before any instruction runs. The next
    // call must see the level as it stands then, not one remembered from before.
    m68k_set_irq(4);
    m68k_set_irq(0);
    EXPECT_EQ(m68k_execute(1), 4);
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_PC), code_at + 2);
}

TEST_F(m68k_interface, a_step_that_lowers_the_mask_runs_alone_and_the_next_step_takes_the_interrupt) {
    code(code_at, {0x46FC, 0x2000, nop});  // MOVE #$2000,SR
    code(handler + 0x200, {nop});
    m68k_set_reg(M68K_REG_SR, 0x2700);
    m68k_set_irq(2);
    // With a budget of 1 the MOVE to SR ends the call even though level 2 is now above the mask.
    // The entry is left to the following call, together with the handler's NOP.
    EXPECT_EQ(m68k_execute(1), 16);
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_PC), code_at + 4);
    EXPECT_EQ(m68k_execute(1), 44 + 4);
    EXPECT_EQ(test_bus::get16(stack - 2), code_at + 4);
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_PC), handler + 0x202);
}

TEST_F(m68k_interface, end_timeslice_in_a_step_leaves_later_calls_their_budgets) {
    code(code_at, {0x31C0, 0x5000, nop, nop, nop, nop});  // MOVE.W D0,($5000).W
    test_bus::hook = [](const test_bus::access& a) {
        if (a.what == test_bus::write_data && a.address == 0x5000) m68k_end_timeslice();
    };
    // The call would have ended after this instruction anyway; the two calls below check that the
    // request to end the slice does not carry over and shorten them.
    EXPECT_EQ(m68k_execute(1), 12);
    test_bus::hook = nullptr;
    EXPECT_EQ(m68k_execute(1), 4);
    EXPECT_EQ(m68k_execute(5), 8);
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_PC), code_at + 10);

    // Called between calls, it changes nothing for the next one.
    m68k_set_reg(M68K_REG_PC, code_at + 4);
    m68k_end_timeslice();
    // Had the request made between calls been kept, the budget of 9 further down would have
    // stopped short of its three NOPs.
    EXPECT_EQ(m68k_execute(1), 4);
    m68k_end_timeslice();
    EXPECT_EQ(m68k_execute(9), 12);
}

TEST_F(m68k_interface, budgets_of_one_or_less_run_exactly_one_instruction) {
    // Zero and negative budgets do not make the call a no-op: it still runs one instruction and
    // returns its clocks.
    for (int budget : {1, 0, -1, -100000}) {
        m68k_set_reg(M68K_REG_PC, code_at);
        code(code_at, {nop, nop});
        EXPECT_EQ(m68k_execute(budget), 4) << budget;
        EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_PC), code_at + 2) << budget;
    }
}

// The same program with an interrupt in it, once stepped and once in one
// slice: the state, memory and clocks must agree.
TEST_F(m68k_interface, stepping_and_one_slice_end_in_the_same_state) {
    // Everything compared between the two runs, including memory words copied out before the next
    // run clears the bus.
    struct outcome {
        uint32_t reg[16], pc, sr;
        int clocks;
        std::vector<uint16_t> words;
    };
    auto run = [this](bool stepped) {
        // Called by hand so that both runs start from the same cleared bus and initialised CPU.
        SetUp();
        code(code_at, {0x7009,            // MOVEQ #9,D0
                       0x46FC, 0x2000,    // MOVE #$2000,SR: level 2 taken after it
                       0xD280,            // ADD.L D0,D1
                       0x30C1,            // MOVE.W D1,(A0)+
                       0x51C8, 0xFFFA,    // DBF D0,ADD
                       0x4E72, 0x2700});  // STOP #$2700
        // ADDQ.W #1,D2; ORI.W #$0700,(A7): the handler returns at mask 7; RTE
        code(handler + 0x200, {0x5242, 0x0057, 0x0700, 0x4E73});
        m68k_set_reg(M68K_REG_SR, 0x2700);
        m68k_set_reg(M68K_REG_A0, 0x5000);
        // The request is not withdrawn during the run. The handler therefore ORs 0x0700 into the
        // stacked SR, turning 0x2000 into 0x2700; otherwise RTE would lower the mask again and the
        // interrupt would be taken again and again.
        m68k_set_irq(2);
        outcome o{};
        if (stepped) {
            // The final STOP sets the stop word and ends the loop. The limit of 1000 steps keeps a
            // broken run from looping for ever.
            for (int i = 0; i < 1000 && !m68k_stop_word; i++) o.clocks += m68k_execute(1);
        } else {
            // A budget far above what the program needs, so that STOP and not the budget ends the
            // call.
            o.clocks = m68k_execute(100000);
        }
        for (int i = 0; i < 16; i++) o.reg[i] = m68k_get_reg(nullptr, i);
        o.pc = m68k_get_reg(nullptr, M68K_REG_PC);
        o.sr = m68k_get_reg(nullptr, M68K_REG_SR);
        // Twelve words: the ten the loop writes and two beyond them, so that an extra pass would
        // show.
        for (uint32_t a = 0x5000; a < 0x5018; a += 2) o.words.push_back(test_bus::get16(a));
        // The three words of the interrupt frame, still in memory after RTE: the SR as the handler
        // changed it, then the stacked PC.
        for (uint32_t a = stack - 6; a < stack; a += 2) o.words.push_back(test_bus::get16(a));
        return o;
    };
    const outcome slice = run(false), steps = run(true);
    EXPECT_EQ(slice.reg[2], 1u);  // the handler ran once
    // Register 8 is A0. DBF with D0 starting at 9 makes ten passes of one word each, 20 bytes from
    // 0x5000.
    EXPECT_EQ(slice.reg[8], 0x5014u);
    // The STOP sits at offset 14 and is four bytes long, so the PC rests just after it.
    EXPECT_EQ(slice.pc, code_at + 18);
    for (int i = 0; i < 16; i++) EXPECT_EQ(steps.reg[i], slice.reg[i]) << "register " << i;
    EXPECT_EQ(steps.pc, slice.pc);
    EXPECT_EQ(steps.sr, slice.sr);
    EXPECT_EQ(steps.clocks, slice.clocks);
    EXPECT_EQ(steps.words, slice.words);
}
