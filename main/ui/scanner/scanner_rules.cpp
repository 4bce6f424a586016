// SPDX-License-Identifier: MIT
#include "ui/scanner/scanner_rules.h"

#include <algorithm>
#include <cmath>

#include "core/common/formatters.h"

namespace scanrules {

// Derives what the scanner screen shows from scan results passed in: the listed signals and their
// order, the subtitle, the band strips, the chips and the slider position. Signals and strips are
// returned as indices into the caller's vectors, so a result is valid just as long as those
// vectors keep their order. The subtitle's number and the strips' dots both rest on counts(),
// whereas the list switches to a test on hits when interference is shown, so its length can then
// differ from the number in the subtitle.
QString title(Sort sort) {
    switch (sort) {
        case Sort::recent:
            return QStringLiteral("Latest");
        case Sort::busiest:
            return QStringLiteral("Busiest");
        case Sort::strongest:
            return QStringLiteral("Strongest");
        case Sort::frequency:
            return QStringLiteral("Frequency");
    }
    return QString();
}

bool isListed(const ActiveSignal& signal, bool showInterference) {
    return showInterference ? signal.hits > 1 : signal.counts();
}

namespace {

// A NaN SNR sorts as the weakest, so the comparison stays a strict weak ordering.
float snrKey(const ActiveSignal& s) {
    return std::isnan(s.snrDB) ? -INFINITY : s.snrDB;
}

// A NaN frequency sorts last in the ascending order. Without a substitute value it would compare
// equal to everything and break the ordering std::stable_sort requires.
double frequencyKey(const ActiveSignal& s) {
    return std::isnan(s.frequency) ? INFINITY : s.frequency;
}

}  // namespace

std::vector<size_t> listedSignals(const std::vector<ActiveSignal>& found, Sort sort,
                                  bool showInterference) {
    std::vector<size_t> rows;
    rows.reserve(found.size());
    for (size_t i = 0; i < found.size(); ++i) {
        if (isListed(found[i], showInterference)) {
            rows.push_back(i);
        }
    }
    // Sorts the indices by looking up their signals, so no record is moved. The comparator passed
    // in must be strict (> or <, not >=), or equal keys would lose their order.
    auto by = [&](auto less) {
        std::stable_sort(rows.begin(), rows.end(),
                         [&](size_t a, size_t b) { return less(found[a], found[b]); });
    };
    switch (sort) {
        case Sort::recent:
            by([](const ActiveSignal& a, const ActiveSignal& b) {
                return a.lastSeen > b.lastSeen;
            });
            break;
        case Sort::busiest:
            by([](const ActiveSignal& a, const ActiveSignal& b) { return a.hits > b.hits; });
            break;
        case Sort::strongest:
            by([](const ActiveSignal& a, const ActiveSignal& b) { return snrKey(a) > snrKey(b); });
            break;
        case Sort::frequency:
            by([](const ActiveSignal& a, const ActiveSignal& b) {
                return frequencyKey(a) < frequencyKey(b);
            });
            break;
    }
    return rows;
}

int countedSignals(const std::vector<ActiveSignal>& found) {
    return static_cast<int>(std::count_if(found.begin(), found.end(),
                                          [](const ActiveSignal& s) { return s.counts(); }));
}

QString subtitle(bool scanning, double hopHz, int sweeps, int counted) {
    if (scanning) {
        // The pass shown is one above the sweep count, so 2 sweeps read as pass 3; widening before
        // the addition keeps the largest int from overflowing.
        return formatMHz(hopHz, 1) + QStringLiteral(" \u00B7 pass ")
               + QString::number(static_cast<long long>(sweeps) + 1) + QStringLiteral(" \u00B7 ")
               + formatCount(counted, QStringLiteral("signal"), QStringLiteral("signals"));
    }
    if (counted == 0) {
        return QStringLiteral("Not running");
    }
    return formatCount(counted, QStringLiteral("signal"), QStringLiteral("signals"))
           + QStringLiteral(" logged");
}

std::vector<BandRow> bandRows(const std::vector<BandPanorama>& panoramas,
                              const std::set<QString>& chosen,
                              const std::vector<ActiveSignal>& found, std::optional<double> hop) {
    // Filtering once up front spares each strip from testing counts() again.
    std::vector<size_t> counted;
    for (size_t i = 0; i < found.size(); ++i) {
        if (found[i].counts()) {
            counted.push_back(i);
        }
    }
    std::vector<BandRow> rows;
    const QString* previous = nullptr;
    for (size_t p = 0; p < panoramas.size(); ++p) {
        const BandPanorama& pano = panoramas[p];
        if (chosen.count(pano.presetID) == 0) {
            continue;
        }
        BandRow row;
        row.panorama = p;
        // Compares with the last strip kept, not the last one looked at: strips A, B, A with B not
        // chosen give a title on the first A and none on the second.
        row.showTitle = previous == nullptr || *previous != pano.presetID;
        row.hop = hop;
        for (size_t i : counted) {
            // Ranges are tested independently, so a signal inside two overlapping ranges gets a
            // dot in both strips.
            if (pano.range.contains(found[i].frequency)) {
                row.found.push_back(i);
            }
        }
        // Points into the caller's vector, which does not change during the loop, so no string is
        // copied.
        previous = &pano.presetID;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<const ListenPreset*> chipPresets() {
    std::vector<const ListenPreset*> presets;
    for (const ListenPreset& preset : Presets::all()) {
        // A preset without any bands passes too, since all_of is true for an empty list.
        const bool high = std::all_of(preset.bands.begin(), preset.bands.end(),
                                      [](const ClosedRange& r) { return r.lower >= 24'000'000.0; });
        if (high) {
            presets.push_back(&preset);
        }
    }
    return presets;
}

std::set<QString> toggled(std::set<QString> chosen, const QString& id) {
    // erase() reports how many elements it removed, so zero means the id was not chosen and has to
    // be added. The set is taken by value, which leaves the caller's own untouched.
    if (chosen.erase(id) == 0) {
        chosen.insert(id);
    }
    return chosen;
}

double thresholdForSlider(double value) {
    return 24.0 - value;
}

double sliderForThreshold(double thresholdDB) {
    const double value = 24.0 - thresholdDB;
    // A threshold of 10 dB gives 14; 30 dB gives -6, which is raised to 6. The clamp loses
    // information, so a threshold outside 8 to 18 dB does not survive a round trip through
    // thresholdForSlider(). A NaN or infinite threshold lands on 12.
    return std::isfinite(value) ? std::clamp(value, kSliderMin, kSliderMax) : 12.0;
}

bool actionDisabled(bool noDevices, bool idle) {
    return noDevices && idle;
}

}  // namespace scanrules
