// SPDX-License-Identifier: MIT
#include "core/scanner/transmitter_book.h"

#include <cmath>
#include <map>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/scanner/json_read.h"
#include "core/scanner/week_hour.h"
#include "scanner_fixtures.h"

using scannertest::at;

namespace {

constexpr double kChannel = 145'500'000;
const QTimeZone kZone(0);

SweepReport::Heard heard(double offset, float level, double channel = kChannel,
                         bool wholeHop = true) {
    SweepReport::Heard h;
    h.frequency = channel;
    h.presetID = QStringLiteral("ham2m");
    h.mode = DemodMode::nfm;
    h.snrDB = 30;
    h.offsetHz = offset;
    h.channelSNR = level;
    h.bandwidth = 11000;
    h.wholeHop = wholeHop;
    return h;
}

class Book : public ::testing::Test {
protected:
    void observe(const SweepReport::Heard& h, Timestamp t, double dt) {
        book.observe(h, t, dt, kZone, ids);
    }
    TransmitterBook book;
    IdSource ids = scannertest::countingIds();
    const Timestamp t0 = at("2026-03-02T10:00:00Z");  // Monday, slot 10
};

}  // namespace

TEST_F(Book, FirstSightingMakesTransmitterA) {
    observe(heard(100, 20), t0, 4);
    const auto list = book.on(kChannel);
    ASSERT_EQ(list.size(), 1u);
    const Transmitter& a = list[0];
    EXPECT_EQ(a.tag, QStringLiteral("A"));
    EXPECT_EQ(a.samples, 1);
    EXPECT_EQ(a.transmissions, 1);
    EXPECT_DOUBLE_EQ(a.onAir[10], 4);
    EXPECT_DOUBLE_EQ(a.totalOnAir(), 4);
    EXPECT_EQ(a.days, QStringList{QStringLiteral("2026-03-02")});
    const auto cur = book.current().at(kChannel);
    EXPECT_EQ(cur.id, a.id);
    EXPECT_EQ(cur.started, t0);
    EXPECT_EQ(cur.last, t0);
}

TEST_F(Book, CloseResightingContinuesTheTransmission) {
    observe(heard(100, 20), t0, 4);
    observe(heard(400, 20), addSeconds(t0, 5), 4);
    observe(heard(300, 26), addSeconds(t0, 9), 4);
    // One call is one observation: the medians of its sightings.
    const Transmitter a = book.on(kChannel).at(0);
    EXPECT_EQ(book.all().size(), 1u);
    EXPECT_EQ(a.samples, 1);
    EXPECT_EQ(a.transmissions, 1);
    EXPECT_DOUBLE_EQ(a.offsetHz, 300);
    EXPECT_DOUBLE_EQ(a.levelDB, 20);
    EXPECT_DOUBLE_EQ(a.offsetVar, 0);
    EXPECT_DOUBLE_EQ(a.longest, 12);  // what its three sightings stand for
    EXPECT_DOUBLE_EQ(a.totalOnAir(), 12);
    EXPECT_EQ(a.firstHeard, t0);
    EXPECT_EQ(a.lastHeard, addSeconds(t0, 9));
    EXPECT_EQ(book.current().at(kChannel).started, t0);
}

// A first hop can catch a narrow-FM voice standing 4 kHz to one side of its carrier: the call
// still belongs to the radio its other sightings place it at, and is one call of it.
TEST_F(Book, ACallIsTheRadioAllItsSightingsSay) {
    for (int call = 0; call < 4; ++call) {
        observe(heard(0, 20), addSeconds(t0, 100.0 * call), 4);
    }
    const Timestamp start = addSeconds(t0, 1000);
    observe(heard(3800, 20), start, 2);
    ASSERT_EQ(book.all().size(), 2u);  // on its first sighting alone, another radio
    for (int k = 1; k <= 4; ++k) {
        observe(heard(k % 2 ? 60.0 : -40.0, 20), addSeconds(start, 2.0 * k), 2);
    }
    const auto list = book.on(kChannel);
    ASSERT_EQ(list.size(), 1u);
    const Transmitter& a = list[0];
    EXPECT_EQ(a.tag, QStringLiteral("A"));
    EXPECT_EQ(a.transmissions, 5);
    EXPECT_EQ(a.samples, 5);
    EXPECT_NEAR(a.offsetHz, 60.0 / 5, 1e-9);  // the call's median offset, 60 Hz, folded in
    EXPECT_DOUBLE_EQ(a.longest, 10);
    EXPECT_EQ(a.lastHeard, addSeconds(start, 8));
    EXPECT_DOUBLE_EQ(a.totalOnAir(), 4 * 4 + 5 * 2);
}

// The hop that hears the key go down measures a fraction of the carrier: that is neither another
// radio nor the end of the call, and the call's level is its level while fully on.
TEST_F(Book, AHopCatchingTheKeyNeitherSplitsTheCallNorMakesARadio) {
    for (int call = 0; call < 12; ++call) {
        observe(heard(0, call % 2 ? 21.0f : 19.0f), addSeconds(t0, 100.0 * call), 4);
    }
    const Transmitter before = book.on(kChannel).at(0);
    ASSERT_LT(before.levelSD(), 3);  // steady: a level 12 dB off it is another radio
    const Timestamp start = addSeconds(t0, 2000);
    for (int k = 0; k < 4; ++k) {
        observe(heard(20, 20), addSeconds(start, 2.0 * k), 2);
    }
    observe(heard(20, 3, kChannel, false), addSeconds(start, 8), 2);
    const auto list = book.on(kChannel);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].transmissions, 13);
    EXPECT_NEAR(list[0].levelDB, 20, 0.1);
    EXPECT_DOUBLE_EQ(list[0].longest, 10);
    // A call heard only on a hop that caught its key going up is a call of the channel's
    // regular, and its fraction of a carrier moves nothing of the fingerprint.
    const Transmitter regular = book.on(kChannel).at(0);
    observe(heard(-3000, 3, kChannel, false), addSeconds(start, 100), 2);
    const auto after = book.on(kChannel);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].transmissions, 14);
    EXPECT_EQ(after[0].samples, regular.samples);
    EXPECT_DOUBLE_EQ(after[0].offsetHz, regular.offsetHz);
    EXPECT_DOUBLE_EQ(after[0].levelDB, regular.levelDB);
}

// Calls heard on one hop place a narrow-FM voice only within a few hundred hertz, more widely
// than its radio's calls heard on many hops scatter about their mean. Such a call lands in the
// tails; it is the radio's, however near to it a transmitter another such call once started.
TEST_F(Book, ACallOnOneHopIsTheRegularsWithinHowWidelyOneHopPlacesIt) {
    // Ten calls on six hops each, 200 Hz either side of the radio's carrier on every hop.
    for (int call = 0; call < 10; ++call) {
        const Timestamp start = addSeconds(t0, 100.0 * call);
        for (int k = 0; k < 6; ++k) {
            observe(heard(k % 2 ? 200.0 : -200.0, 20), addSeconds(start, 2.0 * k), 2);
        }
    }
    ASSERT_EQ(book.all().size(), 1u);
    ASSERT_LT(book.on(kChannel).at(0).offsetSD(), 1);
    struct Row {
        const char* name;
        std::vector<double> calls;                // each heard on one hop, 100 s apart
        std::vector<std::int64_t> transmissions;  // of the channel's transmitters, by tag
    };
    const Row rows[] = {
        {"a_stray_hop_of_the_regular",       {560},         {11}   },
        {"a_second_radio_far_enough",        {1500},        {10, 1}},
 // A stray hop started B; the next one, nearer to B but within the regular's reach, is
  // still the regular's.
        {"tail_calls_stay_with_the_regular", {-1000, -560}, {11, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TransmitterBook copy = book;
        Timestamp at = addSeconds(t0, 5000);
        for (double offset : row.calls) {
            copy.observe(heard(offset, 20), at, 2, kZone, ids);
            at = addSeconds(at, 100);
        }
        std::vector<std::int64_t> transmissions;
        for (const Transmitter& t : copy.on(kChannel)) {
            transmissions.push_back(t.transmissions);
        }
        EXPECT_EQ(transmissions, row.transmissions);
    }
}

// A radio the call made and the user named meanwhile stays the call's; one forgotten meanwhile is
// not brought back.
TEST_F(Book, ARadioTheCallMadeIsKeptOnceNamedAndNotRevivedOnceForgotten) {
    for (int call = 0; call < 4; ++call) {
        observe(heard(0, 20), addSeconds(t0, 100.0 * call), 4);
    }
    struct Row {
        const char* name;
        bool forget;
        size_t transmitters;
    };
    for (const Row& row : {
             Row{"named",     false, 2},
             Row{"forgotten", true,  1}
    }) {
        SCOPED_TRACE(row.name);
        TransmitterBook copy = book;
        const Timestamp start = addSeconds(t0, 1000);
        copy.observe(heard(3800, 20), start, 2, kZone, ids);
        const QUuid made = copy.current().at(kChannel).id;
        if (row.forget) {
            copy.forget(made);
        } else {
            copy.rename(made, QStringLiteral("Tug"));
        }
        for (int k = 1; k <= 4; ++k) {
            copy.observe(heard(0, 20), addSeconds(start, 2.0 * k), 2, kZone, ids);
        }
        EXPECT_EQ(copy.all().size(), row.transmitters);
        EXPECT_EQ(copy.all().count(made), row.forget ? 0u : 1u);
        if (!row.forget) {
            EXPECT_EQ(copy.all().at(made).name, QStringLiteral("Tug"));
            EXPECT_EQ(copy.all().at(made).transmissions, 1);
        }
    }
}

TEST_F(Book, LaterSightingMatchesOrStartsAnother) {
    struct Row {
        const char* name;
        double offset;
        size_t transmitters;
        std::int64_t transmissionsOfA;
    };
    const Row rows[] = {
        {"near_after_gap_is_a_new_call_of_A", 400, 1, 2}, // distance 1.36 < 2
        {"far_after_gap_is_B",                600, 2, 1}, // distance 2.27
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TransmitterBook fresh;
        book = fresh;
        observe(heard(100, 20), t0, 4);
        observe(heard(row.offset, 20), addSeconds(t0, 20), 4);  // window max(10, 8)
        EXPECT_EQ(book.all().size(), row.transmitters);
        const auto list = book.on(kChannel);
        EXPECT_EQ(list.at(0).transmissions, row.transmissionsOfA);
        EXPECT_DOUBLE_EQ(list.at(0).longest, 4);
        if (row.transmitters == 2) {
            EXPECT_EQ(list.at(1).tag, QStringLiteral("B"));
        }
    }
}

TEST_F(Book, ContinuationWindowIsTwoAndAHalfSweeps) {
    observe(heard(100, 20), t0, 10);
    observe(heard(100, 20), addSeconds(t0, 25), 10);
    EXPECT_EQ(book.on(kChannel).at(0).transmissions, 1);
    observe(heard(100, 20), addSeconds(t0, 51), 10);  // 26 s after the last sighting
    EXPECT_EQ(book.on(kChannel).at(0).transmissions, 2);
}

TEST_F(Book, EqualDistanceGoesToTheFirstTag) {
    observe(heard(0, 20), t0, 4);
    observe(heard(600, 20), addSeconds(t0, 100), 4);  // 2.73 from A: B
    observe(heard(300, 20), addSeconds(t0, 200), 4);  // 1.36 from each
    const auto list = book.on(kChannel);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].transmissions, 2);
    EXPECT_EQ(list[1].transmissions, 1);
}

TEST_F(Book, FullChannelFoldsIntoTheNearest) {
    for (int i = 0; i < 8; ++i) {
        observe(heard(i * 1000.0, 20), addSeconds(t0, i * 100.0), 4);
    }
    ASSERT_EQ(book.on(kChannel).size(), 8u);
    observe(heard(50'000, 20), addSeconds(t0, 1000), 4);
    const auto list = book.on(kChannel);
    ASSERT_EQ(list.size(), 8u);
    EXPECT_EQ(list.back().tag, QStringLiteral("H"));
    EXPECT_EQ(list.back().transmissions, 2);  // 7000 Hz was nearest
}

TEST_F(Book, ForgottenTagIsReused) {
    for (int i = 0; i < 3; ++i) {
        observe(heard(i * 1000.0, 20), addSeconds(t0, i * 100.0), 4);
    }
    book.forget(book.on(kChannel).at(1).id);
    observe(heard(9000, 20), addSeconds(t0, 500), 4);
    QStringList tags;
    for (const auto& t : book.on(kChannel)) {
        tags << t.tag;
    }
    EXPECT_EQ(tags, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
}

TEST_F(Book, LevelJumpOfASteadyTransmitter) {
    // A steady transmitter: 12 sightings alternating 19 and 21 dB (spread 1 dB... widened below).
    for (int i = 0; i < 12; ++i) {
        observe(heard(0, i % 2 ? 22.0f : 18.0f), addSeconds(t0, i * 100.0), 4);
    }
    const Transmitter a = book.on(kChannel).at(0);
    ASSERT_EQ(a.samples, 12);
    ASSERT_NEAR(a.levelSD(), 2.0, 1e-9);
    ASSERT_NEAR(a.levelDB, 20.0, 1e-9);
    struct Row {
        const char* name;
        float level;
        size_t transmitters;
    };
    for (const Row& row : {
             Row{"13_dB_away_is_another_radio", 33, 2},
             Row{"11_dB_away_may_be_the_same",  31, 1}
    }) {
        SCOPED_TRACE(row.name);
        TransmitterBook copy = book;
        copy.observe(heard(0, row.level), addSeconds(t0, 1250), 4, kZone, ids);
        EXPECT_EQ(copy.all().size(), row.transmitters);
    }
}

TEST_F(Book, LevelDistanceScaleIs100dB) {
    observe(heard(0, 0), t0, 4);
    // Offset 220 Hz (distance 1) plus 100 dB (distance 1) = 2: not below 2, so a new one.
    observe(heard(220, 100), addSeconds(t0, 100), 4);
    EXPECT_EQ(book.all().size(), 2u);
    TransmitterBook b2;
    b2.observe(heard(0, 0), t0, 4, kZone, ids);
    b2.observe(heard(219, 100), addSeconds(t0, 100), 4, kZone, ids);
    EXPECT_EQ(b2.all().size(), 1u);
}

TEST_F(Book, DaysKeepTheLatest120) {
    for (int d = 0; d < 121; ++d) {
        observe(heard(0, 20), addSeconds(t0, d * 86400.0), 4);
    }
    Transmitter a = book.on(kChannel).at(0);
    EXPECT_EQ(a.days.size(), 120);
    EXPECT_EQ(a.days.first(), QStringLiteral("2026-03-03"));
    observe(heard(0, 20), addSeconds(t0, 120 * 86400.0 + 3600), 4);  // same day
    EXPECT_EQ(book.on(kChannel).at(0).days.size(), 120);
    observe(heard(0, 20), addSeconds(t0, 119 * 86400.0), 4);  // clock set back a day
    a = book.on(kChannel).at(0);
    EXPECT_EQ(a.days.size(), 120);
    EXPECT_EQ(a.days.last(), dayKey(addSeconds(t0, 119 * 86400.0), kZone));
}

TEST_F(Book, PruningAt2001) {
    // 2000 channels with one unprotected transmitter each, heard one second apart.
    for (int i = 0; i < 2000; ++i) {
        observe(heard(0, 20, 100e6 + i * 12500.0), addSeconds(t0, i), 4);
    }
    ASSERT_EQ(book.all().size(), 2000u);
    observe(heard(0, 20, 99e6), addSeconds(t0, 5000), 4);
    EXPECT_EQ(book.all().size(), 1800u);
    // The 201 heard longest ago went.
    for (int i = 0; i < 201; ++i) {
        EXPECT_TRUE(book.on(100e6 + i * 12500.0).empty()) << i;
    }
    EXPECT_EQ(book.on(100e6 + 201 * 12500.0).size(), 1u);
    EXPECT_EQ(book.on(99e6).size(), 1u);
}

TEST_F(Book, PruningSparesNamedAndEstablished) {
    for (int i = 0; i < 2001; ++i) {
        observe(heard(0, 20, 100e6 + i * 12500.0), addSeconds(t0, i), 4);
        if (i < 1999) {
            book.rename(book.on(100e6 + i * 12500.0).at(0).id, QStringLiteral("x"));
        }
    }
    // Only two were unprotected when the 2001st arrived: both went, the named ones stayed.
    EXPECT_EQ(book.all().size(), 1999u);

    // A stored book of 2001 named transmitters stays above the limit: nothing can be pruned.
    nlohmann::json stored = book.toJson();
    nlohmann::json extra = stored["all"][0];
    for (int i = 0; i < 2; ++i) {
        extra["id"] = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
        extra["channel"] = 90e6 + i * 12500.0;
        stored["all"].push_back(extra);
    }
    book = TransmitterBook::fromJson(stored);
    ASSERT_EQ(book.all().size(), 2001u);
    const Transmitter named = book.on(100e6).at(0);
    observe(heard(named.offsetHz, static_cast<float>(named.levelDB), 100e6), addSeconds(t0, 5000),
            4);
    EXPECT_EQ(book.all().size(), 2001u);
}

TEST_F(Book, RenameRules) {
    observe(heard(0, 20), t0, 4);
    const QUuid id = book.on(kChannel).at(0).id;
    struct Row {
        const char* name;
        std::optional<QString> given;
        std::optional<QString> stored;
    };
    const Row rows[] = {
        {"kept_with_spaces",   QStringLiteral(" Tug "), QStringLiteral(" Tug ")},
        {"blanks_and_tabs",    QStringLiteral(" \t "),  std::nullopt           },
        {"no_text",            std::nullopt,            std::nullopt           },
        {"line_break_is_text", QStringLiteral("\n"),    QStringLiteral("\n")   },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        book.rename(id, row.given);
        EXPECT_EQ(book.all().at(id).name, row.stored);
    }
    const TransmitterBook before = book;
    book.rename(QUuid::createUuid(), QStringLiteral("nobody"));
    book.forget(QUuid::createUuid());
    EXPECT_EQ(book, before);
}

TEST_F(Book, ForgetChannelAndClear) {
    observe(heard(0, 20), t0, 4);
    observe(heard(900, 20), addSeconds(t0, 100), 4);
    observe(heard(0, 20, kChannel + 12500), t0, 4);
    book.forgetChannel(kChannel);
    EXPECT_TRUE(book.on(kChannel).empty());
    EXPECT_EQ(book.on(kChannel + 12500).size(), 1u);
    observe(heard(5000, 20), addSeconds(t0, 200), 4);
    EXPECT_EQ(book.on(kChannel).at(0).tag, QStringLiteral("A"));

    for (int i = 0; i < 4; ++i) {
        observe(heard(0, 20, kChannel + 12500), addSeconds(t0, 100.0 * i), 4);
    }
    ASSERT_FALSE(book.regulars().empty());
    book.clear();
    EXPECT_TRUE(book.regulars().empty());
    EXPECT_TRUE(book.all().empty());
}

TEST_F(Book, StoredFormRoundTripAndDuplicates) {
    observe(heard(0, 20), t0, 4);
    observe(heard(900, 25), addSeconds(t0, 100), 4);
    const nlohmann::json j = book.toJson();
    ASSERT_EQ(j.size(), 1u);
    TransmitterBook back = TransmitterBook::fromJson(j);
    EXPECT_EQ(back.all(), book.all());
    EXPECT_TRUE(back.current().empty());
    // Not continued after the reload: a sighting 2 s later starts a new call.
    back.observe(heard(900, 25), addSeconds(t0, 102), 4, kZone, ids);
    EXPECT_EQ(back.on(kChannel).at(1).transmissions, 2);

    nlohmann::json dup = j;
    nlohmann::json second = dup["all"][0];
    second["tag"] = "Z";
    dup["all"].push_back(second);
    const TransmitterBook firstWins = TransmitterBook::fromJson(dup);
    EXPECT_EQ(firstWins.all().size(), 2u);
    EXPECT_EQ(firstWins.all().at(book.all().begin()->first).tag, book.all().begin()->second.tag);

    EXPECT_TRUE(TransmitterBook::fromJson(nlohmann::json{
                                              {"all", nlohmann::json::array()}
    })
                    .all()
                    .empty());
    EXPECT_THROW(TransmitterBook::fromJson(nlohmann::json::object()), activity_json::DecodeError);
}

TEST_F(Book, RegularsNeedThreeCallsAndFourSamples) {
    for (int i = 0; i < 3; ++i) {
        observe(heard(0, 20), addSeconds(t0, 100.0 * i), 4);
    }
    EXPECT_TRUE(book.regulars().empty());  // 3 calls, 3 samples
    observe(heard(0, 20), addSeconds(t0, 302), 4);
    EXPECT_EQ(book.regulars().size(), 1u);
}

// Two radios of one channel talking to each other, each reply within the join of the activity
// log: one transmission there, and a turn of each radio in it. A turn ends where the channel was
// seen off the air between two sightings, or where a sighting lies far outside how the channel's
// hops scatter; a turn of the radio that spoke the turn before goes on with its call. The same
// at a sweep of a single band (30 ms) and of many (0.6 s).
TEST_F(Book, EachRadioOfAConversationIsLearnedAsItself) {
    // A at its carrier, 30 dB; B 1.2 kHz up and 12 dB weaker. Each letter is 0.6 s of sweeps:
    // 'a' and 'b' of one of them on the air, 'c' of B as strong as A, '.' of sweeps that saw the
    // channel off the air.
    // A's longest call is its time on the air: never the pauses between its sightings, nor the
    // turns of the other radio.
    struct Row {
        const char* name;
        const char* sweeps;
        std::int64_t callsA, callsB;  // -1: no such transmitter
        int longestSightingsA;
    };
    const Row rows[] = {
        {"one_radio_pausing",       "aaaaaa.aaaa..aaaa",            1, -1, 14},
        {"a_reply_after_a_key_up",  "aaaaaa.bbbbb.aaaa",            2, 1,  6 },
        {"replies_back_and_forth",  "aaaaaa..bbbb.aaa.bbbbb..aaaa", 3, 2,  6 },
        {"a_reply_without_a_gap",   "aaaaaabbbbbb",                 1, 1,  6 },
        {"a_reply_and_back_no_gap", "aaaaaabbbbbbaaaaa",            2, 1,  6 },
        {"as_strong_without_a_gap", "aaaaaaccccccaaaaa",            2, 1,  6 },
 // Far off for a moment (a hop slow, 20 fast) in a turn: the tail of its radio's scatter.
        {"far_for_a_moment",        "aaaaaacaaaaa",                 1, -1, 12},
        {"far_then_silence",        "aaaaaac.aaaa",                 1, -1, 11},
    };
    for (const double sweepS : {0.6, 0.03}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (sweepS < 0.1 ? " (fast)" : " (slow)"));
            book.clear();
            Timestamp t = t0;
            int k = 0;
            const auto perLetter = static_cast<int>(std::lround(0.6 / sweepS));
            for (const char* c = row.sweeps; *c; ++c) {
                for (int n = 0; n < perLetter; ++n, ++k) {
                    t = addSeconds(t, sweepS);
                    // Each hop places the carrier within 60 Hz and its level within 1 dB.
                    const double jitter = (k % 3 - 1) * 60.0;
                    const auto level = static_cast<float>((k % 2) - 0.5);
                    if (*c == '.') {
                        book.unheard(kChannel, t);
                    } else if (*c == 'a') {
                        observe(heard(jitter, 30 + level), t, sweepS);
                    } else if (*c == 'c') {
                        observe(heard(1200 + jitter, 30 + level), t, sweepS);
                    } else {
                        observe(heard(1200 + jitter, 18 + level), t, sweepS);
                    }
                }
            }
            std::map<double, std::int64_t> callsByOffset;
            for (const Transmitter& tx : book.on(kChannel)) {
                const double place = std::round(tx.offsetHz / 600) * 600;
                callsByOffset[place] = tx.transmissions;
                if (place == 0) {
                    EXPECT_NEAR(tx.longest, row.longestSightingsA * 0.6, 1e-6);
                }
            }
            std::map<double, std::int64_t> expected{
                {0, row.callsA}
            };
            if (row.callsB >= 0) {
                expected[1200] = row.callsB;
            }
            EXPECT_EQ(callsByOffset, expected);
        }
    }
    // A's call in "one_radio_pausing" goes on across its pauses, which are not on the air.
    book.clear();
    observe(heard(0, 30), t0, 0.6);
    book.unheard(kChannel, addSeconds(t0, 0.6));
    observe(heard(0, 30), addSeconds(t0, 3), 0.6);
    EXPECT_DOUBLE_EQ(book.on(kChannel).at(0).longest, 1.2);
    EXPECT_EQ(book.on(kChannel).at(0).transmissions, 1);
}

// One radio on the air throughout: its hops place a narrow-FM voice within about 60 Hz mostly,
// but now and then far out in the tails, and hops close together catch one stretch of the voice
// alike (a 30 ms sweep of an always-on channel put three hops in a row 750-900 Hz down). That is
// neither another radio nor a second call of this one, at any sweep pace; sightings lying as far
// on one side for a second or more, as a reply does, are another radio.
TEST_F(Book, FarHopsInARowOfOneRadioAreItsTail) {
    struct Row {
        const char* name;
        double sweepS;
        std::vector<double> far;                  // offsets amid the radio's usual hops
        int times;                                // how often `far` comes, in a row
        std::vector<std::int64_t> transmissions;  // of the channel's transmitters, by tag
    };
    const Row rows[] = {
        {"fast_two_far_hops_in_a_row",           0.03, {-907, -773},              1,  {1}   },
        {"fast_two_far_then_one_far_the_other",  0.03, {-907, -773, 571},         1,  {1}   },
        {"fast_far_pairs_on_either_side",        0.03, {782, 704, 0, -907, -773}, 1,  {1}   },
        {"fast_three_far_hops_in_a_row",         0.03, {-907, -773, -820},        1,  {1}   },
        {"fast_a_quarter_second_far",            0.03, {-907, -773, -820},        3,  {1}   },
        {"fast_a_second_far_is_another_radio",   0.03, {-907, -773, -820},        14, {2, 1}},
        {"slow_one_far_hop",                     0.5,  {-907},                    1,  {1}   },
        {"slow_two_far_hops_in_a_row",           0.5,  {-907, -773},              1,  {1}   },
        {"slow_two_far_then_one_far_the_other",  0.5,  {-907, -773, 571},         1,  {1}   },
        {"slow_far_pairs_on_either_side",        0.5,  {782, 704, 0, -907, -773}, 1,  {1}   },
        {"slow_four_far_hops_are_another_radio", 0.5,  {-907, -773, -820, -850},  1,  {2, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        book.clear();
        Timestamp t = t0;
        int k = 0;
        const auto sweep = [&](double offset) {
            t = addSeconds(t, row.sweepS);
            observe(heard(offset, 53), t, row.sweepS);
            ++k;
        };
        for (int i = 0; i < 40; ++i) {
            sweep((k % 3 - 1) * 60.0);
        }
        for (int n = 0; n < row.times; ++n) {
            for (double offset : row.far) {
                sweep(offset);
            }
        }
        for (int i = 0; i < 40; ++i) {
            sweep((k % 3 - 1) * 60.0);
        }
        std::vector<std::int64_t> transmissions;
        for (const Transmitter& tx : book.on(kChannel)) {
            transmissions.push_back(tx.transmissions);
        }
        EXPECT_EQ(transmissions, row.transmissions);
    }
}
