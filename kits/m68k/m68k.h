/* MC68000 interpreter kit.
 *
 * A plain 68000: 24-bit address bus, the whole instruction set, exception
 * processing with autovectored interrupts, and the published MC68000
 * instruction and exception times (see "Timing" below).  The kit keeps one
 * processor; every memory access goes through the callbacks declared at the
 * end, which whoever links the kit supplies.
 *
 * Register ids for m68k_set_reg and m68k_get_reg:
 *   0-7   D0-D7
 *   8-15  A0-A7 (15 is the active stack pointer)
 *   16    PC, all 32 bits
 *   17    SR; writing it sets T, S, the mask and the flags without moving a
 *         stack pointer and without taking an interrupt
 *   19    USP: the stack pointer held aside while S = 1, A7 while S = 0
 *   20    SSP: the stack pointer held aside while S = 0, A7 while S = 1
 * Other ids read as 0 and ignore writes.
 *
 * Stop word: m68k_stop_word, read and written directly by the program.
 *   bit 0 (M68K_STOP_STOPPED)  set by STOP, cleared when an interrupt is taken
 *   bit 1 (M68K_STOP_HALTED)   set only by the program; cleared only by it
 *   Nonzero: no instruction runs.  With bit 1 clear, an interrupt above the
 *   mask is still taken at the start of m68k_execute and ends the stop.  The
 *   kit reads the word when m68k_execute begins; a STOP ends the call.
 *
 * m68k_execute(budget): takes a pending interrupt when its level is above the
 *   mask (level 7 also on a rise to 7 with the mask at 7), then runs whole
 *   instructions until the clocks used reach the budget, at least one
 *   instruction, testing for interrupts before each.  A budget of 1 runs
 *   exactly one instruction, after any interrupt entry taken at its start.
 *   The call ends early after a STOP and after the instruction during which
 *   m68k_end_timeslice was called.  It returns the clocks used, interrupt
 *   entries included.  Stopped or halted with nothing to take, it runs
 *   nothing and returns 0.
 *
 * Timing: the MC68000's published instruction times, except that
 *   ADD/SUB/AND/OR .B/.W #imm,Dn take 10; ADD/SUB/AND/OR .L Dn,Dn and
 *   ADD/SUB .L An,Dn 6; ADDA/SUBA .L Dn,An and An,An 6; ADDA/SUBA .W #imm 14;
 *   ADDQ.W #d,An 4; TAS on memory 14 + ea (the 68000 takes 10 + ea);
 *   BTST Dn,#imm 10 (the 68000's time; the table's 4 + ea gives 8).  DIVU
 *   and DIVS take their published maxima (140 + ea, 158 + ea) whatever the
 *   operands; BCHG, BCLR, BSET on a data register their published maxima
 *   whatever the bit number; MULU and MULS 38 + 2n + ea with the published n;
 *   shifts and rotates of a register 2 clocks per position, a register count
 *   taken modulo 64.  Exceptions take their published totals: illegal
 *   instruction, line A, line F, privilege violation, TRAP, TRAPV 34;
 *   zero divide 38 + ea; CHK 40 + ea; interrupt 44.
 *
 * Results: the published 68000 results.  Condition codes that Motorola leaves
 *   undefined get fixed values:
 *   - ABCD, SBCD: N = bit 7 of the result, V = bit 7 of (result AND NOT the
 *     uncorrected low-digit sum or difference); NBCD likewise, and N = 1, V = 0
 *     with the operand left unwritten when operand and X are both 0.  Operands
 *     with digits above 9 go through the same binary steps.
 *   - DIVU, DIVS overflow (DIVS of 0x80000000 by -1 included): V = 1, C = 0,
 *     N, Z, X and the register unchanged.  A zero divisor changes no flag.
 *   - CHK: Z from the low word of Dn, V = C = 0; N from Dn only when it traps.
 *
 * Not modelled: address errors (word and long accesses at odd addresses run,
 *   the callbacks see the odd address), bus errors, trace exceptions (T is
 *   kept in SR and never acted on), the external reset line of RESET.
 *
 * Memory order: the kit passes 24-bit addresses.  Instruction words and
 *   immediate operands are read through m68k_read_immediate_*, operands
 *   addressed relative to the PC through m68k_read_pcrelative_*, every other
 *   access through m68k_read_memory_* and m68k_write_memory_*; 32-bit
 *   accesses through the 32-bit callbacks, except that a long written to a
 *   predecrement destination by MOVE.L or MOVEM.L is two 16-bit writes, the
 *   low word (higher address) first.  Exception and interrupt frames write the
 *   PC as one 32-bit write and then the SR as a 16-bit write below it.
 */
#ifndef M68K_H
#define M68K_H

#ifdef __cplusplus
extern "C" {
#endif

enum {
    M68K_REG_D0 = 0, M68K_REG_D1, M68K_REG_D2, M68K_REG_D3,
    M68K_REG_D4, M68K_REG_D5, M68K_REG_D6, M68K_REG_D7,
    M68K_REG_A0 = 8, M68K_REG_A1, M68K_REG_A2, M68K_REG_A3,
    M68K_REG_A4, M68K_REG_A5, M68K_REG_A6, M68K_REG_A7,
    M68K_REG_PC = 16,
    M68K_REG_SR = 17,
    M68K_REG_USP = 19,
    M68K_REG_SSP = 20
};

/* The only processor type; m68k_set_cpu_type accepts any value and stays a
   68000. */
#define M68K_CPU_TYPE_68000 1

#define M68K_STOP_STOPPED 1u
#define M68K_STOP_HALTED 2u

/* Buffer size m68k_disassemble needs, the terminating NUL included; no text
   it writes is longer than M68K_DISASM_MAX - 1 characters. */
#define M68K_DISASM_MAX 80

extern unsigned int m68k_stop_word;

/* Builds the decoding tables (first call only) and resets the processor:
   every register 0, SR 0x2700, stop word 0, interrupt level 0. */
void m68k_init(void);
void m68k_set_cpu_type(unsigned int type);
void m68k_set_reg(int id, unsigned int value);
unsigned int m68k_get_reg(void *context, int id);
int m68k_execute(int cycles);
void m68k_end_timeslice(void);
/* Records the interrupt level 0-7 (values above 7 count as 7); nothing is
   taken within the call. */
void m68k_set_irq(unsigned int level);
/* Writes the text of the instruction at pc (read through the disassembler
   callbacks) in Motorola syntax and returns its length in bytes (2-10). */
unsigned int m68k_disassemble(char *buffer, unsigned int pc, unsigned int cpu_type);

/* Supplied by whoever links the kit. */
unsigned int m68k_read_memory_8(unsigned int address);
unsigned int m68k_read_memory_16(unsigned int address);
unsigned int m68k_read_memory_32(unsigned int address);
void m68k_write_memory_8(unsigned int address, unsigned int value);
void m68k_write_memory_16(unsigned int address, unsigned int value);
void m68k_write_memory_32(unsigned int address, unsigned int value);
unsigned int m68k_read_immediate_16(unsigned int address);
unsigned int m68k_read_immediate_32(unsigned int address);
unsigned int m68k_read_pcrelative_8(unsigned int address);
unsigned int m68k_read_pcrelative_16(unsigned int address);
unsigned int m68k_read_pcrelative_32(unsigned int address);
unsigned int m68k_read_disassembler_16(unsigned int address);
unsigned int m68k_read_disassembler_32(unsigned int address);

#ifdef __cplusplus
}
#endif

#endif
