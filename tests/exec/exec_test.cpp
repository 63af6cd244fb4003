// The executive loop over the real memory map: the exact-PC dispatch rule,
// interpreter stretches and where they end, missed entry points, interrupts
// and the mask, deadlines lowered by devices, STOP, and the profile.
#include "tests/exec/exec_fixture.h"
#include "kits/m68k/m68k.h"

namespace {

// Each pass of the loop at $500 takes 18 cycles and two instructions, so a target of 1800 gives
// 100 blocks and 200 instructions. The executive must compare the whole 32-bit PC with the entry:
// an address that only folds to the same slot goes to the interpreter.
TEST_F(Exec, ExactPcDispatch) {
    struct {
        const char *name;
        uint32_t pc;
        bool native;  // dispatched from the start
        std::vector<uint32_t> misses;
    } cases[] = {
        {"entry address", 0x000500, true, {}},
        {"entry address with bit 24 set", 0x01000500, false, {}},
        {"odd address", 0x000501, false, {}},
        {"system ROM entry", 0xC00400, true, {}},
        {"mirror of a covered system ROM address", 0xC20400, false, {}},
        {"mirror of an uncovered one, recorded unfolded", 0xC20480, false, {0xC20480}},
        {"no routine", 0x000400, false, {0x000400}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        boot();
        start_at(c.pc);
        cpu_run_until(1800);
        EXPECT_GE(cpu_state.cycle_count, 1800);
        if (c.native) {
            EXPECT_EQ(native_blocks, 100u);
            EXPECT_EQ(interpreted_instructions, 0u);
            EXPECT_EQ(cpu_state.instruction_count, 200u);
        } else {
            EXPECT_GT(interpreted_instructions, 0u);
            // Only recompiled code adds to instruction_count; interpreted instructions have a
            // counter of their own, so the two never overlap.
            EXPECT_EQ(cpu_state.instruction_count, 0u);
        }
        EXPECT_EQ(misses(), c.misses);
    }
}

// The system ROM is $20000 bytes long, so $C20480 and $C00480 both fold to offset $480. Whichever
// runs first gives the recorded address, and the second adds no entry.
TEST_F(Exec, MirrorMissSharesItsFoldedSlot) {
    boot();
    start_at(0xC20480);
    cpu_run_until(1000);
    start_at(0xC00480);
    // start_at leaves cycle_count alone, and targets are absolute clock values. The second target
    // must therefore be above the first, or nothing would run and the test would pass without
    // checking anything.
    cpu_run_until(2000);
    EXPECT_EQ(misses(), std::vector<uint32_t>{0xC20480});
}

TEST_F(Exec, BankWindowDispatchOnlyInBankZero) {
    struct {
        const char *name;
        uint32_t bank, pc;
        bool native;
        std::vector<uint32_t> misses;
    } cases[] = {
        {"bank 0, entry", 0, 0x200500, true, {}},
        {"bank 1, same address", 1, 0x200500, false, {}},
        {"bank 0, no routine", 0, 0x200600, false, {0x200600}},
        {"bank 1, no routine: not recorded", 1, 0x200600, false, {}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Five megabytes give the window a bank 1 to select, whose data starts at ROM offset
        // $200000; bank 0 starts at $100000. The four bytes copied there are the whole loop, and
        // its branch is relative, so it works at any address.
        boot(0, 0x500000);
        // The same loop at the window's start in banks 0 and 1.
        for (size_t base : {size_t(0x100000), size_t(0x200000)})
            for (size_t off : {size_t(0x500), size_t(0x600)}) std::memcpy(&rom[base + off], &rom[0x500], 4);
        bus_write16(0x2FFFF0, c.bank);
        start_at(c.pc);
        cpu_run_until(1800);
        EXPECT_EQ(native_blocks > 0, c.native);
        EXPECT_EQ(interpreted_instructions > 0, !c.native);
        // Both ways of running must do the same work: 1800 cycles at 18 a pass add 100 to d2, so a
        // bank that showed other bytes would fail here.
        EXPECT_EQ(cpu_state.d[2], 100u);
        EXPECT_EQ(misses(), c.misses);
    }
}

// A stretch is one continuous run of the interpreter. It records its start and the targets of
// backward or far forward jumps as missed entries, and it ends when the PC reaches an address that
// has a routine.
TEST_F(Exec, StretchRecordsJumpsAndEndsAtARoutine) {
    struct {
        const char *name;
        uint32_t pc, a0;  // a0: where the far target jumps
        std::vector<uint32_t> misses;
        bool reaches_routine;
    } cases[] = {
        {"loop back to the start is recorded once", 0x000400, 0, {0x000400}, false},
        {"far jump forward, then into a routine", 0x000420, 0x000500, {0x000420, 0x000440}, true},
        {"10 bytes forward is not an entry, 12 is", 0x000600, 0, {0x000600, 0x000616}, false},
        {"a branch to itself is not an entry", 0x000C00, 0, {0x000C00}, false},
        // Slots filled for another address neither end the stretch nor are recorded.
        {"into the mirror of a routine's system ROM address", 0x000420, 0xC20400, {0x000420, 0x000440}, false},
        {"into a routine's address with bit 24 set", 0x000420, 0x01000500, {0x000420, 0x000440}, false},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        boot();
        start_at(c.pc);
        cpu_state.a[0] = c.a0;
        cpu_run_until(1800);  // one run: a new run's stretch records its start anyway
        EXPECT_EQ(misses(), c.misses);
        EXPECT_EQ(native_blocks > 0, c.reaches_routine);
        if (c.reaches_routine) {
            EXPECT_EQ(cpu_state.d[1], 1u);
        }
        // One stretch ran every interpreted instruction: its start holds the
        // only profile row.
        size_t rows = 0;
        for (const profile_slot &row : profile_table) {
            // A count of zero marks a free row, whatever its pc holds.
            if (row.count == 0) continue;
            rows++;
            EXPECT_EQ(row.pc, c.pc);
            EXPECT_EQ(row.count, interpreted_instructions);
        }
        EXPECT_EQ(rows, 1u);
    }
}

// The same boundary addresses go through both users of the slot rule: the lookup of routines and
// the recording of misses. The two must agree, since an address that one accepts and the other
// refuses would be either never dispatched or never reported.
TEST_F(Exec, DispatchRangesEndWhereTheMapSaysSo) {
    // The first and last even addresses of each range, and their neighbours outside.
    const struct {
        uint32_t address;
        bool in_range;
    } ends[] = {
        {0x0FFFFE, true},  {0x100000, false}, {0x1FFFFE, false}, {0x200000, true},  {0x2FFFFE, true},
        {0x300000, false}, {0xBFFFFE, false}, {0xC00000, true},  {0xCFFFFE, true},  {0xD00000, false},
    };
    std::vector<routine_entry> rows;
    // Every row shares one routine because nothing is executed here; routine_for only has to
    // return a non-null pointer. The two system ROM ends fold to offsets 0 and $1FFFE, so neither
    // takes the other's slot.
    for (const auto &e : ends) rows.push_back({e.address, routine_native_loop});
    for (uint32_t bank : {0u, 1u}) {
        SCOPED_TRACE(bank ? "bank 1 selected" : "bank 0 selected");
        boot(0, 0x500000, rows.data(), rows.size());
        bus_write16(0x2FFFF0, bank);
        std::vector<uint32_t> dispatched;
        for (const auto &e : ends)
            if (routine_for(e.address)) dispatched.push_back(e.address);
        std::vector<uint32_t> want;
        // The shift leaves the megabyte number, and 2 is the banked window. With bank 0 five
        // addresses are expected; with bank 1 both window addresses drop out and three remain.
        for (const auto &e : ends)
            if (e.in_range && !(bank && e.address >> 20 == 2)) want.push_back(e.address);
        EXPECT_EQ(dispatched, want) << "rows placed in and dispatched from the ranges";

        // The same addresses with no routines: the miss rule records exactly those with a slot.
        boot(0, 0x500000, nullptr, 0);
        // boot has run map_init again, so the bank is selected again instead of relying on the
        // earlier write.
        bus_write16(0x2FFFF0, bank);
        for (const auto &e : ends) note_miss(e.address);
        EXPECT_EQ(misses(), want) << "misses recorded";
    }
}

TEST_F(Exec, MissListHoldsAtMost65536) {
    boot();
    // The bound is inclusive, so this makes 65,537 distinct misses, one more than the list holds.
    // They run from $1000 to $21000, all in the fixed ROM range.
    for (uint32_t i = 0; i <= 65536; i++) note_miss(0x1000 + i * 2);
    EXPECT_EQ(miss_count, 65536u);
    EXPECT_EQ(miss_list[65535], 0x1000u + 65535u * 2);
    // In this range the bitmap has one bit for each even address. $21000 / 2 is bit 67584, which
    // is bit 0 of byte 8448.
    const uint32_t bit = (0x1000 + 65536 * 2) / 2;
    EXPECT_TRUE(miss_bitmap[bit / 8] & (1 << (bit % 8))) << "the 65,537th miss still sets its bit";
    // A fresh address after the list is full must not move the count, which is also the index of
    // the next write.
    note_miss(0x000122);
    EXPECT_EQ(miss_count, 65536u);
}

TEST_F(Exec, InterruptsAgainstTheMask) {
    struct {
        const char *name;
        // Bit n-1 of pending requests level n, so 3 asks for levels 1 and 2 together. The level 1
        // handler counts in d4 and the level 2 handler in d5.
        uint8_t mask, pending, stopped;
        uint32_t d4, d5;
    } cases[] = {
        {"level equal to the mask is not taken", 1, 1, 0, 0, 0},
        {"level above the mask is taken and handled in the same call", 0, 1, 0, 1, 0},
        {"taken while stopped", 0, 1, 1, 1, 0},
        {"highest request wins; its routine handles it", 1, 3, 0, 0, 1},
        {"level 2 against mask 2 is not taken", 2, 3, 0, 0, 0},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        boot();
        start_at(0x000400, c.mask);
        cpu_state.stopped = c.stopped;
        irq_pending = c.pending;
        cpu_run_until(5000);
        EXPECT_EQ(cpu_state.d[4], c.d4);
        EXPECT_EQ(cpu_state.d[5], c.d5);
        const bool taken = c.d4 || c.d5;
        // Taking an interrupt is what ends the stopped state; a request that the mask holds back
        // leaves it as it was.
        EXPECT_EQ(cpu_state.stopped, taken ? 0 : c.stopped);
        if (taken) {
            EXPECT_EQ(cpu_state.a[7], 0x10F000u) << "RTE pops the frame";
            EXPECT_EQ(cpu_state.int_mask, c.mask);
            EXPECT_EQ(cpu_state.pc, 0x000400u);
            EXPECT_GT(cpu_state.d[0], 0u) << "the interrupted loop goes on";
        }
    }
}

// A run whose target is not ahead of the clock must not even take a pending interrupt. The
// deadline is still stored, but the clock does not go back, and the unchanged a7 shows that no
// exception frame was pushed.
TEST_F(Exec, TargetAtOrBelowTheClockRunsNothing) {
    boot();
    start_at(0x000400, 0);
    irq_pending = 1;
    cpu_state.cycle_count = 100;
    cpu_run_until(100);
    cpu_run_until(50);
    EXPECT_EQ(cpu_state.run_deadline, 50);
    EXPECT_EQ(cpu_state.cycle_count, 100);
    EXPECT_EQ(cpu_state.pc, 0x000400u);
    EXPECT_EQ(cpu_state.a[7], 0x10F000u);
    EXPECT_EQ(interpreted_instructions, 0u);
}

TEST_F(Exec, InterruptEntryPastTheDeadline) {
    // The routine for the level 2 handler still runs; the interpreted level
    // 1 handler waits for the next run.
    boot();
    start_at(0x000400, 0);
    irq_pending = 2;
    cpu_run_until(20);
    EXPECT_EQ(cpu_state.d[5], 1u);
    EXPECT_EQ(native_blocks, 1u);
    // Interrupt entry costs 44 cycles and already passes the target of 20; the routine adds 48, so
    // the run ends at 92. A caller must allow for a clock beyond its target.
    EXPECT_EQ(cpu_state.cycle_count, 44 + 48);
    EXPECT_EQ(cpu_state.pc, 0x000400u);

    boot();
    start_at(0x000400, 0);
    irq_pending = 1;
    cpu_run_until(20);
    EXPECT_EQ(cpu_state.d[4], 0u);
    EXPECT_EQ(interpreted_instructions, 0u);
    EXPECT_EQ(cpu_state.cycle_count, 44);
    // The PC is left at the handler's first instruction with the frame already pushed, so the next
    // run continues there without a second entry.
    EXPECT_EQ(cpu_state.pc, 0x000700u);
    cpu_run_until(2000);
    EXPECT_EQ(cpu_state.d[4], 1u);
}

TEST_F(Exec, InterpreterTakesARequestWhenCodeLowersTheMask) {
    // The acknowledge passes the cleared level to the interpreter at once,
    // so the request is taken once, not again after the RTE.
    for (int32_t interp_only : {0, 1}) {
        SCOPED_TRACE(interp_only ? "interpreter only" : "mixed");
        boot(interp_only);
        // Mask 7 keeps the executive from taking the request before the first instruction. It can
        // only be taken after the interpreted code has lowered the mask, in the middle of a
        // stretch.
        start_at(0x000800, 7);
        irq_pending = 1;
        cpu_run_until(5000);
        EXPECT_EQ(cpu_state.d[4], 1u);
        EXPECT_EQ(irq_pending, 0);
        EXPECT_EQ(cpu_state.int_mask, 0);
        EXPECT_EQ(cpu_state.pc, 0x000804u);
    }
}

TEST_F(Exec, DeviceWriteLowersTheDeadline) {
    struct {
        const char *name;
        int32_t interp_only;
        uint32_t pc;
        uint32_t next_pc;
    } cases[] = {
        {"mixed stretch", 0, 0x000900, 0x000906},
        {"interpreter-only slice", 1, 0x000900, 0x000906},
        {"recompiled routine", 0, 0x000980, 0x000980},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        boot(c.interp_only);
        start_at(c.pc);
        // The device callback reads stop_at when the write happens, so setting it after boot is
        // enough. The write then cuts the deadline from 100000 to 10.
        stop_at = 10;
        cpu_run_until(100000);
        EXPECT_EQ(cpu_state.run_deadline, 10);
        EXPECT_EQ(cpu_state.pc, c.next_pc) << "the run ends after the writing instruction";
        // d1 counts in the code after the write; zero shows that nothing further ran once the
        // deadline had dropped. The clock may pass 10, because the writing instruction is
        // completed first.
        EXPECT_EQ(cpu_state.d[1], 0u);
        EXPECT_LT(cpu_state.cycle_count, 40);
    }
    // cpu_stop_by can bring a deadline closer but never put it off: 200 leaves 100 in place, and
    // 99 replaces it.
    cpu_state.run_deadline = 100;
    cpu_stop_by(200);
    EXPECT_EQ(cpu_state.run_deadline, 100);
    cpu_stop_by(99);
    EXPECT_EQ(cpu_state.run_deadline, 99);
}

// With no interrupt to take, a stopped CPU uses up all the time to the target at once, so the
// clock lands exactly on it, unlike running code, which can overshoot. The STOP instruction also
// loads the status register, which lowers the mask from 7 to 0.
TEST_F(Exec, StoppedCpuJumpsToTheDeadline) {
    boot();
    start_at(0x000A00, 7);
    cpu_run_until(1000);
    EXPECT_EQ(cpu_state.stopped, 1);
    EXPECT_EQ(cpu_state.cycle_count, 1000);
    EXPECT_EQ(cpu_state.pc, 0x000A04u);
    EXPECT_EQ(cpu_state.int_mask, 0);
    cpu_run_until(1777);
    EXPECT_EQ(cpu_state.cycle_count, 1777);
    EXPECT_EQ(cpu_state.d[6], 0u);
    irq_pending = 1;
    cpu_run_until(3000);
    EXPECT_EQ(cpu_state.stopped, 0);
    EXPECT_EQ(cpu_state.d[4], 1u);
    // After the handler's RTE, execution goes on behind the STOP, where d6 is counted.
    EXPECT_EQ(cpu_state.d[6], 1u);
}

TEST_F(Exec, ProfileCountsEachStretchStart) {
    boot();
    start_at(0x000400);
    cpu_run_until(4500);  // 250 passes of addq (8) and bra (10)
    // The row is the low 12 bits of the multiplicative hash, so the table has 4096 rows; $400
    // happens to hash to row $400. The tests repeat the formula and must change with it.
    const uint32_t row = (0x400u * 0x9E3779B1u) & 0xFFF;
    EXPECT_EQ(profile_table[row].pc, 0x400u);
    EXPECT_EQ(profile_table[row].count, 500u);
    // 4500 is exactly 250 passes of 18 cycles, so the first run stops with the PC back at $400.
    // The second stretch then has the same start and adds to the same row.
    cpu_run_until(9000);
    EXPECT_EQ(profile_table[row].count, 1000u);
    int used = 0;
    for (auto &r : profile_table) used += r.count != 0;
    EXPECT_EQ(used, 1);
    EXPECT_EQ(interpreted_instructions, 1000u);
}

TEST_F(Exec, ProfileProbesPastTakenRowsAndDropsWhenFull) {
    boot();
    const uint32_t row = (0x400u * 0x9E3779B1u) & 0xFFF;
    // A made-up entry occupies the home row of $400, so profile_add has to step to the next row,
    // wrapping at the end of the table.
    profile_table[row] = {0x1234, 5};
    profile_add(0x400, 7);
    EXPECT_EQ(profile_table[(row + 1) & 0xFFF].pc, 0x400u);
    EXPECT_EQ(profile_table[(row + 1) & 0xFFF].count, 7u);
    profile_add(0x888, 0);  // a stretch that ran nothing leaves its row empty
    const uint32_t r888 = (0x888u * 0x9E3779B1u) & 0xFFF;
    EXPECT_EQ(profile_table[r888].count, 0u);
    for (auto &r : profile_table)
        if (r.count == 0) r = {0xFFFF0000, 1};
    // With no free row and no row for $10, the search must come to an end and drop the count, not
    // loop forever or overwrite another entry.
    profile_add(0x10, 3);
    for (auto &r : profile_table) EXPECT_NE(r.pc, 0x10u);
}

TEST_F(Exec, InterpreterOnlyRecordsNothing) {
    boot(1);
    start_at(0x000400);
    // 250,000 cycles make about 13,900 passes of the loop, well above the 10,000 checked below.
    // The second target is absolute, so the loop at $500 gets as many.
    cpu_run_until(250000);
    start_at(0x000500);  // covered, but the interpreter runs everything
    cpu_run_until(500000);
    EXPECT_GT(cpu_state.d[0], 10000u);
    EXPECT_GT(cpu_state.d[2], 10000u);
    EXPECT_EQ(native_blocks, 0u);
    EXPECT_EQ(interpreted_instructions, 0u);
    EXPECT_EQ(miss_count, 0u);
    for (auto &r : profile_table) ASSERT_EQ(r.count, 0u);
}

TEST_F(Exec, ResetBootsIntoTheSystemRom) {
    boot();
    // start_at is not needed here: the reset itself loads the stack pointer and the PC, and the
    // latter is an entry with a routine.
    cpu_reset();
    EXPECT_EQ(cpu_state.a[7], 0x0010F000u);
    EXPECT_EQ(cpu_state.pc, 0x00C00400u);
    cpu_run_until(1800);
    EXPECT_EQ(cpu_state.d[3], 100u);
    EXPECT_EQ(native_blocks, 100u);
}

TEST_F(Exec, RoutineEnteredOutsideItsEntriesStops) {
    boot();
    cpu_state.pc = 0x01000500;
    // The death test runs the routine in a child process, so the fatal exit does not end the test
    // program. The routine checks the full PC, including bit 24.
    EXPECT_DEATH(routine_native_loop(), "fatal: recompiled routine entered at \\$1000500, which it does not contain");
}

// ---- the bridge -------------------------------------------------------------

TEST_F(Exec, UserModeStateCrossesTheBridgeUnchanged) {
    boot();
    // Each register gets a different value, so an exchange of two registers in the bridge would
    // show. The stack pointers are set afterwards to tell the user and supervisor stacks apart.
    for (int i = 0; i < 16; i++) cpu_state.r[i] = 0x11111111u * uint32_t(i + 1);
    cpu_state.flag_s = 0;
    cpu_state.a[7] = 0x10E000;     // user stack
    cpu_state.other_sp = 0x10F000;  // supervisor stack
    cpu_state.pc = 0x00ABCDEF;
    cpu_state.int_mask = 4;
    cpu_state.flag_x = cpu_state.flag_v = 1;
    cpu_state.flag_t = 1;
    cpu_state_block before;
    std::memcpy(&before, &cpu_state, sizeof before);
    cpu_state_to_interpreter();
    EXPECT_EQ(interpreter_active, 1);
    // Clearing the block between the two calls proves that the values come back from the
    // interpreter and are not just what was left in place.
    std::memset(&cpu_state, 0, sizeof cpu_state);
    cpu_state_from_interpreter();
    EXPECT_EQ(interpreter_active, 0);
    EXPECT_EQ(std::memcmp(&cpu_state, &before, sizeof cpu_state), 0);
}

// The CPU state has a single stopped flag, so a halt loses its identity on the way out and returns
// to the interpreter as an ordinary STOP.
TEST_F(Exec, HaltReadsAsStoppedAndGoesBackInAsStop) {
    boot();
    start_at(0x000400);
    cpu_state_to_interpreter();
    m68k_stop_word = M68K_STOP_HALTED;
    cpu_state_from_interpreter();
    EXPECT_EQ(cpu_state.stopped, 1);
    cpu_state_to_interpreter();
    EXPECT_EQ(m68k_stop_word, M68K_STOP_STOPPED);
    cpu_state.stopped = 0;
    cpu_state_to_interpreter();
    EXPECT_EQ(m68k_stop_word, 0u);
    // This last call makes the interpreter inactive again, so that the flag does not stay set for
    // later tests.
    cpu_state_from_interpreter();
}

TEST_F(Exec, InterpretedSwitchToUserMode) {
    boot();
    start_at(0x000B00);
    cpu_run_until(500);
    EXPECT_EQ(cpu_state.flag_s, 0);
    EXPECT_EQ(cpu_state.int_mask, 7);
    // Leaving supervisor mode exchanges the stack pointers: a7 becomes the user stack, here 4
    // lower after a long was pushed, and the supervisor stack moves to other_sp. The pushed value
    // lies at $10DFFC, offset $DFFC in work RAM, high byte first.
    EXPECT_EQ(cpu_state.a[7], 0x10E000u - 4);
    EXPECT_EQ(cpu_state.other_sp, 0x10F000u);
    EXPECT_EQ(std::memcmp(&work_ram[0xDFFC], "\x12\x34\x56\x78", 4), 0);
}

TEST_F(Exec, MemoryCallbacks) {
    boot();
    // The map reads from the fixture's own ROM buffer, so a change made after boot is visible on
    // the bus. These are the last two bytes before work RAM, which makes a long read at $0FFFFE
    // cross from ROM into RAM.
    rom[0x0FFFFE] = 0xAB;
    rom[0x0FFFFF] = 0xCD;
    work_ram[0] = 0x12;
    work_ram[1] = 0x34;
    EXPECT_EQ(m68k_read_memory_32(0x0FFFFE), 0xABCD1234u) << "two pages";
    EXPECT_EQ(m68k_read_immediate_32(0x0FFFFE), 0xABCD1234u);
    // Word and long accesses drop bit 0 of the address instead of raising an error, so $100001
    // reads the word at $100000.
    EXPECT_EQ(m68k_read_memory_16(0x100001), 0x1234u) << "odd word address";
    EXPECT_EQ(m68k_read_memory_8(0xFF100001), 0x34u) << "bits 24-31 ignored";
    m68k_write_memory_32(0x100011, 0xCAFEF00D);
    EXPECT_EQ(std::memcmp(&work_ram[0x10], "\xCA\xFE\xF0\x0D", 4), 0);
    m68k_write_memory_8(0x100020, 0x1FF);
    EXPECT_EQ(work_ram[0x20], 0xFF);

    EXPECT_TRUE(device_calls.empty());
    EXPECT_EQ(m68k_read_memory_16(0x3C0006), fake_video_word(0x3C0006));
    // A byte read from a device goes out as a read of the whole word at the even address; the odd
    // address then takes its low half. The log therefore shows $3C0006 twice.
    EXPECT_EQ(m68k_read_pcrelative_8(0x3C0007), fake_video_word(0x3C0006) & 0xFFu);
    // A long write reaches a device as two word writes, the high word first at the lower address.
    // The order matters to devices that act on each write.
    m68k_write_memory_32(0x3C0000, 0x00010002);
    const std::vector<device_call> want = {
        {"video_read", 0x3C0006, 0},
        {"video_read", 0x3C0006, 0},
        {"video_write", 0x3C0000, 0x0001},
        {"video_write", 0x3C0002, 0x0002},
    };
    EXPECT_EQ(device_calls, want);

    // The disassembler reads memory only.
    device_calls.clear();
    // Device addresses read as all ones here, because a real read could have side effects and
    // listing code must not change the machine.
    EXPECT_EQ(m68k_read_disassembler_16(0x3C0006), 0xFFFFu);
    EXPECT_EQ(m68k_read_disassembler_32(0x320000), 0xFFFFFFFFu);
    EXPECT_EQ(m68k_read_disassembler_32(0x0FFFFE), 0xABCD1234u);
    EXPECT_TRUE(device_calls.empty());
}

}  // namespace
