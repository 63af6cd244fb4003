| Marks at the start of game-p1.rom and of game-p2.rom (image offset 1 MB).
	.text
	.long	0x12345678
	.word	0xABCD
	.org	0x100000
	.long	0xCAFEF00D
