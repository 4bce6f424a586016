// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Texts of the now-playing bar.
namespace now_playing {

// "Scanning 1 band", "Scanning 3 bands".
QString scanningTitle(int bands);
// "2 found found · sweep 1 · now at 118.1 MHz": the sweep under way is the completed ones + 1.
QString scanningDetail(int found, int sweepsDone, double hopHz);
// "3 in range · 120 messages" (no singular form).
QString aircraftDetail(int aircraft, int messages);
// "5 samples dropped" (no singular form).
QString droppedText(unsigned long long samples);
// The short form where the bar has no room for the whole note: "304K dropped", "1.2M dropped".
QString droppedShortText(unsigned long long samples);
// A count in at most four characters, never more than it is: 999, 1.2K, 304K, 12M, 3.4G.
QString shortCount(unsigned long long n);
// The "No sound" note's tooltip: why, from the engine, and what happens next.
QString noSoundTip(const QString& why);
// What the scan's "Overloaded" note means and what helps.
QString overloadedTip();
// The idle row shows the engine's status only when it says more than the usual three words.
bool showsIdleStatus(const QString& status);
// A status that tells of something just over ("Replay finished"): the idle row shows it for
// kPassingNoteMs, not until the next status comes.
bool isPassingNote(const QString& status);
inline constexpr int kPassingNoteMs = 6000;
// The frequency: one decimal in wide FM, four otherwise.
QString frequencyText(double hz, bool wideFM);

}  // namespace now_playing
