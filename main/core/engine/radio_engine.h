// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include "core/engine/channel_snr.h"
#include "core/engine/noise_floor.h"
#include "core/engine/pilot_calibration.h"
#include "core/engine/tuning.h"
#include "core/library/recording.h"
#include "core/radio/activity.h"
#include "core/radio/demod_mode.h"
#include "core/radio/presets.h"
#include "core/radio/radio_settings.h"
#include "core/radio/record_mode.h"
#include "core/radio/view_width.h"
#include "core/scanner/activity_records.h"
#include "core/scanner/scan_records.h"
#include "core/signal/aircraft_tracker.h"
#include "core/signal/audio_settings.h"
#include "core/signal/rds_decoder.h"
#include "core/signal/waterfall_buffer.h"
#include "msi2500.h"
#include "td_ring.h"

class ActivityLog;
class ClipTranscriber;
class RecordingLibrary;
class QTimer;
class AudioBackend;
class AudioOutput;
class DSPWorker;
class FileFeeder;
class Scanner;
struct FinishedClip;
struct RecordingFailure;

// The application's radio: owns the sample ring, the DSP worker, the audio output and the
// waterfall for its whole life, holds the receiver only while listening, scanning or watching
// aircraft, and publishes every setting and result the screens show.
//
// Threads: the main thread only. Work reported by other threads (spectrum frames, hot-plug events,
// sweeps, replay progress, finished clips) arrives as queued tasks that are dropped once the engine
// is gone. Every published property has a getter and a `<name>Changed` signal that fires on every
// assignment, changed or not.
class RadioEngine : public QObject {
    Q_OBJECT

public:
    using Calibration = ::Calibration;

    static constexpr std::array<double, 5> kZoomLevels{1.0, 2.0, 4.0, 8.0, 16.0};
    static constexpr size_t kRingFloats = 33'554'432;
    static constexpr int kMaxDevices = 8;
    // The clock correction's range (ppm), the driver's own.
    static constexpr double kMaxPpm = 200.0;
    // How often an output without sound is tried again while listening or replaying.
    static constexpr int kAudioRetryMs = 2000;
    // The receiver gain (dB) a scan runs at while the gain is automatic. The automatic gain
    // follows the one channel listened to: over a quiet channel it climbs past 90 dB, and a scan
    // at that gain drives the receiver past full scale on every strong band, where it hears
    // stations that are not on the air. The scenes' levels are given for this gain.
    static constexpr int kScanGainDb = 60;

    // What tests replace; the defaults are the platform's sound output and the system clock.
    struct Environment {
        std::unique_ptr<AudioBackend> audioBackend;  // null: the default output device
        std::function<QDateTime()> now;              // empty: the system clock
        bool startPlugMonitor = true;
        // The sample ring's size in floats. Zeroing 128 MiB takes about 5 s under
        // ThreadSanitizer, so the engine's tests take a smaller one.
        size_t ringFloats = kRingFloats;
    };

    explicit RadioEngine(QObject* parent = nullptr);
    explicit RadioEngine(Environment environment, QObject* parent = nullptr);
    // Stops every activity and worker thread, saves the settings and the activity log, stops the
    // hot-plug monitor, and only then destroys the sample ring.
    ~RadioEngine() override;

    // ---- published state (read) ----
    Activity activity() const { return m_activity; }
    QString status() const { return m_status; }
    const std::vector<msi_device_info_t>& devices() const { return m_devices; }
    const std::vector<float>& spectrum() const { return m_spectrum; }
    quint64 waterfallRevision() const { return m_waterfallRevision; }
    float signalDB() const { return m_signalDB; }
    float noiseFloor() const { return m_floorEstimate.floorDb; }
    // The receiver's counters of the current run, as of the last poll; zero from the run's start.
    // samples_lost counts the whole run, also what was lost before the stream restarted.
    msi_stats_t stats() const { return m_stats; }
    const std::vector<double>& spurs() const { return m_spurs; }
    bool recordingIQ() const { return m_recordingIQ; }
    bool recordingAudio() const { return m_recordingAudio; }
    double frequency() const { return m_frequency; }
    const RDSInfo& rds() const { return m_rds; }
    DemodMode mode() const { return m_mode; }
    double bandwidth() const { return m_bandwidth; }
    double gain() const { return m_gain; }
    bool autoGain() const { return m_autoGain; }
    bool narrowFilter() const { return m_narrowFilter; }
    const std::optional<Calibration>& lastCalibration() const { return m_lastCalibration; }
    double ppm() const { return m_ppm; }
    double volume() const { return m_volume; }
    bool squelchOn() const { return m_squelchOn; }
    double squelchLevel() const { return m_squelchLevel; }
    ViewWidth viewWidth() const { return m_viewWidth; }
    double spectrumAveraging() const { return m_spectrumAveraging; }
    const AudioSettings& audioSettings() const { return m_audioSettings; }
    double centerFrequency() const { return m_centerFrequency; }
    const std::set<QString>& scanPresetIDs() const { return m_scanPresetIDs; }
    const std::vector<ActiveSignal>& scanSignals() const { return m_scanSignals; }
    const std::vector<BandPanorama>& scanPanoramas() const { return m_scanPanoramas; }
    double scanHop() const { return m_scanHop; }
    int scanSweeps() const { return m_scanSweeps; }
    // Whether the scan under way has met a receiver driven past full scale: the hops it clipped
    // in observed nothing. Said once per scan; false again when the next scan starts.
    bool scanOverloaded() const { return m_scanOverloaded; }
    double scanThreshold() const { return m_scanThreshold; }
    const std::optional<Recording>& replaying() const { return m_replaying; }
    double replayPosition() const { return m_replayPosition; }
    double zoom() const { return m_zoom; }
    const std::vector<Aircraft>& aircraft() const { return m_aircraft; }
    int aircraftMessages() const { return m_aircraftMessages; }
    bool replayPaused() const { return m_replayPaused; }
    bool replayLoops() const { return m_replayLoops; }
    RecordMode recordMode() const { return m_recordMode; }
    int clipsThisSession() const { return m_clipsThisSession; }
    bool transcribeClips() const { return m_transcribeClips; }
    const WaterfallBuffer& waterfall() const { return m_waterfall; }
    // Why the listening or replay under way plays no sound (its output did not start, or stopped
    // by itself); none while it plays and while nothing runs. The engine tries the output again
    // every kAudioRetryMs and clears it once sound plays.
    const std::optional<QString>& audioFailure() const { return m_audioFailure; }

    // ---- settings (assignments with their effects) ----
    void setFrequency(double hz);
    void setMode(DemodMode mode);
    void setBandwidth(double hz);
    void setGain(double db);
    void setAutoGain(bool on);
    void setNarrowFilter(bool on);
    void setPpm(double ppm);
    void setVolume(double volume);
    void setSquelchOn(bool on);
    void setSquelchLevel(double db);
    void setSpectrumAveraging(double factor);
    void setAudioSettings(const AudioSettings& settings);
    void setScanThreshold(double db);
    void setScanPresetIDs(const std::set<QString>& ids);
    void setZoom(double zoom);
    void setReplayLoops(bool loops);
    void setRecordMode(RecordMode mode);
    void setTranscribeClips(bool on);

    // ---- derived ----
    // Whether the sample ring exists: it is made (and its pages committed) when the engine first
    // streams or replays, not at start-up, where zeroing 128 MiB held back the first window.
    bool hasSampleRing() const { return m_ring != nullptr; }
    bool isRunning() const { return m_activity != Activity::idle; }
    double sampleRate() const;
    const ListenPreset* preset() const { return Presets::preset(m_frequency); }
    bool frequencyReachable() const;
    double channelStep() const;
    std::optional<tuning::NarrowPlan> narrowPlan() const;
    double viewSpan() const;
    double viewStart() const;
    bool canZoomIn() const;
    bool canZoomOut() const;
    std::span<const float> viewSlice(std::span<const float> spectrum) const;
    QString currentTitle() const;
    float squelchDB() const;
    // The tuned channel's signal above its noise, in dB (0 or more); 0 while neither listening
    // nor replaying, when nothing measures the channel.
    float channelSNR() const {
        if (m_activity != Activity::listening && m_activity != Activity::replaying) {
            return 0.0f;
        }
        return ::channelSNR(m_signalDB, m_floorEstimate.floorDb, m_bandwidth, sampleRate());
    }

    // ---- operations ----
    void refreshDevices();
    void listen();
    void listen(double frequency, const QString& presetID, DemodMode mode);
    void listen(const ActiveSignal& signal);
    void listen(const ChannelActivity& channel);
    void choose(const ListenPreset& preset);
    void stop();
    void toggle();
    void save();
    void tune(double toFraction);
    void step(int channels);
    void stepBy(double hz);
    void setViewWidth(ViewWidth width);
    void zoomIn();
    void zoomOut();
    void resetZoom();

    void toggleScan();
    void startScan();
    void stopScan();
    void updateScanPlan();
    void clearScanLog();
    void toggleAircraft();
    void startAircraft();
    void stopAircraft();
    void replay(const Recording& recording);
    void seekReplay(double seconds);
    void toggleReplayPause();
    // Imports and replays an I/Q file; returns the message to show, or none.
    std::optional<QString> openIQFile(const QString& path);

    void toggleAudioRecording();
    void toggleBandRecording();

    // Stores the application owns; weak: the owner clears them before they go.
    void setLibrary(RecordingLibrary* library) { m_library = library; }
    void setActivityLog(ActivityLog* log) { m_activityLog = log; }
    void setTranscriber(ClipTranscriber* transcriber) { m_transcriber = transcriber; }

Q_SIGNALS:
    void activityChanged();
    void statusChanged();
    void devicesChanged();
    void spectrumChanged();
    void waterfallRevisionChanged();
    void signalDBChanged();
    void noiseFloorChanged();
    void statsChanged();
    void spursChanged();
    void recordingIQChanged();
    void recordingAudioChanged();
    void frequencyChanged();
    void rdsChanged();
    void modeChanged();
    void bandwidthChanged();
    void gainChanged();
    void autoGainChanged();
    void narrowFilterChanged();
    void lastCalibrationChanged();
    void ppmChanged();
    void volumeChanged();
    void squelchOnChanged();
    void squelchLevelChanged();
    void viewWidthChanged();
    void spectrumAveragingChanged();
    void audioSettingsChanged();
    void centerFrequencyChanged();
    void scanPresetIDsChanged();
    void scanSignalsChanged();
    void scanPanoramasChanged();
    void scanHopChanged();
    void scanSweepsChanged();
    void scanOverloadedChanged();
    void scanThresholdChanged();
    void replayingChanged();
    void replayPositionChanged();
    void zoomChanged();
    void aircraftChanged();
    void aircraftMessagesChanged();
    void replayPausedChanged();
    void replayLoopsChanged();
    void recordModeChanged();
    void clipsThisSessionChanged();
    void transcribeClipsChanged();
    void audioFailureChanged();

private:
    // The tests' view of the insides (tests/support/radio_engine_test_access.h) and the scripted
    // capture's stand-ins for a receiver (core/engine/engine_capture.h).
    friend class RadioEngineTestAccess;
    friend class EngineCapture;

    struct RingDeleter {
        void operator()(td_ring_t* ring) const { td_ring_destroy(ring); }
    };

    // Plain stores with the change signal and nothing more.
    void setActivity(Activity activity);
    void setStatus(const QString& status);
    void setDevices(std::vector<msi_device_info_t> devices);
    void setCenterFrequency(double hz);
    void setRecordingIQ(bool on);
    void setRecordingAudio(bool on);
    void setRds(const RDSInfo& info);
    void setViewWidthValue(ViewWidth width);
    void setLastCalibration(const std::optional<Calibration>& calibration);
    void setReplaying(const std::optional<Recording>& recording);
    void setReplayPosition(double seconds);
    void setReplayPaused(bool paused);
    void setClipsThisSession(int count);
    void setAudioFailure(const std::optional<QString>& failure);

    // The frequency an assignment of `hz` ends at: inside 150 kHz .. 2 GHz, and inside the
    // captured band while a replay or a band recording fixes the centre.
    double allowedFrequency(double hz) const;
    void frequencyObserver(double old);
    void modeObserver();
    void bandwidthObserver();
    void retuneCenter(bool force);
    void updateDspOffset();
    void applyFilter();
    void applyGain();
    // The gain a scan runs at: its own with automatic gain, else the person's.
    int scanGainDb() const;
    void updateSpurs();

    void apply(const Settings& settings);
    msi_device_t* openDevice(double rate);
    bool startStream(msi_device_t* handle);
    // Makes the sample ring on first use and hands it to the DSP worker; false (with the status
    // saying why) when there is no memory for it.
    bool ensureRing();
    void closeDevice();
    void clearRunStats();
    void startMonitor();
    void stopMonitor();
    void poll();
    void startPlugMonitor();
    static void hotplugCallback(int arrived, const msi_device_info_t* info, void* user);
    void handleHotplug(int arrived);
    void handleFrame(quint64 run, std::vector<float> spectrum, float channelPower);
    // Moves the waterfall's rows with the visible span, or clears them when they were drawn at
    // another span, so history from another tuning never stands under the new scale.
    void followViewInWaterfall();
    QString listeningStatus() const;
    // The status of a running listen or replay: its audio failure, else what it is doing.
    QString runningStatus() const;
    // The output of run `run` stopped by itself: the activity goes on without sound.
    void handleAudioLoss(uint64_t run, const QString& message);
    // Tries the output again when it has been without sound for kAudioRetryMs.
    void retryAudio();
    // At the end of a listening run or a replay: the channel level goes back to its resting value
    // and the station's RDS data are dropped, so nothing idle reads as live or on air.
    void clearLiveReadings();
    void stopReplay();
    void pullScanResults(Scanner& scanner);
    void pullAircraft(AircraftTracker& tracker);
    void handleClip(const FinishedClip& clip, DemodMode mode, double frequency,
                    std::optional<QString> presetID, QString title, RecordMode recordMode);
    // A recording whose file could not be written stops (if it is still the one running) and the
    // person is told why, where and what was kept. Listening goes on.
    void handleAudioRecordingFailure(quint64 run, const RecordingFailure& failure);
    void handleBandRecordingFailure(quint64 run, const RecordingFailure& failure);
    // Stops the band recording and lists what it holds; false when nothing was kept.
    bool finishBandRecording();
    void updatePilotCalibration();
    // Drops the measurement under way, if any; the next poll while listening starts a new one.
    void endPilotMeasurement();
    QDateTime now() const;

    // The ring is declared first so that it is destroyed last, after every thread that uses it.
    std::unique_ptr<td_ring_t, RingDeleter> m_ring;
    size_t m_ringFloats = kRingFloats;

    Activity m_activity = Activity::idle;
    QString m_status = QStringLiteral("No receiver");
    std::vector<msi_device_info_t> m_devices;
    std::vector<float> m_spectrum;
    quint64 m_waterfallRevision = 0;
    // The channel power before the first frame and after a run: far below any noise floor.
    static constexpr float kNoSignalDb = -120.0f;
    float m_signalDB = kNoSignalDb;
    // The published noise floor is its floorDb.
    noise_floor::Estimate m_floorEstimate;
    msi_stats_t m_stats{};
    // The driver's block counters begin again at every restart of the stream: what they had
    // counted before, and their figures at the last poll, which show a restart by falling.
    uint64_t m_lostBeforeRestarts = 0;
    msi_stats_t m_driverStats{};
    std::vector<double> m_spurs;
    bool m_recordingIQ = false;
    bool m_recordingAudio = false;
    double m_frequency = 104'900'000.0;
    RDSInfo m_rds;
    DemodMode m_mode = DemodMode::wfm;
    double m_bandwidth = 180'000.0;
    double m_gain = 60.0;
    bool m_autoGain = true;
    bool m_narrowFilter = false;
    bool m_syncingGain = false;
    std::optional<Calibration> m_lastCalibration;
    // The pilot session, the calibrated-this-run flag, the skipped station and the unconfirmed
    // correction.
    PilotCalibrationState m_pilot;
    double m_ppm = 0.0;
    double m_volume = 0.6;
    bool m_squelchOn = false;
    double m_squelchLevel = 8.0;
    ViewWidth m_viewWidth = ViewWidth::narrow;
    double m_spectrumAveraging = 0.6;
    AudioSettings m_audioSettings;
    double m_centerFrequency = 104'300'000.0;
    std::set<QString> m_scanPresetIDs;
    std::vector<ActiveSignal> m_scanSignals;
    std::vector<BandPanorama> m_scanPanoramas;
    double m_scanHop = 0.0;
    int m_scanSweeps = 0;
    bool m_scanOverloaded = false;
    double m_scanThreshold = 12.0;
    std::optional<Recording> m_replaying;
    double m_replayPosition = 0.0;
    double m_replayRate = 2'400'000.0;
    quint64 m_replayRun = 0;  // moves on at every replay start and stop; tags progress reports
    WaterfallBuffer m_waterfall{2048, 520};
    double m_zoom = 1.0;
    msi_device_t* m_dev = nullptr;
    std::unique_ptr<AudioOutput> m_audio;
    std::unique_ptr<DSPWorker> m_dsp;
    std::unique_ptr<Scanner> m_scanner;
    std::unique_ptr<FileFeeder> m_feeder;
    QTimer* m_monitor = nullptr;
    msi_monitor_t* m_plugMonitor = nullptr;
    std::vector<Aircraft> m_aircraft;
    int m_aircraftMessages = 0;
    std::unique_ptr<AircraftTracker> m_tracker;
    bool m_replayPaused = false;
    bool m_replayLoops = false;
    RecordMode m_recordMode = RecordMode::transmissions;
    int m_clipsThisSession = 0;
    // Move on at every start, so a failure reported late never stops a later recording.
    quint64 m_audioRecordingRun = 0;
    quint64 m_bandRecordingRun = 0;
    RecordingLibrary* m_library = nullptr;
    ActivityLog* m_activityLog = nullptr;
    ClipTranscriber* m_transcriber = nullptr;
    bool m_transcribeClips = true;

    std::vector<double> m_filtersHz;        // the driver's IF filter widths, ascending
    std::optional<QString> m_audioFailure;  // why the output of this run has no sound
    QElapsedTimer m_audioRetry;             // since the output last failed to play
    std::function<QDateTime()> m_now;
};
