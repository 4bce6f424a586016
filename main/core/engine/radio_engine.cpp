// SPDX-License-Identifier: MIT
#include "core/engine/radio_engine.h"

#include <algorithm>
#include <cmath>

#include <QTimer>

#include "core/common/queued_call.h"
#include "core/engine/dsp_worker.h"
#include "core/engine/engine_preferences.h"
#include "core/engine/tuning.h"
#include "core/library/file_feeder.h"
#include "core/platform/audio_backend.h"
#include "core/radio/band_conventions.h"
#include "core/scanner/activity_log.h"
#include "core/scanner/scanner.h"
#include "core/signal/audio_output.h"

namespace {

const QString kListening = QStringLiteral("Listening");

constexpr int kPollMs = 250;
constexpr int kSpectrumBins = 4096;

}  // namespace

// ---- construction and teardown ----

RadioEngine::RadioEngine(QObject* parent) : RadioEngine(Environment{}, parent) {}

RadioEngine::RadioEngine(Environment environment, QObject* parent)
    : QObject(parent), m_ringFloats(environment.ringFloats), m_now(std::move(environment.now)) {
    m_scanPresetIDs = {QStringLiteral("fm"),  QStringLiteral("air"),    QStringLiteral("marine"),
                       QStringLiteral("pmr"), QStringLiteral("vhfbiz"), QStringLiteral("ham2m")};
    m_audioSettings = AudioSettings::flat;
    if (auto stored = EnginePreferences::audioSettings()) {
        if (auto decoded = decodeAudioSettings(stored->dump())) {
            m_audioSettings = *decoded;
        }
    }
    m_transcribeClips = EnginePreferences::transcribeClips();

    uint32_t filters[8] = {};
    int count = msi_list_bandwidths(filters, 8);
    for (int i = 0; i < std::min(count, 8); ++i) {
        m_filtersHz.push_back(static_cast<double>(filters[i]));
    }

    m_audio = std::make_unique<AudioOutput>(100, std::move(environment.audioBackend));
    m_audio->setFailureHandler([this](uint64_t run, const QString& message) {
        // The audio thread: only hop. The task is dropped once the engine is gone.
        queuedCall(this, [this, run, message] { handleAudioLoss(run, message); });
    });
    m_dsp = std::make_unique<DSPWorker>(nullptr);
    m_dsp->setOnFrame([this](const DSPWorker::Frame& frame) {
        // DSP thread: only capture and hop. The queued task is dropped when the engine is gone;
        // the generation tells frames of an earlier run apart.
        queuedCall(this, [this, run = frame.generation, spectrum = frame.spectrum,
                          power = frame.channelPower]() mutable {
            handleFrame(run, std::move(spectrum), power);
        });
    });

    refreshDevices();
    if (environment.startPlugMonitor) {
        startPlugMonitor();
    }
    if (auto settings = Settings::load()) {
        apply(*settings);
    }
    m_dsp->setAudio(m_audioSettings);

    // The view moves when the tuned frequency (at a zoom), the tuner centre or the capture width
    // changes; the rows follow at once rather than when the next frame arrives.
    // A zoom clears the rows itself.
    for (auto changed : {&RadioEngine::frequencyChanged, &RadioEngine::centerFrequencyChanged,
                         &RadioEngine::viewWidthChanged}) {
        connect(this, changed, this, &RadioEngine::followViewInWaterfall);
    }
    followViewInWaterfall();
}

RadioEngine::~RadioEngine() {
    // Every thread that touches the ring ends before the ring goes: the activity's own threads
    // through stop(), then the workers themselves in case one was left running.
    bool wasListening = m_activity == Activity::listening;
    stop();
    if (!wasListening) {
        save();
    }
    if (m_activityLog) {
        m_activityLog->save();
    }
    if (m_plugMonitor) {
        msi_monitor_stop(m_plugMonitor);
        m_plugMonitor = nullptr;
    }
    m_dsp->setOnFrame({});
    m_dsp->stop();
    if (m_feeder) {
        m_feeder->stop();
        m_feeder.reset();
    }
    if (m_scanner) {
        m_scanner->stop();
    }
    if (m_tracker) {
        m_tracker->stop();
    }
    closeDevice();
    m_audio->stop();
    m_tracker.reset();
    m_scanner.reset();
    m_dsp.reset();
    m_audio.reset();
}

QDateTime RadioEngine::now() const {
    return m_now ? m_now() : QDateTime::currentDateTime();
}

// ---- plain published stores ----

void RadioEngine::setActivity(Activity activity) {
    m_activity = activity;
    Q_EMIT activityChanged();
}

void RadioEngine::setStatus(const QString& status) {
    m_status = status;
    Q_EMIT statusChanged();
}

void RadioEngine::setAudioFailure(const std::optional<QString>& failure) {
    m_audioFailure = failure;
    Q_EMIT audioFailureChanged();
}

void RadioEngine::setDevices(std::vector<msi_device_info_t> devices) {
    m_devices = std::move(devices);
    Q_EMIT devicesChanged();
}

void RadioEngine::setCenterFrequency(double hz) {
    m_centerFrequency = hz;
    Q_EMIT centerFrequencyChanged();
}

void RadioEngine::setRecordingIQ(bool on) {
    m_recordingIQ = on;
    Q_EMIT recordingIQChanged();
}

void RadioEngine::setRecordingAudio(bool on) {
    m_recordingAudio = on;
    Q_EMIT recordingAudioChanged();
}

void RadioEngine::setRds(const RDSInfo& info) {
    m_rds = info;
    Q_EMIT rdsChanged();
}

void RadioEngine::setViewWidthValue(ViewWidth width) {
    m_viewWidth = width;
    Q_EMIT viewWidthChanged();
}

void RadioEngine::setLastCalibration(const std::optional<Calibration>& calibration) {
    m_lastCalibration = calibration;
    Q_EMIT lastCalibrationChanged();
}

void RadioEngine::setReplaying(const std::optional<Recording>& recording) {
    m_replaying = recording;
    Q_EMIT replayingChanged();
}

void RadioEngine::setReplayPosition(double seconds) {
    m_replayPosition = seconds;
    Q_EMIT replayPositionChanged();
}

void RadioEngine::setReplayPaused(bool paused) {
    m_replayPaused = paused;
    Q_EMIT replayPausedChanged();
}

void RadioEngine::setClipsThisSession(int count) {
    m_clipsThisSession = count;
    Q_EMIT clipsThisSessionChanged();
}

// ---- settings restore and save ----

void RadioEngine::apply(const Settings& settings) {
    setFrequency(settings.frequency);
    setMode(settings.mode);
    setBandwidth(settings.bandwidth);
    setGain(settings.gain);
    setAutoGain(settings.autoGain.value_or(true));
    setLastCalibration(settings.calibration);
    setPpm(settings.ppm);
    setVolume(settings.volume);
    if (settings.squelch > 0) {
        setSquelchOn(true);
        setSquelchLevel(settings.squelch);
    }
    setViewWidthValue(viewWidthFromRate(settings.sampleRate).value_or(ViewWidth::narrow));
    setNarrowFilter(settings.narrowFilter.value_or(false));
}

void RadioEngine::save() {
    Settings settings;
    settings.frequency = m_frequency;
    settings.mode = m_mode;
    settings.bandwidth = m_bandwidth;
    settings.gain = m_gain;
    settings.autoGain = m_autoGain;
    settings.calibration = m_lastCalibration;
    settings.ppm = m_ppm;
    settings.volume = m_volume;
    settings.squelch = m_squelchOn ? m_squelchLevel : -1.0;
    settings.sampleRate = captureRate(m_viewWidth);
    settings.narrowFilter = m_narrowFilter;
    settings.save();
}

// ---- devices and hot-plug ----

void RadioEngine::refreshDevices() {
    std::vector<msi_device_info_t> buffer(kMaxDevices);
    int found = msi_list_devices(buffer.data(), kMaxDevices);
    buffer.resize(found > 0 ? std::min(found, kMaxDevices) : 0);
    setDevices(std::move(buffer));
    if (m_activity == Activity::idle) {
        setStatus(m_devices.empty() ? QStringLiteral("Plug in your receiver")
                                    : QStringLiteral("Ready"));
    }
}

void RadioEngine::startPlugMonitor() {
    msi_monitor_t* handle = nullptr;
    if (msi_monitor_start(&handle, &RadioEngine::hotplugCallback, this) == MSI_OK) {
        m_plugMonitor = handle;
    }
}

void RadioEngine::hotplugCallback(int arrived, const msi_device_info_t*, void* user) {
    if (user == nullptr) {
        return;
    }
    auto* engine = static_cast<RadioEngine*>(user);
    // The monitor is stopped in the engine's teardown, so the engine outlives this call.
    queuedCall(engine, [engine, arrived] { engine->handleHotplug(arrived); });
}

void RadioEngine::handleHotplug(int arrived) {
    refreshDevices();
    if (arrived == 0 && m_dev != nullptr) {
        poll();
    }
}

// ---- opening, streaming, closing ----

msi_device_t* RadioEngine::openDevice(double rateSps) {
    msi_device_t* handle = nullptr;
    int result = msi_open(&handle, 0);
    if (result == MSI_ERR_ACCESS) {
        setStatus(QStringLiteral("The receiver is in use by another app"));
        return nullptr;
    }
    if (result != MSI_OK || handle == nullptr) {
        setStatus(QStringLiteral("Can't open the receiver (%1)")
                      .arg(QString::fromUtf8(msi_strerror(result))));
        return nullptr;
    }
    msi_set_sample_rate(handle, static_cast<uint32_t>(tuning::driverHz(rateSps)));
    msi_set_ppm(handle, m_ppm);
    msi_set_iq_correction(handle, 1);
    msi_set_gain(handle, tuning::driverGainDb(m_gain));
    return handle;
}

bool RadioEngine::ensureRing() {
    if (m_ring) {
        return true;
    }
    m_ring.reset(td_ring_create(m_ringFloats));
    if (!m_ring) {
        setStatus(QStringLiteral("Not enough memory to receive"));
        return false;
    }
    m_dsp->setRing(m_ring.get());
    return true;
}

bool RadioEngine::startStream(msi_device_t* handle) {
    if (!ensureRing()) {
        return false;
    }
    td_ring_reset(m_ring.get());
    clearRunStats();
    Q_EMIT statsChanged();
    int result = msi_start_rx(handle, td_ring_rx_callback, m_ring.get());
    if (result == MSI_OK) {
        return true;
    }
    setStatus(QStringLiteral("Couldn't start: ") + QString::fromUtf8(msi_strerror(result)));
    return false;
}

void RadioEngine::closeDevice() {
    stopMonitor();
    if (m_dev != nullptr) {
        msi_stop_rx(m_dev);
        msi_close(m_dev);
        m_dev = nullptr;
    }
    clearRunStats();
}

void RadioEngine::clearRunStats() {
    // The counters belong to one stream: no later run (a replay included) shows what it lost.
    // Whoever reads them learns of the change with the activity's.
    m_stats = msi_stats_t{};
    m_driverStats = msi_stats_t{};
    m_lostBeforeRestarts = 0;
}

void RadioEngine::startMonitor() {
    stopMonitor();
    m_monitor = new QTimer(this);
    m_monitor->setInterval(kPollMs);
    connect(m_monitor, &QTimer::timeout, this, [this] { poll(); });
    m_monitor->start();
}

void RadioEngine::stopMonitor() {
    if (m_monitor != nullptr) {
        m_monitor->stop();
        m_monitor->deleteLater();
        m_monitor = nullptr;
    }
}

// ---- listening ----

QString RadioEngine::listeningStatus() const {
    // A run whose sound output did not start keeps saying so: the user hears nothing.
    return m_audioFailure ? QStringLiteral("Audio: ") + *m_audioFailure : kListening;
}

QString RadioEngine::runningStatus() const {
    if (m_activity == Activity::replaying && !m_audioFailure) {
        return QStringLiteral("Replaying ") + (m_replaying ? m_replaying->title : QString());
    }
    return listeningStatus();
}

void RadioEngine::handleAudioLoss(uint64_t run, const QString& message) {
    // A report of an earlier run (stopped, or restarted since) says nothing about this one.
    if (run != m_audio->run() || !m_audio->isRunning()
        || (m_activity != Activity::listening && m_activity != Activity::replaying)) {
        return;
    }
    m_audio->stop();
    // The first reason stays: it says what happened; a retry that fails only finds it still so.
    if (!m_audioFailure) {
        setAudioFailure(message);
    }
    m_audioRetry.start();
    setStatus(runningStatus());
}

void RadioEngine::retryAudio() {
    if (!m_audioFailure
        || (m_activity != Activity::listening && m_activity != Activity::replaying)) {
        return;
    }
    // A retry under way: sound plays once the device takes it; a failure stops the output again
    // (handleAudioLoss) and the next retry waits its turn.
    if (m_audio->isRunning()) {
        if (m_audio->hasPlayed()) {
            setAudioFailure(std::nullopt);
            setStatus(runningStatus());
        }
        return;
    }
    if (m_audioRetry.isValid() && m_audioRetry.elapsed() < kAudioRetryMs) {
        return;
    }
    // The DSP thread goes on pushing meanwhile: restart() leaves the ring to the output, which
    // drops what gathered while there was no sound. It returns at once; the output opens on a
    // thread of its own.
    if (!m_audio->restart()) {
        // The first reason stays: it says what happened; a retry only finds it still so.
        m_audioRetry.start();
    }
}

void RadioEngine::listen() {
    if (m_activity == Activity::scanning || m_activity == Activity::tracking) {
        stop();
    }
    if (m_activity != Activity::idle) {
        return;
    }
    double rateSps = captureRate(m_viewWidth);
    msi_device_t* handle = openDevice(rateSps);
    if (handle == nullptr) {
        return;
    }
    m_dev = handle;
    // A pilot's phase does not carry across a restart of the stream: the poll measures afresh.
    endPilotMeasurement();
    retuneCenter(true);
    msi_set_frequency(handle,
                      tuning::driverHz(std::max(m_centerFrequency, tuning::kLowestCenterHz)));
    m_dsp->configure(rateSps, m_mode, m_bandwidth, m_frequency - m_centerFrequency,
                     static_cast<float>(m_volume), squelchDB());
    m_audioFailure.reset();
    QString audioError;
    if (!m_audio->start(&audioError)) {
        m_audioFailure = audioError;
        setStatus(listeningStatus());
    }
    if (!startStream(handle)) {
        m_audio->stop();
        closeDevice();
        m_audioFailure.reset();
        return;
    }
    m_dsp->start(m_audio.get());
    setActivity(Activity::listening);
    setAudioFailure(m_audioFailure);
    m_audioRetry.start();
    applyGain();
    applyFilter();
    m_pilot.calibratedThisRun = false;
    setStatus(listeningStatus());
    startMonitor();
}

void RadioEngine::listen(double frequency, const QString& presetID, DemodMode mode) {
    if (m_activity == Activity::scanning) {
        stopScan();
    }
    setMode(mode);
    const ListenPreset* preset = Presets::byID(presetID);
    setBandwidth(preset ? preset->bandwidth : mode.defaultBandwidth());
    setFrequency(frequency);
    listen();
}

void RadioEngine::listen(const ActiveSignal& signal) {
    listen(signal.frequency, signal.presetID, signal.mode);
}

void RadioEngine::listen(const ChannelActivity& channel) {
    listen(channel.frequency, channel.presetID, channel.mode);
}

void RadioEngine::toggle() {
    if (m_activity == Activity::listening) {
        stop();
    } else {
        listen();
    }
}

void RadioEngine::stop() {
    switch (m_activity) {
        case Activity::idle:
            return;
        case Activity::scanning:
            stopScan();
            return;
        case Activity::tracking:
            stopAircraft();
            return;
        case Activity::replaying:
            stopReplay();
            return;
        case Activity::listening:
            m_dsp->stop();
            endPilotMeasurement();
            m_audio->stop();
            if (m_recordingIQ) {
                toggleBandRecording();
            }
            if (m_recordingAudio) {
                toggleAudioRecording();
            }
            closeDevice();
            setActivity(Activity::idle);
            setAudioFailure(std::nullopt);
            clearLiveReadings();
            setStatus(QStringLiteral("Stopped"));
            save();
            return;
    }
}

// ---- the poll ----

void RadioEngine::poll() {
    // Only the DSP chain decodes RDS, and it runs only while listening or replaying: the decoder
    // still holds the last station of a run while a scan or an aircraft watch polls.
    RDSInfo info;
    if (m_mode == DemodMode::wfm
        && (m_activity == Activity::listening || m_activity == Activity::replaying)) {
        info = m_dsp->rds().current();
    }
    if (info != m_rds) {
        setRds(info);
        if (info.stationName && m_activity == Activity::listening && m_activityLog) {
            m_activityLog->nameStation(m_frequency, *info.stationName);
        }
    }
    retryAudio();
    if (m_dev == nullptr) {
        return;
    }
    msi_stats_t stats{};
    msi_get_stats(m_dev, &stats);
    if (stats.samples_lost < m_driverStats.samples_lost
        || stats.gap_events < m_driverStats.gap_events) {
        m_lostBeforeRestarts += m_driverStats.samples_lost;
    }
    m_driverStats = stats;
    stats.samples_lost += m_lostBeforeRestarts;
    m_stats = stats;
    Q_EMIT statsChanged();
    if (m_activity == Activity::listening && m_autoGain) {
        double g = msi_get_gain(m_dev);
        if (g != m_gain) {
            m_syncingGain = true;
            setGain(g);
            m_syncingGain = false;
        }
    }
    if (m_activity == Activity::listening) {
        updatePilotCalibration();
    }
    if (m_activity == Activity::scanning && m_scanner) {
        pullScanResults(*m_scanner);
    } else if (m_activity == Activity::tracking && m_tracker) {
        pullAircraft(*m_tracker);
    }
    if (m_dev == nullptr) {
        return;
    }
    switch (msi_get_state(m_dev)) {
        case MSI_STATE_RESTARTING:
            setStatus(QStringLiteral("Reconnecting to the receiver..."));
            break;
        case MSI_STATE_FAILED:
            stop();
            setStatus(QStringLiteral("The receiver stopped sending data"));
            break;
        case MSI_STATE_DISCONNECTED:
            stop();
            refreshDevices();
            setStatus(QStringLiteral("Receiver unplugged"));
            break;
        default:
            if (m_activity == Activity::scanning) {
                setStatus(QStringLiteral("Scanning"));
            } else if (m_activity == Activity::tracking) {
                setStatus(QStringLiteral("Watching for aircraft on 1090 MHz"));
            } else {
                setStatus(listeningStatus());
            }
            break;
    }
}

void RadioEngine::clearLiveReadings() {
    m_signalDB = kNoSignalDb;
    Q_EMIT signalDBChanged();
    if (m_rds != RDSInfo{}) {
        setRds(RDSInfo{});
    }
}

// ---- spectrum frames ----

void RadioEngine::handleFrame(quint64 run, std::vector<float> spectrum, float channelPower) {
    if (run != m_dsp->generation()
        || (m_activity != Activity::listening && m_activity != Activity::replaying)) {
        return;
    }
    m_spectrum = std::move(spectrum);
    Q_EMIT spectrumChanged();
    m_signalDB = channelPower;
    Q_EMIT signalDBChanged();

    // Inside a narrow IF filter only the middle 80 % of its passband carries unshaped noise.
    std::optional<double> passband;
    auto plan = narrowPlan();
    if (plan && m_activity == Activity::listening) {
        passband = plan->filterHz * 0.8 / sampleRate();
    }
    if (auto median = noise_floor::frameMedian(m_spectrum, passband)) {
        m_floorEstimate = noise_floor::next(m_floorEstimate, *median, m_gain);
        Q_EMIT noiseFloorChanged();
        if (m_squelchOn) {
            m_dsp->setSquelch(squelchDB());
        }
    }
    m_waterfall.setFloorDb(m_floorEstimate.floorDb - 4.0f);
    m_waterfall.setCeilDb(m_floorEstimate.floorDb + 40.0f);
    followViewInWaterfall();
    auto slice = viewSlice(m_spectrum);
    std::vector<float> row(slice.begin(), slice.end());
    m_waterfall.push(row);
    ++m_waterfallRevision;
    Q_EMIT waterfallRevisionChanged();
}

void RadioEngine::followViewInWaterfall() {
    // A scan or the aircraft watch runs at its own rate and draws no waterfall: the rows wait for
    // the next listen or replay to judge them against.
    if (m_activity != Activity::idle && m_activity != Activity::listening
        && m_activity != Activity::replaying) {
        return;
    }
    if (m_waterfall.follow(viewStart(), viewSpan())) {
        ++m_waterfallRevision;
        Q_EMIT waterfallRevisionChanged();
    }
}

float RadioEngine::squelchDB() const {
    if (!m_squelchOn) {
        return -200.0f;
    }
    // The floor is per spectrum bin: a replay's bins are its own rate / 4096 wide.
    double rateSps = m_activity == Activity::replaying ? m_replayRate : captureRate(m_viewWidth);
    float binWidth = static_cast<float>(rateSps / kSpectrumBins);
    return m_floorEstimate.floorDb + 10.0f * std::log10(static_cast<float>(m_bandwidth) / binWidth)
           + static_cast<float>(m_squelchLevel);
}

void RadioEngine::updateSpurs() {
    const double ref = kReferenceClockHz * (1.0 + m_ppm * 1e-6);
    const double half = sampleRate() / 2.0;
    std::vector<double> spurs;
    if (std::isfinite(ref) && ref > 0 && std::isfinite(m_centerFrequency) && std::isfinite(half)) {
        // A band of width w holds at most w / ref + 1 harmonics. Bounding the walk by that also
        // ends it where k no longer steps (a centre around 1e300 from a file's metadata).
        const double most = std::floor(2.0 * half / ref) + 1.0;
        double k = std::max(std::ceil((m_centerFrequency - half) / ref), 1.0);
        for (double n = 0; n < most && k * ref <= m_centerFrequency + half; n += 1.0, k += 1.0) {
            spurs.push_back(k * ref);
            if (k + 1.0 == k) {
                break;
            }
        }
    }
    m_spurs = std::move(spurs);
    Q_EMIT spursChanged();
}

double RadioEngine::sampleRate() const {
    if (m_activity == Activity::replaying) {
        return m_replayRate;
    }
    if (m_activity == Activity::scanning) {
        return Scanner::sampleRate();
    }
    return captureRate(m_viewWidth);
}
