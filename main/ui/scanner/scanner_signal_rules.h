// SPDX-License-Identifier: MIT
#pragma once

// Texts and bar geometry of one row of the scanner's signal list. Pure functions.

#include <vector>

#include <QRectF>
#include <QString>

#include "core/scanner/scan_records.h"

namespace signalrow {

inline constexpr double kLiveSeconds = 3.0;
inline constexpr int kBarSlots = 30;
inline constexpr double kBarGapHeight = 0.18;  // share of the height of a sweep that missed it

// Seen less than three seconds before `now`.
bool isLive(const ActiveSignal& signal, Timestamp now);

// One decimal for bands on a 100 kHz grid or coarser, four otherwise (also for an unknown band).
QString frequencyText(const ActiveSignal& signal);
// The band's name, empty for an unknown band.
QString bandName(const ActiveSignal& signal);
// The band's symbol, "waveform" for an unknown band.
QString bandSymbol(const ActiveSignal& signal);

// "12× · 18 dB": hits and the SNR cut towards zero; an SNR that is not a number reads "–".
QString countText(const ActiveSignal& signal);
// The mode line's tooltip: the reason and the share of votes, or the digital-network text.
QString modeTooltip(const ActiveSignal& signal);
// "On air in 40% of recent passes"
QString barsTooltip(const ActiveSignal& signal);

inline const QString kDigitalTitle = QStringLiteral("Digital");
inline const QString kDigitalNote = QStringLiteral("can't be listened to");
inline const QString kInterference = QStringLiteral("interference");

// A tooltip that shows `text` exactly as written: text that looks like markup is escaped and
// wrapped so the tooltip cannot read it as rich text.
QString plainToolTip(const QString& text);

// Whole percent of a 0...1 share, cut towards zero; none for NaN.
QString percentText(double share);

// The presence bars of the last 30 sweeps in a `width` x `height` box: the newest in the
// rightmost slot. Bars narrower than nothing (a box under 30 pt wide) are left out.
struct Bar {
    QRectF rect;
    bool heard = false;
};
std::vector<Bar> presenceBars(const std::vector<bool>& recent, double width, double height);

}  // namespace signalrow
