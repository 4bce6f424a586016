// SPDX-License-Identifier: MIT
// The radio engine's insides as its tests see them: the receiver it holds open, the DSP worker,
// whether the scanner's and the tracker's threads exist and run, the hot-plug monitor; and a
// poll or a spectrum frame made to happen now instead of on the timer or the DSP thread.
// Header-only, for tests and benchmarks that link the engine.
#pragma once

#include <utility>
#include <vector>

#include "core/engine/dsp_worker.h"
#include "core/engine/radio_engine.h"
#include "core/scanner/scanner.h"
#include "core/signal/audio_output.h"
#include "msi2500.h"

class RadioEngineTestAccess {
public:
    explicit RadioEngineTestAccess(RadioEngine& engine) : m_engine(engine) {}

    // The receiver currently open; null while none is.
    msi_device_t* device() const { return m_engine.m_dev; }
    DSPWorker& dsp() const { return *m_engine.m_dsp; }
    bool hasScanner() const { return m_engine.m_scanner != nullptr; }
    bool hasTracker() const { return m_engine.m_tracker != nullptr; }
    bool scannerRunning() const { return m_engine.m_scanner && m_engine.m_scanner->isRunning(); }
    bool trackerRunning() const { return m_engine.m_tracker && m_engine.m_tracker->isRunning(); }
    bool hasPlugMonitor() const { return m_engine.m_plugMonitor != nullptr; }
    // The sound output of listening and replay.
    const AudioOutput& audio() const { return *m_engine.m_audio; }

    // Runs one poll now (the timer does it every 0.25 s while an activity runs).
    void pollNow() const { m_engine.poll(); }
    // Handles a spectrum frame of the current run as if the DSP thread had sent it.
    void deliverFrameNow(std::vector<float> spectrum, float channelPower) const {
        m_engine.handleFrame(m_engine.m_dsp->generation(), std::move(spectrum), channelPower);
    }
    // Handles a frame made by run `run` (DSPWorker::generation), as the engine's own hand-over
    // from the DSP thread does once the frame reaches the main thread.
    void deliverFrameOf(quint64 run, std::vector<float> spectrum, float channelPower) const {
        m_engine.handleFrame(run, std::move(spectrum), channelPower);
    }

    // What the DSP thread's RDS decoder and the scanner's thread would publish, without a station
    // or a sweep on the air. The engine's next poll or scan update replaces them.
    void showRds(const RDSInfo& info) const { m_engine.setRds(info); }
    void showScanProgress(std::vector<ActiveSignal> signals, int sweepsDone, double hopHz) const {
        m_engine.m_scanSignals = std::move(signals);
        m_engine.m_scanSweeps = sweepsDone;
        m_engine.m_scanHop = hopHz;
        Q_EMIT m_engine.scanSignalsChanged();
        Q_EMIT m_engine.scanSweepsChanged();
        Q_EMIT m_engine.scanHopChanged();
    }

private:
    RadioEngine& m_engine;
};
