// SPDX-License-Identifier: MIT
#include "core/diagnostics/crash_text.h"

#include <gtest/gtest.h>

namespace {

TEST(CrashScrub, RemovesHomeLoginHostAndRealName) {
    ScrubIdentity who;
    // One home ends with a slash and one does not, yet both must give "~/": the slash has to stay
    // in the text, or the second row would read "~lib.so".
    who.homes = {QStringLiteral("/home/alice"), QStringLiteral("/srv/users/alice/")};
    who.login = QStringLiteral("alice");
    who.host = QStringLiteral("alice-laptop.example.org");
    who.realName = QStringLiteral("Alice Smith");
    struct Row {
        const char* text;
        const char* scrubbed;
    };
    // The order of replacement shows here. The login is part of the home path and of the host
    // name, so replacing it first would leave "/home/user/Music" and "user-laptop". The full host
    // name must also go before its short form, or "host.example.org" would remain.
    const Row rows[] = {
        {"/home/alice/Music/x.wav",           "~/Music/x.wav"      },
        {"/srv/users/alice/lib.so",           "~/lib.so"           },
        {"login alice, id 1000",              "login user, id 1000"},
        {"malice",                            "muser"              }, // inside longer words too
        {"ALICE",                             "ALICE"              }, // case-sensitive
        {"on alice-laptop.example.org today", "on host today"      },
        {"on alice-laptop today",             "on host today"      },
        {"by Alice Smith",                    "by user"            },
        {"nothing personal",                  "nothing personal"   },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(scrub(QString::fromLatin1(row.text), who).toStdString(), row.scrubbed);
    }
}

TEST(CrashScrub, SkipsEmptyShortAndRootNames) {
    ScrubIdentity who;
    // Taken as a home, "/" would turn every slash into a tilde.
    who.homes = {QStringLiteral("/"), QString()};
    who.login = QStringLiteral("al");
    who.host = QStringLiteral("pc");
    // The text contains both short names, "al" even inside "signal", so replacing either would
    // show.
    const QString text = QStringLiteral("/usr/lib/al/pc.so: signal in libc");
    EXPECT_EQ(scrub(text, who), text);
    EXPECT_EQ(scrub(text, ScrubIdentity{}), text);
}

TEST(CrashText, CutsOnCodePoints) {
    // Four code points in six UTF-16 units, since each emoji is a surrogate pair. A cut at two
    // units would split the first pair.
    const QString text = QStringLiteral("a\U0001F600b\U0001F4E1");
    EXPECT_EQ(firstCodePoints(text, 0), QString());
    EXPECT_EQ(firstCodePoints(text, 1), QStringLiteral("a"));
    EXPECT_EQ(firstCodePoints(text, 2), QStringLiteral("a\U0001F600"));  // whole pair kept
    EXPECT_EQ(firstCodePoints(text, 4), text);
    EXPECT_EQ(firstCodePoints(text, 99), text);
}

TEST(CrashText, DropsASequenceCutShort) {
    // Three bytes, and four for the next one: a file read up to a byte limit can end after any of
    // them. The incomplete character is dropped whole, with no replacement character in its place,
    // while a complete one at the very end stays.
    const QByteArray euro("\xE2\x82\xAC");
    const QByteArray satellite("\xF0\x9F\x93\xA1");
    EXPECT_EQ(fromUtf8Prefix("ab" + euro), QStringLiteral("ab€"));
    EXPECT_EQ(fromUtf8Prefix("ab" + euro.left(2)), QStringLiteral("ab"));
    EXPECT_EQ(fromUtf8Prefix("ab" + euro.left(1)), QStringLiteral("ab"));
    EXPECT_EQ(fromUtf8Prefix("x" + satellite.left(3)), QStringLiteral("x"));
    EXPECT_EQ(fromUtf8Prefix("x" + satellite), QStringLiteral("x\U0001F4E1"));
    EXPECT_EQ(fromUtf8Prefix(QByteArray()), QString());
}

}  // namespace
