// SPDX-License-Identifier: MIT
#include "ui/shell/now_playing_rules.h"

#include "core/common/formatters.h"
#include "ui/listen/listen_text_rules.h"

namespace now_playing {

namespace {
// Builds the bar's texts from plain numbers and strings and keeps no state, so the same input
// gives the same text. Counts get their noun in the singular for exactly 1 and in the plural
// otherwise, 0 included. Long drop counts go through shortCount(), and two checks on the engine's
// status words decide what the idle row shows.
QString plural(long long n, const QString& noun) {
    return QString::number(n) + QLatin1Char(' ') + noun
           + (n == 1 ? QString() : QStringLiteral("s"));
}
}  // namespace

QString scanningTitle(int bands) {
    return QStringLiteral("Scanning ") + plural(bands, QStringLiteral("band"));
}

QString scanningDetail(int found, int sweepsDone, double hopHz) {
    // Widened before adding 1, so the largest int cannot overflow.
    return plural(found, QStringLiteral("signal")) + QStringLiteral(" found · sweep ")
           + QString::number(static_cast<long long>(sweepsDone) + 1) + QStringLiteral(" · now at ")
           + formatMHz(hopHz, 1);
}

QString aircraftDetail(int aircraft, int messages) {
    return QString::number(aircraft) + QStringLiteral(" in range · ")
           + formatCount(messages, QStringLiteral("message"), QStringLiteral("messages"));
}

QString droppedText(unsigned long long samples) {
    return QString::number(samples)
           + (samples == 1 ? QStringLiteral(" sample dropped")
                           : QStringLiteral(" samples dropped"));
}

QString droppedShortText(unsigned long long samples) {
    return shortCount(samples) + QStringLiteral(" dropped");
}

QString shortCount(unsigned long long n) {
    if (n < 1000) {
        return QString::number(n);
    }
    static const char kUnits[] = {'K', 'M', 'G', 'T', 'P', 'E'};
    unsigned long long unit = 1000;
    int i = 0;
    // Each step moves to the next unit while three digits are not enough: 1234567 goes from K to M
    // and ends as 1.2M, while 304123 stays at 304K. The largest 64-bit count gives 18E, so the
    // last unit is enough and the multiplication cannot overflow.
    while (n / unit >= 1000 && i + 1 < static_cast<int>(sizeof kUnits)) {
        unit *= 1000;
        ++i;
    }
    const unsigned long long whole = n / unit;
    // Cut, never rounded: 1999 is 1.9K, not 2K.
    if (whole < 10) {
        const unsigned long long tenth = (n % unit) / (unit / 10);
        return QString::number(whole) + QLatin1Char('.') + QString::number(tenth)
               + QLatin1Char(kUnits[i]);
    }
    return QString::number(whole) + QLatin1Char(kUnits[i]);
}

QString noSoundTip(const QString& why) {
    return why + QLatin1Char('\n') + listen_text::noSoundHelp();
}

QString overloadedTip() {
    return QStringLiteral(
        "Signals here are too strong for the receiver: overloaded, it hears stations that aren't "
        "on the air, so Sondrelix leaves those parts of the band out of the log. Turn Auto off "
        "and Sensitivity down on the Listen screen, or use a smaller antenna.");
}

bool showsIdleStatus(const QString& status) {
    // Compared word for word, so a status reworded in the engine would start to show here.
    return status != QStringLiteral("Ready") && status != QStringLiteral("Stopped")
           && status != QStringLiteral("No receiver");
}

bool isPassingNote(const QString& status) {
    return status == QStringLiteral("Replay finished");
}

QString frequencyText(double hz, bool wideFM) {
    return formatMHz(hz, wideFM ? 1 : 4);
}

}  // namespace now_playing
