// The sound processor's bus: its memory map with the four banked ROM windows,
// its port decoder, and the command and reply latches shared with the 68000.
#include "sound/sound_internal.h"

z80_state z80;
uint8_t z80_ram[Z80_RAM_SIZE];
uint32_t z80_bank[4];
int32_t sound_rom_system = 1;
const uint8_t *system_sound_rom;
const uint8_t *game_sound_rom;
uint64_t game_sound_size;
uint8_t sound_command;
uint8_t sound_reply;
int32_t nmi_enabled;      // the Z80 wants an NMI for each new command (port 0x08 out)
int32_t command_pending;  // a command was written and the Z80 has not read port 0 since
int32_t nmi_delivered;    // the pending command has had its NMI already

namespace {

// Window i shows this many bytes: 0xF000 (2 KB), 0xE000 (4 KB), 0xC000 (8 KB),
// 0x8000 (16 KB).
constexpr uint32_t window_size[4] = {0x800, 0x1000, 0x2000, 0x4000};

// Offsets past the end wrap around. game_sound_size must not be 0 while the game ROM is selected,
// since it is the divisor.
uint8_t rom_byte(uint32_t offset) {
    if (sound_rom_system) return system_sound_rom[offset % SYSTEM_SOUND_SIZE];
    return game_sound_rom[offset % game_sound_size];
}

// The bank number is the high byte of the port address, which the kit does
// not pass: IN A,(n) puts A there, the C-addressed inputs put B.
void bank_select(z80_state *state, int window) {
    // pc is taken to be past the two-byte input instruction, so pc - 2 holds its first byte. It
    // has to be fetched before the window moves, as the code may be running from that window. With
    // bank 5 and window 3 the offset becomes 5 * 0x4000 = 0x14000, and address 0x8123 then reads
    // ROM byte 0x14123.
    const uint8_t first = z80_read(nullptr, (uint16_t)(state->pc - 2));
    const uint8_t bank = first == 0xDB ? state->a : state->b;
    z80_bank[window] = (uint32_t)bank * window_size[window];
}

void chip_write(uint8_t port, uint8_t value) {
    const uint32_t q = port & 3, h = q >> 1;
    // Overflows already due are settled first, because their next due times come from the periods
    // in the mirror that this write may change.
    ym_timers_update();
    if (!(q & 1)) {
        ym_shadow.address_latch[h] = value;
    } else {
        ym_shadow.register_mirror[h][ym_shadow.address_latch[h]] = value;
        if (h == 0 && ym_shadow.address_latch[0] == 0x27) timer_control_write(value);
    }
    // Samples up to the present are made with the old register values; written first, the new
    // value would also colour earlier sound.
    sample_catch_up();
    ym_write(q, value);
}

// A pending command is announced by one NMI while NMIs stay enabled; with
// NMIs off or nothing pending the next enable or command may announce again.
void announce_command() {
    if (nmi_enabled && command_pending) {
        if (!nmi_delivered) z80_pulse_nmi(&z80);
        nmi_delivered = 1;
    } else {
        nmi_delivered = 0;
    }
}

// Bit 4 of the port tells the disable (0x18) from the enable (0x08, 0x28).
void nmi_enable_write(uint8_t port) {
    nmi_enabled = (port & 0x10) ? 0 : 1;
    announce_command();
}

}  // namespace

uint8_t z80_read(void *, uint16_t address) {
    // RAM is tested first, so the last return covers just 0xF000-0xF7FF.
    if (address >= 0xF800) return z80_ram[address & 0x7FF];
    if (address < 0x8000) return rom_byte(address);
    if (address < 0xC000) return rom_byte((address & 0x3FFFu) + z80_bank[3]);
    if (address < 0xE000) return rom_byte((address & 0x1FFFu) + z80_bank[2]);
    if (address < 0xF000) return rom_byte((address & 0x0FFFu) + z80_bank[1]);
    return rom_byte((address & 0x07FFu) + z80_bank[0]);
}

void z80_write(void *, uint16_t address, uint8_t value) {
    if (address >= 0xF800) z80_ram[address & 0x7FF] = value;
}

// Port map: only the low four bits select the function, bit 4 only for out 8.
//   port & 0x0F   in                               out
//   0             command latch (ends pending)     clear command latch
//   1-3           0                                -
//   4             chip timer flags                 chip address, bank 0
//   5             last data written, bank 0        chip data, bank 0
//   6             chip ADPCM end status            chip address, bank 1
//   7             0                                chip data, bank 1
//   8-11          bank select for windows 0-3      8: NMI enable (bit 4: disable)
//   12            0                                reply latch
//   13-15         0                                -
uint8_t z80_port_in(z80_state *state, uint8_t port) {
    switch (port & 0x0F) {
    // Taking the command also rearms the NMI for the next one.
    case 0:
        command_pending = 0;
        nmi_delivered = 0;
        return sound_command;
    case 4:
        ym_timers_update();
        return ym_shadow.ym_timer_flags;
    case 5:
        ym_timers_update();
        return ym_shadow.register_mirror[0][ym_shadow.address_latch[0]];
    case 6:
        ym_timers_update();
        sample_catch_up();
        return ym_read(2);
    case 7:
        ym_timers_update();
        return 0;
    case 8:
    case 9:
    case 10:
    case 11:
        bank_select(state, port & 3);
        return 0;
    default:
        return 0;
    }
}

void z80_port_out(z80_state *, uint8_t port, uint8_t value) {
    switch (port & 0x0F) {
    case 0:
        sound_command = 0;
        break;
    case 4:
    case 5:
    case 6:
    case 7:
        chip_write(port, value);
        break;
    case 8:
        nmi_enable_write(port);
        break;
    case 12:
        sound_reply = value;
        break;
    default:
        break;
    }
}

void sound_command_write(uint8_t value) {
    z80_catch_up();
    sound_command = value;
    command_pending = 1;
    announce_command();
}

uint8_t sound_reply_read() {
    z80_catch_up();
    return sound_reply;
}

void sound_select_rom(int32_t system) {
    system = system != 0;
    if (system == sound_rom_system) return;
    z80_catch_up();
    // Saved after the catch-up, which may still change either latch. Only the values carry over:
    // sound_reset clears command_pending, so the command raises no NMI in the new program.
    const uint8_t command = sound_command, reply = sound_reply;
    sound_rom_system = system;
    sound_reset();
    sound_command = command;
    sound_reply = reply;
}
