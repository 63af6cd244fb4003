| A system program that keeps the 68000 busy while the demo sound driver
| (tools/demo/sound.asm) plays its tune on every channel: after the reset it
| sends the driver command 01h (taken once the driver enables its NMI), then
| loops over memory fills and copies, arithmetic, shifts, bit tests,
| subroutine calls and table look-ups, feeding the watchdog once a pass; the
| interrupt handlers acknowledge their requests and count them. The loop is
| bench/exec/busy_pass.s, as in bench/exec/busy_system.s.

        .equ    IRQ_ACK, 0x3C000C
        .equ    STACK_TOP, 0x110000
        .equ    RAM, 0x100000
        .equ    SOUND, 0x320000         | sound command latch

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
        move.b  #0x01,SOUND             | the tune, looping on every channel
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
