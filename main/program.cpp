// Program entry: this build's game and its entry table.
#include "main/main.h"
#include "routines/routines.h"

int main(int argc, char **argv) { return runtime_main(argc, argv, &vantreel_game, entry_table, entry_count); }
