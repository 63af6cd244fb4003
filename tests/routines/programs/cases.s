| Single cases of the routine form, each a routine of units_cases_*.cpp,
| called in turn by a driver that stores what they leave behind and ends in
| STOP: the worked clock examples, the four exceptions, division overflow,
| status-register writes from memory and with unused bits, a jump stub.
| The spin loop and the odd jump are only called directly by the tests.
        .text
        .org    0
        .long   0x00110000              | initial supervisor stack
        .long   cases
        .org    4*4
        .long   h_skip                  | 4 illegal instruction
        .long   h_resume                | 5 zero divide
        .long   h_resume                | 6 CHK
        .org    11*4
        .long   h_skip                  | 11 line F
        .org    0x400

cases:
        lea     0x100300,a5             | results
        moveq   #16,d0
        move.l  #0x123456FF,d1
        bsr.w   scale
r_scale1:
        move.l  d0,(a5)+
        moveq   #17,d0
        bsr.w   scale
r_scale2:
        move.l  d0,(a5)+
        lea     0x100400,a0
        move.l  #0x7FFFFFFF,8(a0)
        moveq   #1,d3
        bsr.w   tst_add
r_tst_add:
        move.w  sr,(a5)+
        move.l  #0x00000080,d0
        ori.b   #0x10,ccr
        jmp     (roxr_jmp).l
r_roxr:
        move.l  d0,(a5)+
        move.w  sr,(a5)+
        bsr.w   clear
r_clear:
        move.l  #1000,d0
        moveq   #0,d1
        bsr.w   div_u
r_divu0:
        moveq   #3,d1
        move.l  #0x30000,d0
        bsr.w   div_u
r_divu_ovf:
        move.w  sr,(a5)+
        moveq   #2,d1
        moveq   #7,d0
        bsr.w   div_u
r_divu:
        move.l  d0,(a5)+
        move.l  #0x80000000,d0
        moveq   #-1,d1
        bsr.w   div_s
r_divs_ovf:
        move.w  sr,(a5)+
        moveq   #-7,d0
        moveq   #2,d1
        bsr.w   div_s
r_divs:
        move.l  d0,(a5)+
        moveq   #0,d1
        bsr.w   div_s
r_divs0:
        moveq   #0,d3
        moveq   #5,d2
        moveq   #-5,d4
        bsr.w   bound
r_chk_in:
        move.w  sr,(a5)+
        move.w  #0xFFFF,d3
        bsr.w   bound
r_chk_low:
        moveq   #6,d3
        bsr.w   bound
r_chk_high:
        bsr.w   line_f
r_line_f:
        bsr.w   skip_illegal
r_illegal:
        moveq   #16,d0
        jsr     (stub).l
r_stub:
        bsr.w   sr_writes
r_sr:
        move.w  sr,(a5)+
        tst.b   (0x800001).l
        move.l  a5,d7
        stop    #0x2700

scale:
        cmpi.w  #16,d0
        bls.s   1f
        move.w  #0x20,d0
        rts
1:      andi.w  #0xFF,d1
        mulu.w  d1,d0
        lsr.l   #8,d0
        addq.w  #1,d0
        rts

tst_add:
        beq.s   9f
        moveq   #3,d2
        tst.b   4(a0)
        bne.s   9f
        add.l   d2,8(a0)
        add.l   d2,8(a0)
9:      rts

roxr_jmp:
        roxr.l  #7,d0
        jmp     (r_roxr).l

clear:
        lea     0x100200,a0
        moveq   #7,d7
clear_loop:
        clr.w   (a0)+
        dbra    d7,clear_loop
        rts

div_u:
        divu.w  d1,d0
div_u_end:
        rts

div_s:
        divs.w  d1,d0
div_s_end:
        rts

bound:
        chk.w   d2,d3
bound_end:
        rts

line_f:
        .word   0xF200
line_f_end:
        rts

skip_illegal:
        bra.s   1f
        nop
1:      illegal
skip_illegal_end:
        rts

stub:
        jmp     (scale).l

sr_writes:
        move.w  #0x2700,-(a7)
        move.w  (a7)+,sr
sr_1:
        ori.w   #0x0060,sr
sr_2:
        andi.w  #0xF0FF,sr
sr_3:
        rts

spin:
        bra.s   spin

odd_jump:
        jmp     (0x00000413).l

h_skip:
        addq.l  #2,2(a7)
        rte

h_resume:
        addq.w  #1,d6
        rte
