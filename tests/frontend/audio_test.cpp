// The SDL audio queue on a real device: SDL's disk driver, which plays the
// queue into a file in real time, under the real window on Xvfb.
#include <gtest/gtest.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>
#include "frontend/frontend.h"
#include "frontend/frontend_internal.h"
#include "sound/sound.h"
#include "support/support.h"

namespace {

// Opens the front end with SDL's disk audio driver, so that what the device plays can be read back
// from a file. The fixture supplies an X server, a temporary directory and the environment SDL
// reads when it starts, which must therefore be set before frontend_open. One test compares the
// played bytes with a generated tone, muted and unmuted; the other sets the queue length by hand
// around its limit and watches whether the device starts.
struct Audio : testing::Test {
    x_server x;
    std::string dir, device_file;

    void SetUp() override {
        ASSERT_TRUE(x.start());
        dir = temp_dir("audio");
        device_file = dir + "/device.raw";
        setenv("DISPLAY", x.display.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", device_file.c_str(), 1);
        frontend_muted = 0;
    }
    void TearDown() override {
        x.stop();
        std::filesystem::remove_all(dir);
    }
    // Frame i is (1000 + i, -1000 - i), so 938 frames end at (1937, -1937). No sample is zero and
    // no two frames are equal, so neither silence nor a shuffled queue can pass for the tone.
    static std::vector<stereo_frame> tone(int count) {
        std::vector<stereo_frame> frames((size_t)count);
        for (int i = 0; i < count; i++) frames[(size_t)i] = {(int16_t)(1000 + i), (int16_t)(-1000 - i)};
        return frames;
    }
};

TEST_F(Audio, FramesReachTheDeviceUnlessMuted) {
    for (int muted = 0; muted < 2; muted++) {
        ASSERT_EQ(frontend_open("tavrinox test", 1, 0, nullptr, 0), 0);
        ASSERT_NE(audio_device, 0u);
        if (muted) frontend_mute();
        std::vector<stereo_frame> frames = tone(938);
        frontend_audio(frames.data(), frames.size());
        // Gives the device time to play the queue before closing.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        frontend_close();
        std::string played = read_file(device_file);
        // A frame is two 16-bit samples, hence 4 bytes each.
        std::string wanted((const char *)frames.data(), frames.size() * 4);
        // The tone is searched for anywhere in the file because silence may surround it; the muted
        // file may hold nothing but zero bytes.
        if (muted)
            EXPECT_EQ(played.find_first_not_of('\0'), std::string::npos) << "muted output holds sound";
        else
            EXPECT_NE(played.find(wanted), std::string::npos) << played.size() << " bytes played";
        frontend_muted = 0;
    }
}

// The device opens paused and the first queueing starts it; a queue above
// 26,640 bytes takes nothing and leaves it paused.
TEST_F(Audio, QueueAboveTheHighWaterMarkDropsTheFrame) {
    ASSERT_EQ(frontend_open("tavrinox test", 1, 0, nullptr, 0), 0);
    ASSERT_NE(audio_device, 0u);
    EXPECT_EQ(SDL_GetAudioDeviceStatus(audio_device), SDL_AUDIO_PAUSED);
    std::vector<uint8_t> filler(26641, 0);
    // Queued directly through SDL, which fills the queue without starting the paused device, so
    // the length can't shrink before the check.
    ASSERT_EQ(SDL_QueueAudio(audio_device, filler.data(), 26641), 0);
    std::vector<stereo_frame> frames = tone(938);
    sdl_queue_audio(frames.data(), frames.size());
    EXPECT_EQ(SDL_GetQueuedAudioSize(audio_device), 26641u);
    EXPECT_EQ(SDL_GetAudioDeviceStatus(audio_device), SDL_AUDIO_PAUSED);
    frontend_close();

    ASSERT_EQ(frontend_open("tavrinox test", 1, 0, nullptr, 0), 0);
    ASSERT_EQ(SDL_QueueAudio(audio_device, filler.data(), 26640), 0);
    sdl_queue_audio(frames.data(), frames.size());
    EXPECT_EQ(SDL_GetAudioDeviceStatus(audio_device), SDL_AUDIO_PLAYING);
    // The device is now draining the queue, so no exact length can be expected. The tone adds 938
    // * 4 = 3752 bytes, which leaves that much room before the length falls back to 26640.
    EXPECT_GT(SDL_GetQueuedAudioSize(audio_device), 26640u);
    frontend_close();
}

// Muting silences the window only: the WAV file of a muted windowed run
// holds, byte for byte, what the same frames give without --mute.
TEST_F(Audio, MuteKeepsTheWavFileByteForByte) {
    std::string files[2];
    for (int muted = 0; muted < 2; muted++) {
        files[muted] = dir + "/run" + std::to_string(muted) + ".wav";
        ASSERT_EQ(frontend_open("tavrinox test", 1, 0, nullptr, 0), 0);
        if (muted) frontend_mute();
        ASSERT_EQ(wav_open(files[muted].c_str()), 0);
        for (int frame = 0; frame < 4; frame++) {
            std::vector<stereo_frame> frames = tone(frame % 2 ? 939 : 938);
            frontend_audio(frames.data(), frames.size());
        }
        frontend_close();
        frontend_muted = 0;
    }
    const std::string plain = read_file(files[0]), muted = read_file(files[1]);
    ASSERT_EQ(plain.size(), 44u + 4 * (938 + 939) * 2);
    EXPECT_TRUE(muted == plain) << muted.size() << " bytes muted, " << plain.size() << " without --mute";
}

// A queue below 6,660 bytes is topped up with silence up to that mark before
// the frame, so an empty queue holds the silence and then the frame's bytes.
// Holding the device's lock keeps SDL's audio thread from playing any of the
// queue before it is measured.
TEST_F(Audio, EmptyQueueIsToppedUpWithSilenceBeforeTheFrame) {
    ASSERT_EQ(frontend_open("tavrinox test", 1, 0, nullptr, 0), 0);
    ASSERT_NE(audio_device, 0u);
    ASSERT_EQ(SDL_GetQueuedAudioSize(audio_device), 0u);
    std::vector<stereo_frame> frames = tone(938);
    SDL_LockAudioDevice(audio_device);
    sdl_queue_audio(frames.data(), frames.size());
    const uint32_t queued = SDL_GetQueuedAudioSize(audio_device);
    SDL_UnlockAudioDevice(audio_device);
    frontend_close();
    EXPECT_EQ(queued, 6660u + 4 * 938);
}

}  // namespace
