// SPDX-License-Identifier: MIT
// The lived-in week of activity (a log of about a megabyte) cut off or damaged: the log keeps
// every whole record on either side of the damage (a channel whose transmission is damaged keeps
// its other transmissions), finds lists whose names are damaged, sets the file aside byte for
// byte and says what it kept, and writes what it kept back at once.
#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <QFile>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/common/atomic_file.h"
#include "core/common/json_coding.h"
#include "core/common/store_problems.h"
#include "core/platform/notifier.h"
#include "core/scanner/activity_file.h"
#include "core/scanner/activity_log.h"
#include "core/scanner/transmitter.h"
#include "lived_in.h"
#include "scanner_fixtures.h"
#include "scoped_env.h"

namespace {

class SilentNotifier : public Notifier {
public:
    void requestPermission() override {}
    void post(const QString&, const QString&, double) override {}
};

// The bytes from `from` up to `to` are spoiled.
struct Damage {
    qsizetype from;
    qsizetype to;
};

bool clear(qsizetype at, qsizetype size, const Damage& damage) {
    return at + size <= damage.from || at >= damage.to;
}

// The records of `all` that lie in `file` clear of the damage. Each record is found by its own
// compact form, which is how the file holds it.
template <typename Key, typename Record>
std::map<Key, Record> clearOf(const std::map<Key, Record>& all, const QByteArray& file,
                              const Damage& damage) {
    std::map<Key, Record> kept;
    for (const auto& [key, record] : all) {
        const QByteArray text = json_coding::dumpCompact(toJson(record));
        const qsizetype at = file.indexOf(text);
        EXPECT_GE(at, 0);
        if (clear(at, text.size(), damage)) {
            kept.emplace(key, record);
        }
    }
    return kept;
}

// The channels a reading keeps: each one whose members before its transmissions lie clear of
// the damage, with those of its transmissions that lie clear of it.
std::map<double, ChannelActivity> channelsClearOf(const std::map<double, ChannelActivity>& all,
                                                  const QByteArray& file, const Damage& damage) {
    std::map<double, ChannelActivity> kept;
    for (const auto& [frequency, channel] : all) {
        const QByteArray text = json_coding::dumpCompact(toJson(channel));
        const qsizetype at = file.indexOf(text);
        EXPECT_GE(at, 0);
        const qsizetype transmissionsAt = at + text.indexOf("\"transmissions\":[") + 17;
        if (!clear(at, transmissionsAt - at, damage)) {
            continue;
        }
        ChannelActivity clearPart = channel;
        clearPart.transmissions.clear();
        qsizetype from = transmissionsAt;
        for (const Transmission& t : channel.transmissions) {
            const QByteArray one = json_coding::dumpCompact(toJson(t));
            const qsizetype oneAt = file.indexOf(one, from);
            from = oneAt + one.size();
            if (clear(oneAt, one.size(), damage)) {
                clearPart.transmissions.push_back(t);
            }
        }
        kept.emplace(frequency, std::move(clearPart));
    }
    return kept;
}

qsizetype transmissionsIn(const std::map<double, ChannelActivity>& channels) {
    qsizetype count = 0;
    for (const auto& [frequency, channel] : channels) {
        count += static_cast<qsizetype>(channel.transmissions.size());
    }
    return count;
}

class LivedInWeek : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        scannertest::app();
        const testsupport::TempDir scratch;
        QString error;
        const QString path = QString::fromStdString(scratch.file("activity.json"));
        ASSERT_TRUE(livedin::writeActivity(path, &error)) << error.toStdString();
        s_file = new QByteArray(readWholeFile(path).value_or(QByteArray()));
        const std::optional<ActivityStored> whole = decodeActivity(*s_file);
        ASSERT_TRUE(whole.has_value());
        s_whole = new ActivityStored(*whole);
    }
    static void TearDownTestSuite() {
        delete s_file;
        delete s_whole;
    }

    std::unique_ptr<ActivityLog> open() const {
        return std::make_unique<ActivityLog>(path, ActivityEnvironment{},
                                             std::make_unique<SilentNotifier>());
    }

    static const QByteArray* s_file;
    static const ActivityStored* s_whole;
    testsupport::TempDir dir;
    QString path = QString::fromStdString(dir.file("activity.json"));
};

const QByteArray* LivedInWeek::s_file = nullptr;
const ActivityStored* LivedInWeek::s_whole = nullptr;

// A week of scanning: a few busy channels hold most of the megabyte in their transmissions.
TEST_F(LivedInWeek, IsALivedInLog) {
    EXPECT_GT(s_file->size(), 1'000'000);
    EXPECT_GE(s_whole->channels.size(), 5u);
    EXPECT_GE(s_whole->bands.size(), 4u);
    EXPECT_GE(s_whole->stations.size(), 5u);
    EXPECT_GE(s_whole->transmitters.all().size(), 8u);
}

TEST_F(LivedInWeek, DamageCostsOnlyTheRecordsItSpoils) {
    const QByteArray& file = *s_file;
    const qsizetype size = file.size();
    const qsizetype stationsAt = file.indexOf("\"stations\":");
    ASSERT_GT(stationsAt, 0);
    const qsizetype lastScanAt = file.indexOf("\"lastScan\":");
    ASSERT_GT(lastScanAt, 0);
    const qsizetype lastScanEnd = file.indexOf('"', lastScanAt + 12) + 1;
    struct Row {
        const char* name;
        Damage damage;
        bool zeroed;  // the bytes are set to zero; otherwise the file ends where they start
    };
    const Row rows[] = {
        {"cut off in the first quarter",          {size / 4, size},           false},
        {"cut off half way",                      {size / 2, size},           false},
        {"cut off among the stations",            {stationsAt + 300, size},   false},
        {"cut off 60 bytes before the end",       {size - 60, size},          false},
        {"200 bytes zeroed in the first quarter", {size / 4, size / 4 + 200}, true },
        {"200 bytes zeroed half way",             {size / 2, size / 2 + 200}, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QByteArray damaged = file;
        if (row.zeroed) {
            damaged.replace(row.damage.from, row.damage.to - row.damage.from,
                            QByteArray(row.damage.to - row.damage.from, '\0'));
        } else {
            damaged.truncate(row.damage.from);
        }
        ASSERT_TRUE(writeFileAtomically(path, damaged));
        StoreProblems::shared().takePending();

        const auto channels = channelsClearOf(s_whole->channels, file, row.damage);
        const auto bands = clearOf(s_whole->bands, file, row.damage);
        const auto stations = clearOf(s_whole->stations, file, row.damage);
        const auto transmitters = clearOf(s_whole->transmitters.all(), file, row.damage);
        const auto log = open();
        EXPECT_EQ(log->channels(), channels);
        EXPECT_EQ(log->bands(), bands);
        EXPECT_EQ(log->stations(), stations);
        EXPECT_EQ(log->transmitters().all(), transmitters);
        const bool lastScanKept = lastScanEnd <= row.damage.from || lastScanAt >= row.damage.to;
        EXPECT_EQ(log->lastSweep(), lastScanKept ? s_whole->lastScan : std::nullopt);
        EXPECT_FALSE(log->hasUnsavedChanges());

        // Aside as it was, said once; what was kept is in the file again.
        const std::vector<StoreProblems::Report> reports = StoreProblems::shared().takePending();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].kind, StoreProblems::Kind::setAside);
        EXPECT_EQ(reports[0].path, log->setAsidePath());
        EXPECT_EQ(readWholeFile(log->setAsidePath()), damaged);
        const std::optional<ActivityStored> written =
            decodeActivity(readWholeFile(path).value_or(QByteArray()));
        ASSERT_TRUE(written.has_value());
        EXPECT_EQ(written->channels, channels);
        EXPECT_EQ(written->transmitters.all(), transmitters);
        QFile::remove(log->setAsidePath());
    }
}

// One transmission half way through the file damaged the ways a disk or an editor damage one: it
// costs that transmission (200 zeroed bytes: the few they cover), not its channel's week; every
// transmitter keeps its channel; and the report says how many transmissions were kept. A record
// zeroed whole leaves no trace, so the count shown can then fall short of the file's by as many.
TEST_F(LivedInWeek, OneDamagedTransmissionCostsThatTransmissionAlone) {
    const QByteArray& file = *s_file;
    const qsizetype start = file.lastIndexOf("{\"end\":", file.size() / 2);
    const qsizetype end = file.indexOf('}', start) + 1;
    const qsizetype afterFirstMember = file.indexOf(',', start);
    const qsizetype middle = (start + end) / 2;
    ASSERT_GT(start, 0);
    const qsizetype total = transmissionsIn(s_whole->channels);
    struct Row {
        const char* name;
        Damage damage;
        std::function<void(QByteArray&)> spoil;
        bool exact;  // the count shown is the file's own
    };
    const Row rows[] = {
        {"its closing brace removed",
         {start, end},
         [&](QByteArray& b) { b.remove(end - 1, 1); },
         true },
        {"its opening brace removed",
         {start, end},
         [&](QByteArray& b) { b.remove(start, 1); },
         true },
        {"a stray [ after its first member",
         {start, end},
         [&](QByteArray& b) { b.insert(afterFirstMember, '['); },
         true },
        {"200 bytes zeroed from its middle",
         {middle, middle + 200},
         [&](QByteArray& b) { b.replace(middle, 200, QByteArray(200, '\0')); },
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QByteArray damaged = file;
        row.spoil(damaged);
        ASSERT_TRUE(writeFileAtomically(path, damaged));
        StoreProblems::shared().takePending();

        const auto log = open();
        const auto channels = channelsClearOf(s_whole->channels, file, row.damage);
        EXPECT_EQ(log->channels(), channels);
        EXPECT_EQ(log->channels().size(), s_whole->channels.size());
        EXPECT_EQ(log->bands(), s_whole->bands);
        EXPECT_EQ(log->stations(), s_whole->stations);
        EXPECT_EQ(log->transmitters().all(), s_whole->transmitters.all());
        for (const auto& [id, transmitter] : log->transmitters().all()) {
            EXPECT_EQ(log->channels().count(transmitter.channel), 1u)
                << transmitter.name.value_or(transmitter.tag).toStdString();
        }
        const qsizetype kept = transmissionsIn(channels);
        EXPECT_LT(kept, total);
        const std::vector<StoreProblems::Report> reports = StoreProblems::shared().takePending();
        ASSERT_EQ(reports.size(), 1u);
        using Records = StoreProblems::Records;
        const auto shown = [&](Records records) {
            for (const StoreProblems::Kept& k : reports[0].kept) {
                if (k.records == records) {
                    return k;
                }
            }
            return StoreProblems::Kept{records, -1, -1};
        };
        const qsizetype channelCount = static_cast<qsizetype>(s_whole->channels.size());
        EXPECT_EQ(shown(Records::channels),
                  (StoreProblems::Kept{Records::channels, channelCount, channelCount}));
        const StoreProblems::Kept transmissions = shown(Records::transmissions);
        EXPECT_EQ(transmissions.kept, kept);
        if (row.exact) {
            EXPECT_EQ(transmissions.of, total);
        } else {
            EXPECT_GT(transmissions.of, kept);
            EXPECT_LE(transmissions.of, total);
        }
        const qsizetype transmitters = static_cast<qsizetype>(s_whole->transmitters.all().size());
        EXPECT_EQ(shown(Records::transmitters),
                  (StoreProblems::Kept{Records::transmitters, transmitters, transmitters}));
        QFile::remove(log->setAsidePath());
    }
}

// One letter changed in the name of a list: the list is found again by the records it holds, and
// nothing is lost. (A list's name was the only way to find it; an optional one went missing
// without a word.)
TEST_F(LivedInWeek, ListsWhoseNamesAreDamagedAreFoundAgain) {
    for (const char* name : {"\"channels\":", "\"bands\":", "\"stations\":", "\"transmitters\":",
                             "\"all\":", "\"transmissions\":"}) {
        SCOPED_TRACE(name);
        QByteArray damaged = *s_file;
        const qsizetype at = damaged.indexOf(name);
        ASSERT_GE(at, 0);
        damaged[at + 2] = 'X';
        ASSERT_TRUE(writeFileAtomically(path, damaged));
        StoreProblems::shared().takePending();

        const auto log = open();
        EXPECT_EQ(log->channels(), s_whole->channels);
        EXPECT_EQ(log->bands(), s_whole->bands);
        EXPECT_EQ(log->stations(), s_whole->stations);
        EXPECT_EQ(log->transmitters().all(), s_whole->transmitters.all());
        EXPECT_EQ(log->lastSweep(), s_whole->lastScan);
        const std::vector<StoreProblems::Report> reports = StoreProblems::shared().takePending();
        ASSERT_EQ(reports.size(), 1u);
        for (const StoreProblems::Kept& kept : reports[0].kept) {
            EXPECT_EQ(kept.kept, kept.of);
        }
        QFile::remove(log->setAsidePath());
    }
}

// `got` holds every record of `original` that lies clear of the damage, in order, and besides
// them only records that the damage touched, in their places (lost, or kept changed where the
// damage left them whole JSON: a letter in the name of an optional member).
template <typename Record>
void expectClearOnesKept(const std::vector<Record>& got, const std::vector<Record>& original,
                         const std::vector<bool>& touched) {
    size_t g = 0;
    for (size_t o = 0; o < original.size(); ++o) {
        if (g < got.size() && got[g] == original[o]) {
            ++g;
            continue;
        }
        if (!touched[o]) {
            ADD_FAILURE() << "record " << o << " of " << original.size()
                          << " lay clear of the damage and was not kept";
            return;
        }
        // Lost, or kept changed: then what stands in its place is no later record.
        const auto later = std::next(original.begin(), static_cast<std::ptrdiff_t>(o) + 1);
        if (g < got.size() && std::find(later, original.end(), got[g]) == original.end()) {
            ++g;
        }
    }
    EXPECT_EQ(g, got.size()) << "records kept that the file did not hold there";
}

// Every way of damaging one record of a smaller copy of the week (its channels' first 40
// transmissions; one transmitter named with a long text of JSON-like pieces), at every place in
// the record: the damage costs at most that record, and every other one is read whole.
TEST_F(LivedInWeek, DamageAnywhereInOneRecordCostsAtMostThatRecord) {
    ActivityStored small = *s_whole;
    for (auto& [frequency, channel] : small.channels) {
        channel.transmissions.resize(std::min<size_t>(channel.transmissions.size(), 40));
    }
    QString pasted;
    for (int piece = 0; piece < 60; ++piece) {
        pasted += QStringLiteral(R"({"ch":"k","t":[1,2,3]})");
    }
    const QUuid named = small.transmitters.all().begin()->first;
    small.transmitters.rename(named, pasted);
    const QByteArray file = encodeActivity(small).value_or(QByteArray());
    ASSERT_EQ(decodeActivity(file)->transmitters.all(), small.transmitters.all());

    // The records damaged: transmissions at the start, in the middle and at the end of channels,
    // and the transmitter with the long name.
    std::vector<Damage> targets;
    const auto transmissionAt = [&](double frequency, size_t n) {
        const QByteArray one =
            json_coding::dumpCompact(toJson(small.channels.at(frequency).transmissions.at(n)));
        const qsizetype channelAt =
            file.indexOf(json_coding::dumpCompact(toJson(small.channels.at(frequency))));
        const qsizetype at = file.indexOf(one, channelAt);
        return Damage{at, at + one.size()};
    };
    const double first = small.channels.begin()->first;
    const double middle = std::next(small.channels.begin(), 4)->first;
    const double last = small.channels.rbegin()->first;
    targets.push_back(transmissionAt(first, 0));
    targets.push_back(transmissionAt(middle, 17));
    targets.push_back(transmissionAt(last, small.channels.at(last).transmissions.size() - 1));
    const QByteArray transmitter =
        json_coding::dumpCompact(toJson(small.transmitters.all().at(named)));
    const qsizetype transmitterAt = file.indexOf(transmitter);
    ASSERT_GT(transmitterAt, 0);
    targets.push_back({transmitterAt, transmitterAt + transmitter.size()});

    struct Edit {
        const char* name;
        // The bytes of the record at `offset` changed; false when this edit does not apply there.
        std::function<bool(QByteArray& bytes, qsizetype at)> apply;
        bool cuts;
    };
    const QByteArray rawJson = QByteArray(R"({"ch":"k","t":[1,2,3]})").repeated(40);
    const Edit edits[] = {
        {"cut off",
         [](QByteArray& b,  qsizetype at) {
             b.truncate(at);
             return true;
         },  true },
        {"a quote, brace, colon or comma removed",
         [](QByteArray& b,  qsizetype at) {
             if (!QByteArray("\"{}:,").contains(b.at(at))) {
                 return false;
             }
             b.remove(at, 1);
             return true;
         },  false},
        {"a stray [",
         [](QByteArray& b,  qsizetype at) {
             b.insert(at, '[');
             return true;
         },  false},
        {"a stray ]",
         [](QByteArray& b,  qsizetype at) {
             b.insert(at, ']');
             return true;
         },  false},
        {"a stray {",
         [](QByteArray& b,  qsizetype at) {
             b.insert(at, '{');
             return true;
         },  false},
        {"a stray }",
         [](QByteArray& b,  qsizetype at) {
             b.insert(at, '}');
             return true;
         },  false},
        {"a stray quote",
         [](QByteArray& b,  qsizetype at) {
             b.insert(at, '"');
             return true;
         },  false},
        {"8 bytes zeroed",
         [](QByteArray& b,  qsizetype at) {
             b.replace(at, 8, QByteArray(8, '\0'));
             return true;
         },  false},
        {"200 bytes zeroed",
         [](QByteArray& b,  qsizetype at) {
             b.replace(at, 200, QByteArray(200, '\0'));
             return true;
         },  false},
        {"JSON-like text pasted raw",
         [&](QByteArray& b, qsizetype at) {
             b.insert(at, rawJson);
             return true;
         }, false},
    };
    // Where every record lies in the file.
    struct Placed {
        Damage head;  // a channel's members before its transmissions
        std::vector<Damage> transmissions;
    };
    std::map<double, Placed> channelPlaces;
    for (const auto& [frequency, channel] : small.channels) {
        const QByteArray text = json_coding::dumpCompact(toJson(channel));
        const qsizetype at = file.indexOf(text);
        Placed& placed = channelPlaces[frequency];
        placed.head = {at, at + text.indexOf("\"transmissions\":[") + 17};
        qsizetype from = placed.head.to;
        for (const Transmission& t : channel.transmissions) {
            const QByteArray one = json_coding::dumpCompact(toJson(t));
            const qsizetype oneAt = file.indexOf(one, from);
            from = oneAt + one.size();
            placed.transmissions.push_back({oneAt, from});
        }
    }
    const auto spoils = [](const Damage& place, const Damage& damage) {
        return !clear(place.from, place.to - place.from, damage);
    };
    // The records of a list that lie clear of the damage, their places found once.
    const auto placesOf = [&file](const auto& records) {
        std::vector<Damage> places;
        for (const auto& [key, record] : records) {
            const QByteArray text = json_coding::dumpCompact(toJson(record));
            const qsizetype at = file.indexOf(text);
            places.push_back({at, at + text.size()});
        }
        return places;
    };
    const auto clearPart = [&spoils](auto records, const std::vector<Damage>& places,
                                     const Damage& damage) {
        auto place = places.begin();
        for (auto it = records.begin(); it != records.end(); ++place) {
            it = spoils(*place, damage) ? records.erase(it) : std::next(it);
        }
        return records;
    };
    const std::vector<Damage> transmitterPlaces = placesOf(small.transmitters.all());
    const std::vector<Damage> bandPlaces = placesOf(small.bands);
    const std::vector<Damage> stationPlaces = placesOf(small.stations);

    for (const Damage& target : targets) {
        // Every place for the transmissions; every seventh in the long transmitter.
        const qsizetype step = target.to - target.from > 400 ? 7 : 1;
        for (const Edit& edit : edits) {
            for (qsizetype offset = 0; offset < target.to - target.from; offset += step) {
                QByteArray bytes = file;
                if (!edit.apply(bytes, target.from + offset)) {
                    continue;
                }
                SCOPED_TRACE(std::string(edit.name) + " at " + std::to_string(offset)
                             + " in the record at " + std::to_string(target.from));
                const qsizetype zeroed = QByteArray(edit.name).contains("200") ? 200 : 8;
                const Damage damage =
                    edit.cuts
                        ? Damage{target.from + offset, file.size()}
                        : Damage{target.from, std::max(target.to, target.from + offset + zeroed)};
                const ActivityStored read = decodeActivityInPart(bytes).stored;
                for (const auto& [frequency, channel] : small.channels) {
                    const Placed& placed = channelPlaces.at(frequency);
                    if (spoils(placed.head, damage)) {
                        continue;  // cut off, or zeroed past the end of the channel before
                    }
                    const auto kept = read.channels.find(frequency);
                    if (kept == read.channels.end()) {
                        ADD_FAILURE() << "channel " << frequency << " lost";
                        continue;
                    }
                    std::vector<bool> touched;
                    for (const Damage& place : placed.transmissions) {
                        touched.push_back(spoils(place, damage));
                    }
                    expectClearOnesKept(kept->second.transmissions, channel.transmissions, touched);
                }
                std::vector<Transmitter> original;
                std::vector<Transmitter> got;
                std::vector<bool> touched;
                for (const auto& [id, t] : small.transmitters.all()) {
                    original.push_back(t);
                    touched.push_back(spoils(transmitterPlaces[touched.size()], damage));
                }
                for (const auto& [id, t] : read.transmitters.all()) {
                    got.push_back(t);
                }
                expectClearOnesKept(got, original, touched);
                EXPECT_EQ(read.bands, clearPart(small.bands, bandPlaces, damage));
                EXPECT_EQ(read.stations, clearPart(small.stations, stationPlaces, damage));
                if (::testing::Test::HasFailure()) {
                    return;
                }
            }
        }
    }
}

}  // namespace
