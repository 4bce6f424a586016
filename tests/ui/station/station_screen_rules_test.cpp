// SPDX-License-Identifier: MIT
// The station screen's texts and choices: tab from the debug variable, status line, Listen,
// what the tab area shows, the offline card and addresses.
#include "ui/station/station_screen_rules.h"

#include <gtest/gtest.h>

#include "core/station/station_address.h"
#include "ui/station/station_overview_rules.h"

namespace {

// The shared sample station. Its host appears in the expected status lines and its name in the
// expected card titles, so changing either here breaks those literals. It is returned by value,
// which lets a test change its own copy, as the offline card test does.
PairedStation roof() {
    PairedStation s;
    s.id = QStringLiteral("station-7");
    s.name = QStringLiteral("Roof");
    s.host = QStringLiteral("roof.local");
    s.port = 8457;
    return s;
}

// The live flag is what the status line counts. Entries with it off stay in the list but are left
// out of the "on air now" number.
StationLive::OnAir entry(bool live, double last = 0) {
    StationLive::OnAir e;
    e.live = live;
    e.last = last;
    return e;
}

// The match is on case and spacing too: "recordings" and " Recordings" both fall back to the live
// tab, as do a null string and an unset variable.
TEST(StationTab, ReadsOnlyTheExactTitle) {
    const struct {
        std::optional<QString> value;
        StationTab tab;
    } rows[] = {
        {QStringLiteral("Recordings"),  StationTab::recordings},
        {QStringLiteral("Alerts"),      StationTab::alerts    },
        {QStringLiteral("recordings"),  StationTab::live      },
        {QStringLiteral(" Recordings"), StationTab::live      },
        {QString(),                     StationTab::live      },
        {std::nullopt,                  StationTab::live      },
    };
    for (const auto& row : rows) {
        // An unset value has no text of its own, so the trace prints a marker for it. A null
        // string is a set value and prints as empty, which keeps the last two rows apart in a
        // failure.
        SCOPED_TRACE(row.value.value_or(QStringLiteral("<unset>")).toStdString());
        EXPECT_EQ(initialStationTab(row.value), row.tab);
    }
}

TEST(StationStatusLine, FollowsReachabilityThenActivity) {
    StationLive scanning;
    scanning.activity = QStringLiteral("scanning");
    scanning.receiverName = QStringLiteral("RSP on roof");
    // Three entries with two of them live, hence "2 on air now" in the expected lines.
    scanning.onAir = {entry(true), entry(false), entry(true)};
    // The variants are copies with a single field changed, so a difference in the line can come
    // from that field alone.
    StationLive scanningNoName = scanning;
    scanningNoName.receiverName.reset();

    StationLive remote;
    remote.activity = QStringLiteral("remote");
    remote.receiverName = QStringLiteral("R");
    remote.remote = StationLive::Remote{
        {QStringLiteral("Kitchen"), QStringLiteral("Studio")}
    };
    StationLive remoteNoRecord = remote;
    remoteNoRecord.remote.reset();
    StationLive remoteEmpty = remote;
    // An empty record is not the same as none. Without a record the line says "lent to the desktop
    // app"; with a record that lists nobody it ends right after "lent to ".
    remoteEmpty.remote = StationLive::Remote{};

    StationLive names;
    names.activity = QStringLiteral("fm-names");
    names.receiverName = QStringLiteral("R");
    StationLive noReceiver;
    noReceiver.activity = QStringLiteral("no-receiver");
    StationLive aircraft;
    aircraft.activity = QStringLiteral("aircraft");

    // A snapshot starts with the last poll's result (unset before the first poll, false after a
    // failure), then whether this computer is listening, then the live data or null. The pointers
    // refer to the locals above, which must outlive the rows. The first two rows carry live data
    // and still ignore it, because reachability is decided first; listening lifts that, so the
    // third row shows the live line despite the failed poll.
    const struct {
        const char* name;
        StationSnapshot snap;
        QString line;
        // "RSP on roof" is 11 characters long and "R" is 1. "No receiver" is also 11 long but
        // gives 0, because it says that a name is missing and is not a name itself. Lines that
        // start with the host or a message give 0 as well.
        qsizetype nameLength;  // leading characters that are the receiver's name
    } rows[] = {
        {"not polled",             {std::nullopt, false, &scanning}, QStringLiteral("Connecting…"),                0},
        {"failed",                 {false, false, &scanning},        QStringLiteral("Not reachable at roof.local"),  0},
        {"failed while listening",
         {false, true, &scanning},
         QStringLiteral("RSP on roof · scanning · 2 on air now"),
         11                                                                                                           },
        {"no live yet",            {true, false, nullptr},           QStringLiteral("roof.local"),                   0},
        {"scanning",
         {true, false, &scanning},
         QStringLiteral("RSP on roof · scanning · 2 on air now"),
         11                                                                                                           },
        {"scanning unnamed",
         {true, false, &scanningNoName},
         QStringLiteral("No receiver · scanning · 2 on air now"),
         0                                                                                                            },
        {"remote",                 {true, false, &remote},           QStringLiteral("R · lent to Kitchen, Studio"), 1},
        {"remote no record",
         {true, false, &remoteNoRecord},
         QStringLiteral("R · lent to the desktop app"),
         1                                                                                                            },
        {"remote no listeners",    {true, false, &remoteEmpty},      QStringLiteral("R · lent to "),                1},
        {"fm-names",               {true, false, &names},            QStringLiteral("R"),                            1},
        {"no receiver",            {true, false, &noReceiver},       QStringLiteral("No receiver plugged in"),       0},
        {"aircraft",
         {true, false, &aircraft},
         QStringLiteral("No receiver · watching aircraft"),
         0                                                                                                            },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(stationStatusLine(roof(), row.snap), row.line);
        // The length counts from the start of the line checked just above, so the two results have
        // to agree on where the name sits.
        EXPECT_EQ(stationStatus(roof(), row.snap).nameLength, row.nameLength);
    }
}

// Listen is enabled when the last poll succeeded or when listening is already under way, so a
// failed poll can't take away the control of a running session.
TEST(StationScreenRules, ListenAndBodyFollowReachability) {
    const StationSnapshot fresh{std::nullopt, false, nullptr};
    const StationSnapshot up{true, false, nullptr};
    const StationSnapshot down{false, false, nullptr};
    const StationSnapshot downListening{false, true, nullptr};
    EXPECT_TRUE(stationListenDisabled(fresh));
    EXPECT_TRUE(stationListenDisabled(down));
    EXPECT_FALSE(stationListenDisabled(up));
    EXPECT_FALSE(stationListenDisabled(downListening));

    // A failed poll replaces the recordings tab with the offline card, while a station not polled
    // yet still gets its overview: unknown is not treated as unreachable.
    EXPECT_EQ(stationBody(StationTab::recordings, down, false), StationBody::offline);
    EXPECT_EQ(stationBody(StationTab::live, fresh, false), StationBody::overview);
    // The listen panel needs both the snapshot's listening flag and the last argument. The next
    // check has the argument without the flag and gets the overview.
    EXPECT_EQ(stationBody(StationTab::live, downListening, true), StationBody::listenPanel);
    EXPECT_EQ(stationBody(StationTab::live, up, true), StationBody::overview);  // another station's
    // The chosen tab wins over the listen panel, and listening keeps the offline card away
    // although the poll failed.
    EXPECT_EQ(stationBody(StationTab::alerts, downListening, true), StationBody::alerts);
}

// A station that refused this computer's key answered: it is not offline, and is not asked
// anything while its key is still being read.
TEST(StationScreenRules, KeyTroubleIsSaidAsSuchNotAsTheNetwork) {
    using Key = StationStore::KeyState;
    // Two more snapshot fields matter here: the key's state and the station's refusal text. The
    // text is what tells a refusal from silence: a missing key with it gives the refused card, and
    // the same key state without it gives the offline card. A key still being read comes before
    // both, even when an earlier refusal is on record.
    const struct {
        const char* name;
        StationSnapshot snap;
        StationBody body;
        QString line;
    } rows[] = {
        {"refused",
         {false, false, nullptr, Key::ready, QStringLiteral("Not paired")},
         StationBody::keyRefused,
         QStringLiteral("Not paired with this computer")},
        {"refused, no key here",
         {false, false, nullptr, Key::missing, QStringLiteral("Not paired")},
         StationBody::keyRefused,
         QStringLiteral("No key on this computer")      },
        {"refused, keyring locked",
         {false, false, nullptr, Key::locked, QStringLiteral("Not paired")},
         StationBody::keyRefused,
         QStringLiteral("Keyring locked")               },
        {"key being read",
         {std::nullopt, false, nullptr, Key::waiting, std::nullopt},
         StationBody::waitingForKey,
         QStringLiteral("Waiting for the keyring…")   },
        {"key read again after a refusal",
         {false, false, nullptr, Key::waiting, QStringLiteral("Not paired")},
         StationBody::waitingForKey,
         QStringLiteral("Waiting for the keyring…")   },
        {"key read, not polled yet",
         {std::nullopt, false, nullptr, Key::ready, std::nullopt},
         StationBody::overview,
         QStringLiteral("Connecting…")                },
        {"no key, station unreachable",
         {false, false, nullptr, Key::missing, std::nullopt},
         StationBody::offline,
         QStringLiteral("Not reachable at roof.local")  },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(stationBody(StationTab::live, row.snap, false), row.body);
        EXPECT_EQ(stationStatusLine(roof(), row.snap), row.line);
        // None of the rows has a successful poll or a running session, so Listen stays disabled
        // whatever the key's state is.
        EXPECT_TRUE(stationListenDisabled(row.snap));
    }
    // Listening here goes on whatever the last poll said.
    const StationSnapshot listening{false, true, nullptr, Key::ready, QStringLiteral("Not paired")};
    // This is the "refused" row with listening switched on, and the panel wins over the refused
    // card.
    EXPECT_EQ(stationBody(StationTab::live, listening, true), StationBody::listenPanel);
}

TEST(StationScreenRules, KeyCardsSayWhatToDo) {
    using Key = StationStore::KeyState;
    const PairedStation s = roof();
    // With the key ready the fault lies with the station's list of keys, so the title names the
    // station as the one that doesn't know it; the next two place the trouble on this computer.
    EXPECT_EQ(keyRefusedTitle(s, Key::ready),
              QStringLiteral("Roof doesn't know this computer's key"));
    EXPECT_EQ(keyRefusedTitle(s, Key::missing), QStringLiteral("No key for Roof on this computer"));
    EXPECT_EQ(keyRefusedTitle(s, Key::locked),
              QStringLiteral("The keyring holding Roof's key is locked"));
    // The locked state is left out of this loop because its advice differs: the key may still be
    // good, so its text offers Try Again, checked below. These three have to quote the station's
    // answer, send the user to pair again and not blame the network.
    for (const Key key : {Key::ready, Key::missing, Key::notKept}) {
        const QString text = keyRefusedText(key, QStringLiteral("Not paired"));
        EXPECT_TRUE(text.contains(QStringLiteral("\"Not paired\""))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Pair again"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("network"))) << text.toStdString();
    }
    EXPECT_TRUE(keyRefusedText(Key::locked, QStringLiteral("Not paired"))
                    .contains(QStringLiteral("Try Again")));
    EXPECT_TRUE(waitingForKeyText(s).contains(QStringLiteral("unlock it")));
}

TEST(StationScreenRules, OfflineCardNamesTheStoredAddress) {
    PairedStation s = roof();
    s.host = QStringLiteral("fd00::12");
    s.port = 8500;
    EXPECT_EQ(offlineTitle(s), QStringLiteral("Can't reach Roof"));
    // Only the beginning is compared, so the advice after "Check" can be reworded without touching
    // this test.
    EXPECT_TRUE(offlineText(s).startsWith(QStringLiteral("Sondrelix tried fd00::12:8500. Check")));
    EXPECT_EQ(suggestedAddressText(QStringLiteral("192.168.1.40"), 8457),
              QStringLiteral("Seen on this network at 192.168.1.40:8457."));
}

TEST(StationScreenRules, AddressTextReadsBackUnchanged) {
    const struct {
        QString host;
        std::int64_t port;
        QString text;
    } rows[] = {
        {QStringLiteral("roof.local"),   8457, QStringLiteral("roof.local:8457")  },
        {QStringLiteral("192.168.1.40"), 8500, QStringLiteral("192.168.1.40:8500")},
        {QStringLiteral("fd00::12"),     9000, QStringLiteral("[fd00::12]:9000")  },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        // An IPv6 host gets brackets, since its own colons would otherwise run into the one before
        // the port.
        EXPECT_EQ(stationAddressText(row.host, row.port), row.text);
        const auto back = StationAddress::parse(row.text);
        // This has to stop the test on failure, because the lines below dereference the optional.
        ASSERT_TRUE(back);
        // Parsing takes the brackets off again: "[fd00::12]:9000" gives back the host "fd00::12".
        EXPECT_EQ(back->host, row.host);
        EXPECT_EQ(back->port, row.port);
    }
}

TEST(StationScreenRules, TabAreaKeepsItsMinimum) {
    // The tab area gets what is left of the height: 720 - 48 - 70 - 16 = 586. For 300 the same sum
    // gives 166, which is under the minimum, so the result is 200.
    EXPECT_DOUBLE_EQ(stationTabAreaHeight(720, 70), 720 - 48 - 70 - 16);
    EXPECT_DOUBLE_EQ(stationTabAreaHeight(300, 70), 200);
}

}  // namespace
