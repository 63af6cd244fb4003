| System program of the frame-skip test: every frame looks different, and
| the watchdog cuts every eighth frame short part-way down the screen.
| After a reset it waits for display line 100, feeds the watchdog once and
| sleeps; the watchdog then expires eight frames later at about the same
| line, and the reset starts it over. Each vertical blank counts the
| frames in work RAM (kept across resets), sets the backdrop colour from
| the count and moves a sprite by it, so the rows that a cut frame keeps
| from the frame before differ from the ones it draws.

	.equ	WATCHDOG, 0x300001
	.equ	IRQ_ACK, 0x3C000C	| bit 0 reset, bit 1 timer, bit 2 vertical blank
	.equ	VRAM_ADDR, 0x3C0000
	.equ	VRAM_DATA, 0x3C0002
	.equ	VRAM_MOD, 0x3C0004
	.equ	LINE_COUNTER, 0x3C0006	| display line + 0x100 in bits 7-15
	.equ	PALETTE, 0x400000
	.equ	BACKDROP, PALETTE + 2 * 4095
	.equ	COUNT, 0x100000		| work RAM word: vertical blanks so far

	.text
	.long	0x110000		| supervisor stack: end of work RAM
	.long	reset
	.rept	22			| faults and reserved vectors
	.long	fault
	.endr
	.long	ack_none		| spurious interrupt
	.long	vblank			| level 1
	.long	ack_timer		| level 2
	.long	ack_reset		| level 3
	.rept	4
	.long	ack_none
	.endr

reset:
	move.w	#1,IRQ_ACK
	| Palette 1: colours 1-15 of the demo ball.
	lea	PALETTE+32,%a0
	move.w	#0x0111,%d0
	moveq	#14,%d1
1:	add.w	#0x0421,%d0
	move.w	%d0,(%a0)+
	dbra	%d1,1b
	| The sprite's tile map: tile 1 (the ball) with palette 1.
	move.w	#1,VRAM_MOD
	move.w	#0,VRAM_ADDR
	move.w	#1,VRAM_DATA
	move.w	#0x0100,VRAM_DATA
	| Wait for display line 100, then feed the watchdog once.
2:	move.w	LINE_COUNTER,%d0
	lsr.w	#7,%d0
	cmp.w	#0x100+100,%d0
	blo.s	2b
	move.b	%d0,WATCHDOG
	move.w	#0x2000,%sr
idle:
	stop	#0x2000
	bra.s	idle

vblank:
	move.w	#4,IRQ_ACK
	addq.w	#1,COUNT
	move.w	COUNT,%d0
	mulu.w	#0x1357,%d0
	move.w	%d0,BACKDROP
	| Sprite 0: one tile at display line 60, x = count.
	move.w	#0x8000,VRAM_ADDR
	move.w	#0x0FFF,VRAM_DATA	| no shrink
	move.w	#0x8200,VRAM_ADDR
	move.w	#((512 - 60) << 7) + 1,VRAM_DATA
	move.w	#0x8400,VRAM_ADDR
	move.w	COUNT,%d0
	and.w	#0xFF,%d0
	lsl.w	#7,%d0
	move.w	%d0,VRAM_DATA
	rte
ack_timer:
	move.w	#2,IRQ_ACK
	rte
ack_reset:
	move.w	#1,IRQ_ACK
ack_none:
	rte

fault:
	stop	#0x2700
	bra.s	fault
