// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <vector>

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUrl>

#include "core/station/station_clips.h"
#include "core/station/station_history.h"
#include "core/station/station_store.h"

// One bar of the 24-hour chart: its height (points) and, when it holds a figure, the teal's
// opacity; an empty hour is a faint 2 pt bar.
struct HourBar {
    double height = 2;
    std::optional<double> opacity;  // none: the empty-hour shade
};
inline constexpr int kHourBarCount = 24;
inline constexpr double kHourBarsHeight = 18;
// Negative figures count as none used; figures that are not finite as an absent hour.
std::vector<HourBar> hourBars(const std::vector<std::optional<double>>& values);

// The activity log's lists: the first 150 calls and 60 channels, in the station's order.
inline constexpr int kMaxCalls = 150;
inline constexpr int kMaxChannels = 60;
QString latestCallsSubtitle(const StationHistory::Totals& totals);
// "NFM · 0:12": the call's length, at least one second.
QString callDetail(const StationHistory::Call& call);
QString channelDetail(const StationHistory::Channel& channel);

// The alert's symbol, by words in its title (any case).
QString alertSymbol(const QString& title);

// The recordings tab.
QString recordingsSubtitle(const StationClips& clips);
struct EmptyTexts {
    QString title;
    QString text;
};
EmptyTexts recordingsEmptyTexts(const QString& query);
// Under the recordings' heading when the last one started could not play: the player's reason.
QString clipProblemText(const QString& why);
// The transcript, or what stands in for it.
QString transcriptText(const StationClips::Clip& clip, bool* placeholder = nullptr);
// The search waits this long after a keystroke; an empty search goes out at once.
inline constexpr int kSearchPauseMs = 300;

// The add-station sheet.
inline constexpr int kMaxCodeChars = 7;
// The field's text after an edit: at most seven characters (a code typed with a space fits).
QString cutPairingCode(const QString& text);
// Exactly six characters that Unicode classes as numbers.
bool pairingCodeComplete(const QString& code);
// Pair is enabled when not busy, the code is complete and, for a typed address, it parses.
bool pairEnabled(bool busy, const QString& code, bool manual, const QString& address);
// "host:port · Station 1.2", the parts that are known.
QString foundDetail(const StationStore::Found& found);
// The station's web dashboard, "http://host:port/#settings", built with QUrl's setters; none
// when the host cannot form an address.
std::optional<QUrl> dashboardUrl(const StationStore::Found& found);

// The heading of a tab's card: the title and the subtitle share a baseline `spacing` apart, and
// the trailing control (an empty size for none) stands at the right edge, centred on the line.
// A subtitle that does not fit whole between them takes a line of its own under the title,
// `lineSpacing` down, rather than losing its end. Ascents place the texts on their baseline.
struct HeadingText {
    QSizeF size;
    double ascent = 0;
};
struct HeadingPlaces {
    QRectF title;
    QRectF subtitle;
    QRectF trailing;
    double height = 0;
    bool wrapped = false;
};
HeadingPlaces placeHeading(HeadingText title, HeadingText subtitle, QSizeF trailing, double width,
                           double spacing, double lineSpacing);
