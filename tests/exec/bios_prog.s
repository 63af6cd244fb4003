| System ROM side of the executive tests, linked at 0xC00000; its first 128
| bytes are the vectors that page 0 shows after a reset.
        .text
        .long   0x0010F000              | reset: supervisor stack
        .long   bios_start              | reset: PC
        .rept   22
        .long   0x00C00500              | every exception: a parked loop
        .endr
        .long   0x00C00500              | 0x60 spurious
        .long   0x00000700              | 0x64 level 1
        .long   0x00000720              | 0x68 level 2
        .long   0x00000740              | 0x6C level 3
        .rept   4
        .long   0x00C00500
        .endr

        .org    0x400
| Covered by a routine in the test unit.
bios_start:
        addq.l  #1,%d3
        bra.s   bios_start

        .org    0x480
| Not covered: run through its mirror 128 KB higher.
bios_uncovered:
        addq.l  #1,%d3
        bra.s   bios_uncovered

        .org    0x500
parked:
        bra.s   parked

        .org    0x1000
