// SPDX-License-Identifier: MIT
#pragma once

// The band scanner. While the engine scans, the scanner owns the receiver's tuning and is the only
// reader of the sample ring: its thread (ScanWorker) steps through the hops that cover the chosen
// bands, averages a burst of spectra at each hop, finds and classifies the signals there, and
// after the last hop closes the sweep and hands a SweepReport to onSweep. The owner reads the
// findings by taking copies (snapshot) and may change the plan and the threshold, or clear the
// findings, while the thread runs.
//
// Threads: the owner (main thread) calls everything public; the scan thread runs the analysis and
// the sweep end. m_lock guards the plan, the signal table, the band pictures, the current hop and
// the sweep count; the threshold and the running flag are atomics. onSweep is called on the scan
// thread, outside the lock, and is set only while no scan runs.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include <QStringList>

#include "core/radio/presets.h"
#include "core/scanner/carrier_fix.h"
#include "core/scanner/observed_spans.h"
#include "core/scanner/scan_config.h"
#include "core/scanner/scan_records.h"
#include "core/scanner/scan_worker.h"
#include "msid.h"

struct msi_device;
struct td_ring;

class Scanner : private ScanWorker::Client {
public:
    using ModeGuess = ::ModeGuess;

    static constexpr int kAverages = 16;
    // Stream time read and dropped before the first retune of a scan (see ScanWorker::loop).
    static constexpr double kWarmUpS = 0.5;
    static constexpr double kUsableFraction = 0.78;
    static constexpr int kMaxDetections = 256;
    static constexpr double kAgeOutS = 900;
    // Sizing a broadcast in the FM band: gaps up to 60 kHz are bridged, so that a station's own
    // sidebands in a programme pause belong to it (the pilot's 19 kHz away, and on a mono
    // station RDS's 57 kHz away from a bare carrier, about 38 dB down), and nothing further
    // than 100 kHz from the peak is taken (half the spacing of neighbouring stations, which
    // therefore never merge).
    static constexpr double kBroadcastGapHz = 60'000;
    static constexpr double kBroadcastReachHz = 100'000;
    // Sizing a narrow transmission outside the FM band: one the detector finds narrower than a
    // voice (4 kHz) is widened over its sidebands, the bins 10 dB and more above what its bare
    // carrier would leak there, within half a channel step of its peak (see modulatedExtent).
    // An AM voice in a hop's average is a carrier with sidebands 10 to 40 dB below it: sized by
    // the carrier alone it measured 2 kHz, was never a voice and, keyed on for a few sweeps in
    // a row, was marked for good as a steady narrow carrier. Between words any voice channel is
    // a bare carrier: such a measurement leaves the width of a channel already voice-wide as it
    // was.
    static constexpr double kVoiceWidthHz = 4'000;
    // A narrow signal on the air this long without going quiet is a steady carrier, not someone
    // talking: several transmissions' worth, whatever the sweep pace.
    static constexpr double kSteadyS = 60;
    // Missed in sweeps for longer than this (and than 2.5 sweeps), a signal has gone quiet.
    static constexpr double kQuietS = 2;
    static constexpr float kModulationMarginDb = 10;
    // A detection whose mirror about the hop centre stands this much above it is the receiver's
    // image of a stronger signal (those of strong broadcasts stand about 50 dB down).
    static constexpr float kImageMarginDb = 30;
    // Room the plan leaves around a channel's width, for a carrier off its channel's middle.
    static constexpr double kObservationMarginHz = 2'500;

    struct Snapshot {
        std::vector<ActiveSignal> activeSignals;  // "signals" is taken by Qt
        std::vector<BandPanorama> panoramas;
        double hop = 0;
        int sweeps = 0;
        // Hops of the run since start() that observed nothing because the receiver clipped.
        int clippedHops = 0;
    };

    // From the environment and the driver.
    Scanner();
    explicit Scanner(ScanConfig config, WallClock clock = &systemNow);
    ~Scanner() override;

    Scanner(const Scanner&) = delete;
    Scanner& operator=(const Scanner&) = delete;

    static double sampleRate() { return ScanConfig::processSampleRate(); }

    const ScanConfig& config() const { return m_config; }
    int fftSize() const { return m_config.fftSize; }

    // The engine's receiver and sample ring; turns the driver's settle hold on. Only while no scan
    // runs. A missing device or ring leaves the scanner without a radio, and start() refuses.
    void attach(msi_device* device, td_ring* ring);
    // Any other source of samples (tests, replays).
    void attach(std::shared_ptr<ScanRadio> radio);
    // The radio attach(device, ring) gives the scan thread, without touching the settle hold.
    static std::shared_ptr<ScanRadio> driverRadio(msi_device* device, td_ring* ring);

    // Replaces the sweep plan with hops covering every range of the presets, in the order given.
    // Sweeps alternate between two sets of hops, the second shifted up from the first by more
    // than the blanked middle of a hop and a channel's width: see plan() in scanner.cpp.
    void plan(const std::vector<ListenPreset>& presets);

    // Starts the scan thread; false when no radio is attached or the spectrum engine is missing.
    bool start();
    // Ends the scan thread. A sighting after the next start stands for no sweep before the stop.
    void stop();
    bool isRunning() const { return m_worker.isRunning(); }

    Snapshot snapshot() const;
    // Empties the signal table and blanks every band picture; the plan and counters stay.
    void clear();

    std::function<void(const SweepReport&)> onSweep;
    std::atomic<float> threshold{12.0f};

    int sweeps() const;
    // The larger of the two alternating sweeps.
    int hopsPerSweep() const;
    // The hops of the sweeps numbered like `sweep` (even or odd), in sweep order.
    std::vector<double> plannedHops(int sweep = 0) const;
    // What a hop tuned to centreHz sees whole: its usable span less the blanked bins at its
    // middle.
    ObservedSpans hopSpans(double centreHz) const;
    // Half the width a channel of the preset needs clear for its carrier to be measured.
    static double channelHalfWidth(const ListenPreset& preset);
    // Whether a sweep that saw `observed` observed the channel of the preset at channelHz.
    static bool observes(const ObservedSpans& observed, const ListenPreset& preset,
                         double channelHz);

    // The hop analysis and the sweep end, exposed for tests; the scan thread calls them.
    // analyse: db holds fftSize levels (bin fftSize/2 at centreHz); returns the channel of every
    // accepted detection, in detection order. Without the hop's frames it cannot tell a carrier
    // keyed up or down during the hop: its measurements count as whole.
    std::vector<double> analyse(const float* db, double centreHz);
    // One hop as the scan thread does it: the average of `frames` frames of fftSize interleaved
    // pairs, then analyse(). Returns the channels seen (empty when nothing was averaged).
    std::vector<double> analyseFrames(const float* iq, unsigned frames, double centreHz);
    // observed: the stretches of spectrum the sweep saw whole (hopSpans of each hop it analysed);
    // a tracked signal whose channel lies outside them was not observed in the sweep, which is
    // neither a sighting (whatever `seen` holds) nor a miss. Without `observed`, every channel
    // was observed. Either way, the usable bands of the hops noted unobserved since the last
    // sweep end are taken out of it.
    SweepReport finishSweep(const std::set<double>& seen, const ObservedSpans& observed,
                            Timestamp started, const std::set<QString>& presetIDs);
    SweepReport finishSweep(const std::set<double>& seen, Timestamp started,
                            const std::set<QString>& presetIDs);
    // Notes that nothing of the hop tuned to centreHz was observed in the sweep in progress (as
    // the scan thread does for a hop whose samples were disturbed or did not come): its usable
    // band is taken out of what the sweep observed, what overlapping hops saw of it included, so
    // the sweep end neither counts nor reports a signal whose channel reaches into it.
    void noteUnobservedHop(double centreHz);
    // The band a hop tuned to centreHz samples for analysis: its usable fraction of the rate.
    ClosedRange hopBand(double centreHz) const;

    // A value this close to the converter's full scale, or closer, is one the converter may have
    // cut: the receiver's DC and balance correction move a value cut at full scale by up to a
    // few hundredths.
    static constexpr float kNearFullScale = 0.97f;
    // A hop with at least this share of its I and Q values near full scale was sampled by a
    // receiver driven past it (see clipped()).
    static constexpr double kClippedShare = 1e-3;
    // Whether the hop's samples (`floats` interleaved I/Q values) come from a clipping receiver.
    // Its spectrum then holds the products of the clipping, which read as signals all over the
    // hop: such a hop observes nothing.
    static bool clipped(const float* iq, std::size_t floats);

    // The scanner as its scan thread drives it (beginSweep, hopTuned, analyseHop, finishSweep),
    // for scans on a clock of their own.
    ScanWorker::Client& sweepDriver() { return *this; }

    // Puts a signal into the table as it stands (tests of the sweep end).
    void seedSignal(const ActiveSignal& signal);

    // Within 50 kHz of a multiple of 24 MHz (the receiver's reference clock).
    static bool isReferenceHarmonic(double frequencyHz);

    // The guess for one detection. envelopeCV is asked only when the shape rules need it.
    static ModeGuess guessMode(const ListenPreset& preset, double channelHz,
                               const msid_signal_t& detection, const float* db, double binHz,
                               const std::function<float()>& envelopeCV);
    // The mode the band plan prescribes at a channel (sidebands by frequency on "hamhf").
    static DemodMode bandPlanMode(const ListenPreset& preset, double channelHz);

private:
    struct Hop {
        double center = 0;
        QStringList presetIDs;
    };
    struct PlannedRange {
        QString presetID;
        ClosedRange range;
    };

    // The steps of analyse().
    struct HopGeometry;
    HopGeometry geometryAt(double centre) const;
    int detect(const float* db, const HopGeometry& hop, float thresholdDb);
    float usableFloorMedian(const HopGeometry& hop);
    void drawPanoramas(const float* db, const HopGeometry& hop, float hopFloor, Timestamp now);
    std::vector<double> recordDetections(const float* db, const HopGeometry& hop, int count,
                                         float thresholdDb, Timestamp now);
    std::optional<CarrierFix> carrierOf(const float* db, const HopGeometry& hop, double channel,
                                        const ListenPreset& preset) const;
    void updateSignal(double channel, const ListenPreset& preset, const msid_signal_t& d,
                      const ModeGuess& guess, const CarrierFix& fix, double binHz, Timestamp now);
    void markCarrier(ActiveSignal& s, bool detected, double narrowHz, Timestamp now,
                     double quietAfter);
    // The preset's channel half-width at a tracked signal (its own width where the band plan
    // does not know it).
    static double halfWidthOf(const ActiveSignal& s);

    // ScanWorker::Client, on the scan thread.
    std::vector<double> beginSweep() override;
    void hopTuned(double centreHz) override;
    void analyseHop(const float* iq, unsigned frames, double centreHz) override;
    void hopUnobserved(double centreHz) override;
    void finishSweep() override;

    ScanConfig m_config;
    WallClock m_clock;

    mutable std::mutex m_lock;
    // The two alternating hop lists; the next sweep takes m_plans[m_nextPlan].
    std::vector<Hop> m_plans[2];
    int m_nextPlan = 0;
    std::vector<PlannedRange> m_ranges;
    std::map<double, ActiveSignal> m_signals;
    std::map<QString, BandPanorama> m_panoramas;
    // When each tracked signal was on the air, for the narrow-carrier rules of the sweep end:
    // the start of its current stretch, its latest sweep, and whether those rules marked it.
    // unobservedS: the time of the sweeps since its latest sighting that could not observe it,
    // which are not time it was missed in; sinceObservedS: the time of the sweeps since the
    // latest that observed it; heardWhenObserved: whether that sweep heard it.
    struct Presence {
        bool heard = false;
        Timestamp since{};
        Timestamp last{};
        bool marked = false;
        double unobservedS = 0;
        double sinceObservedS = 0;
        bool heardWhenObserved = false;
    };
    std::map<double, Presence> m_presence;
    double m_currentHop = 0;
    int m_sweeps = 0;
    int m_hopsPerSweep = 0;

    // Clipped hops since start(). Under m_lock.
    int m_clippedHops = 0;
    // The carrier measurements of the sweep in progress, per channel: the sweep reports the mean
    // of those made on whole hops (two hops of overlapping bands can see one channel). Under
    // m_lock.
    struct SweepFixes {
        double offsetSum = 0;
        double levelSum = 0;
        int whole = 0;
    };
    std::map<double, SweepFixes> m_sweepFixes;
    // What the sweep in progress has seen whole, less the bands of its hops that observed
    // nothing. Under m_lock.
    ObservedSpans m_sweepObserved;

    // The scan thread's own: spectrum engine, buffers and the sweep in progress.
    std::unique_ptr<msid_spectrum_t, void (*)(msid_spectrum_t*)> m_spectrum;
    std::vector<float> m_db;
    // The spectra of the hop's first and last frames alone, while analyseFrames runs.
    std::vector<float> m_firstFrameDb;
    std::vector<float> m_lastFrameDb;
    bool m_haveEdgeFrames = false;
    std::vector<float> m_floor;
    std::vector<float> m_sortScratch;
    std::vector<msid_signal_t> m_detections;
    std::set<double> m_seen;
    std::set<QString> m_sweepPresets;
    Timestamp m_sweepStarted{};

    ScanWorker m_worker;  // last: stopped before the rest goes
};
