// Events, the keyboard table and the two gamepad slots.
#include "frontend/frontend_internal.h"
#include "main/input_state.h"
#include <cstdio>

namespace {

// Turns SDL events, the keyboard and up to two gamepads into the bytes of an input_state. sdl_pump
// first calls handle_events, which drains the event queue and fills or empties pad_slots, then
// read_keyboard, then pad_read for each filled slot. The keyboard has to come before the pads: it
// assigns the start, coin and select bytes outright, while pad_read only ORs into them, so the
// other order would wipe out pad presses.
struct key_bit {
    SDL_Scancode key;
    uint8_t bit;
};
// Player 1's directions and buttons.
const key_bit player_keys[] = {
    {SDL_SCANCODE_UP, PLAYER_UP}, {SDL_SCANCODE_DOWN, PLAYER_DOWN}, {SDL_SCANCODE_LEFT, PLAYER_LEFT},
    {SDL_SCANCODE_RIGHT, PLAYER_RIGHT}, {SDL_SCANCODE_Z, PLAYER_A}, {SDL_SCANCODE_X, PLAYER_B},
    {SDL_SCANCODE_C, PLAYER_C}, {SDL_SCANCODE_V, PLAYER_D},
};

struct key_byte {
    SDL_Scancode key;
    input_index byte;
};
// Bytes that take the key's state; player 2 and select2 have no keys.
const key_byte button_keys[] = {
    {SDL_SCANCODE_1, INPUT_START}, {SDL_SCANCODE_2, INPUT_START2},  {SDL_SCANCODE_3, INPUT_SELECT},
    {SDL_SCANCODE_5, INPUT_COIN},  {SDL_SCANCODE_6, INPUT_COIN2},   {SDL_SCANCODE_9, INPUT_SERVICE},
    {SDL_SCANCODE_F2, INPUT_TEST},
};

void add_pad(int device_index) {
    // The lowest free slot wins, so after player 1's pad is unplugged the next one added becomes
    // player 1 and player 2 keeps its slot. A third pad is ignored. A failed open leaves the slot
    // null, thus still free.
    int slot = !pad_slots[0] ? 0 : !pad_slots[1] ? 1 : -1;
    if (slot < 0) return;
    pad_slots[slot] = SDL_GameControllerOpen(device_index);
    if (pad_slots[slot])
        std::fprintf(stderr, "gamepad: %s is player %d\n", SDL_GameControllerName(pad_slots[slot]), slot + 1);
}

void remove_pad(SDL_JoystickID id) {
    // Taken by reference so that the null lands in pad_slots itself; sdl_pump would otherwise read
    // a closed controller.
    for (SDL_GameController *&pad : pad_slots) {
        if (pad && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == id) {
            SDL_GameControllerClose(pad);
            pad = nullptr;
        }
    }
}

}  // namespace

int handle_events() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT:
            return 0;
        case SDL_KEYDOWN: {
            SDL_Keycode key = event.key.keysym.sym;
            if (key == SDLK_ESCAPE) return 0;
            if (key == SDLK_F11 || (key == SDLK_RETURN && (event.key.keysym.mod & (KMOD_LALT | KMOD_RALT))))
                toggle_fullscreen();
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            // Here which is a device index, but in the removal event it is an instance id, hence
            // the different lookups.
            add_pad(event.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            remove_pad(event.cdevice.which);
            break;
        default:
            break;
        }
    }
    return 1;
}

void read_keyboard(const uint8_t *keys, input_state *input) {
    // Only sets bits: a released key clears nothing, so the caller provides a cleared INPUT_P1.
    for (const key_bit &k : player_keys)
        if (keys[k.key]) input->bytes[INPUT_P1] |= k.bit;
    for (const key_byte &k : button_keys) input->bytes[k.byte] = keys[k.key] ? 1 : 0;
}

// The comparisons are strict and each axis stands alone: x = -20000, y = 12000 gives PLAYER_LEFT
// only, and y = 12001 adds PLAYER_DOWN.
uint8_t stick_bits(int16_t x, int16_t y) {
    const int dead_zone = 12000;
    uint8_t bits = 0;
    if (y < -dead_zone) bits |= PLAYER_UP;
    if (y > dead_zone) bits |= PLAYER_DOWN;
    if (x < -dead_zone) bits |= PLAYER_LEFT;
    if (x > dead_zone) bits |= PLAYER_RIGHT;
    return bits;
}

void pad_read(SDL_GameController *pad, uint8_t *player, uint8_t *start, uint8_t *coin, uint8_t *select) {
    static const struct {
        SDL_GameControllerButton button;
        uint8_t bit;
    } buttons[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, PLAYER_UP}, {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PLAYER_DOWN},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PLAYER_LEFT}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PLAYER_RIGHT},
        {SDL_CONTROLLER_BUTTON_A, PLAYER_A}, {SDL_CONTROLLER_BUTTON_B, PLAYER_B},
        {SDL_CONTROLLER_BUTTON_X, PLAYER_C}, {SDL_CONTROLLER_BUTTON_Y, PLAYER_D},
    };
    uint8_t bits = stick_bits(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX),
                              SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY));
    for (const auto &b : buttons)
        if (SDL_GameControllerGetButton(pad, b.button)) bits |= b.bit;
    *player |= bits;
    *start |= SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_START);
    *coin |= SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_BACK);
    *select |= SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
}
