// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QUrl>

// The update feed: a small JSON document at an address the user chooses,
//   {"version": "1.4.0", "page": "https://example.org/releases/1.4.0"}
// naming the newest release and, optionally, the page that describes it. The program only
// compares versions and shows the page's address; it never downloads or runs anything.
namespace UpdateRules {

// A feed is bigger than this only by mistake (or malice).
inline constexpr qint64 kMaxFeedBytes = 64 * 1024;

struct Release {
    QString version;
    QString page;  // empty when the feed gives none (or gives something other than http(s))
};

// The release a feed names; none when it is not a JSON object with a dotted numeric "version".
std::optional<Release> parseFeed(const QByteArray& bytes);

// "1.10.2" → {1, 10, 2}; none unless 1 to 4 parts of 1 to 6 digits each.
std::optional<std::vector<int>> versionParts(const QString& version);
// True when `candidate` is a later version than `current` ("1.2" equals "1.2.0").
bool isNewer(const QString& candidate, const QString& current);

// The feed address from the preference: only http and https, with a host.
std::optional<QUrl> feedAddress(const QString& text);

// The messages the check ends with. Without a feed (none is set up for an ordinary
// installation) the check says where updates come from instead.
QString noFeedMessage();
QString newerMessage(const Release& release, const QString& current);
QString upToDateMessage(const QString& current);
QString malformedMessage();
QString unreachableMessage(const QString& reason);

}  // namespace UpdateRules
