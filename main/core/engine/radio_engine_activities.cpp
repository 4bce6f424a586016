// SPDX-License-Identifier: MIT
// Scanning, the aircraft watch and the replay of band recordings.
#include <algorithm>

#include <QFileInfo>
#include <QPointer>

#include "core/common/queued_call.h"
#include "core/engine/dsp_worker.h"
#include "core/engine/radio_engine.h"
#include "core/library/file_feeder.h"
#include "core/library/iq_format.h"
#include "core/library/iq_import.h"
#include "core/library/recording_ports.h"
#include "core/scanner/activity_log.h"
#include "core/scanner/scanner.h"
#include "core/signal/audio_output.h"

namespace {
// The aircraft watch's fixed tuner gain (dB): Mode S bursts are short and the AGC too slow.
constexpr int32_t kAircraftGainDb = 80;
}  // namespace

// ---- scanning ----

void RadioEngine::toggleScan() {
    if (m_activity == Activity::scanning) {
        stopScan();
    } else {
        startScan();
    }
}

static std::vector<ListenPreset> presetsFor(const std::set<QString>& ids) {
    std::vector<ListenPreset> chosen;
    for (const ListenPreset& p : Presets::all()) {
        if (ids.count(p.id) != 0) {
            chosen.push_back(p);
        }
    }
    return chosen;
}

void RadioEngine::startScan() {
    if (m_activity == Activity::listening || m_activity == Activity::tracking) {
        stop();
    }
    if (m_activity != Activity::idle) {
        return;
    }
    msi_device_t* handle = openDevice(Scanner::sampleRate());
    if (handle == nullptr) {
        return;
    }
    m_dev = handle;
    msi_set_gain(handle, scanGainDb());
    std::unique_ptr<Scanner> fresh;
    Scanner* scanner = m_scanner.get();
    if (scanner == nullptr) {
        fresh = std::make_unique<Scanner>();
        scanner = fresh.get();
    }
    if (!ensureRing()) {
        closeDevice();
        return;
    }
    scanner->attach(handle, m_ring.get());
    scanner->threshold.store(static_cast<float>(m_scanThreshold));
    QPointer<RadioEngine> self(this);
    scanner->onSweep = [self](const SweepReport& report) {
        QObject* context = self.data();
        if (context == nullptr) {
            return;
        }
        queuedCall(context, [self, report] {
            if (self && self->m_activityLog) {
                self->m_activityLog->record(report);
            }
        });
    };
    scanner->plan(presetsFor(m_scanPresetIDs));
    if (!startStream(handle)) {
        closeDevice();
        return;
    }
    if (!scanner->start()) {
        // As a stream that does not start: back to idle, and the status says so.
        closeDevice();
        setStatus(QStringLiteral("Couldn't start the scan"));
        return;
    }
    if (fresh) {
        m_scanner = std::move(fresh);
    }
    if (m_scanOverloaded) {
        m_scanOverloaded = false;
        Q_EMIT scanOverloadedChanged();
    }
    setActivity(Activity::scanning);
    setStatus(QStringLiteral("Scanning"));
    startMonitor();
}

void RadioEngine::stopScan() {
    if (m_activity != Activity::scanning) {
        return;
    }
    if (m_scanner) {
        m_scanner->stop();
        pullScanResults(*m_scanner);
    }
    closeDevice();
    setActivity(Activity::idle);
    // A stopped scan starts again from "Start scan", as a stopped watch does: nothing waits to
    // be resumed.
    setStatus(QStringLiteral("Stopped"));
    // The minute since the last timed save goes to the file now, through that save's own path:
    // queued behind the sweeps the scan thread handed over before it ended, so they are in it.
    queuedCall(this, [this] {
        if (m_activityLog) {
            m_activityLog->save();
        }
    });
}

void RadioEngine::updateScanPlan() {
    if (m_scanner) {
        m_scanner->plan(presetsFor(m_scanPresetIDs));
    }
}

void RadioEngine::clearScanLog() {
    if (m_scanner) {
        m_scanner->clear();
    }
    m_scanSignals.clear();
    Q_EMIT scanSignalsChanged();
}

void RadioEngine::pullScanResults(Scanner& scanner) {
    Scanner::Snapshot snap = scanner.snapshot();
    m_scanSignals = std::move(snap.activeSignals);
    Q_EMIT scanSignalsChanged();
    std::stable_sort(
        snap.panoramas.begin(), snap.panoramas.end(),
        [](const BandPanorama& a, const BandPanorama& b) { return a.range.lower < b.range.lower; });
    m_scanPanoramas = std::move(snap.panoramas);
    Q_EMIT scanPanoramasChanged();
    m_scanHop = snap.hop;
    Q_EMIT scanHopChanged();
    m_scanSweeps = snap.sweeps;
    Q_EMIT scanSweepsChanged();
    if (snap.clippedHops > 0 && !m_scanOverloaded) {
        m_scanOverloaded = true;
        Q_EMIT scanOverloadedChanged();
    }
}

// ---- aircraft ----

void RadioEngine::toggleAircraft() {
    if (m_activity == Activity::tracking) {
        stopAircraft();
    } else {
        startAircraft();
    }
}

void RadioEngine::startAircraft() {
    if (m_activity != Activity::idle) {
        stop();
    }
    if (m_activity != Activity::idle) {
        return;
    }
    msi_device_t* handle = openDevice(AircraftTracker::kSampleRate);
    if (handle == nullptr) {
        return;
    }
    m_dev = handle;
    msi_set_gain(handle, kAircraftGainDb);
    msi_set_frequency(handle, static_cast<uint64_t>(AircraftTracker::kFrequencyHz));
    std::unique_ptr<AircraftTracker> fresh;
    AircraftTracker* tracker = m_tracker.get();
    if (tracker == nullptr) {
        fresh = std::make_unique<AircraftTracker>();
        tracker = fresh.get();
    }
    if (!ensureRing()) {
        closeDevice();
        return;
    }
    tracker->setRing(m_ring.get());
    if (!startStream(handle)) {
        closeDevice();
        return;
    }
    if (fresh) {
        m_tracker = std::move(fresh);
    }
    m_tracker->start();
    setActivity(Activity::tracking);
    setStatus(QStringLiteral("Watching for aircraft on 1090 MHz"));
    startMonitor();
}

void RadioEngine::stopAircraft() {
    if (m_activity != Activity::tracking) {
        return;
    }
    if (m_tracker) {
        m_tracker->stop();
        pullAircraft(*m_tracker);
    }
    closeDevice();
    setActivity(Activity::idle);
    setStatus(QStringLiteral("Stopped"));
}

void RadioEngine::pullAircraft(AircraftTracker& tracker) {
    AircraftTracker::Snapshot snap = tracker.snapshot();
    std::stable_sort(snap.aircraft.begin(), snap.aircraft.end(),
                     [](const Aircraft& a, const Aircraft& b) { return a.lastSeen > b.lastSeen; });
    m_aircraft = std::move(snap.aircraft);
    Q_EMIT aircraftChanged();
    m_aircraftMessages = snap.messages;
    Q_EMIT aircraftMessagesChanged();
}

// ---- replay ----

void RadioEngine::replay(const Recording& recording) {
    if (recording.kind != Recording::Kind::band) {
        return;
    }
    stop();
    IQSource source = recording.iqSource();
    std::optional<double> playback = source.playbackRate();
    if (!playback) {
        setStatus(QStringLiteral("Sondrelix can't play a recording %1 wide")
                      .arg(formatSpan(source.sampleRate)));
        return;
    }
    if (!ensureRing()) {
        return;
    }
    td_ring_reset(m_ring.get());
    std::unique_ptr<FileFeeder> feeder = FileFeeder::create(source, m_ring.get());
    if (!feeder) {
        setStatus(QStringLiteral("Can't open the recording"));
        return;
    }
    m_replayRate = *playback;
    setCenterFrequency(recording.frequency);
    // The activity is replaying before the frequency moves, so the observer holds the channel
    // inside the file's band and leaves the file's centre where it is.
    feeder->setLoops(m_replayLoops);
    setReplayPaused(false);
    // The feeder reads from the top; until its first report the position must not show where an
    // earlier replay or seek left it, possibly beyond this file's end.
    setReplayPosition(0.0);
    setActivity(Activity::replaying);
    setReplaying(recording);
    if (std::abs(m_frequency - m_centerFrequency) > 0.5 * recording.sampleRate * 0.9) {
        setFrequency(m_centerFrequency + recording.sampleRate * 0.25);
    }
    m_dsp->configure(*playback, m_mode, m_bandwidth, m_frequency - m_centerFrequency,
                     static_cast<float>(m_volume), squelchDB());
    m_audioFailure.reset();
    QString audioError;
    if (!m_audio->start(&audioError)) {
        // As when listening: the replay goes on without sound, and the status says why.
        m_audioFailure = audioError;
    }
    m_dsp->start(m_audio.get());
    setAudioFailure(m_audioFailure);
    m_audioRetry.start();
    // Reports of an earlier file may still wait in the queue when this replay starts; the run
    // number tells them apart, as the generation does for spectrum frames.
    const quint64 run = ++m_replayRun;
    QPointer<RadioEngine> self(this);
    feeder->onProgress = [self, run](double seconds, bool finished) {
        QObject* context = self.data();
        if (context == nullptr) {
            return;
        }
        queuedCall(context, [self, run, seconds, finished] {
            if (!self || self->m_replayRun != run) {
                return;
            }
            self->setReplayPosition(seconds);
            if (finished) {
                self->stop();
            }
        });
    };
    feeder->start();
    m_feeder = std::move(feeder);
    setStatus(runningStatus());
    startMonitor();
    updateSpurs();
}

void RadioEngine::stopReplay() {
    if (m_feeder) {
        m_feeder->stop();
        m_feeder.reset();
    }
    m_dsp->stop();
    m_audio->stop();
    if (m_recordingAudio) {
        toggleAudioRecording();
    }
    stopMonitor();
    ++m_replayRun;
    setActivity(Activity::idle);
    setAudioFailure(std::nullopt);
    clearLiveReadings();
    setReplaying(std::nullopt);
    // A file recorded beyond the tuner's range held the channel there; bring it back within
    // reach before anything tunes the receiver to it.
    double tunable = allowedFrequency(m_frequency);
    if (tunable != m_frequency) {
        setFrequency(tunable);
    }
    setStatus(QStringLiteral("Replay finished"));
}

void RadioEngine::seekReplay(double seconds) {
    if (m_feeder) {
        m_feeder->seek(seconds);
    }
    setReplayPosition(seconds);
}

void RadioEngine::toggleReplayPause() {
    if (!m_feeder) {
        return;
    }
    setReplayPaused(!m_replayPaused);
    m_feeder->setPaused(m_replayPaused);
}

std::optional<QString> RadioEngine::openIQFile(const QString& path) {
    IQSource source;
    try {
        source = IQImport::open(path);
    } catch (const IQImport::Failure& failure) {
        return failure.message;
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
    if (!source.playbackRate()) {
        return QStringLiteral(
                   "This recording is %1 wide. Sondrelix plays recordings from 100 kHz to 12 MHz "
                   "wide.")
            .arg(formatSpan(source.sampleRate));
    }
    if (source.pairs() == 0) {
        return QStringLiteral("The recording is empty.");
    }
    QFileInfo data(source.url);
    Recording record;
    record.kind = Recording::Kind::band;
    record.trigger = Recording::Trigger::manual;
    record.fileName = data.fileName();
    record.title = QFileInfo(path).completeBaseName();
    record.frequency = source.center;
    record.mode = m_mode;
    if (const ListenPreset* band = Presets::preset(source.center)) {
        record.presetID = band->id;
    }
    QDateTime created = data.exists() ? data.birthTime() : QDateTime();
    record.started = created.isValid() ? created : now();
    record.duration = source.duration();
    record.bytes = data.exists() ? data.size() : 0;
    record.sampleRate = source.sampleRate;
    record.iqFormat = source.format;
    record.dataOffset = source.dataOffset;
    record.externalPath = data.absoluteFilePath();
    record.frequencyKnown = source.frequencyKnown;
    if (!source.frequencyKnown) {
        record.notes = QStringLiteral(
            "The file doesn't say what frequency it was recorded on, so the scale shows 100 MHz.");
    }
    if (m_library) {
        for (const Recording& existing : m_library->recordingItems()) {
            if (existing.externalPath == record.externalPath) {
                replay(existing);
                return std::nullopt;
            }
        }
        m_library->add(record);
    }
    replay(record);
    return std::nullopt;
}
