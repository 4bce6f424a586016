// SPDX-License-Identifier: MIT
#include "ui/station/station_tabs_rules.h"

#include <algorithm>
#include <cmath>

#include "core/common/formatters.h"
#include "core/station/station_address.h"

// Works out the figures, texts and geometry that a station's tabs and pairing sheets display, from
// station data and measured sizes passed in. The functions hold no state and draw nothing. Some
// build on one another: pairEnabled relies on pairingCodeComplete, and hourBars scales its bars in
// a second pass against a peak found in the first.
std::vector<HourBar> hourBars(const std::vector<std::optional<double>>& values) {
    // Gives one hour's usable value: an index past the end, an empty entry and a non-finite number
    // all count as no data, and negatives become 0. Both passes read through it, so they agree on
    // which hours exist.
    auto figure = [&](int i) -> std::optional<double> {
        if (i >= static_cast<int>(values.size()) || !values[static_cast<size_t>(i)]
            || !std::isfinite(*values[static_cast<size_t>(i)])) {
            return std::nullopt;
        }
        return std::max(0.0, *values[static_cast<size_t>(i)]);
    };
    double peak = 0;
    for (int i = 0; i < kHourBarCount; ++i) {
        if (const auto v = figure(i)) {
            peak = std::max(peak, *v);
        }
    }
    // Keeps the division below defined when the values are all 0 or absent.
    peak = std::max(peak, 0.0001);
    std::vector<HourBar> bars(kHourBarCount);
    for (int i = 0; i < kHourBarCount; ++i) {
        if (const auto v = figure(i)) {
            // With a peak of 4, an hour of 2 has share 0.5: half of kHourBarsHeight and 0.35 +
            // 0.65 * 0.5 = 0.675. An hour of 0 still gets a bar 2 high, while an hour without data
            // keeps the default HourBar.
            const double share = std::min(1.0, *v / peak);
            bars[static_cast<size_t>(i)] = {std::max(kHourBarsHeight * share, 2.0),
                                            0.35 + 0.65 * share};
        }
    }
    return bars;
}

QString latestCallsSubtitle(const StationHistory::Totals& totals) {
    return QString::number(totals.transmissions) + QStringLiteral(" logged · ")
           + formatCount(totals.channels, QStringLiteral("channel"), QStringLiteral("channels"));
}

QString callDetail(const StationHistory::Call& call) {
    const double length = call.end - call.start;
    // Calls under a second are shown as one second; a NaN length fails the comparison and ends
    // there too.
    return call.mode + QStringLiteral(" · ") + formatDuration(length >= 1 ? length : 1.0);
}

QString channelDetail(const StationHistory::Channel& channel) {
    return channel.bandName + QStringLiteral(" · ")
           + formatCount(channel.count, QStringLiteral("call"), QStringLiteral("calls"));
}

// Picks by words in the title, ignoring case, and the first match wins: a title with both
// "aircraft" and "regular" gets the airplane.
QString alertSymbol(const QString& title) {
    const QString lower = title.toLower();
    if (lower.contains(QLatin1String("aircraft"))) {
        return QStringLiteral("airplane");
    }
    if (lower.contains(QLatin1String("regular"))) {
        return QStringLiteral("person.wave.2");
    }
    return QStringLiteral("bell.fill");
}

QString recordingsSubtitle(const StationClips& clips) {
    // The station's own count wins over the size of the list held here: a count of 120 with 50
    // clips reads "120 on the station".
    const std::int64_t count = clips.count.value_or(static_cast<std::int64_t>(clips.clips.size()));
    QString text = QString::number(count) + QStringLiteral(" on the station");
    if (clips.transcriber) {
        text += QStringLiteral(" · ") + *clips.transcriber;
    }
    return text;
}

EmptyTexts recordingsEmptyTexts(const QString& query) {
    if (query.isEmpty()) {
        return {QStringLiteral("No recordings yet"),
                QStringLiteral("Turn on recording in the station's settings, and calls are saved "
                               "and written out as text.")};
    }
    return {QStringLiteral("Nothing matches"), QStringLiteral("Try another word or a frequency.")};
}

QString clipProblemText(const QString& why) {
    return QStringLiteral("Couldn't play the recording. ") + why;
}

QString transcriptText(const StationClips::Clip& clip, bool* placeholder) {
    if (placeholder) {
        *placeholder = clip.text.isEmpty();
    }
    if (!clip.text.isEmpty()) {
        return clip.text;
    }
    // An empty text has two meanings: state 0 is still waiting its turn, and other states were
    // handled without yielding words.
    return clip.state == 0 ? QStringLiteral("Waiting to be transcribed")
                           : QStringLiteral("No words made out");
}

QString cutPairingCode(const QString& text) {
    return text.size() > kMaxCodeChars ? text.left(kMaxCodeChars) : text;
}

// Counts number characters and ignores the rest, so "123 456" is complete while "12345" and
// "1234567" are not.
bool pairingCodeComplete(const QString& code) {
    int numbers = 0;
    for (int i = 0; i < code.size(); ++i) {
        // Joins a surrogate pair into one code point, so a digit outside the basic plane counts
        // once; the extra step of i below then skips its second half.
        const char32_t c = code.at(i).isHighSurrogate() && i + 1 < code.size()
                               ? QChar::surrogateToUcs4(code.at(i), code.at(i + 1))
                               : code.at(i).unicode();
        if (c > 0xFFFF) {
            ++i;
        }
        if (QChar::isNumber(c)) {
            ++numbers;
        }
    }
    return numbers == 6;
}

bool pairEnabled(bool busy, const QString& code, bool manual, const QString& address) {
    if (busy || !pairingCodeComplete(code)) {
        return false;
    }
    // The address matters only when typed by hand; otherwise a complete code is enough.
    return !manual || StationAddress::parse(address).has_value();
}

QString foundDetail(const StationStore::Found& found) {
    QStringList parts;
    if (found.host) {
        parts << *found.host + QLatin1Char(':')
                     + QString::number(found.port.value_or(StationAddress::kDefaultPort));
    }
    if (found.version) {
        parts << QStringLiteral("Station ") + *found.version;
    }
    return parts.join(QStringLiteral(" · "));
}

// Returns nothing when the host is absent or baseUrl rejects it, so a caller has to handle a
// station without a link.
std::optional<QUrl> dashboardUrl(const StationStore::Found& found) {
    if (!found.host) {
        return std::nullopt;
    }
    const auto base =
        StationAddress::baseUrl(*found.host, found.port.value_or(StationAddress::kDefaultPort));
    if (!base) {
        return std::nullopt;
    }
    QUrl url = *base;
    url.setPath(QStringLiteral("/"));
    url.setFragment(QStringLiteral("settings"));
    return url;
}

// Measures first, then places. With width 300, title 100, spacing 8 and a trailing control 40
// wide, the subtitle has 300 - 100 - 8 - 48 = 144: one 144 wide stays beside the title, one 150
// wide wraps below.
HeadingPlaces placeHeading(HeadingText title, HeadingText subtitle, QSizeF trailing, double width,
                           double spacing, double lineSpacing) {
    HeadingPlaces places;
    const double trailingRoom = trailing.isEmpty() ? 0 : spacing + trailing.width();
    const bool hasSubtitle = !subtitle.size.isEmpty();
    const double subtitleRoom = width - title.size.width() - spacing - trailingRoom;
    places.wrapped = hasSubtitle && subtitle.size.width() > subtitleRoom;
    // The first line: the title (with the subtitle on its baseline unless it wraps) and the
    // trailing control, each centred on the line's height.
    const bool together = hasSubtitle && !places.wrapped;
    // The larger ascent sets the shared baseline, so neither text rises above the top of the text
    // block.
    const double baseline = together ? std::max(title.ascent, subtitle.ascent) : title.ascent;
    double textBottom = baseline - title.ascent + title.size.height();
    if (together) {
        textBottom = std::max(textBottom, baseline - subtitle.ascent + subtitle.size.height());
    }
    // A trailing control taller than the text sets the line's height: text 26 high beside a
    // control 32 high starts at (32 - 26) / 2 = 3.
    const double line = std::max(textBottom, trailing.height());
    const double textTop = (line - textBottom) / 2;
    places.title = QRectF(QPointF(0, textTop + baseline - title.ascent), title.size);
    if (!trailing.isEmpty()) {
        places.trailing =
            QRectF(QPointF(width - trailing.width(), (line - trailing.height()) / 2), trailing);
    }
    if (together) {
        // Takes the whole remaining room, not just the subtitle's own width.
        places.subtitle = QRectF(title.size.width() + spacing, textTop + baseline - subtitle.ascent,
                                 subtitleRoom, subtitle.size.height());
        places.height = line;
    } else if (places.wrapped) {
        places.subtitle = QRectF(0, line + lineSpacing, width, subtitle.size.height());
        places.height = line + lineSpacing + subtitle.size.height();
    } else {
        places.height = line;
    }
    return places;
}
