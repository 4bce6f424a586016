// SPDX-License-Identifier: MIT
#include "core/signal/mode_s_demodulator.h"

#include "msid.h"

// Bridges the C detector to the class: the constructor registers deliver() with this object as the
// user pointer, and samples given to either process() come back through it as byte copies handed
// to onMessage. The detector holds that raw pointer, so the object must stay at one address until
// the destructor.
ModeSDemodulator::ModeSDemodulator() : m_detector(msid_modes_new(&deliver, this)) {}

ModeSDemodulator::~ModeSDemodulator() {
    msid_modes_free(m_detector);
}

void ModeSDemodulator::deliver(const uint8_t* message, void* user, float level) {
    auto* self = static_cast<ModeSDemodulator*>(user);
    if (!message || !self || !self->onMessage) {
        return;
    }
    // The detector's bytes live on its stack for this call only.
    self->onMessage(ModeS::Bytes(message, message + 14), level);
}

void ModeSDemodulator::process(const float* iq, size_t pairs) {
    if (m_detector && iq && pairs > 0) {
        msid_modes_process_iq(m_detector, iq, pairs);
    }
}

void ModeSDemodulator::process(std::span<const float> magnitudes) {
    if (m_detector && !magnitudes.empty()) {
        msid_modes_process_mag(m_detector, magnitudes.data(), magnitudes.size());
    }
}

uint64_t ModeSDemodulator::preambles() const {
    // Stays 0 unless the call fills it; the null argument skips the other counter.
    uint64_t count = 0;
    msid_modes_stats(m_detector, &count, nullptr);
    return count;
}

uint64_t ModeSDemodulator::good() const {
    uint64_t count = 0;
    msid_modes_stats(m_detector, nullptr, &count);
    return count;
}
