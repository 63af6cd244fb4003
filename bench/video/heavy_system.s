| A system program that keeps the screen full while the 68000 stays busy:
| 90 sprites (30 chains of three, some shrunk, flipped or animated), each
| 224 lines tall, so that every screen row has 90 sprites on it. Each
| vertical blank moves every chain; the rest of the time the 68000 loops
| over memory fills and copies, arithmetic, calls and table look-ups,
| feeding the watchdog once a pass (bench/exec/busy_pass.s). Once after the reset it sends sound
| command 0x01, which starts the sound driver's tune.

        .equ    SOUND_COMMAND, 0x320000
        .equ    VRAM_ADDR, 0x3C0000
        .equ    VRAM_DATA, 0x3C0002
        .equ    VRAM_MOD, 0x3C0004
        .equ    VIDEO_MODE, 0x3C0006
        .equ    IRQ_ACK, 0x3C000C
        .equ    PALETTE, 0x400000
        .equ    BACKDROP, PALETTE + 2 * 4095
        .equ    STACK_TOP, 0x110000
        .equ    RAM, 0x100000
        .equ    CHAIN_X, RAM + 0x100        | 30 words: x of each chain's head
        .equ    CHAIN_SPEED, RAM + 0x140    | 30 words: pixels a frame

        .equ    CHAINS, 30
        .equ    FIRST, 1                    | sprites 1-90
        .equ    TILES, 14                   | 224 lines: every screen row
        .equ    TOP_CODE, 512 - 16          | top at display line 16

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
        move.b  #1,SOUND_COMMAND
        | Auto-animation every fourth frame; no timer.
        move.w  #0x0300,VIDEO_MODE
        move.w  #0x0005,BACKDROP
        | Palettes 1-15, colours 1-15.
        lea     PALETTE+32,%a0
        moveq   #1,%d2                  | palette
1:      moveq   #1,%d3                  | colour
        lea     2(%a0),%a1
2:      move.w  %d2,%d0
        mulu.w  #0x0123,%d0
        move.w  %d3,%d1
        mulu.w  #0x0421,%d1
        add.w   %d1,%d0
        and.w   #0x7FFF,%d0
        move.w  %d0,(%a1)+
        addq.w  #1,%d3
        cmp.w   #16,%d3
        bne.s   2b
        lea     32(%a0),%a0
        addq.w  #1,%d2
        cmp.w   #16,%d2
        bne.s   1b
        bsr     sprites_init
        move.w  #0x2000,%sr
        jmp     busy_pass               | bench/exec/busy_pass.s

| The 90 sprites: chain c is sprites 3c + 1 (its head) to 3c + 3.
sprites_init:
        move.w  #1,VRAM_MOD
        | Tile maps: 32 entries a sprite, 64 words from 64 x sprite. Entry n
        | of sprite j: tile (j + n) mod 4 of ball, block, ring and the turning
        | bar (which animates), palette 1 + j mod 15, flips by j + n.
        move.w  #64*FIRST,VRAM_ADDR
        moveq   #FIRST,%d2              | j
1:      moveq   #0,%d3                  | n
2:      move.w  %d2,%d0
        add.w   %d3,%d0
        and.w   #3,%d0
        lea     tile_of(%pc),%a0
        add.w   %d0,%d0
        move.w  0(%a0,%d0.w),%d4        | tile number
        move.w  %d4,VRAM_DATA
        move.w  %d2,%d0
        ext.l   %d0
        divu.w  #15,%d0
        swap    %d0                     | j mod 15
        addq.w  #1,%d0
        lsl.w   #8,%d0                  | palette
        cmp.w   #8,%d4
        bne.s   3f
        bset    #3,%d0                  | 8-frame auto-animation
3:      move.w  %d2,%d1
        add.w   %d3,%d1
        and.w   #3,%d1                  | flips: none, horizontal, vertical, both
        or.w    %d1,%d0
        move.w  %d0,VRAM_DATA
        addq.w  #1,%d3
        cmp.w   #32,%d3
        bne.s   2b
        addq.w  #1,%d2
        cmp.w   #FIRST+3*CHAINS,%d2
        bne     1b
        | Shrink, height and x: one table each at 0x8000, 0x8200, 0x8400.
        moveq   #0,%d2                  | chain
        lea     CHAIN_X,%a1
        lea     CHAIN_SPEED,%a2
4:      move.w  %d2,%d0
        mulu.w  #3,%d0
        addq.w  #FIRST,%d0              | head's number
        | Every fifth chain is shrunk to half width and 3/4 height.
        move.w  #0x0FFF,%d1
        move.w  %d2,%d4
        ext.l   %d4
        divu.w  #5,%d4
        swap    %d4
        tst.w   %d4
        bne.s   5f
        move.w  #0x07BF,%d1
5:      move.w  %d0,%d4
        add.w   #0x8000,%d4
        move.w  %d4,VRAM_ADDR
        move.w  %d1,VRAM_DATA
        move.w  %d1,VRAM_DATA
        move.w  %d1,VRAM_DATA
        move.w  %d0,%d4
        add.w   #0x8200,%d4
        move.w  %d4,VRAM_ADDR
        move.w  #(TOP_CODE << 7) + TILES,VRAM_DATA
        move.w  #(TOP_CODE << 7) + 0x40 + TILES,VRAM_DATA
        move.w  #(TOP_CODE << 7) + 0x40 + TILES,VRAM_DATA
        | Start x spread over the screen, speeds 1-3.
        move.w  %d2,%d4
        mulu.w  #37,%d4
        ext.l   %d4
        divu.w  #272,%d4
        swap    %d4
        move.w  %d4,(%a1)+
        move.w  %d2,%d4
        ext.l   %d4
        divu.w  #3,%d4
        swap    %d4
        addq.w  #1,%d4
        move.w  %d4,(%a2)+
        addq.w  #1,%d2
        cmp.w   #CHAINS,%d2
        bne     4b
        rts

tile_of: .word  1, 2, 3, 8

| Each frame every chain moves right by its speed, back to the left edge
| after x 271 (so the three sprites stay on the screen).
vblank:
        move.w  #4,IRQ_ACK
        movem.l %d0-%d2/%a0-%a1,-(%sp)
        addq.l  #1,RAM+4                | vertical blanks
        move.w  #3,VRAM_MOD
        move.w  #0x8400+FIRST,VRAM_ADDR
        lea     CHAIN_X,%a0
        lea     CHAIN_SPEED,%a1
        moveq   #CHAINS-1,%d2
1:      move.w  (%a0),%d0
        add.w   (%a1)+,%d0
        cmp.w   #272,%d0
        blo.s   2f
        sub.w   #272,%d0
2:      move.w  %d0,(%a0)+
        lsl.w   #7,%d0
        move.w  %d0,VRAM_DATA
        dbra    %d2,1b
        movem.l (%sp)+,%d0-%d2/%a0-%a1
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
