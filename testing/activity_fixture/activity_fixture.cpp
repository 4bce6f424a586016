// SPDX-License-Identifier: MIT
#include "activity_fixture.h"

#include <chrono>
#include <cmath>
#include <random>

#include <nlohmann/json.hpp>

#include "core/platform/notifier.h"
#include "core/scanner/week_hour.h"

namespace activityfixture {

namespace {

// Counts alerts instead of talking to a desktop.
class CountingNotifier : public Notifier {
public:
    // The counter is borrowed, not owned. feedActivityFixture passes the address of a member of
    // the heap-allocated FixtureLog, so moving the unique_ptr that owns the log leaves this
    // pointer valid.
    explicit CountingNotifier(int* count) : m_count(count) {}
    void requestPermission() override {}
    void post(const QString&, const QString&, double) override { ++*m_count; }

private:
    int* m_count;
};

// The centre values and spread for the random draws in feedActivityFixture. With level 31 and
// spread 1.2, about two sweeps in three land between 29.8 and 32.2 dB; with level 10 and spread
// 7.5 a draw can fall below 0.
struct Radio {
    double offsetHz;
    double levelDB;
    double levelSpread;  // dB: small for a fixed station, large for one on the move
};

// One simulated frequency. At most one of its radios is on air in a sweep, and feedActivityFixture
// takes an index modulo radios.size(), so the list must not be empty. The busy member is a plain
// function pointer: a lambda given to it cannot capture anything.
struct Channel {
    double frequency;
    const char* preset;
    DemodMode mode;
    double bandwidth;
    // Chance that a sweep hears the channel, by hour of day and weekday (0 = Monday).
    double (*busy)(int hour, int weekday);
    std::vector<Radio> radios;
    bool watched = false;
};

double daytime(int h, int) {
    return h >= 7 && h < 21 ? 0.3 : 0.02;
}
// Hours are half-open: 6 counts, 22 does not. The 0.0 stops new calls from starting, but one
// already running at 22:00 can still carry on, since its continuation does not consult this
// function.
double approach(int h, int) {
    return h >= 6 && h < 22 ? 0.15 : 0.0;
}
double marine(int h, int) {
    return h >= 5 && h < 20 ? 0.08 : 0.03;
}
// Days 5 and 6 are the weekend in the 0 = Monday numbering, so the same evening hour gives 0.35 on
// Saturday and 0.2 on Friday.
double evenings(int h, int d) {
    return h >= 18 && h < 23 ? (d >= 5 ? 0.35 : 0.2) : 0.01;
}
double repeater(int h, int) {
    return (h >= 7 && h < 9) || (h >= 17 && h < 22) ? 0.15 : 0.02;
}
double digital(int h, int d) {
    return d < 5 && h >= 6 && h < 20 ? 0.9 : 0.3;
}
double business(int h, int d) {
    return d < 5 && h >= 8 && h < 17 ? 0.12 : 0.0;
}

// Channels hold copies of these radios. The one listed on both air channels has the same offset
// and level on each, but the channels choose their speaker independently, so it can be on air on
// both in the same sweep.
std::vector<Channel> scene() {
    const Radio tower{60, 31, 1.2}, approachRadio{-420, 24, 1.5};
    const Radio aircraft1{480, 14, 6.5}, aircraft2{-700, 10, 7.5};
    return {
        {118'100'000,                        "air", DemodMode::am,  8000, daytime,                                     {tower, aircraft1, aircraft2}               },
        {119'350'000,                        "air", DemodMode::am,  8000, approach,                                    {approachRadio, aircraft2}                  },
        {156'800'000,
         "marine",                                  DemodMode::nfm,
         12000,                                                           marine,
         {{0, 28, 1.0}, {350, 15, 6.0}, {-500, 12, 7.0}},
         true},
        {446'006'250,
         "pmr",                             DemodMode::nfm,
         10000,               evenings,
         {{150, 18, 6.0}, {-300, 11, 6.5}, {650, 22, 1.5}, {-800, 9, 7.0}},
         true},
        {145'600'000,                               "ham2m",                                    DemodMode::nfm,                                        12000,       repeater, {{-40, 26, 1.0}}},
        {460'100'000,                  "uhfbiz",                       DemodMode::nfm,                           20000,      digital,             {{0, 20, 0.8}}                         },
        {163'025'000,                    "vhfbiz",                         DemodMode::nfm,                             11000,      business,{{200, 21, 1.3}, {-550, 13, 6.0}}},
        {169'412'500, "vhfbiz",      DemodMode::nfm,          11000,      business,                                {{-100, 17, 2.0}}                                                                             },
    };
}

// The demo scene's voice channels; the first five are busy all day.
std::vector<Channel> demoScene() {
    const Radio tower{60, 31, 1.2}, approachRadio{-420, 24, 1.5};
    const Radio aircraft1{480, 14, 6.5}, aircraft2{-700, 10, 7.5};
    // Captures nothing, so it converts to the function pointer that Channel::busy holds.
    const auto busy = [](int h, int) { return h >= 6 && h < 23 ? 0.55 : 0.2; };
    return {
        {118'700'000,                       "air", DemodMode::am,  8000, busy,                                       {tower, aircraft1, aircraft2}                     },
        {124'225'000,                       "air", DemodMode::am,  8000, busy,                                       {approachRadio, aircraft2, aircraft1}             },
        {156'800'000,
         "marine",                                 DemodMode::nfm,
         12000,                                                          busy,
         {{0, 28, 1.0}, {350, 15, 6.0}, {-500, 12, 7.0}},
         true},
        {446'031'250,
         "pmr",                            DemodMode::nfm,
         10000,               busy,
         {{150, 18, 6.0}, {-300, 11, 6.5}, {650, 22, 1.5}, {-800, 9, 7.0}},
         true},
        {145'737'500,                              "ham2m",                                   DemodMode::nfm,                                       12000,       busy, {{-40, 26, 1.0}, {300, 12, 5.0}}       },
        {132'850'000, "air",      DemodMode::am,          8000,         approach,                                 {{200, 21, 1.3}}                                                              },
        {156'650'000,                 "marine",                      DemodMode::nfm,                          12000,      marine,{{-100, 17, 2.0}}},
        {145'525'000,                "ham2m",                     DemodMode::nfm,                         12000,       repeater,                                   {{80, 19, 2.5}}                                                                                                                     },
    };
}

struct Station {
    double frequency;
    const char* name;
};

std::vector<Station> stations(Scene scene) {
    if (scene == Scene::demo) {
        return {
            {88'600'000,  "TALK 88" },
            {91'300'000,  "FENLAND" },
            {95'800'000,  "CITYBEAT"},
            {99'200'000,  "NEWS 99" },
            {104'900'000, "SKYLARK" },
            {105'600'000, "RIVER FM"},
            {107'300'000, "JAZZ 107"}
        };
    }
    // The loop below indexes this array with s up to 11, so it needs at least twelve names.
    const char* const names[] = {"CLASSIC", "RADIO 1", "JAZZ FM", "NEWS 24", "KISS",    "PLANET",
                                 "NOVA",    "CITY",    "SPORT",   "ROCK",    "CULTURE", "FIP"};
    std::vector<Station> list;
    for (int s = 0; s < 12; ++s) {
        // Twelve carriers 1.6 MHz apart, from 88.3 MHz to 88.3 + 11 x 1.6 = 105.9 MHz.
        // denseActivity lays its stations on the same grid.
        list.push_back({88'300'000.0 + s * 1'600'000.0, names[s]});
    }
    return list;
}

// Reported as swept in each SweepReport, even when nothing was heard there. It covers the presets
// of both scenes, so a channel added with a new preset needs its id here too.
const std::set<QString> kSwept = {QStringLiteral("fm"),     QStringLiteral("air"),
                                  QStringLiteral("marine"), QStringLiteral("pmr"),
                                  QStringLiteral("vhfbiz"), QStringLiteral("uhfbiz"),
                                  QStringLiteral("ham2m")};

}  // namespace

// Midnight UTC on a Monday, so a run from here begins at weekday 0, hour 0. The result is
// dereferenced unchecked, which relies on the literal being parseable.
Timestamp start() {
    return *fromIso8601("2026-03-02T00:00:00Z");
}

// Replays a simulated scene into a real ActivityLog, one sweep at a time. Randomness comes from
// one generator seeded by the options, so equal options repeat the same run on the same standard
// library. Adding, removing or reordering a draw changes everything after it.
std::unique_ptr<FixtureLog> feedActivityFixture(const QString& path, const Options& options) {
    const Timestamp first = options.from.value_or(start());
    auto out = std::make_unique<FixtureLog>();
    out->now = std::make_shared<Timestamp>(first);
    ActivityEnvironment env;
    const auto now = out->now;
    // Captures the shared pointer by value, so the log and the returned FixtureLog refer to one
    // time: whoever writes *out->now moves the log's clock.
    env.clock = [now] { return *now; };
    env.zone = QTimeZone::utc();
    // Shared rather than held in the lambda, so copies of the function keep counting from one
    // place instead of repeating ids. Ids count up from 1 and end in byte 1, while those made in
    // denseActivity end in 2.
    auto counter = std::make_shared<std::uint64_t>(0);
    env.newId = [counter] {
        ++*counter;
        return QUuid(static_cast<uint>(*counter), 0x5a, 0xf1, 0, 0, 0, 0, 0, 0, 0, 1);
    };
    out->log =
        std::make_unique<ActivityLog>(path, env, std::make_unique<CountingNotifier>(&out->alerts));
    ActivityLog& log = *out->log;

    std::mt19937 rng(options.seed);
    std::uniform_real_distribution<double> uniform(0, 1);
    std::normal_distribution<double> normal(0, 1);
    const std::vector<Channel> channels = options.scene == Scene::demo ? demoScene() : scene();
    const std::vector<Station> named = stations(options.scene);
    // Carries over from sweep to sweep, which is what turns independent draws into calls lasting
    // several sweeps.
    std::vector<int> talking(channels.size(), -1);  // the radio on air, -1 for none

    // Stations first, so their names reach them.
    const double dt = options.sweepSeconds;
    // Truncates, so a part sweep at the end is dropped. One week at 10 s per sweep gives 604,800 /
    // 10 = 60,480 sweeps. The sweep length must be above zero.
    const auto sweeps = static_cast<std::int64_t>(options.weeks * 7 * 86400 / dt);
    bool namedAll = false;
    for (std::int64_t n = 0; n < sweeps; ++n) {
        // Counts from n + 1, so the first sweep is dated one interval after the start and the last
        // matches the time the clock is set to after the loop. The clock itself stays at the start
        // while sweeps are recorded; their time travels in the report.
        const Timestamp date = addSeconds(first, (n + 1) * dt);
        // The hour and weekday (0 = Monday) of the sweep in UTC, the log's zone.
        const auto day = std::chrono::floor<std::chrono::days>(date);
        const int hour =
            static_cast<int>(std::chrono::duration_cast<std::chrono::hours>(date - day).count());
        // iso_encoding gives 1 for Monday to 7 for Sunday; taking one off gives the 0 to 6 that
        // the busy functions expect.
        const int weekday = static_cast<int>(std::chrono::weekday(day).iso_encoding()) - 1;
        SweepReport r;
        r.date = date;
        r.duration = dt;
        r.presetIDs = kSwept;
        for (size_t c = 0; c < channels.size(); ++c) {
            const Channel& ch = channels[c];
            // A call carries on with a good chance; a new one starts with the hour's chance.
            if (talking[c] >= 0 ? uniform(rng) < 0.55
                                : uniform(rng) < ch.busy(hour, weekday) * 0.45) {
                // A speaker is drawn only when a call starts, so the radio stays the same until
                // the call ends. A running call stops with chance 0.45 per sweep, giving a mean of
                // about 2.2 sweeps. With busy chance b held steady, the channel is on air b / (1 +
                // b) of the time: 0.3 gives about 23 %.
                if (talking[c] < 0) {
                    // Three radios and a draw of 0.7 give 2.1, cut to index 2. The modulo keeps
                    // the index in range should rounding ever yield a draw of exactly 1.
                    talking[c] =
                        static_cast<int>(uniform(rng) * ch.radios.size()) % int(ch.radios.size());
                }
                const Radio& radio = ch.radios[static_cast<size_t>(talking[c])];
                SweepReport::Heard h;
                h.frequency = ch.frequency;
                h.presetID = QString::fromLatin1(ch.preset);
                h.mode = ch.mode;
                h.offsetHz = radio.offsetHz + 25 * normal(rng);
                h.channelSNR = static_cast<float>(radio.levelDB + radio.levelSpread * normal(rng));
                h.snrDB = h.channelSNR + 4;
                h.bandwidth = ch.bandwidth;
                r.heard.push_back(h);
            } else {
                talking[c] = -1;
            }
        }
        for (size_t s = 0; s < named.size(); ++s) {
            r.stations.push_back({named[s].frequency, static_cast<float>(14 + double(s) * 2.5)});
        }
        log.record(r);
        // Comes after record because stations and channels must have been reported before they can
        // be named or given an alert. It repeats after each sweep until the watched channels have
        // all been heard, which random silence can delay.
        if (!namedAll) {
            for (size_t s = 0; s < named.size(); ++s) {
                log.nameStation(named[s].frequency, QString::fromLatin1(named[s].name));
            }
            for (const Channel& ch : channels) {
                if (ch.watched && log.channels().count(ch.frequency)) {
                    log.setAlert(true, ch.frequency);
                }
            }
            namedAll = std::all_of(channels.begin(), channels.end(), [&](const Channel& ch) {
                return !ch.watched || log.channels().count(ch.frequency) > 0;
            });
        }
    }
    *out->now = addSeconds(first, static_cast<double>(sweeps) * dt);
    log.save();
    return out;
}

// Fills the stored form directly, without running an ActivityLog, to get a week of dense data
// ending at `end`. The seed drives the band busy times and transmission lengths; the rest follows
// from the indices.
ActivityStored denseActivity(int channelCount, int transmitterCount, Timestamp end,
                             std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> uniform(0, 1);
    const Timestamp from = addSeconds(end, -7 * 86400);
    const char* const bands[] = {"air", "marine", "pmr", "vhfbiz", "uhfbiz", "ham2m", "ham70"};
    // Runs parallel to bands: entry k is the lowest frequency of band k.
    const double bases[] = {118e6, 156e6, 446e6, 160e6, 455e6, 144e6, 430e6};
    ActivityStored stored;
    for (const QString& id :
         {QStringLiteral("*"), QStringLiteral("fm"), QStringLiteral("air"),
          QStringLiteral("marine"), QStringLiteral("pmr"), QStringLiteral("vhfbiz"),
          QStringLiteral("uhfbiz"), QStringLiteral("ham2m"), QStringLiteral("ham70")}) {
        BandActivity b{id, std::vector<double>(WeekHour::kCount, 3000),
                       std::vector<double>(WeekHour::kCount, 0)};
        for (int h = 0; h < WeekHour::kCount; ++h) {
            // Below 60 % of the 3000 given for the hour, so at most 1800. Drawn separately, not
            // summed from the channels below.
            b.busy[static_cast<size_t>(h)] = 3000 * uniform(rng) * 0.6;
        }
        stored.bands.emplace(id, std::move(b));
    }
    for (int i = 0; i < channelCount; ++i) {
        const int band = i % 7;
        ChannelActivity c;
        // Channels are dealt round the seven bands in turn: i = 15 is band 1, step 2, so 156.010
        // MHz. The tightest gap, 156 to 160 MHz, holds 800 steps; beyond about 5,600 channels
        // frequencies would repeat and emplace would drop the later ones.
        c.frequency = bases[band] + (i / 7) * 5'000.0;  // bands never overlap up to 5,000
        c.presetID = QString::fromLatin1(bands[band]);
        c.mode = band == 0 ? DemodMode::am : DemodMode::nfm;
        c.onAir.assign(WeekHour::kCount, 0.0);
        // The busiest calls every 30 s all week; the others ever more rarely.
        const double every = i == 0 ? 30 : 30 * (2 + i * 3);
        for (double t = 0; t < 7 * 86400; t += every) {
            const Timestamp s = addSeconds(from, t);
            // Between 2 and 12 s, shorter than the smallest spacing of 30 s, so transmissions on a
            // channel do not overlap.
            const double len = 2 + 10 * uniform(rng);
            c.transmissions.push_back({s, addSeconds(s, len)});
            // The whole length goes to the hour in which the transmission starts, even if it runs
            // into the next.
            c.onAir[static_cast<size_t>(WeekHour::index(s, QTimeZone::utc()))] += len;
        }
        c.count = static_cast<std::int64_t>(c.transmissions.size());
        c.firstHeard = from;
        c.lastHeard = c.transmissions.empty() ? from : c.transmissions.back().end;
        c.alert = i % 50 == 3;
        stored.channels.emplace(c.frequency, std::move(c));
    }
    for (int s = 0; s < 12; ++s) {
        stored.stations.emplace(
            88'300'000.0 + s * 1'600'000.0,
            ActivityStation{88'300'000.0 + s * 1'600'000.0, static_cast<float>(14 + s * 2.5), end,
                            std::nullopt});
    }
    // Transmitters are assembled as JSON and read back through TransmitterBook::fromJson, so
    // toJson and fromJson must agree on the format.
    nlohmann::json book;
    book["all"] = nlohmann::json::array();
    const auto& tags = TransmitterBook::tags();
    int made = 0;
    for (const auto& [f, c] : stored.channels) {
        // Fills one channel to its limit before moving to the next, so a small transmitterCount
        // leaves later channels with none, and too few channels yield fewer than asked. The index
        // k also picks the tag, so tags() needs at least kMaxPerChannel entries.
        for (int k = 0; k < TransmitterBook::kMaxPerChannel && made < transmitterCount;
             ++k, ++made) {
            Transmitter t;
            t.id = QUuid(static_cast<uint>(made + 1), 0xd3, 0x5e, 0, 0, 0, 0, 0, 0, 0, 2);
            t.channel = f;
            t.presetID = c.presetID;
            t.mode = c.mode;
            t.tag = tags[k];
            // Spaces the transmitters of a channel 230 Hz and 3 dB apart: k = 0 sits at -800 Hz
            // and 10 dB, k = 2 at -340 Hz and 16 dB. Odd k get the large level variance, even k
            // the small one.
            t.offsetHz = -800 + 230 * k;
            t.offsetVar = 400;
            t.levelDB = 10 + 3 * k;
            t.levelVar = k % 2 ? 40 : 2;
            t.samples = 10 + k;
            t.onAir.assign(WeekHour::kCount, 0.0);
            t.onAir[static_cast<size_t>(made % WeekHour::kCount)] = 120;
            t.transmissions = 3 + k;
            t.longest = 30;
            t.firstHeard = from;
            t.lastHeard = end;
            t.days = {QStringLiteral("2026-03-02")};
            book["all"].push_back(toJson(t));
        }
        if (made >= transmitterCount) {
            break;
        }
    }
    stored.transmitters = TransmitterBook::fromJson(book);
    stored.lastScan = end;
    return stored;
}

}  // namespace activityfixture
