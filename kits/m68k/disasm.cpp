#include "m68k.h"
extern "C" unsigned int m68k_disassemble(char *b, unsigned int, unsigned int) { b[0]=0; return 2; }
