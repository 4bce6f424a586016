// SPDX-License-Identifier: MIT
#pragma once

// A scan of an emulated scene on a clock of its own. Each hop renders what the emulated receiver
// would sample there at that moment of scene time, the scanner analyses it as its scan thread
// does, and each finished sweep goes to an activity log whose clock is the scene's. Nothing waits
// on the real clock: minutes of scanning take seconds, and a busy machine changes nothing of what
// is heard.

#include <algorithm>
#include <complex>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QDir>
#include <QString>
#include <QStringList>

#include "core/platform/notifier.h"
#include "core/scanner/activity_log.h"
#include "core/scanner/scanner.h"
#include "msi_emulator.h"
#include "scanner_fixtures.h"
#include "scanner_fixtures_scan.h"

namespace scannertest {

// A notifier that posts nowhere: alerts are not what these scans look at.
class SilentNotifier : public Notifier {
public:
    void requestPermission() override {}
    void post(const QString&, const QString&, double) override {}
};

class SceneScan {
public:
    // Scene time of one hop: the retune and the settle hold before its samples, then the
    // samples of its frames, then the analysis. About 36 ms a hop in all, as the scan of the
    // emulated receiver takes (83 sweeps of 20 hops in a minute).
    static constexpr double kSettleS = 0.012;
    static constexpr double kAnalysisS = 0.006;
    // The gain a scan runs at with automatic gain (RadioEngine::kScanGainDb), at which the scene
    // files give their levels.
    static constexpr double kGainDb = 60;
    // Scene time when the scan starts: every keyed channel is well into its pattern.
    static constexpr double kStartS = 1.0;

    // gainDb: the receiver's gain; what it drives past full scale is cut there, as the receiver's
    // converter does.
    SceneScan(msiemu::Scene scene, const QStringList& bands, const QString& logPath,
              double gainDb = kGainDb)
        : m_scene(std::move(scene)),
          m_gainDb(gainDb),
          m_origin(at("2026-03-02T10:00:00Z")),
          m_scanner(defaultConfig(), [this] { return dateAt(m_t); }),
          m_log(logPath,
                ActivityEnvironment{[this] { return dateAt(m_t); }, QTimeZone(0), countingIds()},
                std::make_unique<SilentNotifier>()) {
        m_scanner.plan(presets(bands));
        m_scanner.onSweep = [this](const SweepReport& report) { m_log.record(report); };
        const auto n = static_cast<size_t>(m_scanner.fftSize());
        m_iq.resize(Scanner::kAverages * n);
    }

    // Sweeps until `seconds` more of scene time have passed (the sweep under way is finished).
    void run(double seconds) {
        const double until = m_t + seconds;
        while (m_t < until) {
            sweep();
        }
    }

    double sceneSeconds() const { return m_t; }
    Timestamp dateAt(double sceneSeconds) const { return addSeconds(m_origin, sceneSeconds); }
    double sceneSecondsAt(Timestamp t) const { return secondsBetween(m_origin, t); }
    int sweeps() const { return m_sweeps; }

    Scanner& scanner() { return m_scanner; }
    ActivityLog& log() { return m_log; }

private:
    // A sweep as the scan thread makes it, the scene's time passing hop by hop.
    void sweep() {
        ScanWorker::Client& driver = m_scanner.sweepDriver();
        const double rate = m_scanner.config().sampleRate;
        for (double centre : driver.beginSweep()) {
            driver.hopTuned(std::trunc(centre));
            m_t += kSettleS;
            std::fill(m_iq.begin(), m_iq.end(), std::complex<float>{});
            msiemu::renderScene(m_scene, m_t, rate, std::trunc(centre), m_gainDb, m_iq.data(),
                                m_iq.size());
            for (std::complex<float>& v : m_iq) {
                v = {std::clamp(v.real(), -1.0f, kTop), std::clamp(v.imag(), -1.0f, kTop)};
            }
            m_t += static_cast<double>(m_iq.size()) / rate;
            driver.analyseHop(reinterpret_cast<const float*>(m_iq.data()), Scanner::kAverages,
                              centre);
            m_t += kAnalysisS;
        }
        driver.finishSweep();  // to the log, through onSweep
        ++m_sweeps;
    }

    // The converter's largest value (14 bits), full scale being 1.
    static constexpr float kTop = 8191.0f / 8192.0f;

    msiemu::Scene m_scene;
    double m_gainDb;
    Timestamp m_origin;
    double m_t = kStartS;
    Scanner m_scanner;
    ActivityLog m_log;
    std::vector<std::complex<float>> m_iq;
    int m_sweeps = 0;
};

}  // namespace scannertest
