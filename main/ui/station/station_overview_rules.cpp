// SPDX-License-Identifier: MIT
#include "ui/station/station_overview_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/common/formatters.h"
#include "core/common/number_text.h"
#include "core/radio/tunable_range.h"

// Pure functions turn a station's polled state, typed text and pointer positions into what the
// station views show; they keep nothing between calls. The two tune box functions share one
// reading of the text, so an accepted frequency and the reason for a refusal cannot disagree.
// onAirRows() orders and cuts the heard channels and takes each detail text from onAirDetail().
// The strip functions map between cells, frequencies and pixels. Numbers that are not finite are
// sorted out before they are cast to an integer.
ActivityTile activityTile(const StationLive& live) {
    const QString& a = live.activity;
    if (a == QLatin1String("scanning")) {
        return {QStringLiteral("dot.radiowaves.left.and.right"), QStringLiteral("Scanning")};
    }
    if (a == QLatin1String("recording")) {
        return {QStringLiteral("record.circle"), QStringLiteral("Recording a call")};
    }
    if (a == QLatin1String("aircraft")) {
        return {QStringLiteral("airplane"), QStringLiteral("Listening for aircraft")};
    }
    if (a == QLatin1String("fm-names")) {
        return {QStringLiteral("radio"), QStringLiteral("Reading FM station names")};
    }
    if (a == QLatin1String("remote")) {
        // The activity can say "remote" while the details about the listeners are absent, hence
        // the fallback. Listeners A and B give "Lent to A and B".
        const QString who = live.remote ? live.remote->listeners.join(QStringLiteral(" and "))
                                        : QStringLiteral("another computer");
        return {QStringLiteral("headphones"), QStringLiteral("Lent to ") + who};
    }
    if (a == QLatin1String("no-receiver")) {
        return {QStringLiteral("cable.connector.slash"),
                QStringLiteral("Waiting for the receiver")};
    }
    // An activity text that matches none of the cases above, an empty one included, ends here.
    return {QStringLiteral("antenna.radiowaves.left.and.right"), QStringLiteral("Starting")};
}

namespace {

// The number in the tune box as hertz, before the range check.
std::optional<double> tuneBoxReading(const QString& text) {
    QString t = text;
    // A decimal comma counts as a point: "145,5" is parsed as 145.5.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    const auto v = parseNumber(t);
    if (!v) {
        return std::nullopt;
    }
    // 145.5 becomes 145500000 Hz, while 3000 stays 3000 Hz. A negative number takes the MHz path
    // too and is left to the range check.
    const double hz = *v < 3000 ? *v * 1'000'000 : *v;
    // tuneBoxProblem() formats readings that are out of range, so an infinity or NaN has to count
    // as no number already here.
    if (!std::isfinite(hz)) {
        return std::nullopt;
    }
    return hz;
}

// Hertz as the box read them, written as every frequency is: four decimals or the channel digits
// the shared formatter adds, and six only for a reading with single hertz (99999 Hz).
QString tuneBoxMHz(double hz) {
    // The distance to the nearest multiple of 10 Hz decides: 145500000 is one, so four decimals;
    // 99999 lies 1 Hz from 100000, so six. The tolerance absorbs rounding from the MHz conversion.
    const double tens = std::round(hz / 10.0) * 10.0;
    return formatMHz(hz, std::abs(hz - tens) < 1e-3 ? 4 : 6);
}

}  // namespace

std::optional<double> tuneBoxFrequency(const QString& text) {
    const std::optional<double> hz = tuneBoxReading(text);
    // Unreadable and out of reach give the same empty result; tuneBoxProblem() repeats the reading
    // to tell them apart.
    if (!hz || !kTunableRange.contains(*hz)) {
        return std::nullopt;
    }
    return hz;
}

// Makes the same two checks as tuneBoxFrequency(), so the text is empty exactly when that function
// returns a value. Change both together.
QString tuneBoxProblem(const QString& text) {
    const std::optional<double> hz = tuneBoxReading(text);
    if (!hz) {
        return text.isEmpty() ? QStringLiteral("Type a frequency in MHz, like 145.5.")
                              : QStringLiteral(
                                  "That is not a frequency. Type one in MHz, like 145.5, "
                                  "or in Hz from 3000 up.");
    }
    if (kTunableRange.contains(*hz)) {
        return QString();
    }
    // The reading is outside the range here, so not being below it means being above it.
    const bool low = *hz < kTunableRange.lower;
    return QStringLiteral("That reads as ") + tuneBoxMHz(*hz)
           + (low ? QStringLiteral(", below the lowest frequency a station's receiver reaches (")
                  : QStringLiteral(", above the highest frequency a station's receiver reaches ("))
           + tuneBoxMHz(low ? kTunableRange.lower : kTunableRange.upper)
           + QStringLiteral("). Numbers below 3000 are MHz; from 3000 up, Hz.");
}

QString onAirDetail(const StationLive::OnAir& entry) {
    // Each later part brings its own separator, so a part left out leaves no stray dot.
    QString detail = entry.mode;
    // Cut toward zero; only values that an int holds are shown.
    if (std::isfinite(entry.snr) && std::abs(entry.snr) < 2e9) {
        detail += QStringLiteral(" · ")
                  + QString::number(static_cast<long long>(std::trunc(entry.snr)))
                  + QStringLiteral(" dB");
    }
    if (entry.digital) {
        detail += QStringLiteral(" · digital");
    }
    return detail;
}

std::vector<StationRowModel> onAirRows(const std::vector<StationLive::OnAir>& onAir,
                                       const QDateTime& now) {
    // Pointers are sorted instead of copies of the entries; they stay valid because onAir is not
    // changed here.
    std::vector<const StationLive::OnAir*> sorted;
    sorted.reserve(onAir.size());
    for (const auto& e : onAir) {
        sorted.push_back(&e);
    }
    // Stable, so entries with equal live state and time keep the order the station sent them in.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) {
        if (a->live != b->live) {
            return a->live;
        }
        return a->last > b->last;
    });
    // Cut only after sorting, so that the entries dropped are those heard longest ago.
    if (sorted.size() > static_cast<size_t>(kMaxOnAirRows)) {
        sorted.resize(kMaxOnAirRows);
    }
    std::vector<StationRowModel> rows;
    rows.reserve(sorted.size());
    for (const auto* e : sorted) {
        StationRowModel row;
        row.freq = e->freq;
        row.title = e->bandName;
        row.detail = onAirDetail(*e);
        row.live = e->live;
        row.mode = e->mode;
        if (e->live) {
            row.trailing = QStringLiteral("now");
        } else if (std::isfinite(e->last) && std::abs(e->last) < 1e13) {
            // last is in seconds and Qt wants milliseconds. The bound of 1e13 seconds keeps the
            // product, 1e16, well inside a qint64; a time beyond it leaves the trailing text
            // empty.
            row.trailing = relativeTime(
                QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(e->last * 1000), Qt::UTC), now);
        }
        rows.push_back(row);
    }
    if (!rows.empty()) {
        const double lastFreq = rows.back().freq;
        for (auto& row : rows) {
            row.divider = row.freq != lastFreq;
        }
    }
    return rows;
}

DemodMode stripMode(const QString& band) {
    if (band == QLatin1String("fm")) {
        return DemodMode::wfm;
    }
    if (band == QLatin1String("air") || band == QLatin1String("sw")) {
        return DemodMode::am;
    }
    if (band == QLatin1String("hamhf")) {
        return DemodMode::usb;
    }
    // Any other band id, known or not, falls back to nfm.
    return DemodMode::nfm;
}

int stripSearchRadius(int cells) {
    // The integer division reaches 3 at 360 cells, so the radius is at least 2 and grows without a
    // jump: 359 cells give 2, 1200 give 10.
    return cells > 359 ? cells / 120 : 2;
}

double stripPick(const StationLive::Panorama& p, double fraction) {
    // clamp() would let a NaN through, so a fraction that is not finite counts as the left edge.
    const double x = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    const int n = static_cast<int>(std::min<size_t>(p.levels.size(), 1u << 24));
    // With fewer than two cells the divisor n - 1 below would not be positive; the frequency then
    // follows the pointer alone.
    if (n < 2) {
        return p.lo + (p.hi - p.lo) * x;
    }
    // The first cell lies on lo and the last on hi, so n cells make n - 1 steps. Levels -90, -70,
    // -88, -80, -89 over 100 to 108 with fraction 0.6: i is 2, the radius 2, the strongest cell 1,
    // the result 102.
    const int i = static_cast<int>(std::round(x * (n - 1)));
    const int r = stripSearchRadius(n);
    int best = std::clamp(i, 0, n - 1);
    for (int j = std::max(0, i - r); j <= std::min(n - 1, i + r); ++j) {
        // Strictly greater, so the clicked cell wins a tie with its neighbours.
        if (p.levels[static_cast<size_t>(j)] > p.levels[static_cast<size_t>(best)]) {
            best = j;
        }
    }
    return p.lo + (p.hi - p.lo) * best / (n - 1);
}

double stripLevelY(double level, double floor, double h) {
    // The scale spans 46 dB. With a floor of -90, a level of -73 gives 23 / 46 = 0.5, half the
    // height; y counts down from the top.
    const double f = (level - (floor - 6)) / 46;
    if (!std::isfinite(f) || f <= 0) {
        return h;
    }
    return (1 - std::min(1.0, f)) * h;
}

QString stripRangeText(const StationLive::Panorama& p, std::optional<double> hover) {
    if (hover) {
        // hover is a fraction of the width, not a frequency, and is mapped straight without
        // stripPick()'s search for a peak.
        return formatMHz(p.lo + (p.hi - p.lo) * *hover, 4);
    }
    return formatMHz(p.lo, 3) + QStringLiteral(" – ") + formatMHz(p.hi, 3);
}
