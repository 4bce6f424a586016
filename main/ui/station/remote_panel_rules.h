// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <vector>

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include "core/radio/demod_mode.h"
#include "core/station/remote_listener_types.h"

// The notice above the listening card: its message, whether it shows a spinner (connecting)
// or the "Listen again" button (ended).
struct ListenNotice {
    enum class Kind { progress, ended, listening };
    Kind kind = Kind::progress;
    QString text;
    QString others;  // "Also listening: …", only while listening with other listeners
};
// `noSound`: why the session plays no sound (the listener's audio failure); while listening it
// takes the place of the note about the station's scan.
ListenNotice listenNotice(const RemoteListenerState& state, const QString& stationName,
                          const QStringList& listeners, const QString& clientName,
                          const std::optional<QString>& noSound = std::nullopt);
// The listeners other than this computer, in the station's order.
QStringList otherListeners(const QStringList& listeners, const QString& clientName);

// Median of the levels (the upper middle for an even count); -110 dB without levels.
double spectrumFloor(const std::vector<float>& levels);
// The meter's SNR: channel power over the noise of the bins the channel covers, the bins taken
// from the spectrum's own width (2048 until a spectrum arrives). NaN when the figures give none.
double meterSnr(const RemoteStatus& status, const std::vector<float>& spectrum);
inline constexpr int kAssumedSpectrumBins = 2048;

// "Marine · AM", or the mode alone without a band.
QString panelStatusLine(const QString& band, DemodMode mode);
// Slider values as the station is asked for them (halves away from zero).
double roundedWidth(double hz);
double roundedWhole(double value);
QString squelchTitle(double squelch);
inline constexpr double kSquelchOffAtOrBelow = -149;
QString widthTitle(double bandwidth);
QString kbpsText(double kbps);
QString iqRecordingHelp(RemoteIQKind kind);
QString iqElapsedText(double seconds);

// The card's first row: the frequency and the reading lead, `spacing` apart, and the I/Q control
// stands at the right edge, each centred on the line. When the three do not fit on one line
// with `spacing` between each, the I/Q control goes under the reading (kIqUnderReadingGap
// down), beside the frequency's tall digits, where it costs the least height: the scope below
// takes what the card leaves of a short window. Only when it is too narrow for that too does it
// take a line of its own, `lineSpacing` down, at the right edge. Cutting the frequency's digits
// or unit is never the answer.
struct FirstRowPlaces {
    QRectF frequency;
    QRectF reading;
    QRectF iq;
    double height = 0;
    bool wrapped = false;       // the I/Q control is not on the line
    bool underReading = false;  // wrapped, and under the reading
};
inline constexpr double kIqUnderReadingGap = 4;
FirstRowPlaces placeFirstRow(QSizeF frequency, QSizeF reading, QSizeF iq, double width,
                             double spacing, double lineSpacing);
// The narrowest width that shows all three whole: the I/Q control on its own line.
double firstRowMinimumWidth(QSizeF frequency, QSizeF reading, QSizeF iq, double spacing);
