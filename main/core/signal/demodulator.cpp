// SPDX-License-Identifier: MIT
#include "core/signal/demodulator.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>

#include "core/signal/pilot_meter.h"
#include "core/signal/rds_decoder.h"
#include "msid.h"

Demodulator::Demodulator(double inputRate, DemodMode mode)
    : m_inputRate(inputRate), m_kernel(msid_demod_new(inputRate)), m_mode(mode) {
    // A null handle means the kernel refused the rate. Throwing here skips the destructor, and
    // there is nothing to free.
    if (!m_kernel) {
        // to_chars: the same text under any locale.
        char rate[64] = {};
        // One byte is held back so the text stays zero-terminated.
        std::to_chars(rate, rate + sizeof rate - 1, inputRate);
        throw std::invalid_argument(std::string("demodulator: rate ") + rate
                                    + " is not a multiple of 480 kHz");
    }
    setMode(mode);
    msid_demod_set_volume(m_kernel, m_volume);
}

Demodulator::~Demodulator() {
    msid_demod_free(m_kernel);
}

void Demodulator::setMode(DemodMode mode, std::optional<double> bandwidthHz) {
    m_mode = mode;
    // A width of 0 asks for the mode's default, so changing mode without a width drops an earlier
    // custom one. The width in effect is read back afterwards because the kernel may clamp it.
    msid_demod_set_mode(m_kernel, static_cast<msid_mode_t>(mode.c()), bandwidthHz.value_or(0.0));
    m_bandwidth = msid_demod_bandwidth(m_kernel);
}

void Demodulator::setOffset(double offsetHz) {
    msid_demod_set_offset(m_kernel, offsetHz);
}

void Demodulator::setDcRemoval(bool on) {
    msid_demod_set_dc_removal(m_kernel, on ? 1 : 0);
}

void Demodulator::setSquelchDB(float db) {
    m_squelchDB = db;
    msid_demod_set_squelch(m_kernel, db);
}

void Demodulator::setVolume(float gain) {
    m_volume = gain;
    msid_demod_set_volume(m_kernel, gain);
}

void Demodulator::setDeemphasis(double tauS) {
    m_deemphasis = tauS;
    msid_demod_set_deemphasis(m_kernel, tauS);
}

float Demodulator::channelPower() const {
    return msid_demod_channel_power(m_kernel);
}

bool Demodulator::squelchOpen() const {
    return msid_demod_squelch_open(m_kernel) != 0;
}

void Demodulator::process(const float* iq, size_t pairs, std::vector<float>& audio) {
    // At 2.4 MHz the factor is 50, so 10,000 pairs need 200 samples and get a capacity of 264.
    const auto factor = std::max<size_t>(static_cast<size_t>(m_inputRate / kAudioRate), 1);
    const size_t capacity = pairs / factor + 64;
    if (m_scratch.size() < capacity) {
        m_scratch.assign(capacity, 0.0f);
    }
    const size_t n = msid_demod_process(m_kernel, iq, pairs, m_scratch.data(), capacity);
    if (m_mode == DemodMode::wfm && (pilotMeter || rds)) {
        size_t count = 0;
        const float* mpx = msid_demod_mpx(m_kernel, &count);
        if (mpx && count > 0) {
            // Both listeners run inside this call, so the kernel's buffer needs no copy.
            const std::span<const float> multiplex(mpx, count);
            if (pilotMeter) {
                pilotMeter->process(multiplex);
            }
            if (rds) {
                rds->process(multiplex);
            }
        }
    }
    // Only the first n samples belong to this block; the rest of the scratch buffer may be left
    // from earlier ones.
    audio.insert(audio.end(), m_scratch.begin(),
                 m_scratch.begin() + static_cast<std::ptrdiff_t>(n));
}

void Demodulator::process(std::span<const float> re, std::span<const float> im,
                          std::vector<float>& audio) {
    const size_t pairs = std::min(re.size(), im.size());
    // The buffer only grows and may be longer than this block, so the pair count is passed on
    // separately.
    if (m_interleaved.size() < 2 * pairs) {
        m_interleaved.resize(2 * pairs);
    }
    for (size_t i = 0; i < pairs; ++i) {
        m_interleaved[2 * i] = re[i];
        m_interleaved[2 * i + 1] = im[i];
    }
    process(m_interleaved.data(), pairs, audio);
}

void Demodulator::reset() {
    msid_demod_reset(m_kernel);
}
