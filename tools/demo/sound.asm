; Demo sound driver for the Z80 sound processor: a short tune on every
; channel of the YM2610, started and stopped by commands from the 68000.
;
; Commands (the 68000 writes them to the sound latch; each raises an NMI):
;   01h  start the tune, looping every 4 s: bass, lead and two pad voices on
;        the four FM channels, an arpeggio on SSG tone A, noise hits on SSG
;        channel C, kick, snare and hi-hat on ADPCM-A channels 0-2 and a
;        phrase on ADPCM-B at the start of every loop
;   02h  stop: every channel silent, the tune stopped
;   10h  kick alone on ADPCM-A channel 0 (sample ROM 0000h-07FFh)
;   11h  snare on ADPCM-A channel 1 (0800h-0FFFh)
;   12h  hi-hat on ADPCM-A channel 2 (1000h-13FFh)
;   20h  the phrase on ADPCM-B (2000h-5FFFh, delta-N 5555h)
;   30h  test note: FM channel 1 (the first of the four) holds a sine at
;        block 4, F-number 1038 (439.96 Hz) until 02h
;   31h  test tone: SSG tone A holds period 284 (440.14 Hz) until 02h
; Other values do nothing. Every command is answered on the reply latch
; with its own value as soon as the NMI has taken it.
;
; How it runs: the NMI only queues the command (a 256-byte ring in RAM) and
; replies; the main loop sleeps in HALT and works through the queue with
; interrupts off, so no chip write of the main loop is split by the timer
; handler. Timer B interrupts (IM 1) every 62.5 ms are the tempo: each one
; resets the timer flag, notes the ADPCM end flags, and every second one
; plays one row of the song (a sixteenth note at 120 beats a minute). The
; song lives at ROM 4000h and is read through the 16 KB window at 8000h,
; switched to bank 1 at start-up with IN A,(0Bh).
;
; Sample slots, F-numbers and SSG periods match tools/demo_samples.py and
; the chip's formulas: FM f = fnum x 2^(block-1) x 55,555.6 / 2^20 Hz,
; SSG f = 125,000 / period Hz.

QHEAD	equ	0F800h		; next free slot of the command ring
QTAIL	equ	0F801h		; next command to do
SEQ_ON	equ	0F802h		; 1 while the tune plays
SEQ_ROW	equ	0F803h		; song row 0-31
SEQ_TICK equ	0F804h		; tempo ticks left in the current row
FM_CH	equ	0F805h		; channel within its bank (1 or 2) of the FM channel at hand
FM_KEY	equ	0F806h		; its key-on code
ENDS	equ	0F807h		; ADPCM end flags seen so far
TICKS	equ	0F808h		; tempo ticks taken (word)
QUEUE	equ	0F900h		; the command ring, 256 bytes

SONG	equ	08000h		; window 3 with bank 1: ROM 4000h
SONG_BANK equ	1
ROWS	equ	32
ROW_TICKS equ	2
TEMPO	equ	39		; timer B: (256 - 39) x 1,152 clocks = 62.5 ms
MODE	equ	2Ah		; register 27h: timer B loaded, its flag enabled and reset

	org	0
	di
	ld	sp,0		; the stack grows down from the top of RAM
	jp	start

	org	38h		; IM 1: timer B
	jp	tick

	org	66h		; NMI: a command waits in the latch
nmi:
	push	af
	push	hl
	ld	a,(QHEAD)
	ld	l,a
	ld	h,QUEUE / 256
	in	a,(0)		; take the command; this ends its pending state
	ld	(hl),a
	out	(0Ch),a		; answer with the same value
	inc	l
	ld	a,l
	ld	(QHEAD),a
	pop	hl
	pop	af
	retn

start:
	im	1
	ld	hl,0F800h	; clear the variables and the ring
	ld	de,0F801h
	ld	bc,01FFh
	ld	(hl),0
	ldir
	ld	a,SONG_BANK
	in	a,(0Bh)		; the bank number travels on the high address byte
	call	silence
	call	adpcm_setup
	ld	de,2600h + TEMPO
	call	wr0
	ld	de,2700h + MODE
	call	wr0
	out	(08h),a		; command NMIs on
main:
	ei
	halt
	di
	call	commands
	jr	main

; Works through the command ring.
commands:
	ld	a,(QTAIL)
	ld	l,a
	ld	a,(QHEAD)
	cp	l
	ret	z
	ld	h,QUEUE / 256
	ld	a,(hl)
	inc	l
	ld	h,a
	ld	a,l
	ld	(QTAIL),a
	ld	a,h
	call	command
	jr	commands

command:
	cp	01h
	jp	z,tune_start
	cp	02h
	jp	z,stop
	cp	10h
	jr	c,no_command
	cp	13h
	jr	c,drum_command
	cp	20h
	jp	z,phrase
	cp	30h
	jp	z,test_note
	cp	31h
	jp	z,test_tone
no_command:
	ret
drum_command:
	sub	10h
	ld	b,a
	ld	a,1
	jr	z,drum_bit
drum_shift:
	add	a,a
	djnz	drum_shift
drum_bit:
	ld	e,a		; channel bit
	ld	d,00h
	jp	wr1		; ADPCM-A key on

; Chip register writes: D = register, E = value; wrb takes the bank in B.
wr0:
	ld	a,d
	out	(04h),a
	ld	a,e
	out	(05h),a
	ret
wr1:
	ld	a,d
	out	(06h),a
	ld	a,e
	out	(07h),a
	ret
wrb:
	ld	a,b
	or	a
	jr	nz,wr1
	jr	wr0

; Writes the (register, value) pairs at HL to bank B until register 0FFh.
wr_list:
	ld	d,(hl)
	inc	hl
	ld	a,d
	cp	0FFh
	ret	z
	ld	e,(hl)
	inc	hl
	call	wrb
	jr	wr_list

silence:
	ld	b,0
	ld	hl,silence_list
	call	wr_list
	ld	b,1
	ld	hl,silence_list1
	jp	wr_list

silence_list:
	db	28h,01h, 28h,02h, 28h,05h, 28h,06h	; FM keys off
	db	08h,00h, 09h,00h, 0Ah,00h, 07h,3Fh	; SSG quiet
	db	10h,01h					; ADPCM-B stopped
	db	0FFh
silence_list1:
	db	00h,0BFh				; ADPCM-A: every channel dumped
	db	0FFh

adpcm_setup:
	ld	b,1
	ld	hl,adpcm_a_list
	call	wr_list
	ld	b,0
	ld	hl,adpcm_b_list
	jp	wr_list

adpcm_a_list:
	db	01h,37h					; total level: 6 dB down, room for the tune
	db	08h,0DFh, 10h,00h, 18h,00h, 20h,07h, 28h,00h	; 0 kick  0000h-07FFh
	db	09h,0DFh, 11h,08h, 19h,00h, 21h,0Fh, 29h,00h	; 1 snare 0800h-0FFFh
	db	0Ah,0DAh, 12h,10h, 1Ah,00h, 22h,13h, 2Ah,00h	; 2 hat   1000h-13FFh
	db	0FFh
adpcm_b_list:
	db	11h,0C0h, 12h,20h, 13h,00h, 14h,5Fh, 15h,00h	; 2000h-5FFFh, both sides
	db	19h,55h, 1Ah,55h, 1Bh,0C0h			; delta-N 5555h, level
	db	0FFh

phrase:
	ld	de,1001h	; reset, then start
	call	wr0
	ld	de,1080h
	jp	wr0

stop:
	xor	a
	ld	(SEQ_ON),a
	jp	silence

test_note:
	call	silence
	ld	c,0
	ld	hl,voice_sine
	call	load_voice
	ld	a,34		; A4
	ld	c,0
	jp	fm_note

test_tone:
	call	silence
	ld	b,0
	ld	hl,test_tone_list
	jp	wr_list
test_tone_list:
	db	00h,1Ch, 01h,01h, 08h,0Fh, 07h,3Eh	; period 284, level 15, tone A only
	db	0FFh

tune_start:
	call	silence
	ld	c,0
	ld	hl,voice_bass
	call	load_voice
	ld	c,1
	ld	hl,voice_lead
	call	load_voice
	ld	c,2
	ld	hl,voice_pad
	call	load_voice
	ld	c,3
	ld	hl,voice_pad
	call	load_voice
	ld	b,0
	ld	hl,tune_ssg_list
	call	wr_list
	xor	a
	ld	(SEQ_ROW),a
	inc	a
	ld	(SEQ_TICK),a	; the next tick plays row 0
	ld	(SEQ_ON),a
	ret
tune_ssg_list:
	db	06h,04h					; noise period
	db	0Bh,71h, 0Ch,02h			; envelope period 271h: about 80 ms of decay
	db	08h,09h, 0Ah,10h			; tone A level 9, channel C on the envelope
	db	07h,1Eh					; tone A and noise C
	db	0FFh

; Looks up logical FM channel C (0-3): B = bank, FM_CH and FM_KEY set.
fm_channel:
	ld	hl,fm_channels
	ld	b,0
	add	hl,bc
	add	hl,bc
	add	hl,bc
	ld	b,(hl)
	inc	hl
	ld	a,(hl)
	ld	(FM_CH),a
	inc	hl
	ld	a,(hl)
	ld	(FM_KEY),a
	ret
fm_channels:			; bank, channel in the bank, key-on code
	db	0,1,1, 0,2,2, 1,1,5, 1,2,6

; Loads the voice at HL into logical FM channel C: 28 operator registers
; (30h-9Ch in steps of 4, operators in register order 1, 3, 2, 4), then
; feedback/algorithm (B0h) and output/sensitivity (B4h).
load_voice:
	push	hl
	call	fm_channel
	pop	hl
	ld	a,(FM_CH)
	add	a,30h
lv_next:
	ld	d,a
	ld	e,(hl)
	inc	hl
	call	wrb
	ld	a,d
	add	a,4
	cp	0A0h
	jr	c,lv_next
	ld	a,(FM_CH)
	add	a,0B0h
	ld	d,a
	ld	e,(hl)
	inc	hl
	call	wrb
	ld	a,(FM_CH)
	add	a,0B4h
	ld	d,a
	ld	e,(hl)
	jp	wrb

; Note byte A on logical FM channel C: 0 holds, 0FFh keys off, 1-48 key
; off, set the pitch (C2 to B5) and key on all four operators.
fm_note:
	or	a
	ret	z
	push	af
	call	fm_channel
	ld	a,(FM_KEY)
	ld	e,a
	ld	d,28h
	call	wr0
	pop	af
	cp	0FFh
	ret	z
	dec	a
	ld	l,a
	ld	h,0
	add	hl,hl
	ld	de,fm_freqs
	add	hl,de
	ld	a,(FM_CH)
	add	a,0A4h		; block and F-number high bits first
	ld	d,a
	ld	e,(hl)
	inc	hl
	call	wrb
	ld	a,(FM_CH)
	add	a,0A0h
	ld	d,a
	ld	e,(hl)
	call	wrb
	ld	a,(FM_KEY)
	or	0F0h
	ld	e,a
	ld	d,28h
	jp	wr0

; SSG tone A: 0 holds, 0FFh silences, 1-48 sets the pitch at level 9.
ssg_note:
	or	a
	ret	z
	cp	0FFh
	jr	nz,ssg_pitch
	ld	de,0800h
	jp	wr0
ssg_pitch:
	dec	a
	ld	l,a
	ld	h,0
	add	hl,hl
	ld	de,ssg_periods
	add	hl,de
	ld	b,0
	ld	d,00h
	ld	e,(hl)
	call	wr0
	inc	hl
	ld	d,01h
	ld	e,(hl)
	call	wr0
	ld	de,0809h
	jp	wr0

; IM 1 handler: timer B overflowed.
tick:
	push	af
	push	bc
	push	de
	push	hl
	push	ix
	ld	de,2700h + MODE	; reset the flag; the timer runs on
	call	wr0
	ld	hl,(TICKS)
	inc	hl
	ld	(TICKS),hl
	in	a,(06h)		; ADPCM end flags
	or	a
	jr	z,tick_song
	ld	hl,ENDS
	or	(hl)
	ld	(hl),a
	ld	de,1CBFh	; clear them, then let them be set again
	call	wr0
	ld	de,1C00h
	call	wr0
tick_song:
	ld	a,(SEQ_ON)
	or	a
	call	nz,song_tick
	pop	ix
	pop	hl
	pop	de
	pop	bc
	pop	af
	ei
	reti

; One tempo tick of the song: every ROW_TICKS ticks, one row of 8 bytes:
; four FM notes, the SSG note, drum bits (0 kick, 1 snare, 2 hi-hat,
; 3 noise hit), 1 to start the ADPCM-B phrase, and a spare byte.
song_tick:
	ld	hl,SEQ_TICK
	dec	(hl)
	ret	nz
	ld	(hl),ROW_TICKS
	ld	a,(SEQ_ROW)
	ld	l,a
	ld	h,0
	add	hl,hl
	add	hl,hl
	add	hl,hl
	ld	de,SONG
	add	hl,de
	push	hl
	pop	ix
	ld	a,(ix+0)
	ld	c,0
	call	fm_note
	ld	a,(ix+1)
	ld	c,1
	call	fm_note
	ld	a,(ix+2)
	ld	c,2
	call	fm_note
	ld	a,(ix+3)
	ld	c,3
	call	fm_note
	ld	a,(ix+4)
	call	ssg_note
	ld	a,(ix+5)
	and	07h		; ADPCM-A key-on bits of channels 0-2
	jr	z,row_noise
	ld	e,a
	ld	d,00h
	call	wr1
row_noise:
	bit	3,(ix+5)
	jr	z,row_phrase
	ld	de,0D09h	; restart the decay envelope
	call	wr0
row_phrase:
	bit	0,(ix+6)
	call	nz,phrase
	ld	a,(SEQ_ROW)
	inc	a
	and	ROWS - 1
	ld	(SEQ_ROW),a
	ret

; Voices: 28 operator bytes in register order (DT/MUL, TL, KS/AR, AM/D1R,
; D2R, D1L/RR, SSG-EG, each for operators 1, 3, 2, 4), then FB/ALG, L/R.
voice_sine:			; algorithm 7, operator 4 alone: a pure sine
	db	01h,01h,01h,01h, 7Fh,7Fh,7Fh,08h, 1Fh,1Fh,1Fh,1Fh, 00h,00h,00h,00h
	db	00h,00h,00h,00h, 0Fh,0Fh,0Fh,0Fh, 00h,00h,00h,00h
	db	07h, 0C0h
voice_bass:			; algorithm 4: two pairs, a round plucked bass
	db	01h,01h,00h,01h, 22h,28h,0Ch,0Ch, 1Fh,1Fh,1Fh,1Fh, 0Ah,0Ah,06h,06h
	db	04h,04h,03h,03h, 47h,47h,37h,37h, 00h,00h,00h,00h
	db	34h, 0C0h
voice_lead:			; algorithm 4 with feedback: a bright lead
	db	02h,04h,01h,01h, 1Ch,24h,0Eh,10h, 1Fh,1Fh,1Fh,1Fh, 08h,08h,05h,05h
	db	03h,03h,02h,02h, 26h,26h,26h,26h, 00h,00h,00h,00h
	db	2Ch, 0C0h
voice_pad:			; algorithm 7, four soft carriers slightly detuned
	db	01h,12h,31h,02h, 24h,28h,24h,28h, 12h,12h,12h,12h, 00h,00h,00h,00h
	db	00h,00h,00h,00h, 16h,16h,16h,16h, 00h,00h,00h,00h
	db	07h, 0C0h

; F-numbers: C2 to B5, each note two bytes: block << 3 | F-number bits 8-10, then bits 0-7.
fm_freqs:
	db	012h,069h,012h,08Eh,012h,0B5h,012h,0DEh,013h,00Ah,013h,038h,013h,069h,013h,09Dh,013h,0D4h,014h,00Eh,014h,04Ch,014h,08Dh ; octave 2
	db	01Ah,069h,01Ah,08Eh,01Ah,0B5h,01Ah,0DEh,01Bh,00Ah,01Bh,038h,01Bh,069h,01Bh,09Dh,01Bh,0D4h,01Ch,00Eh,01Ch,04Ch,01Ch,08Dh ; octave 3
	db	022h,069h,022h,08Eh,022h,0B5h,022h,0DEh,023h,00Ah,023h,038h,023h,069h,023h,09Dh,023h,0D4h,024h,00Eh,024h,04Ch,024h,08Dh ; octave 4
	db	02Ah,069h,02Ah,08Eh,02Ah,0B5h,02Ah,0DEh,02Bh,00Ah,02Bh,038h,02Bh,069h,02Bh,09Dh,02Bh,0D4h,02Ch,00Eh,02Ch,04Ch,02Ch,08Dh ; octave 5
; SSG tone periods, C2 to B5.
ssg_periods:
	dw	1911,1804,1703,1607,1517,1432,1351,1276,1204,1136,1073,1012 ; octave 2
	dw	956,902,851,804,758,716,676,638,602,568,536,506 ; octave 3
	dw	478,451,426,402,379,358,338,319,301,284,268,253 ; octave 4
	dw	239,225,213,201,190,179,169,159,150,142,134,127 ; octave 5

; The song, read through the window at 8000h: 32 rows of 8 bytes (see
; song_tick), Am F C G, half a bar each. Notes: 1 = C2 ... 48 = B5.
	org	4000h
song:
	db	00Ah,029h,019h,01Dh,022h,001h,001h,000h	; Am
	db	000h,000h,000h,000h,025h,004h,000h,000h
	db	016h,000h,000h,000h,029h,008h,000h,000h
	db	000h,027h,000h,000h,025h,004h,000h,000h
	db	00Ah,025h,000h,000h,022h,002h,000h,000h
	db	000h,000h,000h,000h,025h,004h,000h,000h
	db	016h,022h,000h,000h,029h,001h,000h,000h
	db	000h,000h,000h,000h,025h,004h,000h,000h
	db	006h,025h,019h,01Eh,01Eh,001h,000h,000h	; F
	db	000h,000h,000h,000h,022h,004h,000h,000h
	db	012h,000h,000h,000h,025h,008h,000h,000h
	db	000h,022h,000h,000h,022h,004h,000h,000h
	db	006h,01Eh,000h,000h,01Eh,002h,000h,000h
	db	000h,000h,000h,000h,022h,004h,000h,000h
	db	012h,022h,000h,000h,025h,000h,000h,000h
	db	000h,000h,000h,000h,022h,004h,000h,000h
	db	00Dh,020h,01Dh,020h,025h,001h,000h,000h	; C
	db	000h,000h,000h,000h,029h,004h,000h,000h
	db	019h,000h,000h,000h,02Ch,008h,000h,000h
	db	000h,025h,000h,000h,029h,004h,000h,000h
	db	00Dh,029h,000h,000h,025h,002h,000h,000h
	db	000h,000h,000h,000h,029h,004h,000h,000h
	db	019h,02Ch,000h,000h,02Ch,001h,000h,000h
	db	000h,000h,000h,000h,029h,004h,000h,000h
	db	008h,027h,01Bh,020h,024h,001h,000h,000h	; G
	db	000h,000h,000h,000h,027h,004h,000h,000h
	db	014h,000h,000h,000h,02Ch,008h,000h,000h
	db	000h,024h,000h,000h,027h,004h,000h,000h
	db	008h,020h,000h,000h,024h,002h,000h,000h
	db	000h,000h,000h,000h,027h,004h,000h,000h
	db	014h,0FFh,000h,000h,02Ch,000h,000h,000h
	db	000h,000h,000h,000h,027h,004h,000h,000h
