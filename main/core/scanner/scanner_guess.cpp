// SPDX-License-Identifier: MIT
// The scanner's mode guess for one detection, from its preset, width and spectral shape, and the
// reference-harmonic test. Pure rules: no state of the scanner is read.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/radio/band_conventions.h"
#include "core/scanner/scanner.h"

bool Scanner::isReferenceHarmonic(double f) {
    const double r = std::fmod(f, kReferenceClockHz);
    return r < 50'000 || r > kReferenceClockHz - 50'000;
}

DemodMode Scanner::bandPlanMode(const ListenPreset& preset, double channelHz) {
    if (preset.id == QStringLiteral("hamhf")) {
        return conventionalSideband(channelHz);
    }
    return preset.mode;
}

ModeGuess Scanner::guessMode(const ListenPreset& preset, double channelHz, const msid_signal_t& d,
                             const float* db, double binHz,
                             const std::function<float()>& envelopeCV) {
    if (preset.id == QStringLiteral("fm")) {
        return {DemodMode::wfm, QStringLiteral("FM broadcast band"), 3};
    }
    const int w = d.hi_bin - d.lo_bin;
    const double width = (w + 1) * binHz;
    if (width >= 60'000) {
        const long long khz = static_cast<long long>(std::trunc(width / 1000));
        return {DemodMode::wfm,
                QStringLiteral("Wide signal (") + QString::number(khz)
                    + QStringLiteral(" kHz), typical of FM broadcast"),
                3};
    }
    const DemodMode plan = bandPlanMode(preset, channelHz);
    if (w < 4) {
        return {plan, QStringLiteral("Plain carrier, no voice on it yet; using the band plan"), 1};
    }
    if (d.snr_db < 12) {
        return {plan, QStringLiteral("Too weak to tell; using the band plan"), 1};
    }

    std::vector<float> levels(db + d.lo_bin, db + d.hi_bin + 1);
    std::sort(levels.begin(), levels.end());
    const float median = levels[levels.size() / 2];
    const float carrier = db[d.peak_bin] - median;
    float above = 0, below = 0;
    for (int i = d.lo_bin; i <= d.hi_bin; ++i) {
        const float p = std::pow(10.0f, db[i] / 10.0f);
        if (i > d.peak_bin) {
            above += p;
        } else if (i < d.peak_bin) {
            below += p;
        }
    }
    above = std::max(above, 1e-20f);
    below = std::max(below, 1e-20f);
    const float asymmetry = 10.0f * std::log10(above / below);
    const float cv = envelopeCV ? envelopeCV() : 1.0f;
    // The envelope variation noise alone gives a steady-amplitude signal: it goes as the noise
    // amplitude against the signal's, 1 / sqrt(SNR as a power ratio), here with a margin (1.2)
    // and a floor (0.12) so that a strong FM signal, whose noise term vanishes, is still allowed
    // the variation the measurement itself leaves.
    const float limit = 1.2f / std::sqrt(std::pow(10.0f, d.snr_db / 10.0f)) + 0.12f;

    // Sideband: no carrier stands out of the extent (the peak under 4 dB above its median) and
    // one side of the peak holds at least four times the power of the other (6 dB). FM voice:
    // an envelope as steady as noise allows and no carrier of 10 dB. AM: a carrier 8 dB or more
    // above the median under an envelope that moves (from 0.8 of the limit, so a strong carrier
    // that FM's rule passes over for its carrier counts as AM even when lightly modulated).

    if (carrier < 4 && std::abs(asymmetry) > 6) {
        return {asymmetry > 0 ? DemodMode::usb : DemodMode::lsb,
                QStringLiteral("Energy on one side only, no carrier: sideband"), 2};
    }
    if (cv < limit && carrier < 10) {
        return {DemodMode::nfm, QStringLiteral("Steady amplitude: frequency modulated voice"), 2};
    }
    if (carrier >= 8 && cv >= 0.8f * limit) {
        return {DemodMode::am, QStringLiteral("Strong centre carrier with changing amplitude: AM"),
                2};
    }
    return {plan, QStringLiteral("Unclear shape; using the band plan"), 1};
}
