// SPDX-License-Identifier: MIT
#include "core/common/json_coding.h"

#include <clocale>
#include <cmath>
#include <vector>

#include <QLocale>
#include <gtest/gtest.h>

using namespace json_coding;

// Both the C library's locale and Qt's default are switched to German, because a comma separator
// could reach the text through either one.
TEST(JsonCoding, NumbersPrintLikeTheStoredFilesUnderAnyLocale) {
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Json object = Json::object();
    object["frequency"] = number(104'900'000.0);
    object["volume"] = number(0.6);
    object["squelch"] = number(-1.0);
    object["nan"] = number(std::nan(""));
    // The keys come out sorted, not in the order they were added: nan stands before squelch. NaN
    // has no form in JSON and is written as null, and a whole number gets no ".0".
    EXPECT_EQ(dumpCompact(object),
              QByteArray(R"({"frequency":104900000,"nan":null,"squelch":-1,"volume":0.6})"));
    const std::optional<Json> back = parse(QByteArray(R"({"v":0.6,"w":1e3})"));
    ASSERT_TRUE(back);
    EXPECT_EQ(requireNumber(*back, "v"), 0.6);
    EXPECT_EQ(requireNumber(*back, "w"), 1000.0);
    // Both locales belong to the whole process, so they are put back for the tests that run
    // afterwards.
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(QLocale::c());
}

TEST(JsonCoding, StrictTypes) {
    const Json object =
        *parse(QByteArray(R"({"n":1,"b":true,"s":"x","z":null,"ns":"1","bn":0,"sb":"true"})"));
    EXPECT_EQ(requireNumber(object, "n"), 1.0);
    EXPECT_TRUE(requireBool(object, "b"));
    EXPECT_EQ(requireString(object, "s"), QStringLiteral("x"));
    EXPECT_THROW(requireNumber(object, "b"), JsonDecodeError);  // a Boolean is not a number
    EXPECT_THROW(requireNumber(object, "ns"), JsonDecodeError);
    EXPECT_THROW(requireBool(object, "bn"), JsonDecodeError);
    EXPECT_THROW(requireBool(object, "sb"), JsonDecodeError);
    EXPECT_THROW(requireString(object, "n"), JsonDecodeError);
    EXPECT_THROW(requireNumber(object, "missing"), JsonDecodeError);
    // An explicit null fails a required read but counts as absent for an optional one. Optional
    // reads forgive nothing else: a present value of the wrong type still throws.
    EXPECT_THROW(requireNumber(object, "z"), JsonDecodeError);
    EXPECT_EQ(optionalNumber(object, "missing"), std::nullopt);
    EXPECT_EQ(optionalNumber(object, "z"), std::nullopt);
    EXPECT_THROW(optionalBool(object, "n"), JsonDecodeError);
    EXPECT_THROW(requireNumber(Json::array(), "n"), JsonDecodeError);
    // Broken or empty text gives an empty optional, not an exception.
    EXPECT_FALSE(parse(QByteArray("{\"a\":")));
    EXPECT_FALSE(parse(QByteArray()));
}

TEST(JsonCoding, ReferenceDateSeconds) {
    const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    EXPECT_EQ(secondsSinceReferenceDate(reference), 0.0);
    // 2001-01-01 UTC is 978,307,200 s after the Unix epoch, and 1,714,572,187.123 - 978,307,200 =
    // 736,264,987.123.
    const QDateTime later = QDateTime::fromMSecsSinceEpoch(1'714'572'187'123, Qt::UTC);
    const double seconds = secondsSinceReferenceDate(later);
    // Doubles of this size lie about 1.2e-7 apart, so the tolerance covers a few steps and is
    // still far below a millisecond.
    EXPECT_NEAR(seconds, 736'264'987.123, 1e-6);
    // Through text and back, still to the millisecond.
    const Json written = number(seconds);
    const Json reread = *parse(dumpCompact(written));
    EXPECT_EQ(dateFromReferenceSeconds(reread.get<double>()), later);
    EXPECT_EQ(dateFromReferenceSeconds(std::nan("")), std::nullopt);
    // Finite, but far too many milliseconds for 64 bits, so it is refused just as NaN is.
    EXPECT_EQ(dateFromReferenceSeconds(1e300), std::nullopt);
}
