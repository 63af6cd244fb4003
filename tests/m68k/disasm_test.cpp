// The disassembler over every opcode word: bounded text, and an instruction
// length that matches what the interpreter fetches for the same word.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "m68k.h"
#include "test_bus.h"

namespace {

// Expected texts hold absolute branch targets that depend on this address: BNE.S with displacement
// 6 prints $001008, which is start + 2 + 6.
const uint32_t start = 0x1000;

// Puts the opcode at start and the fill in the seven words after it, more than the four extension
// words of the longest instruction, so old words from an earlier opcode cannot be decoded.
void place(uint16_t op, uint16_t fill) {
    test_bus::put16(start, op);
    for (uint32_t a = start + 2; a < start + 16; a += 2) test_bus::put16(a, fill);
}

// Writes just the given words and leaves what follows them in memory, so a sample must list every
// extension word its instruction uses. The returned string is a copy, independent of the local
// buffer.
std::string text_of(std::initializer_list<uint16_t> words, uint32_t at = start) {
    uint32_t a = at;
    for (uint16_t w : words) {
        test_bus::put16(a, w);
        a += 2;
    }
    char buf[M68K_DISASM_MAX];
    m68k_disassemble(buf, at, M68K_CPU_TYPE_68000);
    return buf;
}

// Bytes read through the immediate callbacks while the kit runs the word
// once in supervisor mode: the instruction word and its extension words.
unsigned fetched_bytes(uint16_t op, uint16_t fill) {
    place(op, fill);
    // Supervisor mode lets privileged opcodes run instead of trapping.
    m68k_set_reg(M68K_REG_SR, 0x2700);
    // Gives the sixteen data and address registers separate even values from 0x8000 to 0x8F00, so
    // register-indirect accesses land well away from the code at 0x1000.
    for (int i = 0; i < 16; i++) m68k_set_reg(i, 0x8000 + 0x100 * i);
    m68k_set_reg(M68K_REG_PC, start);
    // An earlier opcode may have been STOP. With the stop word still set the next call would run
    // nothing and the count would be 0.
    m68k_stop_word = 0;
    test_bus::log.clear();
    test_bus::logging = true;
    m68k_execute(1);
    test_bus::logging = false;
    unsigned n = 0;
    // Data and PC-relative reads are logged under other kinds, so operands and exception vectors
    // do not add to the instruction's length.
    for (auto& a : test_bus::log)
        if (a.what == test_bus::read_immediate) n += a.size;
    return n;
}

}  // namespace

TEST(m68k_disassembler, every_word_gives_bounded_text_and_the_fetched_length) {
    test_bus::clear();
    m68k_init();
    const uint16_t fills[] = {0x0000, 0xFFFF, 0x8000, 0x7FFF, 0xA5A5};
    int failures = 0;
    size_t longest = 0;
    for (uint32_t op = 0; op < 65536; op++) {
        for (uint16_t fill : fills) {
            place((uint16_t)op, fill);
            // The 16 spare bytes keep a small overrun inside the array. Filling with 0x55 means
            // that a zero found later was written by the disassembler.
            char buf[M68K_DISASM_MAX + 16];
            std::memset(buf, 0x55, sizeof buf);
            unsigned len = m68k_disassemble(buf, start, M68K_CPU_TYPE_68000);
            // Searches only the promised size, so a terminator in the spare bytes counts as
            // missing.
            const char* nul = (const char*)std::memchr(buf, 0, M68K_DISASM_MAX);
            // Text must not be empty, and a 68000 instruction takes one to five words, so the
            // length is even and from 2 to 10.
            bool ok = nul != nullptr && nul > buf && len >= 2 && len <= 10 && len % 2 == 0;
            for (const char* p = buf; ok && p < nul; p++) ok = *p >= 0x20 && *p < 0x7F;
            if (nul && (size_t)(nul - buf) > longest) longest = (size_t)(nul - buf);
            // The word is executed for the zero fill alone; the other fills check the text and the
            // range of the length. The test on ok comes first, so a word that has already failed
            // is not run.
            if (ok && fill == 0x0000) ok = len == fetched_bytes((uint16_t)op, fill);
            // Every failure is counted, but only the first 20 are printed. Without a terminator
            // the message shows the first 16 bytes.
            if (!ok && ++failures <= 20)
                ADD_FAILURE() << std::hex << "word " << op << " fill " << fill << ": length " << len << " text '"
                              << std::string(buf, nul ? nul - buf : 16) << "'";
        }
    }
    EXPECT_EQ(failures, 0);
    // Printed for information and not checked; the limit is one less than the buffer size because
    // of the terminating zero.
    std::printf("longest text: %zu characters of at most %d\n", longest, M68K_DISASM_MAX - 1);
}

TEST(m68k_disassembler, writes_motorola_syntax) {
    test_bus::clear();
    m68k_init();
    struct sample {
        // An initializer_list only refers to its words. Brace-initialising this aggregate keeps
        // them alive as long as the samples array; a constructor that took and stored the list
        // would leave it dangling.
        std::initializer_list<uint16_t> words;
        const char* text;
    };
    // MOVEM masks run in opposite directions: for -(A7), 0xC080 has D0 in bit 15 and A0 in bit 7,
    // while for (A7)+, 0x0103 has D0 in bit 0 and A0 in bit 8. Words outside the 68000's set, such
    // as $4E7A, must come out as DC.W.
    const sample samples[] = {
        {{0x22C0}, "MOVE.L D0,(A1)+"},
        {{0x3028, 0xFFFE}, "MOVE.W (-$2,A0),D0"},
        {{0x203B, 0x1004}, "MOVE.L ($4,PC,D1.W),D0"},
        {{0x11FC, 0x0012, 0x8000}, "MOVE.B #$12,($8000).W"},
        {{0x23FC, 0x1234, 0x5678, 0x0010, 0x0000}, "MOVE.L #$12345678,($00100000).L"},
        {{0x2057}, "MOVEA.L (A7),A0"},
        {{0x48E7, 0xC080}, "MOVEM.L D0-D1/A0,-(A7)"},
        {{0x4CDF, 0x0103}, "MOVEM.L (A7)+,D0-D1/A0"},
        {{0x48A0, 0xAAAA}, "MOVEM.W D0/D2/D4/D6/A0/A2/A4/A6,-(A0)"},
        {{0x7CFF}, "MOVEQ #-1,D6"},
        {{0x0C40, 0x0010}, "CMPI.W #$10,D0"},
        {{0x0240, 0x00FF}, "ANDI.W #$FF,D0"},
        {{0x007C, 0x0700}, "ORI #$700,SR"},
        {{0x023C, 0x0010}, "ANDI #$10,CCR"},
        {{0x08AA, 0x0004, 0x0004}, "BCLR #4,($4,A2)"},
        {{0x0922}, "BTST D4,-(A2)"},
        {{0x0B0C, 0x0003}, "MOVEP.W ($3,A4),D5"},
        {{0x6606}, "BNE.S $001008"},
        {{0x6100, 0xFFFE}, "BSR.W $001000"},
        {{0x51CF, 0xFFFE}, "DBRA D7,$001000"},
        {{0x57C8, 0x0004}, "DBEQ D0,$001006"},
        {{0x5EC1}, "SGT D1"},
        {{0x5248}, "ADDQ.W #1,A0"},
        {{0x5180}, "SUBQ.L #8,D0"},
        {{0xE0A8}, "LSR.L D0,D0"},
        {{0xE088}, "LSR.L #8,D0"},
        {{0xE6D0}, "ROR.W (A0)"},
        {{0xEF50}, "ROXL.W #7,D0"},
        {{0xC0C1}, "MULU.W D1,D0"},
        {{0x81FC, 0xFFFF}, "DIVS.W #$FFFF,D0"},
        {{0xC308}, "ABCD -(A0),-(A1)"},
        {{0x8101}, "SBCD D1,D0"},
        {{0xD389}, "ADDX.L -(A1),-(A1)"},
        {{0xD581}, "ADDX.L D1,D2"},
        {{0xB308}, "CMPM.B (A0)+,(A1)+"},
        {{0xB141}, "EOR.W D0,D1"},
        {{0xD1C0}, "ADDA.L D0,A0"},
        {{0xC34A}, "EXG A1,A2"},
        {{0xC388}, "EXG D1,A0"},
        {{0x4E75}, "RTS"},
        {{0x4E73}, "RTE"},
        {{0x4E72, 0x2000}, "STOP #$2000"},
        {{0x4E56, 0xFFF0}, "LINK A6,#-$10"},
        {{0x4E5E}, "UNLK A6"},
        {{0x4E63}, "MOVE A3,USP"},
        {{0x4E4F}, "TRAP #15"},
        {{0x4E90}, "JSR (A0)"},
        {{0x4EFA, 0x0010}, "JMP ($10,PC)"},
        {{0x487A, 0x0010}, "PEA ($10,PC)"},
        {{0x41F9, 0x00C0, 0x0000}, "LEA ($00C00000).L,A0"},
        {{0x4383}, "CHK.W D3,D1"},
        {{0x46C0}, "MOVE D0,SR"},
        {{0x40E7}, "MOVE SR,-(A7)"},
        {{0x44FC, 0x001F}, "MOVE #$1F,CCR"},
        {{0x4AFC}, "ILLEGAL"},
        {{0x4AC0}, "TAS D0"},
        {{0x4A39, 0x0032, 0x0000}, "TST.B ($00320000).L"},
        {{0x4840}, "SWAP D0"},
        {{0x4881}, "EXT.W D1"},
        {{0x4800}, "NBCD D0"},
        {{0x4290}, "CLR.L (A0)"},
        {{0x0000, 0x0000}, "ORI.B #$0,D0"},
        {{0xA000}, "DC.W $A000"},
        {{0xF123}, "DC.W $F123"},
        {{0x4E7A}, "DC.W $4E7A"},
        {{0x0E10}, "DC.W $0E10"},
    };
    // Memory is not cleared between samples, so a short instruction may be followed by words of a
    // longer earlier one; its text must not depend on them.
    for (auto& s : samples) EXPECT_EQ(text_of(s.words), s.text);
}

TEST(m68k_disassembler, returns_the_length_in_bytes) {
    test_bus::clear();
    m68k_init();
    char buf[M68K_DISASM_MAX];
    test_bus::put16(start, 0x23FC);  // MOVE.L #imm,(xxx).L
    // Two bytes of opcode, four of immediate and four of address. Only the opcode is placed here,
    // because the length does not depend on the extension words.
    EXPECT_EQ(m68k_disassemble(buf, start, M68K_CPU_TYPE_68000), 10u);
    test_bus::put16(start, 0x4E71);
    EXPECT_EQ(m68k_disassemble(buf, start, M68K_CPU_TYPE_68000), 2u);
    EXPECT_STREQ(buf, "NOP");
}
