/* Z80 interpreter kit: one Z80 state record, stepped one instruction at a
 * time, reaching memory and ports only through four callbacks.
 *
 * Use:
 *   z80_state z;
 *   z80_init(&z);                    // reset state, callbacks null
 *   z.mem_read = ...; z.mem_write = ...; z.port_in = ...; z.port_out = ...;
 *   for (;;) {
 *       z.int_pending = int_line_active;   // INT is a level: set it each step
 *       z80_step(&z);                      // z.tstates grows by the time spent
 *   }
 *   z80_pulse_nmi(&z);               // edge on the NMI line, taken after the next step
 *
 * Behaviour (Zilog Z80, NMOS):
 * - Every documented instruction and the undocumented ones: IXH/IXL/IYH/IYL
 *   operands, SLL, the DDCB/FDCB forms that also copy the result into a
 *   register, OUT (C),0, IN (C), the ED duplicates of NEG/RETN/IM, the X/Y
 *   flag bits (F bits 3 and 5), MEMPTR (wz) and the block instructions' flags,
 *   including those of an interrupted (repeating) iteration.
 * - Timing is in T-states, per instruction, as Zilog documents it; each repeat
 *   of a block instruction is one step (21 T-states, 16 for the last).
 * - A DD or FD prefix followed by another prefix (DD, FD or ED) has no effect:
 *   it is a step of its own, a 4 T-state no-op (one R count) after which no
 *   interrupt is taken, and the next step decodes from the following prefix.
 * - R counts opcode fetches (M1 cycles) in its low seven bits; bit 7 is kept.
 * - Not modelled: the NMOS quirk that clears P/V of LD A,I / LD A,R when an
 *   interrupt is accepted right after them.
 *
 * z80_step runs one instruction (a halted Z80 spends 4 T-states and one R
 * count), then, unless that step was EI (the EI delay) or a redundant prefix
 * (both leave ei_delay set), takes:
 * - a pending NMI: IFF1 = 0 (IFF2 unchanged, for RETN to restore), PC pushed,
 *   PC = 0x0066, 11 T-states; nmi_pending is cleared; or else
 * - with IFF1 set and int_pending nonzero, a maskable interrupt: IFF1 = IFF2 = 0,
 *   int_pending cleared, PC pushed, and by interrupt mode
 *     IM 0: the data bus reads 0xFF during the acknowledge, so RST 38h runs:
 *           PC = 0x0038, 13 T-states;
 *     IM 1: PC = 0x0038, 13 T-states;
 *     IM 2: PC = the word at (I << 8) | 0xFF (the floating bus as vector byte),
 *           19 T-states.
 * Either entry leaves HALT (the pushed PC is the instruction after HALT) and
 * adds one R count. While IFF1 is clear int_pending stays as it was.
 *
 * Callbacks:
 * - mem_read / mem_write get the user pointer and serve every memory access,
 *   opcode and operand fetches included.
 * - port_in / port_out get the state record itself and the low byte of the
 *   port address: n for IN A,(n) and OUT (n),A, register C for every
 *   C-addressed form (IN r,(C), OUT (C),r, INI/IND/INIR/INDR,
 *   OUTI/OUTD/OTIR/OTDR). During a port callback PC already points past the
 *   whole instruction (so the instruction's first byte is at PC - 2: 0xDB for
 *   IN A,(n), 0xED for the C-addressed inputs), and A and B are as the
 *   instruction found them: a block I/O instruction decrements B only after
 *   its callback returns (OUTI-type outputs included, although the chip itself
 *   puts the decremented B on the address bus).
 * All four must be set before the first z80_step.
 *
 * The register fields may be read and written freely between steps.
 */
#ifndef TAVRINOX_Z80_H
#define TAVRINOX_Z80_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct z80_state z80_state;

typedef uint8_t (*z80_read_fn)(void *user, uint16_t address);
typedef void (*z80_write_fn)(void *user, uint16_t address, uint8_t value);
typedef uint8_t (*z80_port_in_fn)(z80_state *state, uint8_t port);
typedef void (*z80_port_out_fn)(z80_state *state, uint8_t port, uint8_t value);

struct z80_state {
    uint64_t tstates; /* T-states spent since z80_init (or since the owner reset it) */

    /* Main registers, each pair stored low byte first. */
    uint8_t c, b;
    uint8_t e, d;
    uint8_t l, h;
    uint8_t f, a;
    uint16_t ix, iy;
    uint16_t sp, pc;
    /* Alternate set, as pairs (high byte = B', D', H', A'). */
    uint16_t bc_alt, de_alt, hl_alt, af_alt;
    uint16_t wz;      /* MEMPTR, the internal address latch behind BIT n,(HL)'s X/Y */
    uint8_t i, r;

    uint8_t iff1, iff2; /* 0 or 1 */
    uint8_t im;         /* interrupt mode 0, 1 or 2 */
    uint8_t halted;     /* 1 after HALT until an interrupt is taken */
    uint8_t ei_delay;   /* 1 when the last step was EI or a redundant prefix: no
                           interrupt was taken after it */
    uint8_t q;          /* F as the last instruction set it, 0 if it set none (SCF/CCF X/Y) */

    uint8_t int_pending; /* INT line: nonzero = requesting; cleared when taken */
    uint8_t nmi_pending; /* set by z80_pulse_nmi; cleared when taken */

    z80_read_fn mem_read;
    z80_write_fn mem_write;
    z80_port_in_fn port_in;
    z80_port_out_fn port_out;
    void *user; /* passed to mem_read and mem_write */
};

/* Reset state: PC 0, SP 0xFFFF, AF 0xFFFF, IFF1 = IFF2 = 0, IM 0, no interrupt
 * pending, not halted; every other register 0; callbacks and user null;
 * tstates 0. */
void z80_init(z80_state *state);

/* One instruction, then a pending interrupt (see above). A repeating block
 * instruction (LDIR, CPIR, INIR, OTIR and their decrementing forms) runs one
 * iteration per step: 21 T-states while it repeats, with PC left on it, and
 * 16 for the last. */
void z80_step(z80_state *state);

/* Raise an NMI: taken at the end of the next z80_step (or the first one after
 * an EI delay). Pulses before it is taken count as one. */
void z80_pulse_nmi(z80_state *state);

#ifdef __cplusplus
}
#endif

#endif
