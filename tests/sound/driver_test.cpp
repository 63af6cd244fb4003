// The demo sound driver (tools/demo/sound.asm) on the sound side alone: the
// command other tests and benchmarks rely on, 01h, plays every channel.
#include <fstream>
#include <iterator>
#include <string>

#include "sound_fixture.h"

namespace {

std::vector<uint8_t> load(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The driver's variables (see its header).
constexpr uint16_t ENDS = 0xF807, TICKS = 0xF808;

struct Driver : SoundFixture {
    std::vector<stereo_frame> audio = std::vector<stereo_frame>(4096);
    void SetUp() override {
        SoundFixture::SetUp();
        system_rom = load(std::string(DEMO_ROMS) + "/system/base-snd.rom");
        samples = load(std::string(DEMO_ROMS) + "/game/game-v1.rom");
        ASSERT_EQ(system_rom.size(), SYSTEM_SOUND_SIZE);
        ASSERT_FALSE(samples.empty());
        start();
    }
    // Runs whole video frames as the frame loop does: sync, then pull.
    void frames(int n) {
        for (int i = 0; i < n; i++) {
            cpu_state.cycle_count += 202752;
            sound_sync();
            sound_pull(audio.data(), audio.size());
        }
    }
    uint16_t ticks() { return (uint16_t)(z80_read(nullptr, TICKS) | z80_read(nullptr, TICKS + 1) << 8); }
};

TEST_F(Driver, TuneCommandPlaysEveryChannelOnTheTimerBTempo) {
    frames(5);
    ASSERT_EQ(nmi_enabled, 1) << "the driver is ready";
    const uint16_t ticks_before = ticks();
    sound_command_write(0x01);
    frames(2);
    EXPECT_EQ(sound_reply_read(), 0x01) << "answered with its own value";
    frames(298);  // five seconds from the command: more than one 4 s loop

    // Tempo: timer B every (256 - 39) x 1,152 Z80 clocks, 80 in 5 s.
    EXPECT_NEAR(ticks() - ticks_before, 300 * 67584 / (217 * 1152), 1);
    EXPECT_EQ(ym_shadow.register_mirror[0][0x26], 39);
    // All four FM channels got a pitch (bank 0 and bank 1, channels 1 and 2).
    for (int bank : {0, 1})
        for (int ch : {1, 2}) EXPECT_NE(ym_shadow.register_mirror[bank][0xA4 + ch], 0) << bank << " " << ch;
    // SSG tone A and noise C, the noise on the envelope.
    EXPECT_EQ(ym_shadow.register_mirror[0][0x07], 0x1E);
    EXPECT_EQ(ym_shadow.register_mirror[0][0x0A], 0x10);
    EXPECT_NE(ym_shadow.register_mirror[0][0x00] | ym_shadow.register_mirror[0][0x01], 0);
    // Kick, snare and hi-hat on ADPCM-A 0-2 and the ADPCM-B phrase all played
    // to their ends.
    EXPECT_EQ(z80_read(nullptr, ENDS), 0x87);
    EXPECT_EQ(z80_bank[3], 0x4000u) << "the song's window";
}

TEST_F(Driver, StopCommandSilencesTheChip) {
    frames(5);
    sound_command_write(0x01);
    frames(120);
    sound_command_write(0x02);
    frames(90);  // the pads' release dies away in about 70 frames
    for (int i = 0; i < 938; i++) ASSERT_EQ(audio[i].left | audio[i].right, 0) << i;
}

}  // namespace
