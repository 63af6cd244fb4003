// Scripted input: a text file that presses buttons during ranges of frames,
// for reproducible runs.
#pragma once
#include <cstdint>
#include "main/main.h"

// One button name of the script and what it presses.
struct button_def {
    const char *name;
    int32_t kind;   // 1 player 1 bit, 2 player 2 bit, 3-9 one of the single buttons
    uint32_t bit;   // kinds 1 and 2
};

extern const button_def button_table[23];

// One accepted line: frames first to final (both included) press bytes,
// laid out as input_state.
struct input_span {
    int64_t first_frame;
    int64_t final_frame;
    uint8_t bytes[INPUT_BYTES];
};

// Reads the script at path into the span list; 0, or -1 after printing one
// line on standard error.
int input_script_load(const char *path);
// ORs every span that covers the frame into state (select2 excepted).
void input_script_merge(int64_t frame, input_state *state);
// Empties the span list, keeping its storage, so that a process can read one
// script after another, each on its own.
void input_script_reset();
