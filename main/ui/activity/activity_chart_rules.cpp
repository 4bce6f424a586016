// SPDX-License-Identifier: MIT
#include "ui/activity/activity_chart_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include <QDateTime>

#include "core/common/formatters.h"
#include "core/scanner/week_hour.h"

namespace {

// Does the arithmetic behind the activity charts and paints nothing itself. Heatmap functions turn
// an index of day * 24 + hour into a place, or a point back into an index; timeline functions
// place times within the kDay before now, with now at the right edge. Profile values can be
// missing or not finite, and this helper makes both count as no data, distinct from a measured
// zero. timelineCoverage repeats the rule of TimelineGeometry::bar in integers, so a change to one
// must be made in the other.
bool present(const std::optional<double>& v) {
    return v.has_value() && std::isfinite(*v);
}

// Floor rounds towards the past for times before the epoch too, where a plain cast would round
// towards zero.
qint64 msecs(Timestamp t) {
    return std::chrono::floor<std::chrono::milliseconds>(t).time_since_epoch().count();
}

}  // namespace

// Precision follows size: 0.123 gives "12%", 0.042 gives "4.2%" and 0.004 gives "under 1%". The
// switch at 0.095 rather than 0.1 keeps values that would round to ten from reading "10.0%". Zero
// also reads "under 1%", so heatReadout deals with it before calling.
QString percent(double share) {
    const double p = share * 100;
    // Keeps the later conversion to qint64 within its range.
    if (!std::isfinite(p) || std::fabs(p) > 9.0e18) {
        return QStringLiteral("–");
    }
    if (share >= 0.095) {
        return QString::number(static_cast<qint64>(std::round(p))) + QLatin1Char('%');
    }
    if (share >= 0.01) {
        return QString::number(p, 'f', 1) + QLatin1Char('%');
    }
    return QStringLiteral("under 1%");
}

double profilePeak(const WeekProfile& profile) {
    double peak = 0;
    for (const auto& v : profile) {
        if (present(v)) {
            peak = std::max(peak, *v);
        }
    }
    // The tiny minimum makes the peak usable as a divisor when the profile is empty or all zero.
    return std::max(peak, 1e-9);
}

// Index 50 is day 2, hour 2. Half the gap is taken off each side, so neighbouring cells stand a
// whole kCellGap apart.
QRectF HeatmapGeometry::cell(int index) const {
    const int day = index / 24;
    const int hour = index % 24;
    const double cw = cellWidth();
    const double ch = cellHeight();
    return {kLeftGutter + hour * cw + kCellGap / 2, kTopGutter + day * ch + kCellGap / 2,
            cw - kCellGap, ch - kCellGap};
}

std::optional<int> HeatmapGeometry::hoverIndex(QPointF point) const {
    if (!hasCells() || point.x() < kLeftGutter || point.y() < kTopGutter) {
        return std::nullopt;
    }
    const double column = std::trunc((point.x() - kLeftGutter) / cellWidth());
    const double row = std::trunc((point.y() - kTopGutter) / cellHeight());
    // Written as a negated range check so that a NaN fails it too, before the casts below. The
    // gaps between cells count as part of a cell, so the readout does not flicker as the pointer
    // crosses them.
    if (!(column >= 0 && column < 24 && row >= 0 && row < 7)) {
        return std::nullopt;
    }
    return static_cast<int>(column) + 24 * static_cast<int>(row);
}

QPointF HeatmapGeometry::hourLabelCentre(int hour) const {
    return {kLeftGutter + (hour + 0.5) * cellWidth(), 7};
}

QPointF HeatmapGeometry::dayLabelCentre(int day) const {
    return {kLeftGutter / 2, kTopGutter + (day + 0.5) * cellHeight()};
}

// The readout sits above the hovered cell, except in the first row, where it goes below. Sideways
// it keeps its margin from both edges: with a margin of 60 in a width of 300, x stays between 60
// and 240. If the two margins do not fit, it is centred.
QPointF HeatmapGeometry::readoutCentre(int index, double readoutWidth) const {
    const int day = index / 24;
    const int hour = index % 24;
    const double margin = std::max(kReadoutMargin, readoutWidth / 2);
    const double x =
        2 * margin > width
            ? width / 2
            : std::min(std::max(kLeftGutter + (hour + 0.5) * cellWidth(), margin), width - margin);
    const double y = index < 24 ? kTopGutter + cellHeight() + kReadoutOffset
                                : kTopGutter + day * cellHeight() - kReadoutOffset;
    return {x, y};
}

QString heatReadout(const WeekProfile& profile, int index, HeatUnit unit) {
    const int hour = index % 24;
    const QString head = WeekHour::dayNames()[static_cast<size_t>(index / 24 % 7)]
                         + QStringLiteral(" %1:00–%2:00")
                               .arg(hour, 2, 10, QLatin1Char('0'))
                               .arg((hour + 1) % 24, 2, 10, QLatin1Char('0'));
    // An index past the end of the profile reads as missing, the same as an hour without a value.
    const std::optional<double> value =
        index >= 0 && static_cast<size_t>(index) < profile.size() ? profile[index] : std::nullopt;
    if (!present(value)) {
        return head + QStringLiteral(" · not scanned yet");
    }
    if (*value == 0) {
        return head + QStringLiteral(" · quiet");
    }
    if (unit == HeatUnit::seconds) {
        return head + QStringLiteral(" · on air ") + formatDuration(*value);
    }
    return head + QStringLiteral(" · on air ") + percent(*value) + QStringLiteral(" of the time");
}

// The base of 0.08 keeps the faintest cell visible, and the exponent lifts the middle: half the
// peak gives about 0.61 rather than 0.54. The peak must be above zero, which profilePeak ensures.
double heatOpacity(double value, double peak) {
    const double r = std::clamp(value / peak, 0.0, 1.0);
    return 0.08 + 0.92 * std::pow(r, 0.8);
}

double legendOpacity(int k) {
    return 0.08 + 0.92 * k / 5.0;
}

// In a width of 400, a transmission that began half of kDay ago starts at 200. Earlier starts are
// cut at the left edge, and a short one is widened to kMinBar, which can carry it past the right
// edge close to now.
std::pair<double, double> TimelineGeometry::bar(const Transmission& t, Timestamp now) const {
    const double x0 = std::max(0.0, width * (1 - secondsBetween(t.start, now) / kDay));
    const double x1 = width * (1 - secondsBetween(t.end, now) / kDay);
    return {x0, std::max(x1, x0 + kMinBar)};
}

std::vector<TimelineTick> TimelineGeometry::ticks(Timestamp now, const QTimeZone& zone) const {
    std::vector<TimelineTick> out;
    const QTimeZone z = zone.isValid() ? zone : QTimeZone::utc();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(msecs(now), z);
    // The start of the clock hour holding now: whole-hour and half-hour zones alike start their
    // hours where the local minutes are zero.
    const double intoHour =
        local.time().minute() * 60.0 + local.time().second() + local.time().msec() / 1000.0;
    // At 14:20:30 this steps back 1230 seconds, to 14:00.
    qint64 t = msecs(now) - static_cast<qint64>(std::llround(intoHour * 1000));
    const qint64 nowMs = msecs(now);
    while (nowMs - t < static_cast<qint64>(kDay * 1000)) {
        // The hour is read afresh from each instant instead of being counted down, so labels stay
        // right across a clock change.
        const int hour = QDateTime::fromMSecsSinceEpoch(t, z).time().hour();
        if (hour % 6 == 0) {
            const double x = width * (1 - (nowMs - t) / 1000.0 / kDay);
            // The tick keeps its true place; only its label is pushed inwards so as not to be cut
            // at an edge. The ticks come out newest first.
            out.push_back({x, std::min(std::max(x, kLabelInset), width - kLabelInset), hour});
        }
        t -= 3'600'000;
    }
    return out;
}

// Gives each device pixel column the share of it that is covered, from 0 to 1. Partly covered
// columns add up in edge, while runs marks only where fully covered stretches begin and end; the
// running sum at the end fills them in. A long span thus costs no more than a short one.
std::vector<float> timelineCoverage(const std::vector<Transmission>& transmissions, Timestamp now,
                                    double width, double dpr) {
    if (!(width > 0) || !(dpr > 0) || !std::isfinite(width * dpr)) {
        return {};
    }
    const auto columns = static_cast<size_t>(std::ceil(width * dpr));
    std::vector<float> edge(columns, 0.f);
    std::vector<int> runs(columns + 1, 0);
    // Adds one span [a, b) of device pixels, 0 <= a < b <= columns.
    auto add = [&](double a, double b) {
        // The span [1.25, 4.5) adds 0.75 to column 1 and 0.5 to column 4, and marks +1 at 2 and -1
        // at 4, so columns 2 and 3 are full.
        const auto ia = static_cast<size_t>(a);
        const auto ib = static_cast<size_t>(b);
        if (ia == ib) {
            edge[ia] += static_cast<float>(b - a);
            return;
        }
        edge[ia] += static_cast<float>(ia + 1 - a);
        runs[ia + 1] += 1;
        runs[ib] -= 1;
        // A span may end exactly at the last column's right edge. runs has one spare entry for
        // that, edge does not.
        if (ib < columns) {
            edge[ib] += static_cast<float>(b - ib);
        }
    };
    // The bar rule of TimelineGeometry::bar, in whole microseconds: clipped at the left edge, at
    // least 1.5 pt long, and (for drawing) clipped at now. This loop runs once per transmission
    // (half a million on a busy band), so it stays in integers, and a bar that overlaps the span
    // being built joins it in registers: a busy stretch touches the columns once rather than once
    // per bar. (Adding every bar made each one wait on the last one's store to the same column.)
    using Us = std::int64_t;
    const Us nowUs = now.time_since_epoch().count();
    const Us dayStart = nowUs - static_cast<Us>(TimelineGeometry::kDay * 1e6);
    const double minBarD = TimelineGeometry::kMinBar / width * TimelineGeometry::kDay * 1e6;
    // The cap keeps the conversion in range when a tiny width makes the minimum length enormous.
    const Us minBarUs = static_cast<Us>(std::llround(std::min(minBarD, 1e15)));
    const double full = width * dpr;
    const double perUs = full / (TimelineGeometry::kDay * 1e6);
    const double limit = static_cast<double>(columns);
    auto flush = [&](Us from, Us to) {
        const double a = std::clamp(full - double(nowUs - from) * perUs, 0.0, limit);
        const double b = std::clamp(full - double(nowUs - to) * perUs, 0.0, limit);
        if (b > a) {
            add(a, b);
        }
    };
    Us spanA = 0;
    Us spanB = -1;  // no span yet
    bool open = false;
    for (const Transmission& t : transmissions) {
        const Us a = std::min(std::max(Us(t.start.time_since_epoch().count()), dayStart), nowUs);
        const Us b = std::min(std::max(Us(t.end.time_since_epoch().count()), a + minBarUs), nowUs);
        // A transmission starting at or after now is cut to nothing and skipped.
        if (b <= a) {
            continue;
        }
        // Touching counts as overlapping, and the span can grow at either end, so the order of the
        // input does not matter here. Bars that miss the open span start a new one.
        if (open && a <= spanB && b >= spanA) {
            spanA = std::min(spanA, a);
            spanB = std::max(spanB, b);
            continue;
        }
        if (open) {
            flush(spanA, spanB);
        }
        spanA = a;
        spanB = b;
        open = true;
    }
    if (open) {
        flush(spanA, spanB);
    }
    std::vector<float> coverage(columns);
    int inside = 0;
    for (size_t i = 0; i < columns; ++i) {
        inside += runs[i];
        // Separate spans can overlap in one column and add up to more than 1, hence the cap.
        coverage[i] = inside > 0 ? 1.f : std::min(1.f, edge[i]);
    }
    return coverage;
}

// Heights follow the square root of the value's share of the peak, so quiet hours stay readable: a
// quarter of the peak in a height of 20 gives a bar of 10. A missing hour is a stub of 1 and a
// measured zero one of 2, each with its own faint opacity.
std::vector<ProfileBar> hourProfileBars(const WeekProfile& values, double width, double height) {
    std::vector<ProfileBar> bars;
    if (values.empty()) {
        return bars;
    }
    const double peak = profilePeak(values);
    const double slot = width / 24;
    bars.reserve(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        ProfileBar bar;
        double r = 0;
        double minimum = 1;
        if (present(values[i])) {
            r = std::clamp(*values[i] / peak, 0.0, 1.0);
            minimum = 2;
            bar.kind = r > 0 ? ProfileBar::Kind::value : ProfileBar::Kind::zero;
        }
        const double h = std::max(minimum, std::sqrt(r) * height);
        // y grows downwards, so the bar starts at height - h to stand on the bottom. At a width of
        // 96 each slot is 4 and each bar 3, leaving 1 between bars.
        bar.rect = QRectF(i * slot + 0.5, height - h, slot - 1, h);
        switch (bar.kind) {
            case ProfileBar::Kind::absent:
                bar.opacity = 0.06;
                break;
            case ProfileBar::Kind::zero:
                bar.opacity = 0.12;
                break;
            case ProfileBar::Kind::value:
                bar.opacity = 0.35 + 0.65 * r;
                break;
        }
        bars.push_back(bar);
    }
    return bars;
}
