; Minimal sound program for the Z80: it answers every command from the
; 68000 with the same byte and otherwise sleeps in HALT.

	org	0
	di
	ld	sp,0		; stack at the top of RAM (0xF800-0xFFFF)
	jp	start

	org	66h		; NMI: a command is waiting
nmi:
	push	af
	in	a,(0)		; take the command; this clears its pending state
	out	(0Ch),a		; reply with the same byte
	pop	af
	retn

start:
	out	(08h),a		; enable command NMIs
sleep:
	halt
	jr	sleep
