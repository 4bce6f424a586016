// SPDX-License-Identifier: MIT
// Feeds the importer a few thousand damaged files: random bytes, truncations, absurd chunk
// sizes, JSON with wrong types. Every one must either import or be refused with one of the
// importer's own messages; nothing else may escape and nothing may crash (run under ASan+UBSan).
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/library/iq_import.h"
#include "iq_test_files.h"

namespace {

using iqtest::chunk;

// Writes damaged recordings into a temporary folder and passes them to the importer through
// openSafely, which turns an unexpected outcome into a test failure. Two tests start from
// well-formed files and damage a copy per round with a Mutator; the third walks a table of fixed
// worst cases. The generator's state carries over from round to round, so replaying round N means
// running the rounds before it too. The seed is fixed, but the standard leaves the distribution's
// algorithm open, so another standard library may draw other damage.
constexpr std::uint32_t kSeed = 20240501;
constexpr int kRounds = 1000;  // per kind of file

// Prefixes are compared because some messages go on with details from the file, such as a channel
// count after "This WAV file has ". A new refusal that these files can trigger needs its prefix
// here, or the rounds that reach it will fail.
bool isImportMessage(const QString& m) {
    static const char* const kPrefixes[] = {
        "The .sigmf-meta file next to it is missing or unreadable.",
        "The .sigmf-data file next to it is missing.",
        "Sondrelix can't read ",
        "The recording doesn't say its sample rate.",
        "Can't open the file.",
        "This isn't a WAV file.",
        "The WAV file has no audio data.",
        "The WAV file has too many chunks before its audio data.",
        "This WAV file has ",
        "A raw IQ file doesn't say its sample rate or frequency.",
    };
    for (const char* prefix : kPrefixes) {
        if (m.startsWith(QLatin1String(prefix))) {
            return true;
        }
    }
    return false;
}

class Mutator {
public:
    explicit Mutator(std::uint32_t seed) : m_rng(seed) {}

    // The distribution includes both ends, hence n - 1: below(6) gives 0 to 5. n must be at least
    // 1, since an upper end below the lower one breaks the distribution's precondition.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }

    // Works on its own copy, so the base stays whole for the next round. One to four steps are
    // stacked, and the loop ends early once nothing is left, because below(0) isn't allowed. An
    // empty result is a valid test input.
    QByteArray mutate(QByteArray b) {
        const int steps = 1 + below(4);
        for (int s = 0; s < steps && !b.isEmpty(); ++s) {
            switch (below(6)) {
                case 0:  // flip some bits
                    b[below(int(b.size()))] ^= char(1 << below(8));
                    break;
                case 1:  // cut the file short
                    // The new length is at most size - 1, so at least one byte goes and the file
                    // may end up empty.
                    b.truncate(below(int(b.size())));
                    break;
                case 2: {  // an absurd 32-bit size or count somewhere
                    static const std::uint32_t kHuge[] = {0xFFFFFFFFu, 0xFFFFFFFEu, 0x80000000u,
                                                          0x7FFFFFFFu, 0u,          1u};
                    if (b.size() >= 4) {
                        // The last start is size - 4, so the four writes stay inside: with 10
                        // bytes, at runs from 0 to 6 and the last byte written is at most 9.
                        const int at = below(int(b.size()) - 3);
                        const std::uint32_t v = kHuge[below(6)];
                        for (int i = 0; i < 4; ++i) {
                            // Low byte first, the order RIFF uses, so a hit on a size field reads
                            // back as the intended extreme value.
                            b[at + i] = char((v >> (8 * i)) & 0xFF);
                        }
                    }
                    break;
                }
                case 3:  // random bytes in place
                    for (int i = below(16); i > 0; --i) {
                        b[below(int(b.size()))] = char(below(256));
                    }
                    break;
                case 4:  // repeat a slice (duplicate chunks, doubled keys)
                {
                    const int from = below(int(b.size()));
                    // The slice may reach the end but not pass it: with 10 bytes and from = 7, len
                    // is 0 to 3. The insert position below may equal the size, which appends.
                    const int len = below(int(b.size()) - from + 1);
                    b.insert(below(int(b.size()) + 1), b.mid(from, len));
                    break;
                }
                case 5:  // drop a slice
                {
                    const int from = below(int(b.size()));
                    // The length can cover everything from the start position on, so from = 0 may
                    // empty the file.
                    b.remove(from, below(int(b.size()) - from + 1));
                    break;
                }
            }
        }
        return b;
    }

private:
    std::mt19937 m_rng;
};

class IQImportFuzz : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Opens `path`; fails the test unless it imports or is refused with an import message.
    void openSafely(const QString& path, const char* what, int round) {
        try {
            // pairs() and playbackRate() run inside the try as well, so odd rates or offsets that
            // get through open are put to use and a throw from them is reported with its round.
            const IQSource source = IQImport::open(path);
            (void)source.pairs();
            (void)source.playbackRate();
        } catch (const IQImport::Failure& failure) {
            // A fatal assertion leaves this function but not the calling test, so the round loops
            // look at HasFatalFailure themselves.
            ASSERT_TRUE(isImportMessage(failure.message))
                << what << " round " << round << ": " << failure.message.toStdString();
        } catch (const std::exception& e) {
            FAIL() << what << " round " << round << " threw " << e.what();
        }
    }

    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir m_dir;
};

TEST_F(IQImportFuzz, DamagedWavAndRf64Files) {
    const QByteArray samples = iqtest::encode(IQFormat::ci16, iqtest::referenceSignal(16));
    // The two bases take different routes through the importer: plain 16-bit RIFF with an auxi
    // chunk, and RF64 with the extensible format tag, an odd-sized JUNK chunk and a data size of
    // 0xFFFFFFFF.
    const QByteArray bases[] = {
        iqtest::riff("RIFF", chunk("fmt ", iqtest::fmtBody(1, 2, 2'000'000, 16))
                                 + chunk("auxi", iqtest::auxiBody(145'500'000))
                                 + chunk("data", samples)),
        iqtest::riff("RF64", chunk("ds64", QByteArray(28, '\0'))
                                 + chunk("fmt ", iqtest::fmtBody(0xFFFE, 2, 2'000'000, 32, 24))
                                 + chunk("JUNK", "1234567")
                                 + chunk("data", samples, 0xFFFFFFFF, true)),
    };
    Mutator m(kSeed);
    for (int round = 0; round < kRounds; ++round) {
        // Even rounds damage the RIFF base and odd rounds the RF64 one, 500 each. The same file is
        // overwritten, so the folder doesn't grow.
        iqtest::writeFile(path("fuzz.wav"), m.mutate(bases[round % 2]));
        openSafely(path("fuzz.wav"), "wav", round);
        if (HasFatalFailure()) {
            return;
        }
    }
}

TEST_F(IQImportFuzz, DamagedSigMFAndSidecars) {
    const QByteArray meta = R"({
  "global": {"core:datatype": "cf32_le", "core:sample_rate": 2400000, "core:version": "1.0.0"},
  "captures": [{"core:sample_start": 0, "core:frequency": 98300000,
                "core:datetime": "2026-03-14T08:26:53.125Z"}],
  "annotations": []
})";
    const QByteArray sidecar = R"({"sample_rate": 2000000, "center_frequency": 145500000})";
    // The sample files are written once and stay intact; the rounds damage just the JSON beside
    // them.
    iqtest::writeFile(path("fuzz.sigmf-data"), QByteArray(64, '\0'));
    iqtest::writeFile(path("fuzz.cu8"), QByteArray(64, '\x80'));
    // A different seed keeps this test from repeating the WAV test's draws. Both JSON files share
    // the generator, so adding a draw for one changes the damage done to the other.
    Mutator m(kSeed + 1);
    for (int round = 0; round < kRounds; ++round) {
        iqtest::writeFile(path("fuzz.sigmf-meta"), m.mutate(meta));
        openSafely(path("fuzz.sigmf-data"), "sigmf", round);
        iqtest::writeFile(path("fuzz.json"), m.mutate(sidecar));
        openSafely(path("fuzz.cu8"), "raw", round);
        if (HasFatalFailure()) {
            return;
        }
    }
}

// Hand-made worst cases the random rounds are unlikely to reach.
TEST_F(IQImportFuzz, PathologicalFiles) {
    struct Row {
        const char* name;
        const char* file;
        QByteArray bytes;
    };
    const QByteArray fmt = chunk("fmt ", iqtest::fmtBody(1, 2, 2'000'000, 16));
    // This file has a format chunk but no data chunk, so the walk has no early place to stop.
    QByteArray manyChunks = fmt;
    for (int i = 0; i < 100'000; ++i) {
        manyChunks += chunk("JUNK", {});  // 800 kB of empty chunks before the end
    }
    // The deep rows aim at parsers that recurse per bracket, and 1e999 is beyond the range of a
    // double. A size of 0xFFFFFFFF added to a 32-bit position wraps to one less than that
    // position, which could send a chunk walk backwards. Rows with a zero byte or a fixed length
    // give the byte count explicitly.
    const Row rows[] = {
        {"empty_wav",                                                                               "p.wav",                  {}                                                                                                          },
        {"header_only",                                                                             "p.wav",                  QByteArray("RIFF\xFF\xFF\xFF\xFFWAVE",                                                                        12)},
        {"chunk_size_wraps_past_end",                                                                                         "p.wav",
         iqtest::riff("RIFF",
         fmt + chunk("LIST", "ab", 0xFFFFFFFFu, true) + chunk("data", "1234"))},
        {"many_empty_chunks",                                                                        "p.wav",                                                                                            iqtest::riff("RIFF",                                                                                                                                                                                             manyChunks)},
        {"deeply_nested_meta",                                                                                 "q.sigmf-meta",                                                                                                         QByteArray(200'000,                                                                                                                                                                                                   '[')},
        {"deep_valid_meta",                                                                      "q.sigmf-meta",
         QByteArray("{\"global\":{\"core:sample_rate\":") + QByteArray(50'000,'[')
             + QByteArray(50'000, ']') + "}}"},
        {"huge_number_meta","q.sigmf-meta",
         R"({"global": {"core:datatype": "ci8", "core:sample_rate": 1e999}})"},
        {"types_swapped_meta",                                                                         "q.sigmf-meta",
         R"({"global": {"core:datatype": ["ci8"], "core:sample_rate": {"hz": 1}}, "captures": 5})"                                                                                                                                                             },
        {"invalid_utf8_meta",                                                                              "q.sigmf-meta",                                                                                                      "{\"global\": {\"core:datatype\": \"c\xff\xfe\"}}"                                                                                                                                                                                                },
        {"nul_inside_meta",                      "q.sigmf-meta",                                              QByteArray("{\"global\"\0: {}}",                                                                                                                                                                                                                                                                                                                                         15)},
        {"sidecar_is_a_number", "r.cs16",                         {}},
    };
    // The q rows share this data file, so a missing partner can't be the reason they are refused.
    iqtest::writeFile(path("q.sigmf-data"), "1234");
    iqtest::writeFile(path("r.json"), "2000000");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // This row's fault lies in r.json, which is valid JSON but a bare number, so the sample
        // file gets four ordinary bytes in place of the empty ones in the table.
        if (QString::fromLatin1(row.file) == QLatin1String("r.cs16")) {
            iqtest::writeFile(path("r.cs16"), "1234");
        } else {
            iqtest::writeFile(path(row.file), row.bytes);
        }
        openSafely(path(row.file), row.name, 0);
    }
}

}  // namespace
