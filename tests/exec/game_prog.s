| Game ROM side of the executive tests, linked at 0x000000. Each snippet
| sits at a fixed address that the tests and the test unit name.
        .text
        .org    0x400
| A busy loop with no routine: 8 + 10 clocks a pass.
count_loop:
        addq.l  #1,%d0
        bra.s   count_loop

        .org    0x420
| A far jump forward (a new entry), then through A0.
jumper:
        jmp     far_target
        .org    0x440
far_target:
        addq.l  #1,%d1
        jmp     (%a0)

        .org    0x500
| Covered by a routine in the test unit.
native_loop:
        addq.l  #1,%d2
        bra.s   native_loop

        .org    0x600
| Forward branches of exactly 10 bytes (no new entry) and 12 bytes (one).
short_hops:
        bra.s   0x60A
        .org    0x60A
        bra.s   0x616
        .org    0x616
hop_end:
        bra.s   hop_end

        .org    0x700
| Level 1 handler, interpreted: acknowledges and returns.
level1_handler:
        addq.l  #1,%d4
        move.w  #4,0x3C000C
        rte

        .org    0x720
| Level 2 handler, covered by a routine in the test unit.
level2_handler:
        addq.l  #1,%d5
        move.w  #2,0x3C000C
        rte

        .org    0x740
| Level 3 handler: acknowledges, keeps the mask at 3 and waits.
level3_handler:
        addq.l  #1,%d7
        move.w  #1,0x3C000C
l3_wait:
        bra.s   l3_wait

        .org    0x800
| Lowers the mask itself, so the interpreter takes the request.
lower_mask:
        move.w  #0x2000,%sr
lm_wait:
        bra.s   lm_wait

        .org    0x900
| A video register write that ends the run early.
device_stop:
        move.w  %d0,0x3C0000
        addq.l  #1,%d1
        bra.s   device_stop

        .org    0x980
| Covered by a routine: the same write made natively.
native_device_stop:
        move.w  %d0,0x3C0000
        bra.s   native_device_stop

        .org    0xA00
| STOP, then count once the interrupt has woken the processor.
stopper:
        stop    #0x2000
        addq.l  #1,%d6
st_wait:
        bra.s   st_wait

        .org    0xB00
| Supervisor to user mode and a long write through the user stack.
to_user:
        move.w  #0x0700,%sr
        move.l  #0x12345678,-(%sp)
tu_wait:
        bra.s   tu_wait


        .org    0xC00
| A fall-through, then a branch to itself: neither is a new entry.
self_branch:
        moveq   #0,%d0
sb_wait:
        bra.s   sb_wait
