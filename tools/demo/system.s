| Minimal system program, mapped at 0xC00000 (128 KB, mirrored to 0xCFFFFF).
| After a reset it acknowledges the reset request, keeps the watchdog fed and
| sleeps in STOP; each interrupt handler acknowledges its request and returns.

	.equ	WATCHDOG, 0x300001	| any byte written here restarts the watchdog
	.equ	IRQ_ACK, 0x3C000C	| bit 0 reset, bit 1 timer, bit 2 vertical blank
	.equ	STACK_TOP, 0x110000	| end of work RAM (0x100000-0x10FFFF)

| The video and sound parts of the demo (tools/demo/video.s, sound_demo.s)
| are linked in only where a ROM set lists them; without them these symbols
| are 0 and the hooks do nothing.
	.weak	video_demo_init, video_demo_vblank, video_demo_timer
	.weak	sound_demo_init, sound_demo_vblank
	.macro	hook routine
	move.l	%a0,-(%sp)
	lea	\routine,%a0
	cmpa.w	#0,%a0
	beq.s	1f
	jsr	(%a0)
1:	move.l	(%sp)+,%a0
	.endm

	.text
| Exception vectors 0-31; the vector page shows these 128 bytes at 0.
vectors:
	.long	STACK_TOP		| 0: supervisor stack pointer
	.long	reset			| 1: reset
	.rept	22			| 2-23: faults and reserved vectors
	.long	fault
	.endr
	.long	spurious		| 24: spurious interrupt
	.long	vblank			| 25: level 1, vertical blank
	.long	timer			| 26: level 2, display-position timer
	.long	reset_request		| 27: level 3, reset
	.rept	4			| 28-31: levels 4-7 are never raised
	.long	spurious
	.endr

reset:
	| The reset request stays pending until acknowledged; clear it before
	| STOP lowers the mask, or it would be taken at once.
	move.w	#1,IRQ_ACK
	move.b	%d0,WATCHDOG
	hook	video_demo_init		| palette, sprites, text, timer
	hook	sound_demo_init
idle:
	stop	#0x2000			| supervisor, mask 0: sleep until an interrupt
	move.b	%d0,WATCHDOG		| once a frame, after the vertical blank
	bra.s	idle

vblank:
	move.w	#4,IRQ_ACK
	hook	sound_demo_vblank	| first, so that commands leave at a fixed time
	hook	video_demo_vblank
	rte

timer:
	move.w	#2,IRQ_ACK
	hook	video_demo_timer
	rte

reset_request:
	move.w	#1,IRQ_ACK
	rte

spurious:
	rte

| Nothing to recover from: stop with every interrupt masked and let the
| watchdog reset the machine.
fault:
	stop	#0x2700
	bra.s	fault
