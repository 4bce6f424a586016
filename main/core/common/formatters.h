// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <QString>

// The short texts every screen, banner, notification and file title shows for frequencies,
// bandwidths, durations and ages. Numbers always use "." whatever the user's locale; only the
// long form of relativeTime() follows the locale. Pure: safe on any thread.

// "98.500 MHz" with the default three decimals; "%.<decimals>f MHz" in general. Negative
// decimals count as 0 and more than 9 as 9. The digits are printf's, which rounds the binary
// value: 446.03125 MHz, an exact tie, reads "446.0312" at four decimals.
QString formatMHz(double hz, int decimals = 3);
// The same digits without the unit, for a text that sets the unit apart or names another one
// ("446.0312", "104.9").
QString formatMHzNumber(double hz, int decimals = 3);

// The largest fitting unit, chosen on the unrounded value: "2.4 MHz" (two significant digits,
// so 150 MHz reads "1.5e+02 MHz"), "12.5 kHz", "500 Hz". NaN falls through to the hertz rule.
QString formatBW(double hz);

// A clock reading of the nearest whole second (halves away from zero): "1:05", "25:01:01".
// Hours never wrap into days. A duration that is not finite or does not fit reads "--:--".
QString formatDuration(double seconds);

// "just now", "12 s ago", "5 min ago", "3 h ago"; from a day on, the date and time in the
// user's locale. A date in the future is "just now".
QString relativeTime(const QDateTime& date, const QDateTime& now = QDateTime::currentDateTime());
