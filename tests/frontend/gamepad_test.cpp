// Gamepads through SDL's virtual joysticks, with the real window and event
// loop on an Xvfb server of the test's own: slot rules, the dead zone and
// the button table.
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include "frontend/frontend_internal.h"
#include "main/main.h"
#include "support/support.h"

namespace {

// Opens the real window on a private X server, plugs in virtual SDL controllers and compares the
// bytes that sdl_pump writes with the expected ones. Tests attach or detach a pad, or set a button
// or axis on the joystick behind an entry of the shared pad_slots. Each such change is followed by
// pump() before its effect is checked, in the slots or in the returned input bytes. Every test
// starts with its own server and sdl_open.
struct Gamepads : testing::Test {
    x_server x;

    void SetUp() override {
        ASSERT_TRUE(x.start());
        // SDL reads both variables while it starts up, so they have to be set before sdl_open.
        setenv("DISPLAY", x.display.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        headless_mode = 0;
        ASSERT_EQ(sdl_open("tavrinox test", 1, 0), 0);
    }
    void TearDown() override {
        // The window goes before its server: Xlib by default ends a process that loses its
        // connection.
        sdl_close();
        x.stop();
    }
    // Attaches a virtual game controller; its instance id.
    SDL_JoystickID attach(const char *name) {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        // Counted by SDL's controller enums, so the tests can pass SDL_CONTROLLER_ values as raw
        // joystick axis and button numbers.
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = name;
        int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        // Device indices shift as pads come and go; the instance id stays with the pad.
        return SDL_JoystickGetDeviceInstanceID(index);
    }
    void detach(SDL_JoystickID id) {
        for (int i = 0; i < SDL_NumJoysticks(); i++) {
            if (SDL_JoystickGetDeviceInstanceID(i) == id) {
                ASSERT_EQ(SDL_JoystickDetachVirtual(i), 0);
            }
        }
    }
    input_state pump() {
        // Starts zeroed, so a byte that sdl_pump leaves alone reads as 0.
        input_state in{};
        EXPECT_EQ(sdl_pump(nullptr, &in), 1);
        return in;
    }
    SDL_JoystickID slot_id(int slot) {
        // SDL numbers real joysticks from 0, so -1 can stand for an empty slot.
        return pad_slots[slot] ? SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad_slots[slot])) : -1;
    }
    SDL_Joystick *stick(int slot) { return SDL_GameControllerGetJoystick(pad_slots[slot]); }
};

TEST_F(Gamepads, TwoSlotsTheThirdIgnoredAndSlotZeroRefilledAfterRemoval) {
    testing::internal::CaptureStderr();
    SDL_JoystickID a = attach("pad A"), b = attach("pad B"), c = attach("pad C");
    pump();
    EXPECT_EQ(slot_id(0), a);
    EXPECT_EQ(slot_id(1), b);

    detach(a);
    pump();
    // Pad C is still attached but does not move up; the slot stays empty until pad D arrives.
    EXPECT_EQ(pad_slots[0], nullptr);
    EXPECT_EQ(slot_id(1), b);

    SDL_JoystickID d = attach("pad D");
    pump();
    EXPECT_EQ(slot_id(0), d);
    EXPECT_EQ(slot_id(1), b);
    // The whole text is compared, so ignoring pad C and removing pad A must print nothing.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "gamepad: pad A is player 1\n"
              "gamepad: pad B is player 2\n"
              "gamepad: pad D is player 1\n");

    // Each slot feeds its own player's bytes.
    SDL_JoystickSetVirtualButton(stick(0), SDL_CONTROLLER_BUTTON_A, 1);
    // A different button on each pad shows a mix-up: swapped slots would give 0x20 and 0x10,
    // merged ones 0x30.
    SDL_JoystickSetVirtualButton(stick(1), SDL_CONTROLLER_BUTTON_B, 1);
    input_state in = pump();
    EXPECT_EQ(in.bytes[INPUT_P1], 0x10);
    EXPECT_EQ(in.bytes[INPUT_P2], 0x20);
    (void)c;
}

TEST_F(Gamepads, DeadZoneOfTwelveThousandOnTheLeftStick) {
    attach("pad A");
    pump();
    ASSERT_NE(pad_slots[0], nullptr);
    const struct {
        SDL_GameControllerAxis axis;
        int16_t value;
        // The limit itself is still at rest: 12000 gives 0 and 12001 gives a direction. The -32768
        // row matters because its negation does not fit in 16 bits.
        uint8_t bits;
    } cases[] = {
        {SDL_CONTROLLER_AXIS_LEFTY, -12000, 0},    {SDL_CONTROLLER_AXIS_LEFTY, -12001, 0x01},
        {SDL_CONTROLLER_AXIS_LEFTY, 12000, 0},     {SDL_CONTROLLER_AXIS_LEFTY, 12001, 0x02},
        {SDL_CONTROLLER_AXIS_LEFTX, -12000, 0},    {SDL_CONTROLLER_AXIS_LEFTX, -12001, 0x04},
        {SDL_CONTROLLER_AXIS_LEFTX, 12000, 0},     {SDL_CONTROLLER_AXIS_LEFTX, 12001, 0x08},
        {SDL_CONTROLLER_AXIS_LEFTX, -32768, 0x04}, {SDL_CONTROLLER_AXIS_RIGHTX, 32767, 0},
        {SDL_CONTROLLER_AXIS_RIGHTY, -32768, 0},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(SDL_JoystickSetVirtualAxis(stick(0), c.axis, c.value), 0);
        input_state in = pump();
        EXPECT_EQ(in.bytes[INPUT_P1], c.bits) << c.axis << " " << c.value;
        // Recentred for the next row: LEFTY left at 12001 would add 0x02 to every LEFTX result.
        SDL_JoystickSetVirtualAxis(stick(0), c.axis, 0);
    }
}

TEST_F(Gamepads, ButtonTableForBothPlayers) {
    attach("pad A");
    attach("pad B");
    pump();
    ASSERT_NE(pad_slots[1], nullptr);
    struct button_case {
        SDL_GameControllerButton button;
        int p1_byte, p2_byte;
        uint8_t value;  // 0: the button presses nothing
    };
    const button_case cases[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, INPUT_P1, INPUT_P2, 0x01},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, INPUT_P1, INPUT_P2, 0x02},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, INPUT_P1, INPUT_P2, 0x04},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, INPUT_P1, INPUT_P2, 0x08},
        {SDL_CONTROLLER_BUTTON_A, INPUT_P1, INPUT_P2, 0x10},
        {SDL_CONTROLLER_BUTTON_B, INPUT_P1, INPUT_P2, 0x20},
        {SDL_CONTROLLER_BUTTON_X, INPUT_P1, INPUT_P2, 0x40},
        {SDL_CONTROLLER_BUTTON_Y, INPUT_P1, INPUT_P2, 0x80},
        {SDL_CONTROLLER_BUTTON_START, INPUT_START, INPUT_START2, 1},
        {SDL_CONTROLLER_BUTTON_BACK, INPUT_COIN, INPUT_COIN2, 1},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, INPUT_SELECT, INPUT_SELECT2, 1},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 0, 0, 0},
        {SDL_CONTROLLER_BUTTON_GUIDE, 0, 0, 0},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, 0, 0, 0},
    };
    for (int slot = 0; slot < 2; slot++) {
        for (const button_case &c : cases) {
            ASSERT_EQ(SDL_JoystickSetVirtualButton(stick(slot), c.button, 1), 0);
            input_state in = pump();
            input_state want{};
            // Rows with value 0 write 0 into byte 0, so the expected input stays all zero.
            // Comparing the whole array also catches a button that sets a second byte.
            want.bytes[slot ? c.p2_byte : c.p1_byte] = c.value;
            EXPECT_EQ(std::memcmp(in.bytes, want.bytes, INPUT_BYTES), 0) << "slot " << slot << " button " << c.button;
            SDL_JoystickSetVirtualButton(stick(slot), c.button, 0);
        }
    }
    // A d-pad direction and the stick for the same way give one bit.
    SDL_JoystickSetVirtualButton(stick(0), SDL_CONTROLLER_BUTTON_DPAD_UP, 1);
    SDL_JoystickSetVirtualAxis(stick(0), SDL_CONTROLLER_AXIS_LEFTY, -20000);
    SDL_JoystickSetVirtualAxis(stick(0), SDL_CONTROLLER_AXIS_LEFTX, 20000);
    // Up from both sources is ORed with right from the stick: 0x01 | 0x01 | 0x08 = 0x09, where
    // adding would give 0x0A.
    EXPECT_EQ(pump().bytes[INPUT_P1], 0x09);
}

}  // namespace
