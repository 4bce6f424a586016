// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QImage>
#include <QObject>
#include <QString>

#include "core/platform/audio_backend.h"
#include "core/station/paired_station.h"
#include "core/station/remote_listener_types.h"
#include "core/station/station_api.h"
#include "core/station/station_timing.h"

class AudioOutput;
class QTimer;
class PreferenceStore;
class RemoteStreamThread;
class RemoteTuner;
class StreamLink;
struct StreamEvent;

// How a listener is made (the application passes its defaults; tests a scaled clock and a
// silent output).
struct RemoteListenerSetup {
    StationTiming timing;
    // The sound output; null: the platform's default output.
    std::function<std::unique_ptr<AudioBackend>()> audioBackend;
    // The alert sound of a failed tuning request (the application's beep); null: silent.
    std::function<void()> beep;
    // Where I/Q recordings go; empty: AppPaths::recordings().
    QString recordingsFolder;
    // "stations.volume"; null: PreferenceStore::shared().
    PreferenceStore* preferences = nullptr;
};

// One live listening session through a paired station: a never-ending stream request whose
// frames bring status reports, spectra, IMA ADPCM audio and, while a recording asks for it, I/Q.
// The stream is read on the thread "Station stream"; everything published here changes on the
// main thread, in the order the frames arrived. Audio plays through the listener's own output
// (300 ms); the waterfall (1024 x 360) is the listener's own. A lost stream reconnects for ever,
// until stop(), waiting StationTiming::retryDelay() before each attempt; a refusal or an "ended"
// report ends the session for good.
//
// Main thread only. Every property has a getter and a change signal.
class RemoteListener : public QObject {
    Q_OBJECT

public:
    using State = RemoteListenerState;
    using Status = RemoteStatus;
    using IQKind = RemoteIQKind;

    using Setup = RemoteListenerSetup;

    // A frequency that canTune() refuses is never sent: start() ends the session at once.
    RemoteListener(PairedStation station, double frequency, DemodMode mode, Setup setup = {},
                   QObject* parent = nullptr);
    ~RemoteListener() override;

    // Whether a station's receiver can be asked for `frequency` (Hz): inside kTunableRange.
    static bool canTune(double frequency);

    // Connects. Call once, right after creation.
    void start();
    // Ends the session for good: the stream closes, the audio stops, an I/Q recording is
    // finished; the state becomes ended("Stopped").
    void stop();

    // Changes what is asked of the station, then sends it after a short pause. A new mode resets
    // the bandwidth to the mode's default (a given bandwidth wins); a frequency is rounded to
    // 10 Hz. Ends a running I/Q recording. A frequency that canTune() refuses (after rounding)
    // refuses the whole call: nothing changes and the alert sounds.
    void tune(std::optional<double> frequency, std::optional<DemodMode> mode,
              std::optional<double> bandwidth);
    // Sends the current values (after squelch or gain changes); leaves a recording running.
    void applyReceiverSettings();

    // Records I/Q of the given kind into the recordings folder; nothing while one runs or when
    // the file cannot be made.
    void recordIQ(IQKind kind);
    // Finishes the recording (the metadata is written after every frame already received).
    void stopIQ();

    const PairedStation& station() const { return m_station; }
    const State& state() const { return m_state; }
    const Status& status() const { return m_status; }
    const std::vector<float>& spectrum() const { return m_spectrum; }
    int waterfallRevision() const { return m_waterfallRevision; }
    std::optional<IQKind> recordingIQ() const { return m_recordingIQ; }
    std::optional<QString> iqSaved() const { return m_iqSaved; }
    double iqSeconds() const { return m_iqSeconds; }
    double kbps() const { return m_kbps; }
    double volume() const { return m_volume; }
    double frequency() const { return m_tuning.frequency; }
    DemodMode mode() const { return m_tuning.mode; }
    double bandwidth() const { return m_tuning.bandwidth; }
    double squelch() const { return m_tuning.squelch; }
    bool autoGain() const { return m_tuning.autoGain; }
    double gain() const { return m_tuning.gain; }

    // Stored in "stations.volume"; takes effect from the next decoded frame (scale volume²).
    void setVolume(double volume);
    void setSquelch(double squelch);
    void setGain(double gain);
    void setAutoGain(bool autoGain);

    // The waterfall picture, newest row on top, consistent while rows arrive.
    QImage waterfallImage() const;
    // The waterfall rows that arrived since an earlier answer, so a view copies a few rows per
    // frame instead of the picture.
    using WaterfallMark = RemoteWaterfallMark;
    struct WaterfallRows {
        QImage image;        // newest row on top; null when nothing arrived
        WaterfallMark mark;  // pass it back as `since` next time
        bool whole;          // `image` is the whole picture (first call, the picture cleared or
                             // moved, or more rows arrived than it holds): the view starts over
    };
    // `since` is the `mark` of the previous answer; none asks for the whole picture.
    WaterfallRows waterfallRowsSince(std::optional<WaterfallMark> since) const;
    // The listener's audio output (its ring and state, for diagnostics and tests).
    AudioOutput& output() { return *m_output; }
    // Whether the audio output has been asked to start in this session.
    bool outputStarted() const { return m_outputStarted; }
    // Why the session plays no sound once its output was asked to start (the output did not
    // start, or stopped by itself); none while it plays. The output is tried again every
    // StationTiming::audioRetry until it plays.
    const std::optional<QString>& audioFailure() const { return m_audioFailure; }

Q_SIGNALS:
    void stateChanged();
    void statusChanged();
    void spectrumChanged();
    void waterfallRevisionChanged();
    void recordingIQChanged();
    void iqSavedChanged();
    void iqSecondsChanged();
    void kbpsChanged();
    void volumeChanged();
    void frequencyChanged();
    void modeChanged();
    void bandwidthChanged();
    void squelchChanged();
    void autoGainChanged();
    void gainChanged();
    void audioFailureChanged();
    // Diagnostics: an answer head arrived; a reconnection was scheduled; a tuning request left.
    void streamOpened(int httpStatus);
    void reconnectScheduled(int retries, int delayMs);
    void tuneSent(const QByteArray& body);

private Q_SLOTS:
    void drainEvents();

private:
    void apply(StreamEvent& event);
    void setState(State state);
    // Opens (or, with `reconnect` false, only records) the stream request for the current values.
    void sendRequest(bool reconnect);
    void sendTune();
    // Starts the output (`again`: after a failure, dropping what gathered meanwhile); a failure
    // is published and tried again later.
    void startOutput(bool again);
    void setAudioFailure(const std::optional<QString>& failure);

    PairedStation m_station;
    Setup m_setup;
    State m_state;
    Status m_status;
    std::vector<float> m_spectrum;
    int m_waterfallRevision = 0;
    std::optional<IQKind> m_recordingIQ;
    std::optional<QString> m_iqSaved;
    double m_iqSeconds = 0.0;
    double m_kbps = 0.0;
    double m_volume = 0.8;
    StationAPI::Tuning m_tuning;
    bool m_stopped = false;
    bool m_outputStarted = false;
    std::optional<QString> m_audioFailure;
    QTimer* m_audioRetry = nullptr;

    std::unique_ptr<AudioOutput> m_output;
    std::shared_ptr<StreamLink> m_link;
    std::unique_ptr<RemoteStreamThread> m_thread;
    RemoteTuner* m_tuner = nullptr;
};
