| The benchmark workload: 20,000 passes over 256 words of work RAM, each
| word read, mixed with the pass count, a shifted copy of itself and the
| word counter, written back and summed; then the sum is stored and the
| 68000 stops.
        .text
        .org    0
        .long   0x00110000              | initial supervisor stack
        .long   start
        .org    0x400

start:
        move.l  #20000,d6
outer:
        lea     0x100000,a0
        move.w  #255,d7
inner:
        move.w  (a0),d0
        add.w   d6,d0
        move.w  d0,d1
        lsr.w   #3,d1
        eor.w   d1,d0
        rol.w   #5,d0
        add.w   d7,d0
        not.w   d1
        and.w   d1,d0
        move.w  d0,(a0)+
        add.l   d0,d2
        dbra    d7,inner
        subq.l  #1,d6
        bne.s   outer
        move.l  d2,(0x100200).l
        stop    #0x2700
