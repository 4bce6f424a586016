// SPDX-License-Identifier: MIT
#include "core/library/clip_reader.h"

#include <cstdint>
#include <random>
#include <vector>

#include <QFileInfo>
#include <gtest/gtest.h>

#include "clip_test_files.h"
#include "scoped_env.h"

namespace {

using namespace cliptest;

// Checks a WAV reader against files built in memory: well-formed ones, ones with wrong or missing
// fields, one that shrinks while open, and randomly damaged ones. The helpers here add float
// samples and the extensible format to the shared chunk builders, and a table pairs each file with
// what the reader must report. Each test writes the bytes to a temporary path, opens it, and then
// compares frame counts and samples, or the start of the error message when opening is refused.
QByteArray floatBytes(const std::vector<float>& interleaved) {
    QByteArray b;
    b.resize(static_cast<qsizetype>(interleaved.size() * 4));
    std::memcpy(b.data(), interleaved.data(), static_cast<size_t>(b.size()));
    return b;
}

// The extensible form names its real format in a sub-format GUID.
QByteArray extensibleBody(std::uint16_t subFormat, std::uint16_t channels, std::uint32_t rate,
                          std::uint16_t bits) {
    QByteArray b = formatBody(0xFFFE, channels, rate, bits);
    // Counts the bytes that follow this field: 2 for valid bits, 4 for the mask and 16 for the
    // GUID, whose first two bytes are the sub-format.
    put16(b, 22);    // extra bytes
    put16(b, bits);  // valid bits
    put32(b, 0);     // channel mask
    put16(b, subFormat);
    // The length is given because the text contains zero bytes, and a plain C string would end at
    // the first one.
    b += QByteArray("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    return b;
}

// One file and what opening it must give. When opens is false, the reader must be null and the
// last three fields are not looked at.
struct Row {
    const char* name;
    QByteArray bytes;
    bool opens;
    double rate;
    std::uint64_t frames;
    std::vector<float> firstSamples;  // expected from frame 0 on
};

std::vector<Row> rows() {
    // Samples are written times 32767 and read back over 32768. 0.5 becomes 16383.5, is rounded to
    // 16384 and returns as exactly 0.5, while 1.0 returns as 32767/32768. That is why the table
    // can ask for exact equality.
    const QByteArray monoData = pcm16Bytes({0.5f, -0.25f, 0.0f, 1.0f});
    const QByteArray monoFmt = chunk("fmt ", formatBody(1, 1, 48'000, 16));
    // Put together by hand because chunk() would fill in the true length. The header says 0 bytes,
    // yet the 8 that follow must be read as 4 frames.
    QByteArray zeroCount = riff(monoFmt + QByteArray("data") + QByteArray(4, '\0') + monoData);
    QByteArray hugeCount = riff(monoFmt + QByteArray("data\xF0\xFF\xFF\xFF", 8) + monoData);
    // A frame cut in half at the end: only the whole ones count.
    QByteArray cutFrame = riff(monoFmt + chunk("data", monoData));
    // Leaves 7 of the 8 data bytes, while the chunk header still says 8. Three whole frames
    // remain.
    cutFrame.chop(1);
    // The second channel holds 9.0 throughout, so a sample taken from the wrong channel shows at
    // once.
    QByteArray stereoFloat =
        riff(chunk("fmt ", formatBody(3, 2, 22'050, 32))
             + chunk("data", floatBytes({0.25f, 9.0f, -0.5f, 9.0f, 0.125f, 9.0f})));
    // An odd-sized chunk before the format: its pad byte must be skipped.
    QByteArray oddChunk =
        riff(chunk("LIST", QByteArray("abc")) + monoFmt + chunk("data", monoData));
    return {
        {"pcm16_mono",
         riff(monoFmt + chunk("data",                monoData)),
         true,48'000,
         4,{0.5f, -0.25f, 0.0f, 32767.0f / 32768.0f}},
        {"count_zero_reads_what_is_there",                      zeroCount,         true,         48'000,4,{0.5f, -0.25f}        },
        {"count_past_the_end_reads_what_is_there",                      hugeCount, true, 48'000,4,{0.5f}        },
        {"half_a_frame_at_the_end",                      cutFrame,                true,                 48'000,3,{0.5f, -0.25f, 0.0f}},
        {"float_stereo_first_channel",                      stereoFloat,             true,           22'050,3,{0.25f, -0.5f, 0.125f}              },
        {"odd_chunk_padding",                      oddChunk,                      true,                       48'000,4,{0.5f}},
        {"extensible_float",
         riff(chunk("fmt ",                       extensibleBody(3,                                                          1,16'000,32)) + chunk("data",floatBytes({0.75f}))),
         true, 16'000,
         1, {0.75f}},
        {"eight_bit_refused",
         riff(chunk("fmt ",                                       formatBody(1,                                                               1,8'000,8)) + chunk("data",QByteArray(8, 'x'))),
         false, 0,
         0, {}},
        {"twenty_four_bit_refused",
         riff(chunk("fmt ",formatBody(1,1,48'000,24)) + chunk("data",QByteArray(9, 'x'))),
         false, 0,
         0, {}},
        {"no_data_chunk",                  riff(monoFmt),                                   false,                                                                          0,0,{}},
        {"no_format_chunk",          riff(chunk("data",                                                      monoData)),                                                                                                                                          false,                                                                                                                                             0,                                                                                                                                                                                                                                                   0,                                                                                                                                                                                                                                                                                                                                          {}},
        {"zero_channels",
         riff(chunk("fmt ",                                          formatBody(1,                                                                      0,48'000,16)) + chunk("data",monoData)),
         false, 0,
         0, {}},
        {"format_chunk_past_the_end",                     riff(QByteArray("fmt \xFF\xFF\xFF\x7F",                                      8)),false,0,0,{}},
        {"not_riff",                 QByteArray("ID3\x03 not a wave file at all"),                                  false,0,0,{}},
        {"empty_file",          QByteArray(),false,0,0,{}},
    };
}

TEST(ClipReader, HeadersTable) {
    testsupport::TempDir dir;
    const QString path = QString::fromStdString(dir.file("clip.wav"));
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        writeFile(path, row.bytes);
        QString error;
        auto reader = ClipReader::open(path, &error);
        // An assertion rather than an expectation: a reader that opened against the table must
        // stop the test before the checks below use the row's figures.
        ASSERT_EQ(reader != nullptr, row.opens) << error.toStdString();
        if (!reader) {
            EXPECT_TRUE(error.startsWith(QStringLiteral("The recording can't be read")))
                << error.toStdString();
            continue;
        }
        EXPECT_EQ(reader->sampleRate(), row.rate);
        EXPECT_EQ(reader->frames(), row.frames);
        // Eight slots more than the file has frames, all set to a value no row contains. The read
        // asks for the full buffer, so it must stop by itself at the last frame. With 3 frames,
        // out[3] must still be -7.
        std::vector<float> out(row.frames + 8, -7.0f);
        EXPECT_EQ(reader->read(0, out.size(), out.data()), row.frames);
        for (size_t i = 0; i < row.firstSamples.size(); ++i) {
            EXPECT_EQ(out[i], row.firstSamples[i]) << "sample " << i;
        }
        EXPECT_EQ(out[row.frames], -7.0f) << "wrote past the frames read";
    }
}

TEST(ClipReader, MissingFileIsUnreadable) {
    QString error;
    EXPECT_EQ(ClipReader::open(QStringLiteral("/nonexistent/clip.wav"), &error), nullptr);
    EXPECT_TRUE(error.startsWith(QStringLiteral("The recording can't be read")));
}

TEST(ClipReader, WindowsAndAShrinkingFile) {
    testsupport::TempDir dir;
    const QString path = QString::fromStdString(dir.file("clip.wav"));
    std::vector<float> samples(100'000);
    for (size_t i = 0; i < samples.size(); ++i) {
        // A ramp from -10,000 to 9,999 that repeats every 20,000 frames. The remainder is made
        // signed before the subtraction, as an unsigned one would wrap below zero. Frame 25,000
        // holds -5,000/32768.
        samples[i] = static_cast<float>(static_cast<int>(i % 20'000) - 10'000) / 32768.0f;
    }
    writeClip(path, samples);
    auto reader = ClipReader::open(path);
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(reader->frames(), samples.size());
    std::vector<float> out(70'000);
    // Longer than one internal window, starting mid-file.
    ASSERT_EQ(reader->read(25'000, out.size(), out.data()), out.size());
    // Checks a sample every 997 frames across the whole span instead of all 70,000. The tolerance
    // is one 16-bit step, for the rounding done in writing.
    for (size_t i = 0; i < out.size(); i += 997) {
        ASSERT_NEAR(out[i], samples[25'000 + i], 1.0f / 32768.0f) << i;
    }
    // Only frames 99,990 to 99,999 are left, so a request for 100 is cut to 10. Starting exactly
    // at the end gives 0.
    EXPECT_EQ(reader->read(99'990, 100, out.data()), 10u);
    EXPECT_EQ(reader->read(100'000, 100, out.data()), 0u);
    // Cut the file to 1,000 frames behind the open reader's back.
    QFile::resize(path, 44 + 2 * 1'000);
    // The file now ends at frame 1,000, so 500 frames remain from here. The count taken at
    // opening, 100,000, no longer holds.
    EXPECT_EQ(reader->read(500, 1'000, out.data()), 500u);
    EXPECT_EQ(reader->read(5'000, 1'000, out.data()), 0u);
}

// A few thousand damaged headers: every one opens with a frame count that fits the file, or is
// refused with the reader's message. Nothing reads past the file (run under ASan+UBSan).
TEST(ClipReader, DamagedFilesFuzz) {
    testsupport::TempDir dir;
    const QString path = QString::fromStdString(dir.file("fuzz.wav"));
    // One plain stereo 16-bit file, and one mono float file with the extensible format behind an
    // odd-sized chunk. Rounds alternate between them, so damage reaches both header forms.
    const QByteArray seeds[] = {
        riff(chunk("fmt ", formatBody(1, 2, 48'000, 16))
             + chunk("data", pcm16Bytes(std::vector<float>(64, 0.3f)))),
        riff(chunk("LIST", QByteArray("odd")) + chunk("fmt ", extensibleBody(3, 1, 16'000, 32))
             + chunk("data", floatBytes(std::vector<float>(33, -0.5f)))),
    };
    // A fixed seed, so a failing round comes up again on the next run with the same standard
    // library.
    std::mt19937 rng(20240917);
    // Gives 0 to n - 1 and needs n of at least 1, which is why the damage loop stops once the
    // bytes are empty.
    auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    int opened = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray b = seeds[round % 2];
        for (int steps = 1 + below(3); steps > 0 && !b.isEmpty(); --steps) {
            switch (below(4)) {
                case 0:
                    b[below(int(b.size()))] ^= char(1 << below(8));
                    break;
                case 1:
                    // Cuts off at least one byte and may leave none.
                    b.truncate(below(int(b.size())));
                    break;
                case 2: {
                    static const std::uint32_t kSizes[] = {0, 1, 0x7FFFFFFF, 0xFFFFFFFF,
                                                           0xFFFFFFF7};
                    if (b.size() >= 8) {
                        // Offsets run from 4 to size - 4, so the four bytes written below always
                        // fit. With 8 bytes, the only choice is 4.
                        const int at = 4 + below(int(b.size()) - 7);
                        const std::uint32_t v = kSizes[below(5)];
                        std::memcpy(b.data() + at, &v, 4);
                    }
                    break;
                }
                default:
                    b[below(int(b.size()))] = char(below(256));
                    break;
            }
        }
        writeFile(path, b);
        QString error;
        auto reader = ClipReader::open(path, &error);
        if (!reader) {
            ASSERT_TRUE(error.startsWith(QStringLiteral("The recording can't be read")))
                << error.toStdString();
            continue;
        }
        ++opened;
        // Widened to 64 bits before multiplying, so a huge frame count is less likely to wrap and
        // slip under the file size below.
        const auto bytesPerFrame = static_cast<std::uint64_t>(reader->channels())
                                   * (reader->encoding() == ClipReader::Encoding::pcm16 ? 2 : 4);
        ASSERT_LE(reader->frames() * bytesPerFrame, static_cast<std::uint64_t>(b.size()));
        // The extra slot asks for one frame more than reported, and keeps the buffer from being
        // empty when there are no frames.
        std::vector<float> out(static_cast<size_t>(reader->frames()) + 1);
        ASSERT_LE(reader->read(0, out.size(), out.data()), reader->frames());
    }
    // If nearly every file were refused, the frame checks above would hardly run and the test
    // would pass without showing much.
    EXPECT_GT(opened, 100);  // the mutations leave many files readable
}

}  // namespace
