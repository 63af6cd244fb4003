| The busy workload of the benchmarks' system programs, entered once the
| program has set itself up: it loops for ever over memory fills and
| copies, arithmetic, shifts, bit tests, subroutine calls and table
| look-ups in work RAM, feeding the watchdog once a pass.

        .equ    WATCHDOG, 0x300001
        .equ    RAM, 0x100000

        .global busy_pass
        .text
busy_pass:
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
