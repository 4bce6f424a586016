// SPDX-License-Identifier: MIT
#pragma once

#include <deque>
#include <optional>

#include <QString>

#include "core/common/store_problems.h"
#include "core/scanner/activity_records.h"

// What the alert banner shows. Every alert schedules its own hide kHideMs later; a hide removes
// whatever alert of the same frequency is on display then, so a repeat of the same channel goes
// with the first one's hide, while another channel's alert stays for its own full time.
//
// Problems of the stores (a failed save, a damaged file set aside) wait behind a channel alert
// and stay, one at a time and the newest first, until they are closed: they are said only once.
// A newer report about the same thing takes the older one's place and, being the newest, comes
// first.
class AlertTimeline {
public:
    static constexpr int kHideMs = 8000;

    const std::optional<ChannelActivity>& shown() const { return m_shown; }
    // The store problem on display: the newest waiting one while no channel alert is shown.
    const StoreProblems::Report* shownProblem() const;
    // The store problems waiting behind what is on display.
    int waiting() const;

    // A change of the activity log's last alert. A cleared alert leaves the banner alone.
    void take(const std::optional<ChannelActivity>& alert);
    // The hide scheduled for an alert on `frequencyHz`.
    void expire(double frequencyHz);
    // "Listen" or the close button: the channel alert if one is shown, else the store problem.
    void dismiss();

    // A new store problem, shown before every other. A waiting report of the same kind about the
    // same thing goes: the same store's, and for recordings and band recording metadata the same
    // folder's or file's (a later stopped recording says what is true now; what an earlier one
    // kept is listed in Recordings).
    void post(const StoreProblems::Report& report);
    // The store saved again: its failed save, if still waiting or shown, is no longer true.
    void withdraw(StoreProblems::Store store);

private:
    std::optional<ChannelActivity> m_shown;
    std::deque<StoreProblems::Report> m_problems;  // the newest first
};

// The banner's coming and going: a critically damped spring (no overshoot) that answers in
// 0.35 s. Progress from 0 to 1 after `seconds`; 1 from kSettleSeconds on, where it is within
// 0.1 % of its end.
namespace AlertMotion {

inline constexpr double kResponseSeconds = 0.35;
inline constexpr double kSettleSeconds = 0.52;
double spring(double seconds);

}  // namespace AlertMotion

namespace AlertText {

// "145.5000 MHz is on air".
QString headline(double frequencyHz);
// The name of the alert's band, empty for a channel outside every band.
QString bandName(const QString& presetID);

// "Couldn't save your bookmarks", "Your settings file was damaged".
QString problemHeadline(const StoreProblems::Report& report);
// What happens now, with the system's reason and the file, or the damaged copy's path and what
// the damaged file still held: "No space left on device: /…/bookmarks.json. Sondrelix keeps your
// changes and saves them again shortly.", "Sondrelix kept 59 of 60 recordings; the damaged file is
// kept as /…/library.json.damaged."
QString problemDetail(const StoreProblems::Report& report);
// "1 more report waiting", "2 more reports waiting"; empty for none.
QString waitingText(int waiting);

}  // namespace AlertText
