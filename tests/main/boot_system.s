| System program of the start-up tests, mapped at 0xC00000: it acknowledges
| the reset request, feeds the watchdog once a frame and sleeps in STOP, so
| that every frame runs to its end.

	.equ	WATCHDOG, 0x300001
	.equ	IRQ_ACK, 0x3C000C	| bit 0 reset, bit 1 timer, bit 2 vertical blank

	.text
	.long	0x110000		| supervisor stack: end of work RAM
	.long	reset
	.rept	22			| faults and reserved vectors
	.long	fault
	.endr
	.long	ack_none		| spurious interrupt
	.long	ack_vblank		| level 1
	.long	ack_timer		| level 2
	.long	ack_reset		| level 3
	.rept	4
	.long	ack_none
	.endr

reset:
	move.w	#1,IRQ_ACK
	move.b	%d0,WATCHDOG
idle:
	stop	#0x2000
	move.b	%d0,WATCHDOG
	bra.s	idle

ack_vblank:
	move.w	#4,IRQ_ACK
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
