// SPDX-License-Identifier: MIT
#include "core/diagnostics/crash_text.h"

#include <algorithm>
#include <vector>

#include <QDir>
#include <QSysInfo>
#include <pwd.h>
#include <unistd.h>

namespace {

// Counts UTF-16 units: a name of three passes, one of two is left in the text.
bool longEnough(const QString& name) {
    return name.size() >= ScrubIdentity::kMinNameLength;
}

// Drops a trailing slash, so "/home/user/" becomes "/home/user" and "/home/user/x" later turns
// into "~/x" with its slash intact. The root gives an empty result, since replacing it would put
// "~" at every slash of every path.
QString cleanHome(const QString& path) {
    if (path.isEmpty()) {
        return {};
    }
    const QString clean = QDir::cleanPath(path);
    return clean == QLatin1String("/") ? QString() : clean;
}

}  // namespace

ScrubIdentity ScrubIdentity::current() {
    ScrubIdentity who;
    // $HOME and the user database usually name the same folder; comparing the cleaned paths keeps
    // it from being listed twice.
    const auto addHome = [&](const QString& path) {
        const QString clean = cleanHome(path);
        if (!clean.isEmpty() && !who.homes.contains(clean)) {
            who.homes.append(clean);
        }
    };
    addHome(QDir::homePath());

    // The strings in the passwd entry point into this buffer, so they are copied into QStrings
    // while it is alive.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry gives 0 as well, but with a null result, so both have to be checked.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
        who.login = QString::fromLocal8Bit(found->pw_name);
        addHome(QString::fromLocal8Bit(found->pw_dir));
        if (found->pw_gecos) {
            who.realName = QString::fromLocal8Bit(found->pw_gecos).section(QLatin1Char(','), 0, 0);
        }
    }
    if (who.login.isEmpty()) {
        who.login = qEnvironmentVariable("USER", qEnvironmentVariable("LOGNAME"));
    }
    who.host = QSysInfo::machineHostName();
    return who;
}

QString scrub(const QString& text, const ScrubIdentity& who) {
    QString out = text;
    // Longer homes first, so that a home inside another is not left half-replaced.
    QStringList homes;
    // Cleaned again because a caller may fill in the identity itself rather than use current().
    for (const QString& h : who.homes) {
        const QString clean = cleanHome(h);
        if (!clean.isEmpty()) {
            homes.append(clean);
        }
    }
    // With "/home/user" replaced first, "/home/user/data" would become "~/data" and the longer
    // home would no longer match.
    std::sort(homes.begin(), homes.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    // Homes go before the names: a path usually contains the login, and replacing that first would
    // change the path so that it no longer matches.
    for (const QString& home : homes) {
        out.replace(home, QStringLiteral("~"));
    }
    const QString realName = who.realName.trimmed();
    if (longEnough(realName)) {
        out.replace(realName, QStringLiteral("user"));
    }
    // The host before the login: a host named after its user becomes "host", not "user-…".
    if (longEnough(who.host)) {
        // The full name goes before its first label; the other way round "desk.lan" would end as
        // "host.lan".
        out.replace(who.host, QStringLiteral("host"));
        const QString shortHost = who.host.section(QLatin1Char('.'), 0, 0);
        if (shortHost != who.host && longEnough(shortHost)) {
            out.replace(shortHost, QStringLiteral("host"));
        }
    }
    if (longEnough(who.login)) {
        out.replace(who.login, QStringLiteral("user"));
    }
    return out;
}

QString firstCodePoints(const QString& text, qsizetype count) {
    if (count <= 0) {
        return {};
    }
    qsizetype units = 0;
    qsizetype points = 0;
    const qsizetype n = text.size();
    while (units < n && points < count) {
        // A surrogate without its partner counts as one code point of one unit, so damaged text
        // still moves the loop forward.
        const bool pair = QChar::isHighSurrogate(text.at(units).unicode()) && units + 1 < n
                          && QChar::isLowSurrogate(text.at(units + 1).unicode());
        units += pair ? 2 : 1;
        ++points;
    }
    return text.left(units);
}

// Only the end is examined. Invalid bytes further in are left to QString::fromUtf8(), and empty
// input skips both steps and gives an empty string.
QString fromUtf8Prefix(const QByteArray& bytes) {
    qsizetype end = bytes.size();
    // Walk back over continuation bytes to the last lead byte; keep it only when its sequence
    // is complete.
    qsizetype lead = end - 1;
    while (lead >= 0 && lead > end - 4 && (static_cast<uchar>(bytes.at(lead)) & 0xC0) == 0x80) {
        --lead;
    }
    if (lead >= 0) {
        const auto b = static_cast<uchar>(bytes.at(lead));
        // The lead byte tells the sequence's length. A text ending in E2 82 needs three bytes and
        // has two, so both are dropped; E2 82 AC is complete and stays.
        const qsizetype needed = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        if (end - lead < needed) {
            end = lead;
        }
    }
    return QString::fromUtf8(bytes.constData(), end);
}
