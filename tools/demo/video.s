| Video part of the demo system program: fills the palette, the sprite
| tables and the fix layer once after reset, then each vertical blank moves
| one sprite and prints the frame count, and the display-position timer
| changes the backdrop colour part-way down the screen.

	.equ	VRAM_ADDR, 0x3C0000
	.equ	VRAM_DATA, 0x3C0002
	.equ	VRAM_MOD, 0x3C0004
	.equ	VIDEO_MODE, 0x3C0006
	.equ	TIMER_HIGH, 0x3C0008
	.equ	TIMER_LOW, 0x3C000A
	.equ	PALETTE, 0x400000
	.equ	BACKDROP, PALETTE + 2 * 4095
	.equ	FRAME_COUNT, 0x100000	| work RAM word

	.equ	RUNNER, 15		| the sprite that moves
	.equ	COUNT_AT, 0x7000 + 32 * 20 + 26	| column 20, fix row 26 (screen row 192)

	.equ	BACKDROP_TOP, 0x4126	| dark blue
	.equ	BACKDROP_LOW, 0x0164	| dark green

| Mode: auto-animation every 8 frames, timer interrupt, timer reloaded at
| every vertical blank. The vertical blank comes 240 x 768 + 574 clocks into
| a frame; one reload of 61,152 (2 x 61,153 clocks) later the timer expires
| at display line 136 of the next frame, screen row 120.
	.equ	DEMO_MODE, 0x0750
	.equ	TIMER_RELOAD, 61152

| Sprite attribute words: Y code = 512 - top display line, x << 7.
	.macro	height top, tiles
	.word	((512 - \top) << 7) + \tiles	| +, since | starts a comment
	.endm
	.equ	CHAINED, 0x0040

	.global	video_demo_init, video_demo_vblank, video_demo_timer
	.text

video_demo_init:
	movem.l	%d0-%d2/%a0-%a1,-(%sp)
	| Palette: (index, colour word) pairs, a negative index ends.
	lea	palette_table(%pc),%a0
	lea	PALETTE,%a1
1:	move.w	(%a0)+,%d0
	bmi.s	2f
	add.w	%d0,%d0
	move.w	(%a0)+,0(%a1,%d0.w)
	bra.s	1b
2:
	| VRAM: blocks of (word count, VRAM address, words), a count of 0 ends.
	move.w	#1,VRAM_MOD
	lea	vram_table(%pc),%a0
3:	move.w	(%a0)+,%d1
	beq.s	5f
	move.w	(%a0)+,VRAM_ADDR
	subq.w	#1,%d1
4:	move.w	(%a0)+,VRAM_DATA
	dbra	%d1,4b
	bra.s	3b
5:
	| Text: (fix map address, palette << 12, string); columns of the fix
	| map are 32 words apart. An address of 0 ends.
	move.w	#32,VRAM_MOD
	lea	text_table(%pc),%a0
6:	move.w	(%a0)+,%d0
	beq.s	9f
	move.w	%d0,VRAM_ADDR
	move.w	(%a0)+,%d2
7:	moveq	#0,%d1
	move.b	(%a0)+,%d1
	beq.s	8f
	or.w	%d2,%d1
	move.w	%d1,VRAM_DATA
	bra.s	7b
8:	move.l	%a0,%d0			| the next entry starts at an even address
	addq.l	#1,%d0
	and.b	#0xFE,%d0
	move.l	%d0,%a0
	bra.s	6b
9:
	clr.w	FRAME_COUNT
	move.w	#DEMO_MODE,VIDEO_MODE
	move.w	#TIMER_RELOAD >> 16,TIMER_HIGH
	move.w	#TIMER_RELOAD & 0xFFFF,TIMER_LOW
	movem.l	(%sp)+,%d0-%d2/%a0-%a1
	rts

| Once a frame: top backdrop colour back, the runner sprite two pixels
| further right, the frame count in hexadecimal on the bottom line.
video_demo_vblank:
	movem.l	%d0-%d2/%a0,-(%sp)
	move.w	#BACKDROP_TOP,BACKDROP
	addq.w	#1,FRAME_COUNT
	move.w	#0x8400 + RUNNER,VRAM_ADDR
	move.w	FRAME_COUNT,%d0
	lsl.w	#8,%d0			| x = 2 x count, in bits 7-15
	move.w	%d0,VRAM_DATA
	move.w	#32,VRAM_MOD
	move.w	#COUNT_AT,VRAM_ADDR
	move.w	FRAME_COUNT,%d0
	lea	hex_digits(%pc),%a0
	moveq	#3,%d2
1:	rol.w	#4,%d0
	moveq	#0xF,%d1
	and.w	%d0,%d1
	move.b	0(%a0,%d1.w),%d1
	or.w	#0x1000,%d1
	move.w	%d1,VRAM_DATA
	dbra	%d2,1b
	movem.l	(%sp)+,%d0-%d2/%a0
	rts

video_demo_timer:
	move.w	#BACKDROP_LOW,BACKDROP
	rts

hex_digits:
	.ascii	"0123456789ABCDEF"

palette_table:
	.word	4095, BACKDROP_TOP
	.word	17, 0x7FFF, 18, 0x8000		| palette 1: text white, shadow black
	| palette 2: warm ball, 1 the highlight
	.word	33, 0x6FFE, 34, 0x0FEB, 35, 0x2EC9, 36, 0x4DB7, 37, 0x2D95
	.word	38, 0x1C83, 39, 0x5B72, 40, 0x2B52, 41, 0x2A41, 42, 0x7930
	.word	43, 0x3920, 44, 0x2810, 45, 0x4710, 46, 0x2700, 47, 0x0600
	| palette 3: block frame and checks
	.word	49, 0x0DDE, 50, 0x035C, 51, 0x058F
	| palette 4: turning bar and hub
	.word	65, 0x4FE3, 66, 0x4F52
	| palette 5: cool ball
	.word	81, 0x3EFF, 82, 0x0BFE, 83, 0x39EC, 84, 0x37DB, 85, 0x05DA
	.word	86, 0x63C9, 87, 0x52C7, 88, 0x12B6, 89, 0x31A5, 90, 0x50A4
	.word	91, 0x7093, 92, 0x1092, 93, 0x1081, 94, 0x3070, 95, 0x0070
	| palette 6: ring
	.word	97, 0x04FF
	.word	-1

vram_table:
	| Tile maps: (tile number, palette << 8 | flags) per tile of a sprite.
	.irp	j, 1, 2, 3, 4, 5, 6, 7, 8	| balls, one tile each
	.word	2, 64 * \j, 1, 0x0200
	.endr
	.irp	j, 9, 10, 11, 12		| a chain of four columns of blocks
	.word	4, 64 * \j, 2, 0x0300, 2, 0x0301
	.endr
	.word	2, 64 * 13, 8, 0x0408		| the bar, 8-frame auto-animation
	.word	4, 64 * 14, 1, 0x0200, 0, 0	| a ball shrunk to half size
	.word	2, 64 * RUNNER, 1, 0x0500
	.word	2, 64 * 16, 3, 0x0600		| a ring, flipped both ways
	.word	2, 64 * 17, 3, 0x0603

	| Shrink words of sprites 1-17: 0x0FFF full size.
	.word	17, 0x8001
	.rept	13
	.word	0x0FFF
	.endr
	.word	0x077F				| sprite 14: 8 pixels wide, half height
	.word	0x0FFF, 0x0FFF, 0x0FFF

	| Height and position words of sprites 1-17.
	.word	17, 0x8201
	.rept	8
	height	64, 1
	.endr
	height	120, 2
	.word	CHAINED, CHAINED, CHAINED
	height	120, 1
	height	120, 1
	height	180, 1
	height	150, 1
	height	150, 1

	| x words of sprites 1-17.
	.word	17, 0x8401
	.irp	i, 0, 1, 2, 3, 4, 5, 6, 7
	.word	(40 + 30 * \i) << 7
	.endr
	.word	60 << 7, 0, 0, 0		| chained sprites take their x from the head
	.word	220 << 7, 260 << 7, 0
	.word	140 << 7, 170 << 7
	.word	0

text_table:
	.word	0x7000 + 32 * 10 + 4, 0x1000
	.asciz	"TAVRINOX VIDEO DEMO"
	.even
	.word	0x7000 + 32 * 14 + 26, 0x1000
	.asciz	"FRAME"
	.even
	.word	0
