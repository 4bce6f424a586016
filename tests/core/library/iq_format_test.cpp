// SPDX-License-Identifier: MIT
#include "core/library/iq_format.h"

#include <clocale>
#include <cmath>
#include <limits>
#include <vector>

#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "iq_test_files.h"

namespace {

// Checks the code that turns stored IQ bytes into floats, counts the pairs in a recording from its
// file size, and picks a playback rate and a span label. The tests are driven by tables: a row
// holds an input and its expected result, and SCOPED_TRACE puts the row's name or value into a
// failure message. The span table is read by two tests, so both locales are held to the same text.
// The locale is process-wide state, which the German test changes and then resets.
struct DecodeRow {
    const char* name;
    IQFormat format;
    const char* bytes;  // one stored pair
    float i, q;
};

// 1e30 is finite and passes; NaN and the infinities of a float file never reach the chain.
const DecodeRow kDecodeRows[] = {
    {"ci16_full_scale",       IQFormat::ci16, "\x00\x80\xFF\x7F",                 -1.0f,        32767.0f / 32768.0f},
    {"ci16_little_endian",    IQFormat::ci16, "\x00\x40\x01\x00",                 0.5f,         1.0f / 32768.0f    },
    {"ci8_full_scale",        IQFormat::ci8,  "\x80\x7F",                         -1.0f,        0.9921875f         },
    {"cu8_no_exact_zero",     IQFormat::cu8,  "\x7F\x80",                         -0.00390625f, 0.00390625f        },
    {"cu8_extremes",          IQFormat::cu8,  "\x00\xFF",                         -0.99609375f, 0.99609375f        },
    {"cf32_copied",           IQFormat::cf32, "\x00\x00\x80\x3E\x00\x00\x60\xC0", 0.25f,        -3.5f              },
    {"cf32_nan_and_inf_zero", IQFormat::cf32, "\x00\x00\xC0\x7F\x00\x00\x80\x7F", 0.0f,         0.0f               },
    {"cf32_neg_inf_zero",     IQFormat::cf32, "\x00\x00\x80\xFF\xCA\xF2\x49\x71", 0.0f,         1e30f              },
};

// The integer formats can be compared exactly because their expected values are fractions over a
// power of two, which a float holds without rounding. For cu8 a byte b becomes (b - 127.5) / 128,
// so 0x7F gives -0.5 / 128 = -0.00390625.
TEST(IQFormatDecode, ExtremesOfEveryFormat) {
    for (const DecodeRow& row : kDecodeRows) {
        SCOPED_TRACE(row.name);
        // One byte in front: the source need not be aligned.
        unsigned char buf[9] = {0xAA};
        // The length comes from the format, not from the string, because the stored bytes contain
        // zeros that would end a C string early. A cf32 pair takes 8 bytes and, with the byte in
        // front, fills buf exactly.
        std::memcpy(buf + 1, row.bytes, std::size_t(iqFormatBytesPerPair(row.format)));
        float out[3] = {99, 99, 99};
        iqFormatDecode(row.format, buf + 1, 1, out);
        EXPECT_EQ(out[0], row.i);
        EXPECT_EQ(out[1], row.q);
        EXPECT_EQ(out[2], 99) << "wrote past 2 x pairs floats";
    }
}

TEST(IQFormat, RawValuesAreExact) {
    EXPECT_EQ(iqFormatFromRawValue("ci16_le"), IQFormat::ci16);
    EXPECT_EQ(iqFormatFromRawValue("cf32_le"), IQFormat::cf32);
    EXPECT_EQ(iqFormatFromRawValue("cu8"), IQFormat::cu8);
    EXPECT_EQ(iqFormatFromRawValue("ci8"), IQFormat::ci8);
    // Case and suffix must match exactly here. The importer does accept CU8 and a bare ci16 as
    // SigMF datatypes, so that leniency has to stay outside this function.
    for (const char* bad : {"ci16", "cf32", "CU8", "ci16_be", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(iqFormatFromRawValue(bad).has_value());
    }
}

TEST(IQSource, PairsComeFromTheFileSize) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Row {
        const char* name;
        int fileBytes;  // -1: no file
        std::uint64_t offset;
        IQFormat format;
        std::uint64_t pairs;
    };
    // Pairs are (file size - offset) / bytes per pair, rounded down: 23 bytes of ci16 give 5 and
    // 81 bytes of cf32 give 10. A size below the offset must give 0, not a wrapped unsigned
    // difference.
    const Row rows[] = {
        {"partial_trailing_pair_ignored", 4 * 5 + 3, 0,  IQFormat::ci16, 5 },
        {"offset_subtracted",             44 + 16,   44, IQFormat::ci16, 4 },
        {"size_equals_offset",            44,        44, IQFormat::ci16, 0 },
        {"size_below_offset",             10,        44, IQFormat::ci16, 0 },
        {"missing_file",                  -1,        0,  IQFormat::ci16, 0 },
        {"cf32_eight_bytes",              81,        0,  IQFormat::cf32, 10},
        {"cu8_two_bytes",                 9,         0,  IQFormat::cu8,  4 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        IQSource source;
        // Row names double as file names, so they must stay distinct, or the missing_file row
        // could find a file.
        source.url = dir.filePath(QString::fromLatin1(row.name));
        if (row.fileBytes >= 0) {
            iqtest::writeFile(source.url, QByteArray(row.fileBytes, '\1'));
        }
        source.dataOffset = row.offset;
        source.format = row.format;
        source.sampleRate = 2.0;
        EXPECT_EQ(source.pairs(), row.pairs);
        EXPECT_DOUBLE_EQ(source.duration(), double(row.pairs) / 2.0);
    }
}

TEST(IQSource, PlaybackRateIsAMultipleOf480kHz) {
    struct Row {
        double rate;
        std::optional<double> playback;
    };
    // Rates from 100 kHz to 12 MHz inclusive go up to the next multiple of 480 kHz: 2,048,000 /
    // 480,000 is about 4.27, so 5 x 480,000 = 2,400,000. An excess of 0.5 Hz over a multiple is
    // forgiven, while 1.5 Hz moves on to the next one.
    const Row rows[] = {
        {99'999,                                  std::nullopt},
        {100'000,                                 480'000     },
        {250'000,                                 480'000     },
        {1'000'000,                               1'440'000   },
        {2'048'000,                               2'400'000   },
        {2'400'000,                               2'400'000   },
        {3'200'000,                               3'360'000   },
        {6'000'000,                               6'240'000   },
        {8'000'000,                               8'160'000   },
        {10'000'000,                              10'080'000  },
        {12'000'000,                              12'000'000  },
        {12'000'001,                              std::nullopt},
        {959'999.5,                               960'000     },
        {960'000.5,                               960'000     },
        {960'001.5,                               1'440'000   },
        {10'000,                                  std::nullopt},
        {20'000'000,                              std::nullopt},
        {std::nan(""),                            std::nullopt},
        {-2'400'000,                              std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rate);
        EXPECT_EQ(IQSource::playbackRateFor(row.rate), row.playback);
    }
}

struct SpanRow {
    double hz;
    const char* text;
};
// The unit is chosen before rounding, so 999,999 stays in kHz and prints as 1000 kHz. MHz values
// show two significant digits, which is why 100 MHz turns into exponent form.
const SpanRow kSpans[] = {
    {2'400'000,    "2.4 MHz"  },
    {1'000'000,    "1 MHz"    },
    {7'680'000,    "7.7 MHz"  },
    {12'000'000,   "12 MHz"   },
    {100'000'000,  "1e+02 MHz"},
    {999'999,      "1000 kHz" },
    {250'000,      "250 kHz"  },
 // C rounds the binary value: 1.25 is exact and a tie goes to even, 1.45 is stored just
  // below 1.45; rounding the decimal text halves-up would give 1.3 and 1.5.
    {1'250'000,    "1.2 MHz"  },
    {1'450'000,    "1.4 MHz"  },
    {2'500,        "2 kHz"    },
    {std::nan(""), "nan kHz"  },
};

TEST(FormatSpan, MatchesCFormatting) {
    for (const SpanRow& row : kSpans) {
        SCOPED_TRACE(row.hz);
        EXPECT_EQ(formatSpan(row.hz).toStdString(), row.text);
    }
}

TEST(FormatSpan, UsesAPointUnderAGermanLocale) {
    // The name is copied into a string because a later setlocale call may overwrite the storage
    // its result points to.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
        GTEST_SKIP() << "de_DE.UTF-8 locale not installed";
    }
    // The C locale and Qt's default locale are separate settings, and a decimal comma could come
    // from either one, so both are switched.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    for (const SpanRow& row : kSpans) {
        SCOPED_TRACE(row.hz);
        EXPECT_EQ(formatSpan(row.hz).toStdString(), row.text);
    }
    // The loop uses EXPECT, which carries on after a mismatch, so a wrong row can't skip this
    // reset and leave later tests under German settings.
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_ALL, previous.c_str());
}

}  // namespace
