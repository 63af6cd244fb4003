| Small routines whose translations in broken_units.cpp each carry one
| deliberate fault, for the verify replay to find, or (unseen_fields) a
| difference only in what it does not compare. Each ends in a jump to done,
| which no routine holds.
        .text
        .org    0
        .long   0x00110000              | initial supervisor stack
        .long   done
        .org    0x400

skipped_read:
        tst.b   (a0)
        move.w  (a1),d0
        jmp     (done).l

swapped_halves:
        move.l  d0,(a0)
        jmp     (done).l

miscounted:
        addq.w  #1,d0
        addq.w  #1,d0
        jmp     (done).l

wrong_flag:
        addq.w  #1,d0
        jmp     (done).l

missing_write:
        move.w  d0,(a0)
        move.w  d1,2(a0)
        jmp     (done).l

long_record:
        movem.l d0-d7/a0-a6,-(a7)
        movem.l (a7)+,d0-d7/a0-a6
        move.l  d0,(a0)
        move.l  d1,4(a0)
        move.l  d2,8(a0)
        jmp     (done).l

long_run:
        moveq   #98,d7
long_run_loop:
        dbra    d7,long_run_loop
        moveq   #1,d6
        jmp     (done).l

done:
        stop    #0x2700

        .org    0x480
extra_read:
        move.w  (a1),d0
        move.w  (a1),d0
        move.w  (a1),d0
        jmp     (done).l

unseen_fields:
        jmp     (done).l

odd_word:
        move.w  1(a1),d0
        jmp     (done).l

        .org    0x4C0
wrong_value:
        move.w  d0,(a0)
        jmp     (done).l

byte_read:
        move.w  (a1),d0
        jmp     (done).l

byte_write:
        move.w  d0,(a0)
        jmp     (done).l

last_read:
        move.w  (a1),d0
        move.w  (a1),d1
        jmp     (done).l

user_sp:
        move.l  a1,usp
        jmp     (done).l

user_mode:
        andi.w  #0xDFFF,sr
        jmp     (done).l

mask_low:
        andi.w  #0xF8FF,sr
        jmp     (done).l
