// SPDX-License-Identifier: MIT
#include "ui/station/remote_panel_rules.h"

#include <algorithm>
#include <cmath>

#include "core/common/formatters.h"
#include "core/common/number_text.h"

// Turns listener state, status figures and widget sizes into the texts, numbers and rectangles of
// the listening panel. The functions keep no state between calls. listenNotice takes its list of
// names from otherListeners, and meterSnr takes its noise level from spectrumFloor, which also
// sets the scope's level window, so a change there moves both the meter and the trace.
// placeFirstRow and firstRowMinimumWidth add up the same widths and must change together.
QStringList otherListeners(const QStringList& listeners, const QString& clientName) {
    QStringList others;
    for (const QString& name : listeners) {
        // The match is exact and case-sensitive, and drops every entry equal to clientName, not
        // just the first.
        if (name != clientName) {
            others << name;
        }
    }
    return others;
}

ListenNotice listenNotice(const RemoteListenerState& state, const QString& stationName,
                          const QStringList& listeners, const QString& clientName,
                          const std::optional<QString>& noSound) {
    using Kind = RemoteListenerState::Kind;
    ListenNotice notice;
    switch (state.kind) {
        case Kind::Connecting:
        case Kind::Reconnecting: {
            notice.kind = ListenNotice::Kind::progress;
            const QString ellipsis = QStringLiteral("…");
            if (state.text.isEmpty()) {
                notice.text = QStringLiteral("Connecting…");
            } else {
                // The ellipsis is the single character, so a text that already ends in it is not
                // given a second one.
                notice.text = state.text.endsWith(ellipsis) ? state.text : state.text + ellipsis;
            }
            break;
        }
        case Kind::Ended:
            notice.kind = ListenNotice::Kind::ended;
            notice.text = state.text.isEmpty() ? QStringLiteral("Listening ended.") : state.text;
            break;
        case Kind::Listening: {
            notice.kind = ListenNotice::Kind::listening;
            // Presence decides here, not content: an engaged but empty noSound still replaces the
            // note about the scan.
            notice.text = noSound ? QStringLiteral("No sound. ") + *noSound
                                  : QStringLiteral("Scanning on ") + stationName
                                        + QStringLiteral(
                                            " is paused while you listen. It picks up again a "
                                            "few seconds after you stop.");
            const QStringList others = otherListeners(listeners, clientName);
            if (!others.isEmpty()) {
                notice.others =
                    QStringLiteral("Also listening: ") + others.join(QStringLiteral(", "));
            }
            break;
        }
    }
    return notice;
}

double spectrumFloor(const std::vector<float>& levels) {
    if (levels.empty()) {
        return -110;
    }
    std::vector<float> sorted(levels);
    const auto middle = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2);
    // nth_element reorders what it works on, hence the copy. It places just the middle element,
    // which is cheaper than a full sort: -100, -90, -110, -80 gives index 2, so -90. A carrier in
    // a few bins hardly moves this median, while it would lift a mean.
    std::nth_element(sorted.begin(), middle, sorted.end());
    return *middle;
}

double meterSnr(const RemoteStatus& status, const std::vector<float>& spectrum) {
    const double floor = spectrumFloor(spectrum);
    const double count =
        spectrum.empty() ? kAssumedSpectrumBins : static_cast<double>(spectrum.size());
    const double binWidth = status.rate / count;
    // At a rate of 2.4 MHz over 2048 bins, a bin is about 1172 Hz, so 12.5 kHz covers 10.67 bins
    // and adds 10.3 dB to the floor. With a floor of -110 and a power of -80, the SNR is about
    // 19.7 dB.
    double bins = status.bandwidth / binWidth;
    // A zero rate makes the quotient infinite or NaN. One bin adds 0 dB, so the floor is then used
    // as it is.
    if (!std::isfinite(bins) || bins < 1) {
        bins = 1;
    }
    const double snr = status.power - (10 * std::log10(bins) + floor);
    return std::isfinite(snr) ? snr : std::nan("");
}

QString panelStatusLine(const QString& band, DemodMode mode) {
    return band.isEmpty() ? mode.friendlyName()
                          : band + QStringLiteral(" · ") + mode.friendlyName();
}

double roundedWidth(double hz) {
    return std::round(hz / 100) * 100;
}

double roundedWhole(double value) {
    return std::round(value);
}

QString squelchTitle(double squelch) {
    // Written as a negation so that NaN also reads as off.
    if (!(squelch > kSquelchOffAtOrBelow)) {
        return QStringLiteral("Squelch off");
    }
    return QStringLiteral("Squelch ") + formatFixed(squelch, 0) + QStringLiteral(" dBFS");
}

QString widthTitle(double bandwidth) {
    return QStringLiteral("Width ") + formatBW(bandwidth);
}

QString kbpsText(double kbps) {
    return formatFixed(std::isfinite(kbps) ? kbps : 0.0, 0) + QStringLiteral(" kbit/s");
}

QString iqRecordingHelp(RemoteIQKind kind) {
    return kind == RemoteIQKind::Narrow ? QStringLiteral("Recording this channel's I/Q (240 kHz)")
                                        : QStringLiteral("Recording the full 2.4 MHz I/Q");
}

QString iqElapsedText(double seconds) {
    return QStringLiteral("I/Q ") + formatDuration(seconds);
}

FirstRowPlaces placeFirstRow(QSizeF frequency, QSizeF reading, QSizeF iq, double width,
                             double spacing, double lineSpacing) {
    FirstRowPlaces places;
    const double leading = frequency.width() + spacing + reading.width();
    // With widths 300, 120 and 150 and a spacing of 16, the line needs 602. At 600 it wraps, and
    // the I/Q control fits under the reading, since 316 + 150 is 466; below 466 it gets its own
    // line.
    places.wrapped = leading + spacing + iq.width() > width;
    const double line = std::max(frequency.height(), reading.height());
    const auto centred = [](QSizeF size, double x, double top, double height) {
        return QRectF(QPointF(x, top + (height - size.height()) / 2), size);
    };
    const double readingX = frequency.width() + spacing;
    places.underReading = places.wrapped && readingX + iq.width() <= width;
    if (places.underReading) {
        const double column = reading.height() + kIqUnderReadingGap + iq.height();
        const double first = std::max(frequency.height(), column);
        // The reading and the I/Q control are centred as one block, so top is 0 when they are
        // taller than the frequency.
        const double top = (first - column) / 2;
        places.frequency = centred(frequency, 0, 0, first);
        places.reading = QRectF(QPointF(readingX, top), reading);
        places.iq = QRectF(QPointF(readingX, top + reading.height() + kIqUnderReadingGap), iq);
        places.height = first;
        return places;
    }
    // Once wrapped, the I/Q height no longer counts towards the first line and is added below it
    // instead.
    const double first = places.wrapped ? line : std::max(line, iq.height());
    places.frequency = centred(frequency, 0, 0, first);
    places.reading = centred(reading, readingX, 0, first);
    if (places.wrapped) {
        places.iq = QRectF(QPointF(width - iq.width(), first + lineSpacing), iq);
        places.height = first + lineSpacing + iq.height();
    } else {
        places.iq = centred(iq, width - iq.width(), 0, first);
        places.height = first;
    }
    return places;
}

double firstRowMinimumWidth(QSizeF frequency, QSizeF reading, QSizeF iq, double spacing) {
    return std::max(frequency.width() + spacing + reading.width(), iq.width());
}
