// SPDX-License-Identifier: MIT
#pragma once

// What the spectrum map screen shows that is pure text: the band chips offered, the header's
// state line, the contributor number and the four facts of the preview. No widgets.

#include <map>
#include <set>
#include <vector>

#include <QString>

#include "core/scanner/activity_records.h"
#include "core/share/spectrum_summary.h"

namespace MapScreenRules {

// The bands that get a chip: the band plan's presets, in its order, that the log has watched.
// The all-bands entry "*" is never a preset and so never gets one.
std::vector<QString> chipIds(const std::map<QString, BandActivity>& bands);

struct ChipLook {
    QString title;
    QString symbol;
};
// The preset's name and symbol; the id itself and "waveform" for an id the band plan lacks.
ChipLook chipLook(const QString& id);

// The excluded set after a chip tap: an excluded band is included again, any other excluded.
std::set<QString> toggled(const std::set<QString>& excluded, const QString& id);

// "Sharing · <grid as typed>" or "Not sharing".
QString headerState(bool enabled, const QString& grid);

// The first 8 characters of the contributor number and "…".
QString contributorText(const QString& contributor);

struct Facts {
    QString channels;  // busy channels
    QString bands;     // the bands swept; the all-bands entry "*" is not one of them
    QString profiles;  // transmitter profiles over every channel
    QString hours;     // hours scanned
    QString period;    // "<from> to <to>"
    friend bool operator==(const Facts&, const Facts&) = default;
};
Facts facts(const SpectrumSummary& summary);

}  // namespace MapScreenRules
