// SPDX-License-Identifier: MIT
#include "core/share/spectrum_summary.h"

#include <gtest/gtest.h>

#include "core/common/json_coding.h"
#include "core/share/spectrum_export.h"

namespace {

using Ordered = nlohmann::ordered_json;

// Pins down the JSON form of a summary: the order of its keys, the values it carries, what is left
// out and what the decoder refuses. Every test starts from its own copy of the same filled
// summary, which has no antenna, and changes one aspect. The text form comes from
// SpectrumExport::json, while the round trip and the refusals go through toJson and
// summaryFromJson.
SpectrumSummary sample() {
    SpectrumSummary s;
    s.contributor = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
    s.generated = QStringLiteral("2026-03-02");
    s.app = QStringLiteral("Sondrelix dev");
    s.grid = QStringLiteral("JF96fc");
    s.period = {QStringLiteral("2026-02-23"), QStringLiteral("2026-03-02"), 3600};
    // One slot for each hour of a week, 7 x 24 = 168. The decoder rejects a list with a different
    // length.
    std::vector<std::int64_t> week(168, 0);
    week[5] = 30;
    s.bands = {
        {QStringLiteral("*"),      week, week},
        {QStringLiteral("marine"), week, week}
    };
    s.channels = {
        {156'800'000,
         QStringLiteral("marine"),
         QStringLiteral("NFM"),
         4, week,
         {{-50, 18, QStringLiteral("fixed"), 3, 40, 2}}}
    };
    s.stations = {
        {94'500'000, 15}
    };
    return s;
}

// The keys of each object in the order the bytes hold them.
std::vector<std::string> keysOf(const Ordered& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) {
        keys.push_back(item.key());
    }
    return keys;
}

TEST(SpectrumSummary, JsonKeysAreSortedAtEveryLevel) {
    SpectrumSummary s = sample();
    // The antenna is optional. Without it the receiver would have a single key and its order could
    // not be checked.
    s.receiver.antenna = QStringLiteral("telescopic, indoors");
    // ordered_json keeps the keys as the text has them. Plain nlohmann::json sorts them itself
    // while parsing and would hide a wrong order.
    const Ordered j = Ordered::parse(SpectrumExport::json(s).toStdString());

    using Keys = std::vector<std::string>;
    EXPECT_EQ(keysOf(j), (Keys{"app", "bands", "channels", "contributor", "generated", "grid",
                               "period", "receiver", "schema", "stations"}));
    EXPECT_EQ(keysOf(j["receiver"]), (Keys{"antenna", "hardware"}));
    EXPECT_EQ(keysOf(j["period"]), (Keys{"from", "scannedSeconds", "to"}));
    EXPECT_EQ(keysOf(j["bands"][0]), (Keys{"busySeconds", "id", "observedSeconds"}));
    EXPECT_EQ(keysOf(j["channels"][0]), (Keys{"band", "frequencyHz", "mode", "onAirSeconds",
                                              "transmissions", "transmitters"}));
    EXPECT_EQ(keysOf(j["channels"][0]["transmitters"][0]),
              (Keys{"daysHeard", "kind", "levelDB", "offsetHz", "onAirSeconds", "transmissions"}));
    EXPECT_EQ(keysOf(j["stations"][0]), (Keys{"frequencyHz", "snrDB"}));

    EXPECT_EQ(j["schema"], "sondrelix.spectrum-summary/1");
    EXPECT_EQ(j["receiver"]["hardware"], "MSi2500 + MSi001");
    EXPECT_EQ(j["receiver"]["antenna"], "telescopic, indoors");
    // A frequency written as 156800000.0 would have the same value but fail here.
    EXPECT_TRUE(j["channels"][0]["frequencyHz"].is_number_integer());
    EXPECT_EQ(j["bands"][1]["observedSeconds"].size(), 168u);
    // Pretty-printed: one key to a line.
    EXPECT_TRUE(SpectrumExport::json(s).contains("\n  \"app\": \"Sondrelix dev\",\n"));
}

TEST(SpectrumSummary, AbsentAntennaLeavesTheKeyOut) {
    const auto j = nlohmann::json::parse(SpectrumExport::json(sample()).toStdString());
    // Comparing the whole object also rules out an antenna written as null or as an empty string.
    EXPECT_EQ(j["receiver"], (nlohmann::json{
                                 {"hardware", "MSi2500 + MSi001"}
    }));
}

TEST(SpectrumSummary, DecodesWhatItWrites) {
    SpectrumSummary s = sample();
    // Run without and then with the antenna, since the decoder has to accept both forms.
    EXPECT_EQ(summaryFromJson(toJson(s)), s);
    s.receiver.antenna = QStringLiteral("roof");
    EXPECT_EQ(summaryFromJson(toJson(s)), s);
}

TEST(SpectrumSummary, DecodingNeedsEveryKeyButTheAntenna) {
    nlohmann::json j = toJson(sample());
    j.erase("schema");
    EXPECT_THROW(summaryFromJson(j), json_coding::JsonDecodeError);

    // Each case starts from a fresh, valid object, so a refusal can only come from its one defect.
    // Here 1.5 must be rejected and not cut to 1.
    nlohmann::json fractional = toJson(sample());
    fractional["period"]["scannedSeconds"] = 1.5;
    EXPECT_THROW(summaryFromJson(fractional), json_coding::JsonDecodeError);

    nlohmann::json shortWeek = toJson(sample());
    // Leaves 167 entries.
    shortWeek["bands"][0]["busySeconds"].erase(0);
    EXPECT_THROW(summaryFromJson(shortWeek), json_coding::JsonDecodeError);
}

TEST(SpectrumSummary, ChannelOrderMatters) {
    SpectrumSummary a = sample();
    a.channels.push_back(a.channels.front());
    // The two channels must differ, or swapping them would leave the lists equal.
    a.channels.back().frequencyHz = 156'650'000;
    SpectrumSummary b = a;
    std::swap(b.channels[0], b.channels[1]);
    EXPECT_NE(a, b);
}

}  // namespace
