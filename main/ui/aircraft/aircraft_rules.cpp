// SPDX-License-Identifier: MIT
#include "ui/aircraft/aircraft_rules.h"

#include <algorithm>
#include <cmath>

#include "core/common/formatters.h"
#include "core/common/number_text.h"

namespace airrules {

// Turns aircraft values into the texts and small decisions that the row delegate and the aircraft
// screen show. Results come from the arguments alone, with no state kept between calls. The
// delegate passes a detail line on to the wrapping step together with its own text measure, so the
// line breaks follow the font it paints with. The screen filters the located aircraft first and
// asks for a notice when none are left.
QString planeLabel(const Aircraft& plane) {
    QString label = plane.name();
    if (plane.altitude) {
        const int feet = *plane.altitude;
        label += QStringLiteral("  ");
        if (feet < 10'000) {
            label += QString::number(feet) + QStringLiteral(" ft");
        } else {
            // Integer division drops the last two digits: 10,000 ft gives FL100 and 36,075 ft
            // gives FL360.
            label += QStringLiteral("FL") + QString::number(feet / 100);
        }
    }
    return label;
}

QString detailLine(const Aircraft& plane, const QLocale& locale) {
    QStringList parts;
    if (plane.altitude) {
        parts << locale.toString(*plane.altitude) + QStringLiteral(" ft");
    }
    if (plane.groundSpeed) {
        // An empty result from the rounding leaves the speed out and keeps the other parts.
        if (const std::optional<std::int64_t> knots = roundToInt64(*plane.groundSpeed)) {
            parts << QString::number(*knots) + QStringLiteral(" kt");
        }
    }
    if (plane.track && std::isfinite(*plane.track)) {
        // Padded to three digits, so 5.2 becomes 005°.
        parts << QString::asprintf("%03.0f", *plane.track) + QStringLiteral("\u00B0");
    }
    // Widened before std::abs, because the lowest value of an int has no positive counterpart in
    // that type. Rates from -299 to 299 add no word.
    if (plane.verticalRate && std::abs(static_cast<long long>(*plane.verticalRate)) >= 300) {
        parts << (*plane.verticalRate > 0 ? QStringLiteral("climbing")
                                          : QStringLiteral("descending"));
    }
    if (!plane.hasPosition()) {
        parts << QStringLiteral("no position yet");
    }
    // Reached only for an aircraft with a position and no other usable value, since a missing
    // position has already added a part.
    if (parts.isEmpty()) {
        return QStringLiteral("Identifying\u2026");
    }
    return parts.join(QStringLiteral(" \u00B7 "));
}

QStringList wrapDetail(const QString& line, double width,
                       const std::function<double(const QString&)>& measure, int maxLines) {
    // Must equal the separator detailLine joins with; otherwise the split returns the whole line
    // as one part and it never wraps.
    const QString separator = QStringLiteral(" \u00B7 ");
    const QStringList parts = line.split(separator);
    QStringList lines;
    for (const QString& part : parts) {
        if (lines.isEmpty()) {
            lines << part;
            continue;
        }
        const QString joined = lines.back() + separator + part;
        // Greedy filling: a part joins the last line while the result fits. Once the line limit is
        // reached, the remaining parts join the last line whatever its width.
        if (measure(joined) <= width || lines.size() >= std::max(1, maxLines)) {
            lines.back() = joined;
        } else {
            lines << part;
        }
    }
    return lines;
}

QString subtitle(bool tracking, size_t aircraft, int messages) {
    if (!tracking) {
        return QStringLiteral("Not running");
    }
    return QString::number(aircraft) + QStringLiteral(" aircraft \u00B7 ")
           + formatCount(messages, QStringLiteral("message"), QStringLiteral("messages"));
}

QString onMapText(size_t located) {
    return QString::number(located) + QStringLiteral(" on the map");
}

QString messagesText(int messages) {
    return formatCount(messages, QStringLiteral("msg"), QStringLiteral("msgs"));
}

Notice notice(bool tracking, size_t heard) {
    if (!tracking) {
        return {QStringLiteral("airplane"), QStringLiteral("No aircraft yet"),
                QStringLiteral("Press Start to listen for aircraft.")};
    }
    // Here heard counts aircraft without a position too.
    if (heard > 0) {
        return {
            QStringLiteral("dot.radiowaves.up.forward"), QStringLiteral("Listening on 1090 MHz"),
            QString::number(heard)
                + QStringLiteral(" heard. Each needs two position broadcasts before it can go on "
                                 "the map.")};
    }
    return {QStringLiteral("dot.radiowaves.up.forward"), QStringLiteral("Listening on 1090 MHz"),
            QStringLiteral("Nothing heard yet. Aircraft show up within seconds when an antenna "
                           "can see them.")};
}

std::vector<Aircraft> located(const std::vector<Aircraft>& all) {
    std::vector<Aircraft> result;
    for (const Aircraft& a : all) {
        if (a.hasPosition()) {
            result.push_back(a);
        }
    }
    return result;
}

std::optional<uint32_t> afterRowClick(std::optional<uint32_t> selected, uint32_t icao) {
    // An empty selection equals no address, so a click with nothing selected goes on to select.
    if (selected == icao) {
        return std::nullopt;
    }
    return icao;
}

double rowIconRotation(const std::optional<double>& track) {
    if (!track || !std::isfinite(*track)) {
        return 0.0;
    }
    // The symbol points east, which is track 90: that needs no turn, while track 0 gives -90, a
    // quarter turn anticlockwise.
    return *track - 90.0;
}

}  // namespace airrules
