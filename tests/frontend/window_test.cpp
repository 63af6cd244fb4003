// The real SDL window on an Xvfb server of the test's own: presentation and
// letterbox seen in an X screenshot, the fullscreen toggle, the keyboard
// through XTest (xdotool), quits, and gamepads through SDL's virtual
// joysticks.
#include <gtest/gtest.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include "frontend/frontend_internal.h"
#include "main/main.h"
#include "support/support.h"

namespace {

// A different colour for every pixel, so a shifted or mis-scaled copy shows.
uint32_t pattern(int x, int y) {
    return 0xFF000000u | (uint32_t)(x & 0xFF) << 16 | (uint32_t)y << 8 | (uint32_t)((x >> 8) * 128 + ((x ^ y) & 127));
}

struct Window : testing::Test {
    x_server x;
    std::vector<uint32_t> frame;

    void SetUp() override {
        ASSERT_TRUE(x.start());
        setenv("DISPLAY", x.display.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        frame.resize(SCREEN_WIDTH * SCREEN_HEIGHT);
        for (int y = 0; y < SCREEN_HEIGHT; y++)
            for (int x0 = 0; x0 < SCREEN_WIDTH; x0++) frame[y * SCREEN_WIDTH + x0] = pattern(x0, y);
        headless_mode = 0;
        frontend_muted = 0;
        ASSERT_EQ(sdl_open("tavrinox test", 2, 0), 0);
    }
    void TearDown() override {
        sdl_close();
        x.stop();
    }

    unsigned long window_id() {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        EXPECT_TRUE(SDL_GetWindowWMInfo(sdl_window, &info));
        return (unsigned long)info.info.x11.window;
    }
    int pump(input_state *input, bool present = true) {
        *input = input_state{};
        return sdl_pump(present ? frame.data() : nullptr, input);
    }
    // Pumps frames until the input holds want (or 120 frames pass).
    bool pump_until(const input_state &want) {
        input_state in;
        for (int i = 0; i < 120; i++) {
            if (!pump(&in)) return false;
            if (!std::memcmp(in.bytes, want.bytes, INPUT_BYTES)) return true;
        }
        return false;
    }
    int xdotool(std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        return run_tool(args);
    }
    rgb_image screenshot() {
        std::string path = temp_dir("xwd") + "/shot.xwd";
        EXPECT_EQ(run_tool({"xwd", "-silent", "-id", std::to_string(window_id()), "-out", path}), 0);
        rgb_image image;
        EXPECT_TRUE(read_xwd(path, &image));
        std::filesystem::remove_all(std::filesystem::path(path).parent_path());
        return image;
    }
    // Every window pixel inside the letterbox shows the texel its centre
    // falls on (pixels whose centre lies on a texel edge are skipped), and
    // every pixel outside it is black.
    void expect_letterboxed(const rgb_image &image, letterbox_rect r) {
        int wrong = 0, checked = 0;
        for (int y = 0; y < image.height; y++)
            for (int x0 = 0; x0 < image.width; x0++) {
                uint32_t got = image.pixels[(size_t)y * image.width + x0];
                bool inside = x0 >= r.x && x0 < r.x + r.w && y >= r.y && y < r.y + r.h;
                uint32_t want = 0;
                if (inside) {
                    double u = (x0 + 0.5 - r.x) * SCREEN_WIDTH / r.w, v = (y + 0.5 - r.y) * SCREEN_HEIGHT / r.h;
                    double fu = u - std::floor(u), fv = v - std::floor(v);
                    if (fu < 0.02 || fu > 0.98 || fv < 0.02 || fv > 0.98) continue;
                    want = pattern((int)u, (int)v) & 0xFFFFFF;
                }
                checked++;
                if (got != want && wrong++ < 5)
                    ADD_FAILURE() << "pixel " << x0 << "," << y << " is " << std::hex << got << " not " << want;
            }
        EXPECT_EQ(wrong, 0) << "of " << checked;
        EXPECT_GT(checked, image.width * image.height / 2);
    }
};

TEST_F(Window, PresentsTheFrameAtTheScaleAndLetterboxesAResizedWindow) {
    input_state in;
    for (int i = 0; i < 3; i++) ASSERT_EQ(pump(&in), 1);
    rgb_image shot = screenshot();
    ASSERT_EQ(shot.width, 640);
    ASSERT_EQ(shot.height, 448);
    // Scale 2: every source pixel is a 2 x 2 block.
    expect_letterboxed(shot, {0, 0, 640, 448});
    EXPECT_EQ(shot.pixels[0], pattern(0, 0) & 0xFFFFFF);
    EXPECT_EQ(shot.pixels[447 * 640 + 639], pattern(319, 223) & 0xFFFFFF);

    // At the screen's corner, so that the whole window is on the screen.
    SDL_SetWindowPosition(sdl_window, 0, 0);
    SDL_SetWindowSize(sdl_window, 1000, 500);
    for (int i = 0; i < 5; i++) ASSERT_EQ(pump(&in), 1);
    shot = screenshot();
    ASSERT_EQ(shot.width, 1000);
    ASSERT_EQ(shot.height, 500);
    expect_letterboxed(shot, {143, 0, 714, 500});

    // Closing takes the window off the server.
    std::string found;
    EXPECT_EQ(run_tool({"xdotool", "search", "--name", "^tavrinox test$"}, &found), 0);
    EXPECT_EQ(found, std::to_string(window_id()) + "\n");
    sdl_close();
    EXPECT_EQ(sdl_window, nullptr);
    EXPECT_NE(run_tool({"xdotool", "search", "--name", "^tavrinox test$"}, &found), 0);
    EXPECT_EQ(found, "");
}

TEST_F(Window, FullscreenTogglesWithF11AndAltReturn) {
    input_state in;
    for (int i = 0; i < 3; i++) ASSERT_EQ(pump(&in), 1);
    ASSERT_EQ(xdotool({"windowfocus", "--sync", std::to_string(window_id())}), 0);
    ASSERT_EQ(xdotool({"key", "F11"}), 0);
    for (int i = 0; i < 10; i++) ASSERT_EQ(pump(&in), 1);
    EXPECT_EQ(fullscreen_state, 1);
    EXPECT_TRUE(SDL_GetWindowFlags(sdl_window) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    // SDL now renders for the whole 1280 x 1024 screen (scale 4, bars of 64
    // rows); with no window manager on the server the X window keeps its size.
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdl_renderer, &w, &h);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 1024);
    ASSERT_EQ(xdotool({"key", "F11"}), 0);
    for (int i = 0; i < 10; i++) ASSERT_EQ(pump(&in), 1);
    EXPECT_EQ(fullscreen_state, 0);
    EXPECT_FALSE(SDL_GetWindowFlags(sdl_window) & SDL_WINDOW_FULLSCREEN_DESKTOP);

    ASSERT_EQ(xdotool({"key", "alt+Return"}), 0);
    for (int i = 0; i < 10; i++) ASSERT_EQ(pump(&in), 1);
    EXPECT_EQ(fullscreen_state, 1);
    ASSERT_EQ(xdotool({"key", "Return"}), 0);  // Return alone toggles nothing
    for (int i = 0; i < 10; i++) ASSERT_EQ(pump(&in), 1);
    EXPECT_EQ(fullscreen_state, 1);
}

TEST_F(Window, KeyTableReachesTheInputState) {
    struct key_case {
        const char *key;
        int byte;
        uint8_t value;  // 0: the key presses nothing
    };
    const key_case cases[] = {
        {"Up", INPUT_P1, 0x01},   {"Down", INPUT_P1, 0x02},    {"Left", INPUT_P1, 0x04},
        {"Right", INPUT_P1, 0x08}, {"z", INPUT_P1, 0x10},      {"x", INPUT_P1, 0x20},
        {"c", INPUT_P1, 0x40},    {"v", INPUT_P1, 0x80},       {"1", INPUT_START, 1},
        {"2", INPUT_START2, 1},   {"3", INPUT_SELECT, 1},      {"5", INPUT_COIN, 1},
        {"6", INPUT_COIN2, 1},    {"9", INPUT_SERVICE, 1},     {"F2", INPUT_TEST, 1},
        {"4", 0, 0},              {"a", 0, 0},                 {"F3", 0, 0},
    };
    input_state in;
    for (int i = 0; i < 3; i++) ASSERT_EQ(pump(&in), 1);
    ASSERT_EQ(xdotool({"windowfocus", "--sync", std::to_string(window_id())}), 0);
    const input_state none{};
    for (const key_case &c : cases) {
        ASSERT_EQ(xdotool({"keydown", c.key}), 0);
        input_state want{};
        want.bytes[c.byte] = c.value;
        if (c.value) {
            EXPECT_TRUE(pump_until(want)) << c.key;
        } else {
            // A key outside the table: a few frames with it held press nothing.
            for (int i = 0; i < 5; i++) {
                ASSERT_EQ(pump(&in), 1);
                EXPECT_EQ(std::memcmp(in.bytes, none.bytes, INPUT_BYTES), 0) << c.key;
            }
        }
        ASSERT_EQ(xdotool({"keyup", c.key}), 0);
        EXPECT_TRUE(pump_until(none)) << c.key;
    }
    // Held together, directions and buttons combine in player 1's byte.
    ASSERT_EQ(xdotool({"keydown", "Left", "keydown", "x", "keydown", "1"}), 0);
    input_state both{};
    both.bytes[INPUT_P1] = 0x24;
    both.bytes[INPUT_START] = 1;
    EXPECT_TRUE(pump_until(both));
    ASSERT_EQ(xdotool({"keyup", "Left", "keyup", "x", "keyup", "1"}), 0);
}

// A quit returns 0 at once: the frame's input stays zero although Up is held.
TEST_F(Window, EscapeAndAWindowCloseQuitBeforeInputIsFilled) {
    input_state in;
    for (int i = 0; i < 3; i++) ASSERT_EQ(pump(&in), 1);
    ASSERT_EQ(xdotool({"windowfocus", "--sync", std::to_string(window_id())}), 0);
    ASSERT_EQ(xdotool({"keydown", "Up"}), 0);
    input_state up{};
    up.bytes[INPUT_P1] = 0x01;
    ASSERT_TRUE(pump_until(up));

    ASSERT_EQ(xdotool({"key", "Escape"}), 0);
    int result = 1;
    for (int i = 0; i < 60 && result; i++) {
        result = pump(&in);
        if (result) {
            EXPECT_EQ(in.bytes[INPUT_P1], 0x01);
        }
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(std::memcmp(in.bytes, input_state{}.bytes, INPUT_BYTES), 0);

    // The window manager's close request: WM_DELETE_WINDOW.
    ASSERT_TRUE(pump_until(up));
    Display *d = XOpenDisplay(x.display.c_str());
    ASSERT_NE(d, nullptr);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window_id();
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, window_id(), False, NoEventMask, &e);
    XFlush(d);
    XCloseDisplay(d);
    result = 1;
    for (int i = 0; i < 60 && result; i++) result = pump(&in);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(std::memcmp(in.bytes, input_state{}.bytes, INPUT_BYTES), 0);
    xdotool({"keyup", "Up"});
}

}  // namespace
