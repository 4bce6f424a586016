// SPDX-License-Identifier: MIT
// The settings' assignments, the tuner-centre placement and the tuning operations.
#include <algorithm>
#include <cmath>

#include "core/engine/dsp_worker.h"
#include "core/engine/engine_preferences.h"
#include "core/engine/radio_engine.h"
#include "core/engine/spectrum_view.h"
#include "core/engine/tuning.h"
#include "core/library/file_feeder.h"
#include "core/radio/band_conventions.h"
#include "core/radio/tunable_range.h"
#include "core/scanner/scanner.h"

namespace {

constexpr double kRdsKeepHz = 25'000.0;
// While the file (or a band recording) fixes the centre, the channel stays within 90 % of the
// half band.
constexpr double kHeldFraction = 0.45;

}  // namespace

// ---- assignments ----

void RadioEngine::setFrequency(double hz) {
    double old = m_frequency;
    m_frequency = allowedFrequency(hz);
    Q_EMIT frequencyChanged();
    frequencyObserver(old);
}

double RadioEngine::allowedFrequency(double hz) const {
    if (std::isnan(hz)) {
        // No frequency to clamp towards: keep the channel where the tuner is.
        hz = std::isnan(m_centerFrequency) ? m_frequency : m_centerFrequency;
    }
    double lowest = kTunableRange.lower;
    double highest = kTunableRange.upper;
    // A replay's file, and a running band recording, fix the centre: the channel may only move
    // inside the captured band. A file recorded outside the tuner's range (2.4 GHz, say) is still
    // played: where the two ranges do not meet, the file's band wins.
    bool held =
        m_activity == Activity::replaying || (m_recordingIQ && m_activity == Activity::listening);
    if (held) {
        double reach = kHeldFraction * sampleRate();
        double bandLow = m_centerFrequency - reach;
        double bandHigh = m_centerFrequency + reach;
        if (std::isfinite(bandLow) && std::isfinite(bandHigh)) {
            if (bandLow > highest || bandHigh < lowest) {
                lowest = bandLow;
                highest = bandHigh;
            } else {
                lowest = std::max(lowest, bandLow);
                highest = std::min(highest, bandHigh);
            }
        }
    }
    return std::clamp(hz, lowest, highest);
}

void RadioEngine::frequencyObserver(double old) {
    // setFrequency has already clamped the value, once: re-entering the setter from here could
    // ping-pong between two ranges that do not overlap.
    if (std::abs(m_frequency - old) > kRdsKeepHz) {
        m_dsp->rds().requestReset();
        setRds(RDSInfo{});
    }
    if (m_mode == DemodMode::usb || m_mode == DemodMode::lsb) {
        DemodMode side = conventionalSideband(m_frequency);
        if (side != m_mode) {
            setMode(side);
        }
    }
    if (m_activity == Activity::scanning) {
        return;
    }
    retuneCenter(false);
    updateDspOffset();
}

void RadioEngine::setMode(DemodMode mode) {
    bool changed = mode != m_mode;
    m_mode = mode;
    Q_EMIT modeChanged();
    if (changed) {
        modeObserver();
    }
}

void RadioEngine::modeObserver() {
    const ListenPreset* band = Presets::preset(m_frequency);
    double wanted = band && band->mode == m_mode ? band->bandwidth : m_mode.defaultBandwidth();
    if (wanted != m_bandwidth) {
        setBandwidth(wanted);
        return;
    }
    m_dsp->setMode(m_mode, m_bandwidth);
    if (m_narrowFilter && m_activity == Activity::listening) {
        retuneCenter(false);
        updateDspOffset();
        applyFilter();
    }
}

void RadioEngine::setBandwidth(double hz) {
    m_bandwidth = hz;
    Q_EMIT bandwidthChanged();
    bandwidthObserver();
}

void RadioEngine::bandwidthObserver() {
    m_dsp->setMode(m_mode, m_bandwidth);
    if (m_narrowFilter && m_activity == Activity::listening) {
        retuneCenter(false);
        updateDspOffset();
        applyFilter();
    }
}

void RadioEngine::setGain(double db) {
    m_gain = db;
    Q_EMIT gainChanged();
    if (!m_syncingGain) {
        applyGain();
    }
}

void RadioEngine::setAutoGain(bool on) {
    m_autoGain = on;
    Q_EMIT autoGainChanged();
    applyGain();
}

void RadioEngine::setNarrowFilter(bool on) {
    bool changed = on != m_narrowFilter;
    m_narrowFilter = on;
    Q_EMIT narrowFilterChanged();
    if (changed) {
        retuneCenter(true);
        updateDspOffset();
        applyFilter();
    }
}

void RadioEngine::setPpm(double ppm) {
    if (std::isnan(ppm)) {
        return;
    }
    // The driver takes no more than its own range, so neither does the engine: a value beyond
    // it (settings.json, a typed number) would leave the published correction off the receiver's.
    ppm = std::clamp(ppm, -kMaxPpm, kMaxPpm);
    bool changed = ppm != m_ppm;
    m_ppm = ppm;
    Q_EMIT ppmChanged();
    if (m_dev != nullptr) {
        msi_set_ppm(m_dev, ppm);
    }
    if (changed) {
        // A measurement relative to the former correction would add the wrong base: the next
        // poll starts a new one.
        endPilotMeasurement();
    }
    updateSpurs();
}

void RadioEngine::setVolume(double volume) {
    m_volume = volume;
    Q_EMIT volumeChanged();
    m_dsp->setVolume(static_cast<float>(volume));
}

void RadioEngine::setSquelchOn(bool on) {
    m_squelchOn = on;
    Q_EMIT squelchOnChanged();
    m_dsp->setSquelch(squelchDB());
}

void RadioEngine::setSquelchLevel(double db) {
    m_squelchLevel = db;
    Q_EMIT squelchLevelChanged();
    m_dsp->setSquelch(squelchDB());
}

void RadioEngine::setSpectrumAveraging(double factor) {
    m_spectrumAveraging = factor;
    Q_EMIT spectrumAveragingChanged();
    m_dsp->setAveraging(static_cast<float>(factor));
}

void RadioEngine::setAudioSettings(const AudioSettings& settings) {
    m_audioSettings = settings;
    Q_EMIT audioSettingsChanged();
    m_dsp->setAudio(settings);
    nlohmann::json encoded;
    to_json(encoded, settings);
    EnginePreferences::setAudioSettings(encoded);
}

void RadioEngine::setScanThreshold(double db) {
    m_scanThreshold = db;
    Q_EMIT scanThresholdChanged();
    if (m_scanner) {
        m_scanner->threshold.store(static_cast<float>(db));
    }
}

void RadioEngine::setScanPresetIDs(const std::set<QString>& ids) {
    m_scanPresetIDs = ids;
    Q_EMIT scanPresetIDsChanged();
}

void RadioEngine::setReplayLoops(bool loops) {
    m_replayLoops = loops;
    Q_EMIT replayLoopsChanged();
    if (m_feeder) {
        m_feeder->setLoops(loops);
    }
}

void RadioEngine::setRecordMode(RecordMode mode) {
    m_recordMode = mode;
    Q_EMIT recordModeChanged();
}

void RadioEngine::setTranscribeClips(bool on) {
    m_transcribeClips = on;
    Q_EMIT transcribeClipsChanged();
    EnginePreferences::setTranscribeClips(on);
}

// ---- derived ----

bool RadioEngine::frequencyReachable() const {
    return msi_frequency_supported(tuning::driverHz(m_frequency)) != 0;
}

double RadioEngine::channelStep() const {
    if (const ListenPreset* band = preset()) {
        return band->step;
    }
    switch (m_mode) {
        case DemodMode::wfm:
            return 100'000.0;
        case DemodMode::am:
            return 5'000.0;
        case DemodMode::nfm:
            return 12'500.0;
        case DemodMode::usb:
        case DemodMode::lsb:
            return 100.0;
    }
    return 100.0;
}

std::optional<tuning::NarrowPlan> RadioEngine::narrowPlan() const {
    return tuning::narrowPlan(m_narrowFilter, m_activity == Activity::replaying, m_bandwidth,
                              captureRate(m_viewWidth), m_filtersHz);
}

// ---- centre placement ----

void RadioEngine::retuneCenter(bool force) {
    if (m_activity == Activity::replaying) {
        updateSpurs();
        return;
    }
    // A band recording's file is named and described by its centre: it stays while one runs.
    if (m_recordingIQ && m_activity == Activity::listening) {
        updateSpurs();
        return;
    }
    double rateSps = captureRate(m_viewWidth);
    auto plan = narrowPlan();
    if (!force && tuning::centerHolds(m_frequency, m_centerFrequency, m_bandwidth, rateSps, plan)) {
        updateSpurs();
        return;
    }
    double centre = tuning::newCenter(m_frequency, rateSps, plan, [](double hz) {
        return msi_frequency_supported(tuning::driverHz(hz)) != 0;
    });
    setCenterFrequency(centre);
    if (m_dev != nullptr && m_activity == Activity::listening) {
        msi_set_frequency(m_dev, tuning::driverHz(centre));
    }
    updateSpurs();
}

void RadioEngine::updateDspOffset() {
    m_dsp->setOffset(m_frequency - m_centerFrequency);
}

void RadioEngine::applyFilter() {
    if (m_dev == nullptr || m_activity != Activity::listening) {
        return;
    }
    auto plan = narrowPlan();
    msi_set_bandwidth(m_dev, plan ? static_cast<int32_t>(plan->filterHz) : 0);
}

void RadioEngine::applyGain() {
    // The aircraft watch keeps its own fixed gain: Mode S bursts are too short for the AGC, and
    // the listening gain is no guide at 1090 MHz.
    if (m_dev == nullptr || m_activity == Activity::tracking) {
        return;
    }
    if (m_activity == Activity::scanning) {
        msi_set_gain(m_dev, scanGainDb());
    } else if (m_autoGain) {
        msi_set_agc(m_dev, 1, -30.0);
    } else {
        msi_set_gain(m_dev, tuning::driverGainDb(m_gain));
    }
}

int RadioEngine::scanGainDb() const {
    // Hop after hop the bands change faster than an automatic gain can follow, and what it
    // reached while listening is no guide to them; the person's own gain stays untouched for
    // listening to carry on from.
    return m_autoGain ? kScanGainDb : tuning::driverGainDb(m_gain);
}

// ---- tuning operations ----

void RadioEngine::choose(const ListenPreset& band) {
    if (!band.contains(m_frequency)) {
        setFrequency(band.start);
    }
    if (band.id == QStringLiteral("hamhf")) {
        setMode(conventionalSideband(m_frequency));
    } else {
        setMode(band.mode);
    }
    setBandwidth(band.bandwidth);
    if (m_activity == Activity::idle && !m_devices.empty()) {
        listen();
    }
}

void RadioEngine::tune(double x) {
    if (!std::isfinite(x)) {
        return;
    }
    double t = viewStart() + viewSpan() * x;
    if (const ListenPreset* band = Presets::preset(t)) {
        t = band->snap(t);
    } else {
        double stepHz = channelStep();
        t = stepHz * std::round(t / stepHz);
    }
    setFrequency(t);
}

void RadioEngine::step(int channels) {
    setFrequency(m_frequency + channels * channelStep());
}

void RadioEngine::stepBy(double hz) {
    setFrequency(m_frequency + hz);
}

void RadioEngine::setViewWidth(ViewWidth width) {
    if (width == m_viewWidth) {
        return;
    }
    if (m_activity == Activity::listening) {
        stop();
        setViewWidthValue(width);
        updateSpurs();
        listen();
    } else {
        setViewWidthValue(width);
        updateSpurs();
    }
}

// ---- zoom ----

namespace {
spectrum_view::Capture captureOf(double rateSps, double centre, double frequency, double zoom) {
    return spectrum_view::Capture{rateSps, centre, frequency, zoom};
}
}  // namespace

double RadioEngine::viewSpan() const {
    return spectrum_view::viewSpan(captureOf(sampleRate(), m_centerFrequency, m_frequency, m_zoom));
}

double RadioEngine::viewStart() const {
    return spectrum_view::viewStart(
        captureOf(sampleRate(), m_centerFrequency, m_frequency, m_zoom));
}

bool RadioEngine::canZoomIn() const {
    return spectrum_view::canZoomIn(m_zoom);
}

bool RadioEngine::canZoomOut() const {
    return spectrum_view::canZoomOut(m_zoom);
}

std::span<const float> RadioEngine::viewSlice(std::span<const float> spectrum) const {
    return spectrum_view::viewSlice(captureOf(sampleRate(), m_centerFrequency, m_frequency, m_zoom),
                                    spectrum);
}

void RadioEngine::setZoom(double zoom) {
    bool changed = zoom != m_zoom;
    m_zoom = zoom;
    Q_EMIT zoomChanged();
    if (changed) {
        m_waterfall.clear();
        ++m_waterfallRevision;
        Q_EMIT waterfallRevisionChanged();
    }
}

void RadioEngine::zoomIn() {
    double next = spectrum_view::zoomedIn(m_zoom);
    if (next != m_zoom) {
        setZoom(next);
    }
}

void RadioEngine::zoomOut() {
    double next = spectrum_view::zoomedOut(m_zoom);
    if (next != m_zoom) {
        setZoom(next);
    }
}

void RadioEngine::resetZoom() {
    setZoom(1.0);
}
