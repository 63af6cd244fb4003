// The disassembler: one instruction in Motorola syntax.  Words that are no
// 68000 instruction (line A and line F included) show as DC.W.
#include <cstdarg>
#include <cstdio>

#include "cpu.h"

namespace m68k {
namespace {

// Turns one instruction word and its extension words into text. The entry point at the end reads
// the opcode, sorts out undefined words and hands the rest to one decoder per opcode line. The
// decoders share a text cursor that holds both the output position and the read address, so
// printing an operand also consumes its extension words. Operands must therefore be read in the
// order they are stored in memory, even where the syntax shows them in another order. The decoders
// do no validation of their own and rely on the opcode having been accepted first.
const char* const conditions[16] = {"T",  "F",  "HI", "LS", "CC", "CS", "NE", "EQ",
                                    "VC", "VS", "PL", "MI", "GE", "LT", "GT", "LE"};
// Indexed by the two-bit size field. Value 3 is no size, and the decoders branch on it to other
// instructions before they print a letter.
const char size_letters[4] = {'B', 'W', 'L', '?'};

// Output buffer and read cursor in one. The distance pc has moved since the start is the
// instruction's length.
struct text {
    char* out;
    // Characters written so far, without the NUL; never above M68K_DISASM_MAX - 1.
    size_t len = 0;
    uint32_t pc;

    // Appends formatted text and drops whatever does not fit. The format attribute counts the
    // hidden this as argument 1, hence 2 and 3.
    void put(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
        if (len >= M68K_DISASM_MAX - 1) return;
        va_list ap;
        va_start(ap, fmt);
        int n = std::vsnprintf(out + len, M68K_DISASM_MAX - len, fmt, ap);
        va_end(ap);
        if (n > 0) len += (size_t)n;
        // vsnprintf returns the length the text would have had, not what was stored. With len 75,
        // ten more characters store only four and give 85; the cut to 79 puts len back on the NUL
        // and keeps the remaining size from wrapping below zero.
        if (len > M68K_DISASM_MAX - 1) len = M68K_DISASM_MAX - 1;
    }

    // Takes the next extension word. Only the address passed to the callback is cut to 24 bits; pc
    // keeps all 32.
    uint32_t word() {
        uint32_t v = m68k_read_disassembler_16(pc & address_mask) & 0xFFFF;
        pc += 2;
        return v;
    }

    uint32_t longword() {
        uint32_t v = m68k_read_disassembler_32(pc & address_mask);
        pc += 4;
        return v;
    }

    // A signed displacement in hexadecimal.
    void signed_hex(int32_t v) {
        // Negating in 64 bits keeps the most negative value defined. For example, 0xFFF8 read as a
        // word is -8 and prints as -$8.
        if (v < 0) put("-$%X", (unsigned)-(int64_t)v);
        else put("$%X", (unsigned)v);
    }

    // Prints a brief extension word with the same fields that indexed() in cpu.h uses: bit 15
    // picks A or D, bits 14-12 the register, bit 11 long or word. With base A0, 0x9008 gives
    // ($8,A0,A1.W).
    void index(const char* base, uint32_t ext) {
        put("(");
        signed_hex((int8_t)ext);
        put(",%s,%c%u.%c)", base, ext & 0x8000 ? 'A' : 'D', (ext >> 12) & 7, ext & 0x800 ? 'L' : 'W');
    }

    // An effective address of a 6-bit field; size in bytes for immediates.
    void ea(uint32_t field, int size) {
        uint32_t reg = field & 7;
        switch ((field >> 3) & 7) {
        case 0: put("D%u", reg); return;
        case 1: put("A%u", reg); return;
        case 2: put("(A%u)", reg); return;
        case 3: put("(A%u)+", reg); return;
        case 4: put("-(A%u)", reg); return;
        case 5:
            put("(");
            signed_hex((int16_t)word());
            put(",A%u)", reg);
            return;
        case 6: {
            char base[4] = {'A', (char)('0' + reg), 0, 0};
            index(base, word());
            return;
        }
        }
        // Mode 7 uses the register bits to choose among absolute, PC-relative and immediate.
        // PC-relative operands show the stored displacement, not the address it leads to.
        switch (reg) {
        case 0: put("($%04X).W", word()); return;
        case 1: put("($%08X).L", longword()); return;
        case 2:
            put("(");
            signed_hex((int16_t)word());
            put(",PC)");
            return;
        case 3: index("PC", word()); return;
        default:
            if (size == 4) put("#$%X", longword());
            else if (size == 2) put("#$%X", word());
            else put("#$%X", word() & 0xFF);
            return;
        }
    }

    // Prints a branch destination as an address. A negative displacement works through unsigned
    // wraparound.
    void target(uint32_t base, int32_t disp) { put("$%06X", base + (uint32_t)disp); }

    // A MOVEM register list; bit 0 is D0 unless reversed (-(An) form).
    void reg_list(uint32_t mask, bool reversed) {
        // The predecrement form stores A7 in bit 0 and D0 in bit 15. Mirroring the mask lets the
        // loop below handle a single order.
        if (reversed) {
            uint32_t m = 0;
            for (int i = 0; i < 16; i++)
                if (mask & (1u << i)) m |= 1u << (15 - i);
            mask = m;
        }
        bool first = true;
        // Data and address registers are scanned separately so that a range never runs from D7
        // into A0. Mask 0x030F gives D0-D3/A0-A1.
        for (int group = 0; group < 2; group++) {
            char kind = group ? 'A' : 'D';
            for (int i = 0; i < 8; i++) {
                if (!(mask & (1u << (group * 8 + i)))) continue;
                int j = i;
                while (j < 7 && (mask & (1u << (group * 8 + j + 1)))) j++;
                put("%s%c%d", first ? "" : "/", kind, i);
                if (j > i) put("-%c%d", kind, j);
                first = false;
                // Resumes after the run just printed, so its registers are not listed again.
                i = j;
            }
        }
        // An empty mask still needs an operand in the text.
        if (first) put("0");
    }
};

int bytes_of(uint32_t size_field) { return size_field == 0 ? 1 : size_field == 1 ? 2 : 4; }

// Bit 8 separates MOVEP and the bit operations with a register bit number from the immediate
// group.
void line0(text& t, uint32_t op) {
    if (op & 0x100) {
        // Address register direct is no operand for a bit operation; that mode encodes MOVEP, so
        // it has to be tested first. Bit 7 gives the direction, set for register to memory.
        if (((op >> 3) & 7) == 1) {
            uint32_t dr = (op >> 9) & 7, ar = op & 7;
            char sz = op & 0x40 ? 'L' : 'W';
            t.put("MOVEP.%c ", sz);
            if (op & 0x80) {
                t.put("D%u,(", dr);
                t.signed_hex((int16_t)t.word());
                t.put(",A%u)", ar);
            } else {
                t.put("(");
                t.signed_hex((int16_t)t.word());
                t.put(",A%u),D%u", ar, dr);
            }
            return;
        }
        static const char* const bit_ops[4] = {"BTST", "BCHG", "BCLR", "BSET"};
        t.put("%s D%u,", bit_ops[(op >> 6) & 3], (op >> 9) & 7);
        t.ea(op & 63, 1);
        return;
    }
    uint32_t kind = (op >> 9) & 7;
    if (kind == 4) {
        static const char* const bit_ops[4] = {"BTST", "BCHG", "BCLR", "BSET"};
        t.put("%s #%u,", bit_ops[(op >> 6) & 3], t.word() & 0xFF);
        t.ea(op & 63, 1);
        return;
    }
    static const char* const names[8] = {"ORI", "ANDI", "SUBI", "ADDI", "", "EORI", "CMPI", ""};
    uint32_t size = (op >> 6) & 3;
    // The immediate mode cannot be a destination here, so this field value stands for CCR at byte
    // size and SR at word size.
    if ((op & 63) == 0x3C) {
        if (size == 0) t.put("%s #$%X,CCR", names[kind], t.word() & 0xFF);
        else t.put("%s #$%X,SR", names[kind], t.word());
        return;
    }
    t.put("%s.%c ", names[kind], size_letters[size]);
    // 0x3C is the effective-address field for an immediate. It is printed first because its words
    // precede the destination's extension words.
    t.ea(0x3C, bytes_of(size));
    t.put(",");
    t.ea(op & 63, bytes_of(size));
}

void move(text& t, uint32_t op) {
    uint32_t size = op >> 12;
    // MOVE has its own size code: 1 is byte, 3 is word and 2 is long.
    int bytes = size == 1 ? 1 : size == 3 ? 2 : 4;
    char letter = bytes == 1 ? 'B' : bytes == 2 ? 'W' : 'L';
    // The destination field holds the register above the mode, so the halves are swapped into the
    // order ea() expects. For 0x2240 this gives 0x09, mode 1 register 1, and the text MOVEA.L
    // D0,A1.
    uint32_t dst = ((op >> 9) & 7) | ((op >> 3) & 0x38);
    t.put("%s.%c ", (dst >> 3) == 1 ? "MOVEA" : "MOVE", letter);
    t.ea(op & 63, bytes);
    t.put(",");
    t.ea(dst, bytes);
}

void line4(text& t, uint32_t op) {
    uint32_t size = (op >> 6) & 3, ea = op & 63, reg = op & 7;
    // With bit 8 set, only LEA and CHK remain, told apart by the size bits.
    if (op & 0x100) {
        t.put(size == 3 ? "LEA " : "CHK.W ");
        t.ea(ea, 2);
        t.put(size == 3 ? ",A%u" : ",D%u", (op >> 9) & 7);
        return;
    }
    switch ((op >> 8) & 0xF) {
    case 0x0: case 0x2: case 0x4: case 0x6: {
        static const char* const names[4] = {"NEGX", "CLR", "NEG", "NOT"};
        uint32_t k = (op >> 9) & 3;
        // Size 3 turns these four slots into moves to and from the status register.
        if (size == 3) {
            if (k == 0) {
                t.put("MOVE SR,");
                t.ea(ea, 2);
            } else {
                t.put("MOVE ");
                t.ea(ea, 2);
                t.put(k == 2 ? ",CCR" : ",SR");
            }
            return;
        }
        t.put("%s.%c ", names[k], size_letters[size]);
        t.ea(ea, bytes_of(size));
        return;
    }
    case 0x8:
        if (size == 0) {
            t.put("NBCD ");
            t.ea(ea, 1);
        } else if (size == 1) {
            if ((ea >> 3) == 0) t.put("SWAP D%u", reg);
            else {
                t.put("PEA ");
                t.ea(ea, 4);
            }
        } else if ((ea >> 3) == 0) {
            t.put("EXT.%c D%u", size == 2 ? 'W' : 'L', reg);
        } else {
            uint32_t list = t.word();
            t.put("MOVEM.%c ", size == 2 ? 'W' : 'L');
            t.reg_list(list, (ea >> 3) == 4);
            t.put(",");
            t.ea(ea, 2);
        }
        return;
    case 0xA:
        if (size == 3) {
            t.put("TAS ");
            t.ea(ea, 1);
        } else {
            t.put("TST.%c ", size_letters[size]);
            t.ea(ea, bytes_of(size));
        }
        return;
    case 0xC: {
        // The register mask comes before the address's extension words in memory but is printed
        // after them, so it is read ahead and kept.
        uint32_t list = t.word();
        t.put("MOVEM.%c ", size == 2 ? 'W' : 'L');
        t.ea(ea, 2);
        t.put(",");
        t.reg_list(list, false);
        return;
    }
    default:
        break;
    }
    if (size == 2 || size == 3) {
        t.put(size == 2 ? "JSR " : "JMP ");
        t.ea(ea, 4);
        return;
    }
    switch ((op >> 3) & 7) {
    case 0: case 1: t.put("TRAP #%u", op & 15); return;
    case 2:
        t.put("LINK A%u,#", reg);
        t.signed_hex((int16_t)t.word());
        return;
    case 3: t.put("UNLK A%u", reg); return;
    case 4: t.put("MOVE A%u,USP", reg); return;
    case 5: t.put("MOVE USP,A%u", reg); return;
    default: break;
    }
    static const char* const system[8] = {"RESET", "NOP", "STOP", "RTE", "", "RTS", "TRAPV", "RTR"};
    // STOP is the only one of this group with an operand word; reading it also makes the returned
    // length 4.
    if (reg == 2) t.put("STOP #$%X", t.word());
    else t.put("%s", system[reg]);
}

void line5_6(text& t, uint32_t op) {
    uint32_t cc = (op >> 8) & 15;
    if ((op >> 12) == 6) {
        // Displacements count from the word after the opcode, so the base is saved before word()
        // moves pc. At $1000, 0x60FE has base $1002 and displacement -2, and prints BRA.S $001000.
        uint32_t base = t.pc;
        const char* name = cc == 0 ? "BRA" : cc == 1 ? "BSR" : nullptr;
        if (name) t.put("%s", name);
        else t.put("B%s", conditions[cc]);
        // A zero byte displacement means that a 16-bit one follows.
        if (op & 0xFF) {
            t.put(".S ");
            t.target(base, (int8_t)op);
        } else {
            t.put(".W ");
            t.target(base, (int16_t)t.word());
        }
        return;
    }
    uint32_t size = (op >> 6) & 3;
    if (size == 3) {
        if (((op >> 3) & 7) == 1) {
            uint32_t base = t.pc;
            t.put("DB%s D%u,", cc == 1 ? "RA" : conditions[cc], op & 7);
            t.target(base, (int16_t)t.word());
        } else {
            t.put("S%s ", conditions[cc]);
            t.ea(op & 63, 1);
        }
        return;
    }
    // A count field of 0 means 8: 0 - 1 masked to three bits is 7, plus 1 is 8. Fields 1 to 7
    // stand for themselves.
    t.put("%s.%c #%u,", op & 0x100 ? "SUBQ" : "ADDQ", size_letters[size], (((op >> 9) - 1) & 7) + 1);
    t.ea(op & 63, bytes_of(size));
}

// Lines 8, 9, B, C and D.
void arithmetic(text& t, uint32_t op) {
    uint32_t line = op >> 12, opmode = (op >> 6) & 7, ea = op & 63, rx = (op >> 9) & 7, ry = op & 7;
    static const char* const names[16] = {"", "", "", "", "", "", "", "", "OR", "SUB", "", "CMP", "AND", "ADD", "", ""};
    if (opmode == 3 || opmode == 7) {
        char sz = opmode == 7 ? 'L' : 'W';
        if (line == 8 || line == 0xC) {
            const char* name = line == 8 ? (opmode == 7 ? "DIVS" : "DIVU") : (opmode == 7 ? "MULS" : "MULU");
            t.put("%s.W ", name);
            t.ea(ea, 2);
            t.put(",D%u", rx);
        } else {
            t.put("%sA.%c ", names[line], sz);
            t.ea(ea, sz == 'L' ? 4 : 2);
            t.put(",A%u", rx);
        }
        return;
    }
    uint32_t size = opmode & 3;
    if (opmode < 3) {
        t.put("%s.%c ", names[line], size_letters[size]);
        t.ea(ea, bytes_of(size));
        t.put(",D%u", rx);
        return;
    }
    uint32_t mode = (ea >> 3) & 7;
    // Line B has no Dn-to-memory compare, so opmodes 4 to 6 are EOR, with mode 1 given over to
    // CMPM.
    if (line == 0xB) {
        if (mode == 1) t.put("CMPM.%c (A%u)+,(A%u)+", size_letters[size], ry, rx);
        else {
            t.put("EOR.%c D%u,", size_letters[size], rx);
            t.ea(ea, bytes_of(size));
        }
        return;
    }
    // A register destination in this direction would duplicate the Dn form, so modes 0 and 1
    // encode the extended, BCD and exchange instructions instead.
    if (mode <= 1) {
        if (line == 0xC && opmode != 4) {
            if (opmode == 5) t.put(mode ? "EXG A%u,A%u" : "EXG D%u,D%u", rx, ry);
            else t.put("EXG D%u,A%u", rx, ry);
            return;
        }
        const char* name = line == 8 ? "SBCD" : line == 0xC ? "ABCD" : line == 9 ? "SUBX" : "ADDX";
        if (line == 8 || line == 0xC) t.put("%s ", name);
        else t.put("%s.%c ", name, size_letters[size]);
        // The source is the low register field, so ry comes before rx, the reverse of EXG above.
        t.put(mode ? "-(A%u),-(A%u)" : "D%u,D%u", ry, rx);
        return;
    }
    t.put("%s.%c D%u,", names[line], size_letters[size], rx);
    t.ea(ea, bytes_of(size));
}

void line_e(text& t, uint32_t op) {
    static const char* const names[4] = {"AS", "LS", "ROX", "RO"};
    char dir = op & 0x100 ? 'L' : 'R';
    uint32_t size = (op >> 6) & 3;
    // Size 3 marks the memory form, which keeps the operation kind in bits 10-9; the register form
    // has it in bits 4-3.
    if (size == 3) {
        t.put("%s%c.W ", names[(op >> 9) & 3], dir);
        t.ea(op & 63, 2);
        return;
    }
    t.put("%s%c.%c ", names[(op >> 3) & 3], dir, size_letters[size]);
    // Bit 5 chooses a count held in a register over one in the opcode, where 0 again means 8.
    if (op & 0x20) t.put("D%u,D%u", (op >> 9) & 7, op & 7);
    else t.put("#%u,D%u", (((op >> 9) - 1) & 7) + 1, op & 7);
}

}  // namespace
}  // namespace m68k

using namespace m68k;

extern "C" unsigned int m68k_disassemble(char* buffer, unsigned int pc, unsigned int) {
    text t{buffer, 0, pc};
    buffer[0] = 0;
    uint32_t op = t.word();
    // This word is defined to raise the illegal-instruction exception, so defined_opcode() would
    // turn it into DC.W; it has to be caught first to get its mnemonic.
    if (op == 0x4AFC) {
        t.put("ILLEGAL");
        return 2;
    }
    if (!defined_opcode(op)) {
        t.put("DC.W $%04X", op);
        return 2;
    }
    switch (op >> 12) {
    case 0x0: line0(t, op); break;
    case 0x4: line4(t, op); break;
    case 0x5: case 0x6: line5_6(t, op); break;
    case 0x7: t.put("MOVEQ #%d,D%u", (int8_t)op, (op >> 9) & 7); break;
    case 0xE: line_e(t, op); break;
    case 0x1: case 0x2: case 0x3: move(t, op); break;
    default: arithmetic(t, op); break;
    }
    // The cursor has passed the opcode and every extension word printed, so the difference is the
    // length in bytes. ADDI.W #1,D0 reads two words and returns 4.
    return t.pc - pc;
}
