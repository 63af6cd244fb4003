| System program of the I/O end-to-end test, mapped at 0xC00000. It runs
| with every interrupt masked and records what it reads into work RAM:
|
|   0x100000.l  boots: one more on every reset
|   0x100004    the calendar's 48-bit register as six bytes, seconds first
|   0x10000C.w  entries in the input log
|   0x100100    the input log, 8 bytes an entry: TP edges counted since the
|               log began (TP at 4,096 Hz, an edge every 1,464 clocks), then
|               player 1, player 2, status A bits 0-2 with the test port's
|               bit 7, and status B; one entry whenever one of them changes
|
| With D held at boot it feeds the watchdog once and sleeps for good, so the
| watchdog resets the machine eight frames later.

	.equ	WATCHDOG, 0x300001
	.equ	PLAYER1, 0x300000
	.equ	TEST_PORT, 0x300081
	.equ	STATUS_A, 0x320001
	.equ	PLAYER2, 0x340000
	.equ	STATUS_B, 0x380000
	.equ	CALENDAR, 0x380051	| bit 0 DATA IN, bit 1 CLK, bit 2 STB
	.equ	STACK_TOP, 0x110000

	.equ	BOOTS, 0x100000
	.equ	CALENDAR_COPY, 0x100004
	.equ	LOG_COUNT, 0x10000C
	.equ	LOG, 0x100100
	.equ	LOG_MAX, 64

	.text
vectors:
	.long	STACK_TOP
	.long	reset
	.rept	30
	.long	fault
	.endr

reset:
	addq.l	#1,BOOTS
	btst	#7,PLAYER1		| D reads 0 while held
	beq.w	starve

	moveq	#3,%d2			| time read: the register takes the time
	bsr.w	send_command
	moveq	#1,%d2			| register shift
	bsr.w	send_command
	lea	CALENDAR_COPY,%a0
	moveq	#5,%d4			| six bytes
next_byte:
	moveq	#0,%d5
	moveq	#0,%d6			| bit index
next_bit:
	move.b	STATUS_A,%d1
	lsr.b	#7,%d1			| DATA OUT
	lsl.b	%d6,%d1
	or.b	%d1,%d5
	moveq	#0,%d0
	bsr.w	clock_bit
	addq.b	#1,%d6
	cmp.b	#8,%d6
	bne.s	next_bit
	move.b	%d5,(%a0)+
	dbra	%d4,next_byte

	moveq	#7,%d2			| TP at 4,096 Hz
	bsr.w	send_command

	moveq	#0,%d7			| TP edges
	move.b	STATUS_A,%d6
	and.b	#0x40,%d6		| TP level last seen
	moveq	#-1,%d5			| no snapshot reads all ones
	lea	LOG,%a1
poll:
	move.b	%d0,WATCHDOG
	move.b	STATUS_A,%d0
	move.b	%d0,%d1
	and.b	#0x40,%d1
	cmp.b	%d6,%d1
	beq.s	same_level
	move.b	%d1,%d6
	addq.l	#1,%d7
same_level:
	move.b	PLAYER1,%d2
	lsl.w	#8,%d2
	move.b	PLAYER2,%d2
	lsl.l	#8,%d2
	and.b	#7,%d0
	move.b	TEST_PORT,%d1
	and.b	#0x80,%d1
	or.b	%d1,%d0
	move.b	%d0,%d2
	lsl.l	#8,%d2
	move.b	STATUS_B,%d2
	cmp.l	%d5,%d2
	beq.s	poll
	move.l	%d2,%d5
	cmpi.w	#LOG_MAX,LOG_COUNT
	bcc.s	poll
	move.l	%d7,(%a1)+
	move.l	%d2,(%a1)+
	addq.w	#1,LOG_COUNT
	bra.s	poll

| Sends the 4-bit command in d2, least significant bit first, then strobes.
send_command:
	moveq	#3,%d3
command_bit:
	move.b	%d2,%d0
	and.b	#1,%d0
	bsr.w	clock_bit
	lsr.b	#1,%d2
	dbra	%d3,command_bit
	move.b	#4,CALENDAR
	move.b	#0,CALENDAR
	rts

| One CLK pulse with the data bit in d0.
clock_bit:
	move.b	%d0,CALENDAR
	move.b	%d0,%d1
	or.b	#2,%d1
	move.b	%d1,CALENDAR
	move.b	%d0,CALENDAR
	rts

| Waits some 1,000 clocks first, so that the kick falls clearly after the
| start of the run, then feeds the watchdog once.
starve:
	move.w	#99,%d0
wait:
	dbra	%d0,wait
	move.b	%d0,WATCHDOG
sleep:
	stop	#0x2700			| nothing can wake it
	bra.s	sleep

fault:
	stop	#0x2700
	bra.s	fault
