// YM2610 sound chip kit: four FM channels, three SSG channels, six ADPCM-A
// channels and one ADPCM-B channel. The host derives from ymfm_interface to
// supply sample memory (and, if it wants them, timers, busy flag and IRQ line),
// builds a ym2610 around it and takes one output per 144 input clocks
// (8 MHz / 144 = 55,556 a second) from generate.
#pragma once

#include <cstdint>

#include "ym2610_parts.h"

namespace ymfm {

// What an external memory access is for.
enum access_class : uint32_t {
    ACCESS_IO = 0,
    ACCESS_ADPCM_A = 1,
    ACCESS_ADPCM_B = 2,
    ACCESS_PCM = 3,
    ACCESS_CLASSES = 4
};

// How finely the SSG part is rendered at the output rate.
enum opn_fidelity : uint8_t {
    OPN_FIDELITY_MAX = 0,  // SSG averaged over the output period
    OPN_FIDELITY_MIN = 1,  // SSG sampled once per output
    OPN_FIDELITY_MED = 2,  // SSG averaged over the output period
    OPN_FIDELITY_DEFAULT = OPN_FIDELITY_MAX
};

// The chip side of the interface: what the host calls back into.
class ymfm_engine_callbacks {
public:
    virtual ~ymfm_engine_callbacks() = default;
    // A timer the chip asked for through ymfm_set_timer has run out.
    virtual void engine_timer_expired(uint32_t tnum) = 0;
    // Re-evaluate the IRQ line and report it through ymfm_update_irq.
    virtual void engine_check_interrupts() = 0;
    // Apply a write to the mode register (0x27: timers and channel 3 mode).
    virtual void engine_mode_write(uint8_t data) = 0;
};

// The host side. Every slot has a default; a host overrides what it needs.
class ymfm_interface {
    friend class ym2610;

public:
    virtual ~ymfm_interface() = default;

    // The chip is about to apply a mode-register write; a host that runs its
    // own clock can delay it, the default applies it at once.
    virtual void ymfm_sync_mode_write(uint8_t data) { m_engine->engine_mode_write(data); }
    virtual void ymfm_sync_check_interrupts() { m_engine->engine_check_interrupts(); }
    // The empty defaults below suit a host without timers, IRQ or sample writes.
    // Start timer tnum (0 = A, 1 = B) to run out after the given number of input
    // clocks, or stop it when the duration is negative.
    virtual void ymfm_set_timer(uint32_t, int32_t) {}
    // The chip stays busy for the given number of input clocks from now.
    virtual void ymfm_set_busy_end(uint32_t) {}
    virtual bool ymfm_is_busy() { return false; }
    virtual void ymfm_update_irq(bool) {}
    // Sample memory.
    virtual uint8_t ymfm_external_read(access_class, uint32_t) { return 0; }
    virtual void ymfm_external_write(access_class, uint32_t, uint8_t) {}

protected:
    ymfm_engine_callbacks *m_engine = nullptr;
};

template <int NumOutputs>
struct ymfm_output {
    int32_t data[NumOutputs];
};

class ym2610 final : public ymfm_engine_callbacks {
public:
    static constexpr uint32_t OUTPUTS = 3;
    // data[0] FM and ADPCM left, data[1] FM and ADPCM right, data[2] SSG (mono).
    using output_data = ymfm_output<OUTPUTS>;

    // channel_mask: bit n set when FM channel slot n (0-5) exists; the YM2610
    // has slots 1, 2, 4 and 5.
    explicit ym2610(ymfm_interface &intf, uint8_t channel_mask = 0x36);
    ~ym2610() override;
    ym2610(const ym2610 &) = delete;
    ym2610 &operator=(const ym2610 &) = delete;

    void set_fidelity(opn_fidelity fidelity);
    // Recompute the output-rate resampling of the SSG after a fidelity change.
    void update_prescale();

    // Power-on state of every engine; the channel mask and fidelity stay.
    void reset();

    // Offsets 0-3: 0 status, 1 data of bank 0 (SSG registers), 2 ADPCM end flags,
    // 3 nothing (0).
    uint8_t read(uint32_t offset);
    // Offsets 0-3: address of bank 0, data of bank 0, address of bank 1, data of bank 1.
    void write(uint32_t offset, uint8_t data);

    // Produce numsamples outputs, one per 144 input clocks.
    void generate(output_data *output, uint32_t numsamples = 1);

    void engine_timer_expired(uint32_t tnum) override;
    void engine_check_interrupts() override;
    void engine_mode_write(uint8_t data) override;

private:
    void reset_state();
    void write_register(uint32_t bank, uint8_t address, uint8_t data);
    int32_t timer_period(uint32_t tnum) const;
    int32_t timer_first_period(uint32_t tnum) const;

    ymfm_interface &m_intf;
    uint8_t m_channel_mask;
    opn_fidelity m_fidelity = OPN_FIDELITY_DEFAULT;
    uint32_t m_ssg_ticks = 9;      // SSG ticks per output
    uint8_t m_ssg_average = 1;     // average the ticks (else take the last)
    uint8_t m_address[2] = {0, 0};
    uint8_t m_regs[0x30] = {};     // bank 0 registers 0x20-0x2F
    uint8_t m_timer_status = 0;    // bit 0 timer A, bit 1 timer B overflowed
    uint8_t m_timer_b_phase = 0;   // outputs since timer B's x16 prescaler last stepped
    uint8_t m_irq = 0;
    fm_engine m_fm;
    ssg_engine m_ssg;
    adpcm_a_engine m_adpcm_a;
    adpcm_b_engine m_adpcm_b;
    adpcm_status m_adpcm_status;
};

}  // namespace ymfm
