| A system program that keeps the 68000 busy: after the reset it loops over
| memory fills and copies, arithmetic, shifts, bit tests, subroutine calls
| and table look-ups, feeding the watchdog once a pass; the interrupt
| handlers acknowledge their requests and count them. The loop is
| busy_pass.s, which the other benchmarks' programs share.

        .equ    IRQ_ACK, 0x3C000C
        .equ    STACK_TOP, 0x110000
        .equ    RAM, 0x100000

        .text
vectors:
        .long   STACK_TOP
        .long   reset
        .rept   22
        .long   fault
        .endr
        .long   spurious                | 24
        .long   vblank                  | 25: level 1
        .long   timer                   | 26: level 2
        .long   reset_request           | 27: level 3
        .rept   4
        .long   spurious
        .endr

reset:
        move.w  #1,IRQ_ACK
        move.w  #0x2000,%sr
        jmp     busy_pass               | bench/exec/busy_pass.s

vblank:
        move.w  #4,IRQ_ACK
        addq.l  #1,RAM+4                | vertical blanks
        rte

timer:
        move.w  #2,IRQ_ACK
        rte

reset_request:
        move.w  #1,IRQ_ACK
        rte

spurious:
        rte

fault:
        bra.s   fault
