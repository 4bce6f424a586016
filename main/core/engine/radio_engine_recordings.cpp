// SPDX-License-Identifier: MIT
// Audio and band recordings, and the clock calibration on a stereo FM pilot.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <QPointer>

#include "core/common/formatters.h"
#include "core/common/queued_call.h"
#include "core/common/store_problems.h"
#include "core/engine/dsp_worker.h"
#include "core/engine/radio_engine.h"
#include "core/library/audio_recorder.h"
#include "core/library/finished_clip.h"
#include "core/library/recording_failure.h"
#include "core/library/recording_ports.h"

namespace {

// Clips longer than this are not queued for transcription (seconds).
constexpr double kMaxTranscribedClipS = 120.0;

}  // namespace

// A station name from RDS wins, but only in wide FM: in other modes a name still held in m_rds is
// ignored. Otherwise the preset covering the frequency names the recording, or "Manual" when none
// does.
QString RadioEngine::currentTitle() const {
    if (m_mode == DemodMode::wfm && m_rds.stationName) {
        return *m_rds.stationName + QLatin1Char(' ') + formatMHz(m_frequency, 1);
    }
    const ListenPreset* band = Presets::preset(m_frequency);
    QString name = band ? band->name : QStringLiteral("Manual");
    return name + QLatin1Char(' ') + formatMHz(m_frequency, m_mode == DemodMode::wfm ? 1 : 3);
}

// The stop branch comes before the activity check, so a running recording can be ended in whatever
// activity the engine is in. stopReplay relies on this toggle to end a recording, and calls it
// only while m_recordingAudio is set.
void RadioEngine::toggleAudioRecording() {
    if (m_recordingAudio) {
        m_dsp->stopAudioRecording();
        setRecordingAudio(false);
        return;
    }
    if (m_activity != Activity::listening && m_activity != Activity::replaying) {
        return;
    }
    // Mode, frequency, preset and title are copied now and travel with the clip handler, so a clip
    // that is delivered after a retune is still filed under what was tuned when recording began.
    DemodMode mode = m_mode;
    double frequency = m_frequency;
    std::optional<QString> presetID;
    if (const ListenPreset* band = Presets::preset(frequency)) {
        presetID = band->id;
    }
    QString title = currentTitle();
    RecordMode recordMode = m_recordMode;
    // Recording by transmissions runs with the squelch on, so it is switched on before the
    // recorder starts. The stop branch above leaves it on.
    if (recordMode == RecordMode::transmissions && !m_squelchOn) {
        setSquelchOn(true);
    }
    setClipsThisSession(0);
    // The pointer turns null when the engine is destroyed. It is tested twice, when the recorder
    // calls the handler and again when the queued call runs, because the engine can go away
    // between the two.
    QPointer<RadioEngine> self(this);
    AudioRecorder::ClipHandler onClip = [self, mode, frequency, presetID, title,
                                         recordMode](const FinishedClip& clip) {
        QObject* context = self.data();
        if (context == nullptr) {
            return;
        }
        queuedCall(context, [self, clip, mode, frequency, presetID, title, recordMode] {
            if (self) {
                self->handleClip(clip, mode, frequency, presetID, title, recordMode);
            }
        });
    };
    // Queued behind the clip the failure cut short, so that clip is listed first.
    const quint64 run = ++m_audioRecordingRun;
    auto onFailure = [self, run](const RecordingFailure& failure) {
        QObject* context = self.data();
        if (context == nullptr) {
            return;
        }
        queuedCall(context, [self, run, failure] {
            if (self) {
                self->handleAudioRecordingFailure(run, failure);
            }
        });
    };
    // The flag goes up only if the recorder accepts the start. On a refusal the clip count is
    // already back at zero and the run number already raised.
    if (m_dsp->startAudioRecording(recordMode == RecordMode::transmissions
                                       ? AudioRecorder::Mode::transmissions
                                       : AudioRecorder::Mode::continuous,
                                   title, std::move(onClip), std::move(onFailure))) {
        setRecordingAudio(true);
    }
}

// The run number ties a report to its recording. If run 4 fails but run 5 has begun by the time
// the report arrives, 4 does not match 5 and the new recording carries on.
void RadioEngine::handleAudioRecordingFailure(quint64 run, const RecordingFailure& failure) {
    // A recording the person has stopped, or replaced with a new one, is not stopped again; what
    // became of it is said all the same.
    if (run == m_audioRecordingRun && m_recordingAudio) {
        m_dsp->stopAudioRecording();
        setRecordingAudio(false);
    }
    StoreProblems::shared().recordingStopped(failure.folder, recordingStoppedText(failure));
}

void RadioEngine::handleClip(const FinishedClip& clip, DemodMode mode, double frequency,
                             std::optional<QString> presetID, QString title,
                             RecordMode recordMode) {
    // Counted even when there is no library to list the clip in; starting a recording sets the
    // count back to zero.
    setClipsThisSession(m_clipsThisSession + 1);
    Recording recording;
    recording.kind = Recording::Kind::audio;
    recording.trigger = recordMode == RecordMode::transmissions ? Recording::Trigger::transmission
                                                                : Recording::Trigger::manual;
    recording.fileName = clip.fileName;
    recording.title = std::move(title);
    recording.frequency = frequency;
    recording.mode = mode;
    recording.presetID = std::move(presetID);
    recording.started = clip.started;
    recording.duration = clip.duration;
    recording.bytes = clip.bytes;
    recording.sampleRate = 48'000;
    recording.peakDB = clip.peakDB;
    if (m_library) {
        m_library->add(recording);
    }
    // Only clips cut by transmission are transcribed, and none from wide FM. The limit is
    // inclusive: a clip of exactly 120 s is queued, one of 120.5 s is only listed.
    if (m_transcribeClips && recordMode == RecordMode::transmissions && mode != DemodMode::wfm
        && clip.duration <= kMaxTranscribedClipS && m_transcriber) {
        m_transcriber->enqueue(recording);
    }
}

// Ends the band recording for both the toggle and the failure handler. Without a clip from the DSP
// side nothing is listed, yet the recording flag is cleared all the same; the return value tells
// the two cases apart.
bool RadioEngine::finishBandRecording() {
    std::optional<FinishedClip> clip = m_dsp->stopBandRecording();
    if (clip && m_library) {
        Recording recording;
        recording.kind = Recording::Kind::band;
        recording.trigger = Recording::Trigger::manual;
        recording.title = QStringLiteral("Band around ") + formatMHz(m_centerFrequency, 1);
        // A band recording is filed under the centre of the band, which replay tunes back to,
        // while the preset is looked up by the listened channel. With the centre at 100.0 MHz and
        // the channel at 98.5 MHz, the entry says 100.0 and carries the preset for 98.5.
        recording.frequency = m_centerFrequency;
        recording.mode = m_mode;
        if (const ListenPreset* band = Presets::preset(m_frequency)) {
            recording.presetID = band->id;
        }
        recording.fileName = clip->fileName;
        recording.started = clip->started;
        recording.duration = clip->duration;
        recording.bytes = clip->bytes;
        // Worked out as for startBandRecording. Replay uses this rate to keep the channel inside
        // the file: at 2 MHz, a channel more than 0.9 MHz from the centre is moved to 0.5 MHz
        // above it.
        recording.sampleRate = captureRate(m_viewWidth);
        recording.iqFormat = IQFormat::ci16;
        // Given a short while to reach the disk before Stop returns, so that a kill right after
        // a clean stop does not list it again as one a crash left behind; a disk that does not
        // answer by then is not waited for.
        m_library->addDurably(recording);
    }
    setRecordingIQ(false);
    return clip.has_value();
}

void RadioEngine::toggleBandRecording() {
    if (m_recordingIQ) {
        finishBandRecording();
        return;
    }
    // Narrower than for audio, which may also be recorded during a replay.
    if (m_activity != Activity::listening) {
        return;
    }
    QPointer<RadioEngine> self(this);
    const quint64 run = ++m_bandRecordingRun;
    auto onFailure = [self, run](const RecordingFailure& failure) {
        QObject* context = self.data();
        if (context == nullptr) {
            return;
        }
        queuedCall(context, [self, run, failure] {
            if (self) {
                self->handleBandRecordingFailure(run, failure);
            }
        });
    };
    if (m_dsp->startBandRecording(QStringLiteral("Band ") + formatMHz(m_centerFrequency, 1),
                                  captureRate(m_viewWidth), m_centerFrequency, onFailure)) {
        setRecordingIQ(true);
    }
}

void RadioEngine::handleBandRecordingFailure(quint64 run, const RecordingFailure& failure) {
    // The recording stops as if the person had stopped it: what reached the file is listed.
    if (run == m_bandRecordingRun && m_recordingIQ) {
        finishBandRecording();
    }
    StoreProblems::shared().recordingStopped(failure.folder, recordingStoppedText(failure));
}

// Gathers the inputs, lets pilotCalibrationStep decide, then carries out whatever parts of the
// step are set.
void RadioEngine::updatePilotCalibration() {
    std::optional<PilotMeter::Result> result;
    // A result is fetched only while the session belongs to the current frequency, so a
    // measurement begun before a retune is not applied to the new station.
    if (m_pilot.session && m_pilot.session->frequency == m_frequency) {
        result = m_dsp->pilotResult();
    }
    PilotCalibrationStep step =
        pilotCalibrationStep(m_pilot, m_mode == DemodMode::wfm, m_frequency, m_ppm, result);
    // The variable only has to exist; its value is not read. The flush below makes each line
    // appear at once even when the output goes to a pipe.
    if (step.report && result && std::getenv("SONDRELIX_DEBUG_PILOT") != nullptr) {
        QString line =
            QString::asprintf("pilot %.1f s: %+.3f ppm, pilot %.1f dB, residual %.2f rad\n",
                              result->seconds, result->ppm, result->pilotDB, result->residual);
        std::fputs(line.toUtf8().constData(), stdout);
        std::fflush(stdout);
    }
    if (step.newPpm) {
        setPpm(*step.newPpm);
    }
    if (step.calibrationPpm) {
        setLastCalibration(Calibration{*step.calibrationPpm, m_frequency, now()});
    }
    switch (step.meter) {
        case PilotCalibrationStep::Meter::start:
            m_dsp->measurePilot(true);
            break;
        case PilotCalibrationStep::Meter::stop:
            m_dsp->measurePilot(false);
            break;
        case PilotCalibrationStep::Meter::keep:
            break;
    }
    // Saved last, once the new correction and the calibration record are both set. A step that
    // only changes the correction does not save here.
    if (step.calibrationPpm) {
        save();
    }
}

// Does nothing without a session, so it can be called repeatedly. Once the session is gone,
// updatePilotCalibration asks for no result.
void RadioEngine::endPilotMeasurement() {
    if (m_pilot.session) {
        m_pilot.session.reset();
        m_dsp->measurePilot(false);
    }
}
