#include "tests/io/io_fakes.h"
#include "exec/exec.h"
#include "memory/memory.h"
#include "sound/sound.h"
#include "video/video.h"

cpu_state_block cpu_state;
std::vector<switch_call> switch_calls;
uint8_t fake_sound_reply;

void select_vector_page(int system) { switch_calls.push_back({"select_vector_page", system}); }
void set_backup_ram_lock(int locked) { switch_calls.push_back({"set_backup_ram_lock", locked}); }
void fix_select(int system) { switch_calls.push_back({"fix_select", system}); }
void palette_select_bank(int bank) { switch_calls.push_back({"palette_select_bank", bank}); }
void sound_select_rom(int32_t system) { switch_calls.push_back({"sound_select_rom", system}); }
void sound_command_write(uint8_t value) { switch_calls.push_back({"sound_command_write", value}); }
uint8_t sound_reply_read() {
    switch_calls.push_back({"sound_reply_read", 0});
    return fake_sound_reply;
}

void reset_io_world() {
    cpu_state = {};
    io_reset(1);
    watchdog_disarm();
    // Cleared after io_reset and watchdog_disarm, so anything they log stays out of the test.
    switch_calls.clear();
    fake_sound_reply = 0;
}
