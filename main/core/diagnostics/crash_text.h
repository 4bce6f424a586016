// SPDX-License-Identifier: MIT
#pragma once

// Text rules of the crash reports: removing who and where the user is, and cutting long texts
// without splitting a character. Pure functions, any thread.

#include <QByteArray>
#include <QString>
#include <QStringList>

// What identifies the user in a report. Empty and very short names are left out (replacing a
// two-letter login everywhere would mangle the report without protecting anyone), and so is a
// home folder of "/".
struct ScrubIdentity {
    static constexpr int kMinNameLength = 3;

    QStringList homes;  // the home folder's path (from $HOME and from the user database)
    QString login;
    QString host;
    QString realName;  // the user database's full name, without the other comma fields

    // This process's user, from the environment and the user database.
    static ScrubIdentity current();
};

// Every home path becomes "~", then the real name and the login name "user", and the host name
// "host". Replacements are literal and case-sensitive, also inside longer words.
QString scrub(const QString& text, const ScrubIdentity& who);

// The first `count` Unicode code points of `text` (a surrogate pair is never split).
QString firstCodePoints(const QString& text, qsizetype count);

// UTF-8 bytes as text, dropping a sequence cut short at the end instead of turning it into a
// replacement character.
QString fromUtf8Prefix(const QByteArray& bytes);
