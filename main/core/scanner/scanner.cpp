// SPDX-License-Identifier: MIT
#include "core/scanner/scanner.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/common/whole_number.h"
#include "core/scanner/occupied_extent.h"
#include "core/scanner/receiver_images.h"

// ---- construction, plan, thread ------------------------------------------------------------

namespace {

// A configuration the spectrum engine and the planner can work with: a power of two from 64 to
// 65,536 points (what the spectrum engine accepts) and a positive, finite rate.
ScanConfig validated(ScanConfig c) {
    const bool powerOfTwo =
        c.fftSize >= 64 && c.fftSize <= 65536 && (c.fftSize & (c.fftSize - 1)) == 0;
    if (!powerOfTwo) {
        std::fprintf(stderr, "sondrelix: the spectrum engine refuses %d points; using %d\n",
                     c.fftSize, ScanConfig::kDefaultFft);
        c.fftSize = ScanConfig::kDefaultFft;
    }
    if (!(c.sampleRate > 0) || !std::isfinite(c.sampleRate)) {
        c.sampleRate = ScanConfig::kDefaultRate;
    }
    return c;
}

// The channel of a range's grid (from its lower bound, `step` apart) nearest to f, kept inside
// the range; halves go away from zero. A step that is not above zero leaves f as it is.
double channelIn(ClosedRange range, double step, double f) {
    if (!(step > 0)) {
        return f;
    }
    const double last = std::floor((range.upper - range.lower) / step + 1e-9);
    const double k = std::clamp(std::round((f - range.lower) / step), 0.0, std::max(last, 0.0));
    return range.lower + step * k;
}

}  // namespace

Scanner::Scanner(ScanConfig config, WallClock clock)
    : m_config(validated(std::move(config))),
      m_clock(clock ? std::move(clock) : WallClock(&systemNow)),
      m_spectrum(msid_spectrum_new(static_cast<unsigned>(m_config.fftSize)), &msid_spectrum_free),
      m_worker(*this, m_config.fftSize, kAverages,
               2 * static_cast<std::size_t>(std::llround(m_config.sampleRate * kWarmUpS))) {
    // Without a spectrum engine (memory exhausted) start() refuses; nothing else needs it.
    const auto n = static_cast<size_t>(m_config.fftSize);
    m_db.assign(n, 0.0f);
    m_firstFrameDb.assign(n, 0.0f);
    m_lastFrameDb.assign(n, 0.0f);
    m_floor.assign(n, 0.0f);
    m_detections.assign(kMaxDetections, msid_signal_t{});
}

Scanner::~Scanner() {
    m_worker.stop();
}

void Scanner::attach(std::shared_ptr<ScanRadio> radio) {
    m_worker.setRadio(std::move(radio));
}

bool Scanner::start() {
    if (!m_spectrum) {
        return false;
    }
    if (!m_worker.isRunning()) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_clippedHops = 0;
    }
    return m_worker.start();
}

void Scanner::stop() {
    m_worker.stop();
    // A signal's next sighting stands for the sweeps of its own run that could not see it: the
    // sweeps before a stop lie before the time the scan was not running.
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto& [f, p] : m_presence) {
        p.sinceObservedS = 0;
    }
}

// Where a hop's bins lie: bin n/2 is the centre, the usable bins are lo to hi (exclusive), and the
// dcGuard bins either side of the centre hold the receiver's DC spike.
struct Scanner::HopGeometry {
    int n = 0;
    double binHz = 0;
    double centre = 0;
    int lo = 0;
    int hi = 0;
    int dcGuard = 0;

    double freqOf(double bin) const { return (bin - n * 0.5) * binHz + centre; }
};

Scanner::HopGeometry Scanner::geometryAt(double centre) const {
    const int n = m_config.fftSize;
    HopGeometry hop;
    hop.n = n;
    hop.binHz = m_config.sampleRate / n;
    hop.centre = centre;
    hop.lo = static_cast<int>(std::trunc((1 - kUsableFraction) * n * 0.5));
    hop.hi = n - hop.lo;
    hop.dcGuard = static_cast<int>(std::trunc(20'000 / hop.binHz));
    return hop;
}

ObservedSpans Scanner::hopSpans(double centreHz) const {
    // The usable bins lo .. hi - 1, less those nearer the centre bin than dcGuard: a channel
    // whose bins end at n/2 - dcGuard, or start at n/2 + dcGuard, is clear of the spike.
    const HopGeometry hop = geometryAt(centreHz);
    const int mid = hop.n / 2;
    ObservedSpans spans;
    spans.add(hop.freqOf(hop.lo), hop.freqOf(std::max(hop.lo, mid - hop.dcGuard)));
    spans.add(hop.freqOf(std::min(hop.hi - 1, mid + hop.dcGuard)), hop.freqOf(hop.hi - 1));
    return spans;
}

double Scanner::channelHalfWidth(const ListenPreset& preset) {
    // As the carrier is measured: over half a step either side, or half the band's bandwidth
    // where that is wider (an airband AM voice on its 25 kHz grid).
    return std::max(preset.step, preset.bandwidth) / 2;
}

bool Scanner::observes(const ObservedSpans& observed, const ListenPreset& preset,
                       double channelHz) {
    const double half = channelHalfWidth(preset);
    return observed.covers(channelHz - half, channelHz + half);
}

// The plan. The bins next to a hop's centre hold the receiver's DC spike and are never searched
// or measured, and they span more than a channel step: hops on one fixed pitch left the channels
// there unheard in every sweep, and the channels beside them never measured whole (so their
// transmitters never learned). So sweeps alternate between two sets of hops: the second is the
// first shifted up by twice the blanked half-width plus a channel (and a margin), so whatever
// one set blanks lies clear in the other, and each channel is observed in every other sweep at
// least. Both sets cover every range: the hops are planned over the range widened by half the
// shift at each end, then moved down or up by half the shift. Neighbouring hops overlap by a
// channel's width (and the margin), so a channel on the seam between two hops lies whole inside
// one of them.
void Scanner::plan(const std::vector<ListenPreset>& presets) {
    std::lock_guard<std::mutex> guard(m_lock);
    const HopGeometry geometry = geometryAt(0);
    const double lowest = geometry.freqOf(geometry.lo);       // of the usable span, from the centre
    const double highest = geometry.freqOf(geometry.hi - 1);  // likewise
    const double blanked = geometry.freqOf(geometry.n / 2 + geometry.dcGuard);
    m_ranges.clear();
    std::vector<Hop> hops[2];
    for (const ListenPreset& preset : presets) {
        const double half = channelHalfWidth(preset) + kObservationMarginHz;
        const double shift = 2 * (blanked + half);
        // At least half a hop on, whatever the configuration.
        const double pitch = std::max(highest - lowest - 2 * half, (highest - lowest) / 2);
        for (size_t r = 0; r < preset.bands.size(); ++r) {
            const ClosedRange range = preset.bands[r];
            m_ranges.push_back(PlannedRange{preset.id, range});
            const QString id = preset.id + QLatin1Char('#') + QString::number(r);
            if (m_panoramas.find(id) == m_panoramas.end()) {
                m_panoramas.emplace(id, BandPanorama::make(preset.id, static_cast<int>(r), range));
            }
            if (!(range.upper >= range.lower) || !std::isfinite(range.lower)
                || !std::isfinite(range.upper) || !(pitch > 0)) {
                continue;
            }
            // From half a channel's width (and the margin) below the first channel to as far
            // above the last: with the usable span starting at the range's lower bound, a voice
            // on the first channel had its lower half outside every hop and was heard one
            // channel up, or not at all.
            const double from = range.lower - half - shift / 2;
            const double to = range.upper + half + shift / 2;
            for (double c = from - lowest;; c += pitch) {
                for (int set = 0; set < 2; ++set) {
                    const double centre = c + (set == 0 ? -shift / 2 : shift / 2);
                    const std::optional<std::uint64_t> whole = wholeNumber<std::uint64_t>(centre);
                    if (whole && (!m_config.canTune || m_config.canTune(*whole))) {
                        hops[set].push_back(Hop{centre, QStringList{preset.id}});
                    }
                }
                if (c + highest >= to) {
                    break;
                }
            }
        }
    }
    for (int set = 0; set < 2; ++set) {
        std::stable_sort(hops[set].begin(), hops[set].end(),
                         [](const Hop& a, const Hop& b) { return a.center < b.center; });
        m_plans[set] = std::move(hops[set]);
    }
    m_hopsPerSweep = static_cast<int>(std::max(m_plans[0].size(), m_plans[1].size()));
}

Scanner::Snapshot Scanner::snapshot() const {
    std::lock_guard<std::mutex> guard(m_lock);
    Snapshot s;
    s.activeSignals.reserve(m_signals.size());
    for (const auto& [f, sig] : m_signals) {
        s.activeSignals.push_back(sig);
    }
    for (const auto& [id, p] : m_panoramas) {
        s.panoramas.push_back(p);
    }
    s.hop = m_currentHop;
    s.sweeps = m_sweeps;
    s.clippedHops = m_clippedHops;
    return s;
}

void Scanner::clear() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_signals.clear();
    m_presence.clear();
    for (auto& [id, p] : m_panoramas) {
        std::fill(p.levels.begin(), p.levels.end(), BandPanorama::kUnmeasuredDB);
    }
}

void Scanner::seedSignal(const ActiveSignal& signal) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_signals[signal.frequency] = signal;
}

int Scanner::sweeps() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_sweeps;
}

int Scanner::hopsPerSweep() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_hopsPerSweep;
}

std::vector<double> Scanner::plannedHops(int sweep) const {
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<double> out;
    for (const Hop& h : m_plans[sweep & 1]) {
        out.push_back(h.center);
    }
    return out;
}

// ---- the scan thread's side ----------------------------------------------------------------

std::vector<double> Scanner::beginSweep() {
    std::vector<double> centres;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_sweepPresets.clear();
        m_sweepFixes.clear();
        m_sweepObserved.clear();
        const std::vector<Hop>& hops = m_plans[m_nextPlan];
        m_nextPlan = 1 - m_nextPlan;
        for (const Hop& h : hops) {
            centres.push_back(h.center);
            for (const QString& id : h.presetIDs) {
                m_sweepPresets.insert(id);
            }
        }
    }
    m_seen.clear();
    m_sweepStarted = m_clock();
    return centres;
}

void Scanner::hopTuned(double centreHz) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_currentHop = centreHz;
}

void Scanner::analyseHop(const float* iq, unsigned frames, double centreHz) {
    if (clipped(iq, static_cast<std::size_t>(frames) * 2 * m_config.fftSize)) {
        noteUnobservedHop(centreHz);
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_clippedHops;
        return;
    }
    for (double c : analyseFrames(iq, frames, centreHz)) {
        m_seen.insert(c);
    }
}

bool Scanner::clipped(const float* iq, std::size_t floats) {
    // Noise and the strongest signal a receiver takes without clipping stay well clear of full
    // scale; clipped, a hop holds thousands of values pressed against it.
    std::size_t near = 0;
    for (std::size_t k = 0; k < floats; ++k) {
        near += std::fabs(iq[k]) >= kNearFullScale ? 1 : 0;
    }
    return floats > 0 && static_cast<double>(near) >= kClippedShare * static_cast<double>(floats);
}

void Scanner::hopUnobserved(double centreHz) {
    noteUnobservedHop(centreHz);
}

void Scanner::noteUnobservedHop(double centreHz) {
    const ClosedRange band = hopBand(centreHz);
    std::lock_guard<std::mutex> guard(m_lock);
    m_sweepObserved.subtract(band.lower, band.upper);
}

ClosedRange Scanner::hopBand(double centreHz) const {
    const double half = kUsableFraction * m_config.sampleRate / 2;
    return ClosedRange{centreHz - half, centreHz + half};
}

std::vector<double> Scanner::analyseFrames(const float* iq, unsigned frames, double centreHz) {
    if (!m_spectrum || !msid_spectrum_average(m_spectrum.get(), iq, frames, m_db.data())) {
        return {};
    }
    // The first frame, then the last: the spectrum engine is left holding the last frame, as
    // the average left it, for the envelope the mode guess reads.
    const size_t frameFloats = 2 * static_cast<size_t>(m_config.fftSize);
    m_haveEdgeFrames = frames >= 2
                       && msid_spectrum_average(m_spectrum.get(), iq, 1, m_firstFrameDb.data())
                       && msid_spectrum_average(m_spectrum.get(), iq + (frames - 1) * frameFloats,
                                                1, m_lastFrameDb.data());
    std::vector<double> channels = analyse(m_db.data(), centreHz);
    m_haveEdgeFrames = false;
    return channels;
}

void Scanner::finishSweep() {
    ObservedSpans observed;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        observed = std::move(m_sweepObserved);
        m_sweepObserved.clear();
    }
    const SweepReport report = finishSweep(m_seen, observed, m_sweepStarted, m_sweepPresets);
    if (onSweep) {
        onSweep(report);
    }
}

// ---- hop analysis --------------------------------------------------------------------------

std::vector<double> Scanner::analyse(const float* db, double centre) {
    const HopGeometry hop = geometryAt(centre);
    const ObservedSpans seenWhole = hopSpans(centre);

    const float thresholdDb = threshold.load(std::memory_order_relaxed);
    const int count = detect(db, hop, thresholdDb);
    const float hopFloor = usableFloorMedian(hop);

    const Timestamp now = m_clock();
    std::lock_guard<std::mutex> lockGuard(m_lock);
    for (const ClosedRange& span : seenWhole.spans()) {
        m_sweepObserved.add(span.lower, span.upper);
    }
    drawPanoramas(db, hop, hopFloor, now);
    return recordDetections(db, hop, count, thresholdDb, now);
}

// Runs the detector over the usable bins (filling m_floor and m_detections) and drops the
// receiver's mirror images; returns the number of detections kept.
int Scanner::detect(const float* db, const HopGeometry& hop, float thresholdDb) {
    msid_detect_config_t cfg{};
    cfg.bin_hz = hop.binHz;
    cfg.lo_bin = hop.lo;
    cfg.hi_bin = hop.hi;
    cfg.dc_guard_bins = hop.dcGuard;
    cfg.threshold_db = thresholdDb;
    cfg.floor_segments = 64;
    cfg.crowded_extra_db = 6;
    std::fill(m_detections.begin(), m_detections.end(), msid_signal_t{});
    const int detected = std::clamp(
        msid_detect(db, hop.n, &cfg, m_floor.data(), m_detections.data(), kMaxDetections), 0,
        kMaxDetections);
    return dropMirrorImages(m_detections.data(), detected, db, hop.n, hop.dcGuard, kImageMarginDb);
}

// Median of the detector's floor over the usable bins (the upper one of an even count).
float Scanner::usableFloorMedian(const HopGeometry& hop) {
    // (nth_element picks the element a full sort would put there.)
    m_sortScratch.assign(m_floor.begin() + hop.lo, m_floor.begin() + std::max(hop.lo, hop.hi));
    float hopFloor = -100.0f;
    if (!m_sortScratch.empty()) {
        const auto mid = m_sortScratch.begin() + static_cast<long>(m_sortScratch.size() / 2);
        std::nth_element(m_sortScratch.begin(), mid, m_sortScratch.end());
        hopFloor = *mid;
    }
    return hopFloor;
}

// Blends the hop into every band picture it overlaps. Under m_lock.
void Scanner::drawPanoramas(const float* db, const HopGeometry& hop, float hopFloor,
                            Timestamp now) {
    const double rate = m_config.sampleRate;
    const double spanLo = hop.centre - rate / 2;
    const double spanHi = hop.centre + rate / 2;
    for (auto& entry : m_panoramas) {
        BandPanorama& p = entry.second;  // a plain reference: the lambda below captures it
        if (!(p.range.lower <= spanHi && p.range.upper >= spanLo)) {
            continue;
        }
        // Bins rise in frequency, so each cell's bins come in one run: keep the largest value of
        // the run and blend it in when the run ends. A cell still at its unmeasured -140 dB
        // (anything under -139) takes the first value whole; after that each pass weighs 0.6
        // against 0.4 for the picture so far, so a change shows within a sweep or two while a
        // burst heard once fades (its share 0.6, then 0.24, then under 0.1).
        bool touched = false;
        size_t runCell = 0;
        float runMax = -200.0f;
        const auto flush = [&] {
            if (runCell < p.levels.size()) {
                float& level = p.levels[runCell];
                level = level < -139.0f ? runMax : 0.6f * runMax + 0.4f * level;
            }
        };
        for (int i = hop.lo; i < hop.hi; ++i) {
            const double f = hop.freqOf(i);
            if (!p.range.contains(f)) {
                continue;
            }
            const auto cell = static_cast<size_t>(std::trunc((f - p.range.lower) / p.resolution));
            // Next to the centre the spectrum holds the receiver's DC spike: draw the floor.
            const float v =
                std::abs(i - hop.n / 2) < hop.dcGuard ? m_floor[static_cast<size_t>(i)] : db[i];
            if (!touched || cell != runCell) {
                if (touched) {
                    flush();
                }
                touched = true;
                runCell = cell;
                runMax = -200.0f;
            }
            runMax = std::max(runMax, v);
        }
        if (!touched) {
            continue;
        }
        flush();
        p.noiseFloor = hopFloor;
        p.updated = now;
    }
}

// Turns the first `count` detections into channels of the planned presets and creates or updates
// their signals; returns the channel of every accepted detection, in detection order. Under
// m_lock.
std::vector<double> Scanner::recordDetections(const float* db, const HopGeometry& hop, int count,
                                              float thresholdDb, Timestamp now) {
    const int n = hop.n;
    const double binHz = hop.binHz;
    // In the FM broadcast band each station is sized by the band it occupies and counted once,
    // however ragged its short-time spectrum.
    const auto presetAt = [&](double f) -> const ListenPreset* {
        for (const PlannedRange& r : m_ranges) {
            if (r.range.contains(f)) {
                return Presets::byID(r.presetID);
            }
        }
        return nullptr;
    };
    // The planned range a frequency lies in: the first holding it or, with `near`, else the first
    // less than half its band's channel step (or one bin, where a step is finer than a bin)
    // outside it. A voice on a band's first or last channel spreads past the band's edge, and its
    // peak or middle may lie there.
    const auto rangeAt = [&](double f, bool near) -> const PlannedRange* {
        for (const PlannedRange& r : m_ranges) {
            if (r.range.contains(f)) {
                return &r;
            }
        }
        for (const PlannedRange& r : m_ranges) {
            const ListenPreset* p = near ? Presets::byID(r.presetID) : nullptr;
            const double reach = p ? std::max(p->step / 2, binHz) : 0;
            if (reach > 0 && f > r.range.lower - reach && f < r.range.upper + reach) {
                return &r;
            }
        }
        return nullptr;
    };
    const QString fm = QStringLiteral("fm");
    // A station on the seam between two hops lies partly outside the usable bins of both; its
    // width is still read from the whole spectrum, so both see it whole.
    OccupiedRule broadcast;
    broadcast.lo = 0;
    broadcast.hi = n;
    broadcast.thresholdDb = thresholdDb;
    broadcast.bridgeBins = static_cast<int>(std::trunc(kBroadcastGapHz / binHz));
    broadcast.reachBins = static_cast<int>(std::trunc(kBroadcastReachHz / binHz));
    const int sized = sizeBroadcasts(m_detections.data(), count, db, m_floor.data(), binHz,
                                     broadcast, [&](const msid_signal_t& d) {
                                         const ListenPreset* p =
                                             d.peak_bin >= hop.lo && d.peak_bin < hop.hi
                                                 ? presetAt(hop.freqOf(d.peak_bin))
                                                 : nullptr;
                                         return p && p->id == fm;
                                     });
    ModulationRule narrow;
    narrow.lo = hop.lo;
    narrow.hi = hop.hi;
    narrow.thresholdDb = thresholdDb;
    narrow.marginDb = kModulationMarginDb;
    narrow.centreBin = n / 2;
    narrow.guardBins = hop.dcGuard;
    std::vector<double> accepted;
    for (int k = 0; k < sized; ++k) {
        msid_signal_t d = m_detections[static_cast<size_t>(k)];
        if (d.lo_bin < 0 || d.hi_bin >= n || d.peak_bin < d.lo_bin || d.peak_bin > d.hi_bin) {
            continue;
        }
        const double peakF = hop.freqOf(d.peak_bin);
        const PlannedRange* home = rangeAt(peakF, true);
        const ListenPreset* preset = home ? Presets::byID(home->presetID) : nullptr;
        if (!preset) {
            continue;
        }
        if (preset->id != fm && d.bandwidth_hz < kVoiceWidthHz) {
            narrow.reachBins = static_cast<int>(std::trunc(preset->step / 2 / binHz));
            const BinExtent e = modulatedExtent(db, m_floor.data(), d, narrow);
            d.lo_bin = e.lo;
            d.hi_bin = e.hi;
            d.bandwidth_hz = (e.hi - e.lo + 1) * binHz;
        }
        // The detector searches the usable bins alone: a voice it finds reaching the first or
        // the last of them may go on past it, cut in two there, and the middle of the part
        // inside lies a channel off (a voice on the next channel up read as heard on its own).
        // The neighbouring hop, which overlaps this one by more than a channel, sees it whole.
        if (preset->id != fm && (d.lo_bin <= hop.lo || d.hi_bin >= hop.hi - 1)) {
            continue;
        }
        const int w = d.hi_bin - d.lo_bin;
        const double position = w < 4 ? peakF : hop.freqOf((d.lo_bin + d.hi_bin) / 2.0);
        // The channel of the range that holds the signal's middle, or else of the one its peak
        // was found in, on that range's grid and inside it.
        if (const PlannedRange* holding = rangeAt(position, false); holding && holding != home) {
            home = holding;
            preset = Presets::byID(home->presetID);
            if (!preset) {
                continue;
            }
        }
        const double channel = channelIn(home->range, preset->step, position);
        const ModeGuess guess = guessMode(*preset, channel, d, db, binHz, [&] {
            return m_spectrum ? msid_spectrum_envelope_cv(m_spectrum.get(), d.lo_bin, d.hi_bin)
                              : 1.0f;
        });
        // A broadcast is sized and placed by the detector; a voice channel by its carrier.
        CarrierFix fix{hop.freqOf(d.centre_bin) - channel, d.channel_snr_db, false};
        if (preset->id != fm) {
            SweepFixes& sweep = m_sweepFixes[channel];
            if (const auto measured = carrierOf(db, hop, channel, *preset)) {
                fix = *measured;
            }
            if (fix.wholeHop) {
                sweep.offsetSum += fix.offsetHz;
                sweep.levelSum += fix.levelDb;
                sweep.whole += 1;
            }
        }

        updateSignal(channel, *preset, d, guess, fix, binHz, now);
        accepted.push_back(channel);
    }
    return accepted;
}

// The carrier of the channel over channel +- half a step (or half the band's bandwidth where
// that is wider: an airband AM voice on its 25 kHz grid). Nothing when those bins reach the
// receiver's DC spike next to the hop centre.
std::optional<CarrierFix> Scanner::carrierOf(const float* db, const HopGeometry& hop,
                                             double channel, const ListenPreset& preset) const {
    const double half = std::max(preset.step, preset.bandwidth) / 2 / hop.binHz;
    const double channelBin = (channel - hop.centre) / hop.binHz + hop.n * 0.5;
    const auto measureAround = [&](double centreBin) -> std::optional<CarrierFix> {
        ChannelBins bins;
        bins.lo = std::max(0, static_cast<int>(std::ceil(centreBin - half)));
        bins.hi = std::min(hop.n - 1, static_cast<int>(std::floor(centreBin + half)));
        bins.channelBin = channelBin;
        bins.binHz = hop.binHz;
        const int mid = hop.n / 2;
        if (bins.lo < mid + hop.dcGuard && bins.hi > mid - hop.dcGuard) {
            return std::nullopt;
        }
        return measureCarrier(db, m_floor.data(),
                              m_haveEdgeFrames ? m_firstFrameDb.data() : nullptr,
                              m_haveEdgeFrames ? m_lastFrameDb.data() : nullptr, bins);
    };
    // A carrier off the channel's middle has more of one flank than of the other inside the
    // channel, which pulls the centre back towards the middle (a 5 kHz voice 1 kHz up read
    // 875 Hz): measured again over bins centred on it, both flanks count alike.
    std::optional<CarrierFix> fix = measureAround(channelBin);
    for (int pass = 0; pass < 2 && fix; ++pass) {
        const double shift = std::clamp(fix->offsetHz / hop.binHz, -half, half);
        fix = measureAround(channelBin + shift);
    }
    return fix;
}

// Creates the signal at `channel` from a detection, or updates the one there. Under m_lock.
void Scanner::updateSignal(double channel, const ListenPreset& preset, const msid_signal_t& d,
                           const ModeGuess& guess, const CarrierFix& fix, double binHz,
                           Timestamp now) {
    auto it = m_signals.find(channel);
    if (it != m_signals.end()) {
        ActiveSignal& s = it->second;
        s.lastSeen = now;
        s.lastDB = d.peak_db;
        s.peakDB = std::max(s.peakDB, d.peak_db);
        s.snrDB = d.snr_db;
        // Between words a voice channel is a bare carrier: measured then, it keeps its voice
        // width, rather than sinking towards the carrier's (and out of the list) in its pauses.
        const bool pause = s.bandwidth >= kVoiceWidthHz && d.bandwidth_hz < kVoiceWidthHz;
        if (!pause) {
            s.bandwidth = 0.8 * s.bandwidth + 0.2 * d.bandwidth_hz;
        }
        s.vote(guess);
        s.offsetHz = fix.offsetHz;
        s.channelSNR = fix.levelDb;
    } else {
        ActiveSignal s;
        s.frequency = channel;
        s.presetID = preset.id;
        s.mode = guess.mode;
        s.bandwidth = d.bandwidth_hz;
        s.firstSeen = now;
        s.lastSeen = now;
        s.peakDB = d.peak_db;
        s.lastDB = d.peak_db;
        s.snrDB = d.snr_db;
        s.isInterference = d.bandwidth_hz < 3 * binHz && isReferenceHarmonic(channel);
        s.vote(guess);
        s.offsetHz = fix.offsetHz;
        s.channelSNR = fix.levelDb;
        m_signals.emplace(channel, std::move(s));
    }
}

// ---- sweep end -----------------------------------------------------------------------------

// The narrow-carrier rules of the sweep end, for one signal after its history step. Under
// m_lock.
//
// A narrow carrier (no voice on it) is taken for interference when it has been on the air without
// going quiet for kSteadyS and is there in most sweeps, as no one keys a transmitter that
// steadily; or when it sits on a round frequency, within 3 kHz of a multiple of 500 kHz, three
// sweeps and more: the clocks of nearby digital equipment run at round frequencies, and 3 kHz
// covers their crystals' error at VHF (20 ppm at 150 MHz) and a few bins. Steadiness is judged on
// the sweeps' times, not their number: at a fast pace one transmission of a few seconds fills
// many sweeps, and between words a voice is a bare, narrow carrier.
//
// A mark stands only while its evidence does: a steady carrier that goes quiet, or any marked
// signal that turns out to carry modulation (its width reaches a voice's), is unmarked.
void Scanner::markCarrier(ActiveSignal& s, bool detected, double narrowHz, Timestamp now,
                          double quietAfter) {
    Presence& p = m_presence[s.frequency];
    if (detected) {
        if (!p.heard || secondsBetween(p.last, now) > quietAfter) {
            p.since = now;
        }
        p.heard = true;
        p.last = now;
    }
    const bool narrow = s.bandwidth < narrowHz;
    const bool onAir = p.heard && secondsBetween(p.last, now) <= quietAfter;
    const bool steady = onAir && secondsBetween(p.since, now) >= kSteadyS && s.recent.size() > 9
                        && s.dutyCycle() > 0.6;
    const double r = std::fmod(s.frequency, 500'000.0);
    const bool roundFrequency = (r < 3000 || r > 497'000) && s.hits > 2;
    if (narrow && (steady || roundFrequency)) {
        s.isInterference = true;
        p.marked = true;
    } else if (p.marked || (s.isInterference && !narrow && isReferenceHarmonic(s.frequency))) {
        s.isInterference = false;
        p.marked = false;
    }
}

SweepReport Scanner::finishSweep(const std::set<double>& seen, Timestamp started,
                                 const std::set<QString>& presetIDs) {
    return finishSweep(seen, ObservedSpans::everything(), started, presetIDs);
}

double Scanner::halfWidthOf(const ActiveSignal& s) {
    const ListenPreset* preset = Presets::byID(s.presetID);
    return preset ? channelHalfWidth(*preset) : s.bandwidth / 2;
}

SweepReport Scanner::finishSweep(const std::set<double>& seen, const ObservedSpans& observed,
                                 Timestamp started, const std::set<QString>& presetIDs) {
    std::lock_guard<std::mutex> guard(m_lock);
    const double narrowHz = 4.5 * m_config.sampleRate / m_config.fftSize;
    const Timestamp now = m_clock();
    const double duration = std::max(0.0, secondsBetween(started, now));
    // Missed for this long, a signal has gone quiet; a slow sweep has to miss it twice or more.
    const double quietAfter = std::max(kQuietS, 2.5 * duration);
    m_sweeps += 1;
    // A signal reaching into the band of a hop that observed nothing (its samples could not be
    // trusted) was not seen whole in this sweep, wherever else it was heard.
    ObservedSpans judged = observed;
    for (const ClosedRange& band : m_sweepObserved.subtracted()) {
        judged.subtract(band.lower, band.upper);
    }
    // Of each signal the sweep observed: the time since the sweep before its previous
    // observation; and those it observed and detected.
    std::map<double, double> standsFor;
    std::set<double> heardNow;
    for (auto& [f, s] : m_signals) {
        Presence& p = m_presence[s.frequency];
        s.sweepsSinceFirst += 1;
        // A sweep that could not see the channel whole (it lay in the blanked middle of a hop,
        // or its hop was not analysed) tells nothing about it, whatever it caught of it at the
        // edge of the blanked bins: no step of its history, and its time counts neither as time
        // gone quiet nor as time it was there.
        const double half = halfWidthOf(s);
        if (!judged.covers(s.frequency - half, s.frequency + half)) {
            p.unobservedS += duration;
            p.sinceObservedS += duration;
            continue;
        }
        const bool detected = seen.count(s.frequency) > 0;
        if (detected) {
            heardNow.insert(f);
        }
        // Sweeps that could not observe it count as on the air whole only when the sweeps on
        // both sides heard it; heard after them alone, it may have keyed up at any time in them,
        // and they count for no more than a sweep's time.
        standsFor[f] =
            duration
            + (p.heardWhenObserved ? p.sinceObservedS : std::min(p.sinceObservedS, duration));
        p.sinceObservedS = 0;
        p.heardWhenObserved = detected;
        if (detected) {
            s.hits += 1;
        }
        s.recent.push_back(detected);
        if (s.recent.size() > ActiveSignal::kRecentLength) {
            s.recent.erase(s.recent.begin(),
                           s.recent.end() - static_cast<long>(ActiveSignal::kRecentLength));
        }
        markCarrier(s, detected, narrowHz, now, quietAfter + p.unobservedS);
        if (detected) {
            p.unobservedS = 0;
        }
    }

    const Timestamp cutoff = addSeconds(m_clock(), -kAgeOutS);
    std::erase_if(m_signals, [&](const auto& entry) {
        return !(entry.second.hits > 1 || entry.second.lastSeen > cutoff);
    });
    std::erase_if(m_presence, [&](const auto& entry) { return m_signals.count(entry.first) == 0; });

    SweepReport report;
    report.date = m_clock();
    report.duration = secondsBetween(started, report.date);
    report.presetIDs = presetIDs;
    const QString fm = QStringLiteral("fm");
    for (const auto& [f, s] : m_signals) {
        const bool detected = heardNow.count(f) > 0;
        const bool voice = s.bandwidth >= 4000 && s.mode != DemodMode::wfm && s.presetID != fm;
        if (s.isInterference || s.isLikelyDigital()) {
            report.interference.push_back(s.frequency);
        } else if (voice && !detected && standsFor.count(f) > 0) {
            report.silent.push_back(s.frequency);
        } else if (voice && detected) {
            SweepReport::Heard h{s.frequency, s.presetID,   s.mode,     s.snrDB,
                                 s.offsetHz,  s.channelSNR, s.bandwidth};
            h.seconds = standsFor.count(f) > 0 ? standsFor[f] : duration;
            // The carrier as the sweep's whole hops saw it; with none, as the latest hop did.
            const auto fixes = m_sweepFixes.find(s.frequency);
            if (fixes != m_sweepFixes.end()) {
                const SweepFixes& f = fixes->second;
                h.wholeHop = f.whole > 0;
                if (h.wholeHop) {
                    h.offsetHz = f.offsetSum / f.whole;
                    h.channelSNR = static_cast<float>(f.levelSum / f.whole);
                }
            }
            report.heard.push_back(h);
        }
        // Listed only once heard in two sweeps one after the other: the log keeps every station
        // it is given, and a disturbed sweep shows stations at other hops' frequencies. A station
        // so confirmed is listed whenever it is heard, so one missed sweep costs one report.
        if (s.presetID == fm && detected && s.heardInARow() && s.snrDB >= 15
            && s.bandwidth > 60'000) {
            report.stations.push_back(SweepReport::Station{s.frequency, s.snrDB});
        }
    }
    m_sweepFixes.clear();
    m_sweepObserved.clear();
    return report;
}
