| A system program that keeps the 68000 busy while the demo sound driver
| (tools/demo/sound.asm) plays its tune on every channel: after the reset it
| sends the driver command 01h (taken once the driver enables its NMI), then
| loops over memory fills and copies, arithmetic, shifts, bit tests,
| subroutine calls and table look-ups, feeding the watchdog once a pass; the
| interrupt handlers acknowledge their requests and count them. The same
| workload as bench/exec/busy_system.s.

        .equ    WATCHDOG, 0x300001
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
        lea     RAM+0x1000,%a6
pass:
        move.b  %d0,WATCHDOG
        addq.l  #1,RAM                  | passes
        | fill 512 bytes with a pattern
        movea.l %a6,%a0
        move.w  #127,%d7
        move.l  #0x12345678,%d0
fill:   move.l  %d0,(%a0)+
        rol.l   #3,%d0
        addi.l  #0x01010101,%d0
        dbra    %d7,fill
        | copy them with word moves
        movea.l %a6,%a0
        lea     0x800(%a6),%a1
        move.w  #255,%d7
copy:   move.w  (%a0)+,(%a1)+
        dbra    %d7,copy
        | checksum with adds, eors, shifts and bit tests
        lea     0x800(%a6),%a0
        moveq   #0,%d1
        moveq   #0,%d2
        move.w  #127,%d7
sum:    move.l  (%a0)+,%d3
        add.l   %d3,%d1
        eor.l   %d1,%d2
        lsr.l   #1,%d2
        btst    #0,%d3
        beq.s   1f
        addq.l  #1,%d2
1:      dbra    %d7,sum
        | subroutine calls with stack traffic
        move.w  #63,%d7
calls:  move.w  %d7,%d0
        bsr.s   work
        dbra    %d7,calls
        | table look-ups through an index
        lea     table(%pc),%a2
        move.w  #255,%d7
look:   move.w  %d7,%d4
        andi.w  #7,%d4
        add.w   %d4,%d4
        move.w  0(%a2,%d4.w),%d5
        cmp.w   #4,%d5
        bgt.s   2f
        neg.w   %d5
2:      add.w   %d5,%d6
        dbra    %d7,look
        bra     pass

work:   movem.l %d0-%d2,-(%sp)
        mulu.w  #3,%d0
        swap    %d0
        clr.w   %d0
        swap    %d0
        divu.w  #7,%d0
        movem.l (%sp)+,%d0-%d2
        rts

table:  .word   1, 9, 2, 8, 3, 7, 4, 6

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
