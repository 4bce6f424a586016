// SPDX-License-Identifier: MIT
#include "core/signal/spectrum_analyser.h"

#include <stdexcept>
#include <string>

#include "msid.h"

// Holds a C spectrum engine and the vector it writes into. The size is checked before the cast so
// that a negative value cannot become a huge unsigned one. analyze() returns a reference to the
// same vector each time, so the next frame overwrites what a caller still refers to.
SpectrumAnalyzer::SpectrumAnalyzer(int size, bool removeDC)
    : m_size(size), m_engine(size > 0 ? msid_spectrum_new(static_cast<unsigned>(size)) : nullptr) {
    if (!m_engine) {
        throw std::invalid_argument("spectrum: size " + std::to_string(size)
                                    + " is not a power of two from 64 to 65536");
    }
    m_out.assign(static_cast<size_t>(size), -120.0f);
    msid_spectrum_set_averaging(m_engine, m_averaging);
    msid_spectrum_set_dc_removal(m_engine, removeDC ? 1 : 0);
}

SpectrumAnalyzer::~SpectrumAnalyzer() {
    msid_spectrum_free(m_engine);
}

const std::vector<float>& SpectrumAnalyzer::analyze(const float* iq) {
    // A null frame leaves the last spectrum in place.
    if (iq) {
        msid_spectrum_process(m_engine, iq, m_out.data());
    }
    return m_out;
}

void SpectrumAnalyzer::setAveraging(float a) {
    m_averaging = a;
    msid_spectrum_set_averaging(m_engine, a);
}

void SpectrumAnalyzer::reset() {
    msid_spectrum_reset(m_engine);
}
