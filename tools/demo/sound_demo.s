| The demo's sound part for the 68000: commands to the sound driver
| (tools/demo/sound.asm) on a schedule of vertical blanks, and on buttons.
|
| Schedule, by vertical blanks since reset (blank n comes in frame n - 1):
|   10 kick alone, 25 snare alone, 40 the ADPCM-B phrase alone (each
|   ends before the next begins), 150 the FM test note, 180 stop, 185 the
|   SSG test tone, 215 stop, 220 the tune, looping from then on.
| Buttons of player 1, on the blank where they go down: A a snare hit,
| B stop, C the tune from its start.
|
| Each command waits, for a bounded time, until the driver has answered it
| with its own value on the reply latch, so that two commands in one blank
| are both taken.

	.equ	SOUND, 0x320000		| byte: command out, reply in
	.equ	P1, 0x300000		| player 1 buttons, active low
	.equ	VBLANKS, 0x100100	| word: vertical blanks since reset
	.equ	HELD, 0x100102		| byte: player 1 buttons down at the previous blank
	.equ	REPLY_POLLS, 2000

	.global	sound_demo_init, sound_demo_vblank
	.text
sound_demo_init:
	clr.w	VBLANKS
	clr.b	HELD
	rts

sound_demo_vblank:
	movem.l	%d0-%d3/%a0,-(%sp)
	addq.w	#1,VBLANKS
	move.w	VBLANKS,%d0
	lea	schedule,%a0
1:	move.w	(%a0)+,%d1		| blank, 0 ends the table
	beq.s	2f
	move.w	(%a0)+,%d2		| command
	cmp.w	%d1,%d0
	bne.s	1b
	bsr.s	send
2:	move.b	P1,%d1
	not.b	%d1			| 1 = down
	move.b	HELD,%d0
	move.b	%d1,HELD
	not.b	%d0
	and.b	%d0,%d1			| went down since the previous blank
	moveq	#0x11,%d2
	btst	#4,%d1
	beq.s	3f
	bsr.s	send
3:	moveq	#0x02,%d2
	btst	#5,%d1
	beq.s	4f
	bsr.s	send
4:	moveq	#0x01,%d2
	btst	#6,%d1
	beq.s	5f
	bsr.s	send
5:	movem.l	(%sp)+,%d0-%d3/%a0
	rts

| Command %d2 to the driver, then wait for its answer.
send:
	move.b	%d2,SOUND
	move.w	#REPLY_POLLS,%d3
1:	cmp.b	SOUND,%d2
	dbeq	%d3,1b
	rts

schedule:
	.word	10, 0x10
	.word	25, 0x11
	.word	40, 0x20
	.word	150, 0x30
	.word	180, 0x02
	.word	185, 0x31
	.word	215, 0x02
	.word	220, 0x01
	.word	0
