| A program that runs from reset to STOP the same way in the interpreter and
| through the routines of units_mixed_*.cpp: loops with deadline checks,
| calls and returns, MOVEM and predecrement long stores, status-register
| writes, user mode, an illegal-instruction exception and a TRAP that only
| the interpreter runs.
        .text
        .org    0
        .long   0x00110000              | initial supervisor stack
        .long   start
        .org    4*4
        .long   h_illegal               | 4 illegal instruction
        .org    32*4
        .long   h_trap0                 | 32 TRAP #0
        .org    0x400

start:
        lea     0x100000,a0
        move.w  #15,d7
clear:
        clr.w   (a0)+
        dbra    d7,clear
        bsr.w   fill
ret_fill:
        bsr.w   sum
ret_sum:
        move.l  d0,0x100100
        bsr.w   copy
ret_copy:
        jsr     (stub).l
ret_calls:
        movea.l #0x0010F000,a3
        move.l  a3,usp
        move.w  #0x2000,sr
after_sr:
        ori.w   #0x0700,sr
after_ori:
        andi.w  #0xF8FF,sr
after_andi:
        moveq   #-1,d4
        illegal
after_ill:
        move.w  sr,d4
        andi.b  #0x10,ccr
        ori.b   #0x05,ccr
        move.w  #0x0000,sr
after_user:
        move.l  #0x12345678,-(a7)
        move.l  (a7)+,d5
        illegal
after_ill2:
        trap    #0
after_trap:
        move.l  usp,a4
        moveq   #0x55,d6
        stop    #0x2700

fill:
        lea     0x100000,a0
        moveq   #1,d0
        moveq   #15,d7
fill_loop:
        move.w  d0,(a0)+
        add.w   d0,d0
        eor.w   d7,d0
        addq.w  #3,d0
        dbra    d7,fill_loop
        rts

sum:
        lea     0x100000,a0
        moveq   #0,d0
        moveq   #15,d7
sum_loop:
        add.w   (a0)+,d0
        dbra    d7,sum_loop
        rts

copy:
        movem.l d0-d1/a0,-(a7)
        move.l  #0x11112222,d1
        lea     0x100120,a1
        move.l  d1,-(a1)
        ori.l   #0x80000001,-(a1)
        move.l  (a1)+,d2
        eori.w  #0xFFFF,(a1)
        movem.l (a7)+,d0-d1/a0
        rts

stub:
        jmp     (calls).l

calls:
        bsr.s   incr
c1:     bsr.s   incr
c2:     bsr.s   incr
c3:     bsr.s   decr
c4:     bsr.s   incr
c5:     rts

incr:
        addq.w  #1,d3
        rts
decr:
        subq.w  #2,d3
        rts

h_illegal:
        addq.l  #2,2(a7)
        rte

h_trap0:
        ori.w   #0x2000,(a7)
        rte
