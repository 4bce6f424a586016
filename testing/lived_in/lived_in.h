// SPDX-License-Identifier: MIT
#pragma once

// What a program that has been used for a while holds, for the scripted capture's second data
// set, for trying the screens by hand (sx-lived-in) and for tests of damaged stores.

#include <vector>

#include <QDateTime>
#include <QString>

#include "core/library/recording.h"

namespace livedin {

// Sixty recordings over the weeks before `now`, newest first: every fourth one starred (15),
// twelve with notes, some transcribed. File names are "<stamp> <title>.wav" in local time.
std::vector<Recording> library(const QDateTime& now);

// Writes `path` (activity.json): a week of scanning up to now on the emulated receiver's demo
// scene (its FM stations by their RDS names, five busy voice channels, transmitters learned and
// some given long names). False, with `error` set, when it cannot be written.
bool writeActivity(const QString& path, QString* error);

}  // namespace livedin
