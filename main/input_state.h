// One frame's input as the front end and the scripted input fill it and the
// I/O ports read it. A leaf of its own, so that the ports and the front end
// need nothing else of the start-up and frame loop.
#pragma once
#include <cstdint>

// The bytes of input_state; a set bit or a nonzero byte means pressed.
enum input_index {
    INPUT_P1 = 0,  // player bits below
    INPUT_P2,
    INPUT_START,
    INPUT_START2,
    INPUT_SELECT,
    INPUT_SELECT2,
    INPUT_COIN,
    INPUT_COIN2,
    INPUT_SERVICE,
    INPUT_TEST,
    INPUT_BYTES
};

// The bits of the two player bytes.
enum player_bit : uint8_t {
    PLAYER_UP = 0x01,
    PLAYER_DOWN = 0x02,
    PLAYER_LEFT = 0x04,
    PLAYER_RIGHT = 0x08,
    PLAYER_A = 0x10,
    PLAYER_B = 0x20,
    PLAYER_C = 0x40,
    PLAYER_D = 0x80,
};

struct input_state {
    uint8_t bytes[INPUT_BYTES];
};
