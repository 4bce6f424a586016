// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <QString>

// Where spectrum pictures go and what they are called.
namespace snapshot_rules {

// "<pictures>/Sondrelix Snapshots".
QString folder(const QString& pictures);
// A safe file stem: "<stamp> <title>" with every "/" turned into "-", then sanitised, so a
// station name from RDS never shapes the path.
QString fileStem(const QDateTime& when, const QString& title);
// The card's heights in points: header, spectrum 240, rule 1, waterfall 360, footer.
inline constexpr double kCardWidth = 1200;
inline constexpr double kSpectrumHeight = 240;
inline constexpr double kWaterfallHeight = 360;

}  // namespace snapshot_rules
