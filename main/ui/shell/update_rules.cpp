// SPDX-License-Identifier: MIT
#include "ui/shell/update_rules.h"

#include <algorithm>

#include "core/common/json_coding.h"

namespace UpdateRules {

// Turns a feed's bytes and an address's text into checked values, and words the messages a check
// ends with. parseFeed and isNewer share versionParts as the one test of what a version is, so a
// release that parseFeed returns can also be compared. Bad input gives an empty optional or false
// without a reason; choosing the fitting message is left to the caller.
std::optional<Release> parseFeed(const QByteArray& bytes) {
    if (bytes.size() > kMaxFeedBytes) {
        return std::nullopt;
    }
    const std::optional<json_coding::Json> json = json_coding::parse(bytes);
    if (!json || !json->is_object()) {
        return std::nullopt;
    }
    const auto version = json->find("version");
    if (version == json->end() || !version->is_string()) {
        return std::nullopt;
    }
    Release release;
    release.version = QString::fromStdString(version->get<std::string>());
    if (!versionParts(release.version)) {
        return std::nullopt;
    }
    // A missing or unusable page doesn't cost the release: the field stays empty and newerMessage
    // leaves out its second paragraph.
    const auto page = json->find("page");
    if (page != json->end() && page->is_string()) {
        const QUrl url(QString::fromStdString(page->get<std::string>()), QUrl::StrictMode);
        if (url.isValid()
            && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"))
            && !url.host().isEmpty()) {
            release.page = url.toString();
        }
    }
    return release;
}

std::optional<std::vector<int>> versionParts(const QString& version) {
    const QStringList pieces = version.split(QLatin1Char('.'));
    if (pieces.isEmpty() || pieces.size() > 4) {
        return std::nullopt;
    }
    std::vector<int> parts;
    for (const QString& piece : pieces) {
        // Splitting an empty text gives one empty piece, refused here like the gap in "1..2". At
        // most six digits keep toInt() far from overflow, and the digit test refuses signs and
        // blanks.
        if (piece.isEmpty() || piece.size() > 6
            || !std::all_of(piece.begin(), piece.end(),
                            [](QChar c) { return c >= u'0' && c <= u'9'; })) {
            return std::nullopt;
        }
        parts.push_back(piece.toInt());
    }
    return parts;
}

bool isNewer(const QString& candidate, const QString& current) {
    std::optional<std::vector<int>> a = versionParts(candidate);
    std::optional<std::vector<int>> b = versionParts(current);
    if (!a || !b) {
        return false;
    }
    // Vectors compare part by part and a shorter one counts as smaller, so both are filled up to
    // the four parts versionParts allows: "1.2" and "1.2.0" both become {1, 2, 0, 0}. "1.10" beats
    // "1.9" because 10 > 9 as numbers.
    a->resize(4, 0);
    b->resize(4, 0);
    return *a > *b;
}

std::optional<QUrl> feedAddress(const QString& text) {
    // Only blanks at the ends are forgiven; strict mode doesn't repair mistakes inside the address
    // as the tolerant mode would.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()
        || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) {
        return std::nullopt;
    }
    return url;
}

QString noFeedMessage() {
    // Nothing the person can reach names a feed: say where new versions do come from.
    return QStringLiteral(
        "This copy of Sondrelix doesn't look for new versions itself. Updates come the way it was "
        "installed: through your distribution's software updates, or from where you downloaded "
        "it.");
}

QString newerMessage(const Release& release, const QString& current) {
    QString text =
        QStringLiteral("Sondrelix %1 is available. You have %2.").arg(release.version, current);
    if (!release.page.isEmpty()) {
        text += QStringLiteral("\n\nRead about it at ") + release.page;
    }
    return text;
}

QString upToDateMessage(const QString& current) {
    return QStringLiteral("Sondrelix %1 is the newest version.").arg(current);
}

QString malformedMessage() {
    return QStringLiteral("The update feed could not be read: it does not name a version.");
}

QString unreachableMessage(const QString& reason) {
    return QStringLiteral("The update feed could not be reached: ") + reason;
}

}  // namespace UpdateRules
