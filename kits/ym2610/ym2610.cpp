// The YM2610 chip: register ports, status, timers through the host interface,
// and the output mix of its four engines.
#include "ymfm.h"

#include "ym2610_engines.h"
#include "ym2610_tables.h"

namespace ymfm {

namespace {

constexpr uint32_t k_clocks_per_output = 144;  // input clocks per FM sample
constexpr uint32_t k_clocks_per_ssg_tick = 16;
constexpr uint32_t k_busy_clocks = 32 * 6;     // 32 FM cycles of 6 input clocks

}  // namespace

ym2610::ym2610(ymfm_interface &intf, uint8_t channel_mask)
    : m_intf(intf), m_channel_mask(channel_mask) {
    ym2610_tables_init();
    m_intf.m_engine = this;
    update_prescale();
    // No host calls yet: the host may still be under construction around us.
    reset_state();
}

ym2610::~ym2610() {
    if (m_intf.m_engine == this) m_intf.m_engine = nullptr;
}

void ym2610::set_fidelity(opn_fidelity fidelity) {
    m_fidelity = fidelity;
    update_prescale();
}

void ym2610::update_prescale() {
    // The YM2610's dividers are fixed: every output is one FM sample, over which
    // the SSG runs nine ticks.
    m_ssg_ticks = k_clocks_per_output / k_clocks_per_ssg_tick;
    m_ssg_average = m_fidelity != OPN_FIDELITY_MIN;
}

void ym2610::reset() {
    const uint8_t timers_running = m_fm.mode & 3;
    reset_state();
    for (uint32_t t = 0; t < 2; t++)
        if ((timers_running >> t) & 1) m_intf.ymfm_set_timer(t, -1);
    if (m_irq) {
        m_irq = 0;
        m_intf.ymfm_update_irq(false);
    }
}

void ym2610::reset_state() {
    m_address[0] = m_address[1] = 0;
    for (uint8_t &r : m_regs) r = 0;
    m_timer_status = 0;
    m_timer_b_phase = 0;
    m_adpcm_status = adpcm_status{};
    fm_reset(m_fm, m_channel_mask);
    ssg_reset(m_ssg);
    adpcm_a_reset(m_adpcm_a);
    adpcm_b_reset(m_adpcm_b);
}

uint8_t ym2610::read(uint32_t offset) {
    switch (offset & 3) {
    case 0: return static_cast<uint8_t>((m_intf.ymfm_is_busy() ? 0x80 : 0) | m_timer_status);
    case 1: return m_address[0] < 0x10 ? m_ssg.regs[m_address[0]] : 0;
    case 2: return m_adpcm_status.flags;
    default: return 0;
    }
}

void ym2610::write(uint32_t offset, uint8_t data) {
    switch (offset & 3) {
    case 0: m_address[0] = data; break;
    case 1: write_register(0, m_address[0], data); break;
    case 2: m_address[1] = data; break;
    case 3: write_register(1, m_address[1], data); break;
    }
}

// Register map, by bank (the address port written at offset 0 or 2):
//   bank 0  0x00-0x0F  SSG: tone periods, noise, mixer, levels, envelope
//           0x10-0x1B  ADPCM-B: 0x10 control, 0x11 pan, 0x12-0x15 start and
//                      end, 0x19-0x1A delta-N (rate), 0x1B level
//           0x1C       ADPCM end-flag control
//           0x20-0x2F  FM common: 0x22 LFO, 0x24-0x25 timer A, 0x26 timer B,
//                      0x27 timer control and slot 2's mode, 0x28 key on/off
//           0x30-0xB6  FM channel slots 0-2 by the low two bits (3 is none;
//                      0xA8-0xAE: slot 2's special-mode frequencies)
//   bank 1  0x00-0x2D  ADPCM-A: 0x00 key on or dump, 0x01 total level,
//                      0x08-0x0D channel level and pan, 0x10-0x2D start and
//                      end addresses of the six channels
//           0x30-0xB6  FM channel slots 3-5, laid out as in bank 0
// Slots 0 and 3 do not exist on this chip (the channel mask).
void ym2610::write_register(uint32_t bank, uint8_t address, uint8_t data) {
    m_intf.ymfm_set_busy_end(k_busy_clocks);
    if (bank == 1) {
        if (address < 0x30)
            adpcm_a_write(m_adpcm_a, address, data);
        else
            fm_write_channel(m_fm, 1, address, data);
        return;
    }
    if (address < 0x10) {
        ssg_write(m_ssg, address, data);
    } else if (address < 0x1C) {
        adpcm_b_write(m_adpcm_b, address, data);
    } else if (address == 0x1C) {
        // ADPCM flag control: a set bit clears that end flag and keeps it clear.
        m_adpcm_status.mask = data & 0xBF;
        m_adpcm_status.flags &= static_cast<uint8_t>(~data);
    } else if (address < 0x20) {
        // unused
    } else if (address < 0x30) {
        m_regs[address - 0x20] = data;
        switch (address) {
        case 0x22: fm_write_lfo(m_fm, data); break;
        case 0x27: m_intf.ymfm_sync_mode_write(data); break;
        case 0x28: fm_write_key(m_fm, data); break;
        default: break;
        }
    } else {
        fm_write_channel(m_fm, 0, address, data);
    }
}

int32_t ym2610::timer_period(uint32_t tnum) const {
    if (tnum == 0) {
        uint32_t a = (static_cast<uint32_t>(m_regs[0x04]) << 2) | (m_regs[0x05] & 3);
        return static_cast<int32_t>((1024 - a) * k_clocks_per_output);
    }
    return static_cast<int32_t>((256 - m_regs[0x06]) * k_clocks_per_output * 16);
}

int32_t ym2610::timer_first_period(uint32_t tnum) const {
    // Timer B's prescaler is not restarted by the load: its first count comes at
    // the prescaler's next step, which the outputs since its last step bring
    // nearer. Overflows then fall on prescaler steps, a whole period apart.
    const int32_t early = tnum == 1 ? m_timer_b_phase * static_cast<int32_t>(k_clocks_per_output) : 0;
    return timer_period(tnum) - early;
}

void ym2610::engine_mode_write(uint8_t data) {
    const uint8_t old = m_fm.mode;
    fm_write_mode(m_fm, data);
    for (uint32_t t = 0; t < 2; t++) {
        const bool load = (data >> t) & 1, was = (old >> t) & 1;
        if (load && !was) m_intf.ymfm_set_timer(t, timer_first_period(t));
        if (!load && was) m_intf.ymfm_set_timer(t, -1);
    }
    m_timer_status &= static_cast<uint8_t>(~((data >> 4) & 3));
    engine_check_interrupts();
}

void ym2610::engine_timer_expired(uint32_t tnum) {
    tnum &= 1;
    if ((m_fm.mode >> (2 + tnum)) & 1) m_timer_status |= static_cast<uint8_t>(1u << tnum);
    if ((m_fm.mode >> tnum) & 1) m_intf.ymfm_set_timer(tnum, timer_period(tnum));
    m_intf.ymfm_sync_check_interrupts();
}

void ym2610::engine_check_interrupts() {
    const uint8_t irq = m_timer_status != 0;
    if (irq != m_irq) {
        m_irq = irq;
        m_intf.ymfm_update_irq(irq != 0);
    }
}

void ym2610::generate(output_data *output, uint32_t numsamples) {
    const uint32_t ticks = m_ssg_ticks;
    const bool average = m_ssg_average != 0;
    for (uint32_t i = 0; i < numsamples; i++) {
        int32_t left = 0, right = 0;
        fm_clock(m_fm, left, right);
        adpcm_a_clock(m_adpcm_a, m_intf, m_adpcm_status, left, right);
        adpcm_b_clock(m_adpcm_b, m_intf, m_adpcm_status, left, right);
        // FM and ADPCM share a 16-bit output that saturates.
        output[i].data[0] = left > 32767 ? 32767 : left < -32768 ? -32768 : left;
        output[i].data[1] = right > 32767 ? 32767 : right < -32768 ? -32768 : right;
        output[i].data[2] = ssg_run(m_ssg, ticks, average);
        m_timer_b_phase = (m_timer_b_phase + 1) & 15;
    }
}

}  // namespace ymfm
