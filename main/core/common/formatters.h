// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// The short texts every screen, banner, notification and file title shows for frequencies,
// bandwidths, durations and ages. Numbers always use "." whatever the user's locale; only the
// long form of relativeTime() follows the locale. Pure: safe on any thread.

// "98.500 MHz" with the default three decimals; "%.<decimals>f MHz" in general. Negative
// decimals count as 0 and more than 9 as 9. At three decimals and more, `decimals` is the least
// shown: a frequency on a 10 Hz grid gets the digits it needs, up to five, so a channel on a
// 6.25 kHz raster reads whole everywhere ("446.00625 MHz" at four decimals, "156.8125 MHz" at
// three), while one off that grid is rounded ("446.0063" for 446.006253 MHz). Fewer decimals are
// the band-level texts (a scan hop, a wide FM station) and stay as asked, with printf's rounding
// of the binary value: 98.25 MHz, an exact tie, reads "98.2" at one decimal.
QString formatMHz(double hz, int decimals = 3);
// The same digits without the unit, for a text that sets the unit apart or names another one
// ("446.0312", "104.9").
QString formatMHzNumber(double hz, int decimals = 3);

// A count and its noun, the singular only for exactly one: "1 call", "0 calls", "12 calls".
// `many` is given whole, for nouns that do not take an "s" ("aircraft").
QString formatCount(long long n, const QString& one, const QString& many);

// The largest fitting unit, chosen on the unrounded value: "2.4 MHz" (two significant digits,
// so 150 MHz reads "1.5e+02 MHz"), "12.5 kHz", "500 Hz". NaN falls through to the hertz rule.
QString formatBW(double hz);

// A clock reading of the nearest whole second (halves away from zero): "1:05", "25:01:01".
// Hours never wrap into days. A duration that is not finite or does not fit reads "--:--".
QString formatDuration(double seconds);

// The locale's short time ("19:16", "7:16 PM") and short date and time. Qt's C locale, the one
// of a session without LANG, writes seconds in its short form; they are left out, as every other
// locale leaves them out.
QString formatShortTime(const QTime& time, const QLocale& locale = QLocale());
QString formatShortDateTime(const QDateTime& when, const QLocale& locale = QLocale());

// "just now", "12 s ago", "5 min ago", "3 h ago"; from a day on, the date and time in the
// user's locale. A date in the future is "just now".
QString relativeTime(const QDateTime& date, const QDateTime& now = QDateTime::currentDateTime());
