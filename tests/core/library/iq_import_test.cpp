// SPDX-License-Identifier: MIT
#include "core/library/iq_import.h"

#include <functional>
#include <string>

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "iq_test_files.h"

namespace {

using iqtest::chunk;
using iqtest::writeFile;
using nlohmann::json;

// Builds small SigMF, WAV and raw recordings in a temporary folder, opens them with IQImport and
// checks the resulting IQSource or the exact refusal text. Samples come from one reference signal,
// so files of different kinds can be held to the same expected values. Table rows carry a function
// that writes the files and returns the path to open, and the loop calls it just before the
// import. Further tests pin down the SigMF fallbacks, the WAV chunk walk with its cap, and the
// reading of a frequency from a file name.
constexpr std::size_t kPairs = 64;
constexpr std::uint32_t kRate = 2'000'000;
// The rate and centre are repeated as plain text in the raw sidecar, and the centre also in file
// names such as rec_145500000Hz_IQ.wav and i_145.5MHz.wav. Changing either constant means changing
// those texts too.
constexpr std::uint32_t kCenter = 145'500'000;

class IQImportTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }

    // base.sigmf-meta with `meta` and base.sigmf-data with the reference signal in `format`.
    void writeSigMF(const char* base, const json& meta, IQFormat format = IQFormat::ci16) {
        // The datatype in the metadata and the format of the samples are separate arguments and
        // aren't checked against each other. The refusal rows use this to pair a bad datatype with
        // ordinary ci16 samples.
        writeFile(path(base) + QStringLiteral(".sigmf-meta"),
                  QByteArray::fromStdString(meta.dump(2)));
        writeFile(path(base) + QStringLiteral(".sigmf-data"),
                  iqtest::encode(format, iqtest::referenceSignal(kPairs)));
    }

    // A JSON null for an argument leaves its key out, so sigmfMeta("ci16_le", nullptr) describes a
    // recording without a sample rate. Other values go in unchanged, including ones of the wrong
    // type, which the refusal rows depend on.
    static json sigmfMeta(const json& datatype, const json& rate = kRate,
                          const json& captures = json::array({
                              {{"core:frequency", kCenter}, {"core:sample_start", 0}}
    })) {
        // The doubled braces matter: nlohmann reads a list of two-element lists that start with a
        // string as an object, so this is an object with one key and not an array.
        json global = {
            {"core:version", "1.0.0"}
        };
        if (!datatype.is_null()) {
            global["core:datatype"] = datatype;
        }
        if (!rate.is_null()) {
            global["core:sample_rate"] = rate;
        }
        json meta = {
            {"global",      global       },
            {"annotations", json::array()}
        };
        if (!captures.is_null()) {
            meta["captures"] = captures;
        }
        return meta;
    }

    static QByteArray samples(IQFormat format) {
        return iqtest::encode(format, iqtest::referenceSignal(kPairs));
    }

    QTemporaryDir m_dir;
};

// N counts the closing zero of the literal, which is dropped. lit("RIFF\0\0\0\0WAV") gives 11
// bytes, where building from a plain C string would stop after the first 4.
template <std::size_t N>
QByteArray lit(const char (&text)[N]) {
    return QByteArray(text, N - 1);  // keeps embedded zero bytes
}

// A successful import returns a marker that matches no expected message, so a file that should
// have been refused shows up as a readable text difference. Exceptions of other types pass through
// to the test.
std::string openError(const QString& path) {
    try {
        IQImport::open(path);
    } catch (const IQImport::Failure& failure) {
        return failure.message.toStdString();
    }
    return "(no failure)";
}

// Every kind of file the importer reads, each written from the same reference signal, gives
// that signal back with its rate and centre.
TEST_F(IQImportTest, EveryFormatGivesTheSameSamplesRateAndCentre) {
    // The file is made by a function so that it is written while its row runs, under that row's
    // trace. The functions capture by reference, which holds because the table and the helpers
    // live in the same scope.
    struct Row {
        const char* name;
        IQFormat format;
        bool centerFromFile;  // false: the file states no frequency
        std::function<QString()> make;
    };
    // The chunks go in the order leading, fmt, optional auxi, data. Without auxi the frequency has
    // to come from the file name, if it is there at all.
    auto wav = [this](const char* name, const char* magic, QByteArray leading, IQFormat format,
                      std::uint16_t tag, std::uint16_t bits, bool withAuxi,
                      std::uint32_t dataSize) {
        QByteArray chunks = std::move(leading);
        chunks += chunk("fmt ", iqtest::fmtBody(tag, 2, kRate, bits));
        if (withAuxi) {
            chunks += chunk("auxi", iqtest::auxiBody(kCenter));
        }
        const QByteArray body = samples(format);
        // A dataSize of 0 stands for the true size of the body. Other values are passed on as the
        // size to declare, which the RF64 rows need for their 0xFFFFFFFF.
        chunks += chunk("data", body, dataSize, dataSize != 0);
        writeFile(path(name), iqtest::riff(magic, chunks));
        return path(name);
    };
    // The sidecar has to share the sample file's base name, as in j.cs16 and j.json, for the
    // importer to find it.
    auto raw = [this](const char* name, const char* sidecar, IQFormat format) {
        writeFile(path(name), samples(format));
        writeFile(path(sidecar), R"({"sample_rate": 2000000, "center_frequency": 145500000})");
        return path(name);
    };
    // The ds64 sizes are all zero, yet the RF64 rows still expect kPairs: the pair count comes
    // from the file's length and not from sizes stated in its header.
    const QByteArray ds64(28, '\0');
    // Besides the four sample formats, the rows cover the ways to learn the format and the
    // frequency. SigMF may be opened through either half of the pair, WAV takes its format from
    // tag and bit depth, and raw files go by extension, with .iq read as ci16.
    const Row rows[] = {
        {"sigmf_ci16_le",  IQFormat::ci16, true,
         [&] {
             writeSigMF("a", sigmfMeta("ci16_le"), IQFormat::ci16);
             return path("a.sigmf-meta");
         }                                                                                               },
        {"sigmf_cf32_le",  IQFormat::cf32, true,
         [&] {
             writeSigMF("b", sigmfMeta("cf32_le"), IQFormat::cf32);
             return path("b.sigmf-data");
         }                                                                                               },
        {"sigmf_cu8",      IQFormat::cu8,  true,
         [&] {
             writeSigMF("c", sigmfMeta("cu8"), IQFormat::cu8);
             return path("c.sigmf-meta");
         }                                                                                               },
        {"sigmf_ci8",      IQFormat::ci8,  true,
         [&] {
             writeSigMF("d", sigmfMeta("ci8"), IQFormat::ci8);
             return path("d.sigmf-meta");
         }                                                                                               },
        {"wav_16_auxi",    IQFormat::ci16, true,
         [&] { return wav("e.wav", "RIFF", {}, IQFormat::ci16, 1, 16, true, 0); }                        },
        {"wav_float_auxi", IQFormat::cf32, true,
         [&] { return wav("f.wav", "RIFF", {}, IQFormat::cf32, 3, 32, true, 0); }                        },
        {"wav_8_auxi",     IQFormat::cu8,  true,
         [&] { return wav("g.wav", "RIFF", {}, IQFormat::cu8, 1, 8, true, 0); }                          },
        {"wav_16_name",    IQFormat::ci16, true,
         [&] {
             return wav("rec_145500000Hz_IQ.wav", "RIFF", {}, IQFormat::ci16, 1, 16, false, 0);
         }                                                                                               },
        {"wav_16_no_freq", IQFormat::ci16, false,
         [&] { return wav("noise.wav", "RIFF", {}, IQFormat::ci16, 1, 16, false, 0); }                   },
        {"rf64_auxi",      IQFormat::ci16, true,
         [&] {
             return wav("h.wav", "RF64", chunk("ds64", ds64), IQFormat::ci16, 1, 16, true,
                        0xFFFFFFFF);
         }                                                                                               },
        {"rf64_name",      IQFormat::cf32, true,
         [&] {
             return wav("i_145.5MHz.wav", "RF64", chunk("ds64", ds64), IQFormat::cf32, 0xFFFE, 32,
                        false, 0xFFFFFFFF);
         }                                                                                               },
        {"raw_cs16",       IQFormat::ci16, true,  [&] { return raw("j.cs16", "j.json", IQFormat::ci16); }},
        {"raw_cu8",        IQFormat::cu8,  true,  [&] { return raw("k.cu8", "k.json", IQFormat::cu8); }  },
        {"raw_cf32",       IQFormat::cf32, true,  [&] { return raw("l.cf32", "l.json", IQFormat::cf32); }},
        {"raw_ci8",        IQFormat::ci8,  true,  [&] { return raw("m.ci8", "m.json", IQFormat::ci8); }  },
        {"raw_other_ext",  IQFormat::ci16, true,
         [&] { return raw("capture.iq", "capture.json", IQFormat::ci16); }                               },
    };
    const std::vector<float> reference = iqtest::referenceSignal(kPairs);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString file = row.make();
        IQSource source;
        try {
            source = IQImport::open(file);
        } catch (const IQImport::Failure& failure) {
            ADD_FAILURE() << failure.message.toStdString();
            // Nothing was imported, so source still has its defaults and the checks below would
            // just add noise.
            continue;
        }
        EXPECT_EQ(source.format, row.format);
        EXPECT_EQ(source.sampleRate, kRate);
        // Without a stated frequency the centre falls back to 100 MHz and frequencyKnown is false,
        // which tells the fallback apart from a recording really made at 100 MHz.
        EXPECT_EQ(source.center, row.centerFromFile ? double(kCenter) : 100'000'000.0);
        EXPECT_EQ(source.frequencyKnown, row.centerFromFile);
        // This one is fatal because the loop below indexes the samples by the reference's length,
        // and a shorter recording would be read past its end.
        ASSERT_EQ(source.pairs(), kPairs);
        const std::vector<float> got = iqtest::readSamples(source);
        for (std::size_t k = 0; k < reference.size(); ++k) {
            ASSERT_NEAR(got[k], reference[k], iqtest::quantum(row.format) + 1e-7) << "sample " << k;
        }
    }
}

// Each refusal, with the file that shows it, and the exact text the user sees.
TEST_F(IQImportTest, RefusalsCarryTheirMessages) {
    const std::string metaUnreadable = "The .sigmf-meta file next to it is missing or unreadable.";
    const std::string rawUnreadable =
        "A raw IQ file doesn't say its sample rate or frequency. Open a SigMF (.sigmf-meta) or "
        "WAV recording instead.";
    const std::string noData = "The WAV file has no audio data.";
    auto sound = [](const char* kind) {
        return std::string("This is ") + kind
               + ", not an IQ recording. It holds sound, which can't be re-tuned. Open a SigMF "
                 "(.sigmf-meta) or IQ WAV recording instead.";
    };
    const std::string unknownKind =
        "Sondrelix doesn't open .xyz files as IQ recordings. It opens SigMF (.sigmf-meta), IQ WAV, "
        "and raw .cs16, .cu8, .cf32 or .ci8 files with a .json description beside them.";
    auto bits = [](int n) {
        return "Sondrelix can't read " + std::to_string(n)
               + "-bit WAV samples yet. It reads 8- and 16-bit and 32-bit float.";
    };
    // Takes the count as text because the noun changes with it: "1 channel" but "0 channels" and
    // "6 channels".
    auto channels = [](const char* n) {
        return std::string("This WAV file has ") + n
               + ". An IQ recording has two, I and Q. Ordinary audio recordings can't be re-tuned.";
    };
    auto wavWith = [this](const char* name, const QByteArray& chunks) {
        writeFile(path(name), iqtest::riff("RIFF", chunks));
        return path(name);
    };
    // Valid samples shared by the WAV rows, so that the fault lies in the chunks around them.
    const QByteArray data = chunk("data", samples(IQFormat::ci16));
    struct Row {
        const char* name;
        std::function<QString()> make;
        std::string message;
    };
    // The texts are compared in full, so rewording a message means changing it here as well. Files
    // with several faults fix the order of the checks: one channel at 24 bits is refused for its
    // channels. The chunk walk ends at data, so a fmt chunk behind it goes unread and the file
    // counts as having 0 channels.
    const Row rows[] = {
        {"sigmf_meta_missing",
         [&] {
             // Opened through the data half, so the importer has to look for the metadata and miss
             // it.
             writeFile(path("n1.sigmf-data"), "1234");
             return path("n1.sigmf-data");
         },                                                                                          metaUnreadable                                                                     },
        {"sigmf_meta_not_json",
         [&] {
             writeFile(path("n2.sigmf-meta"), "{\"global\": ");
             writeFile(path("n2.sigmf-data"), "1234");
             return path("n2.sigmf-meta");
         },                                                                                          metaUnreadable                                                                     },
        {"sigmf_meta_array",
         [&] {
             // Valid JSON, but not an object at the top. No data file is written, and the metadata
             // is still what gets reported, so it is checked first.
             writeFile(path("n3.sigmf-meta"), "[]");
             return path("n3.sigmf-meta");
         },                                                                                          metaUnreadable                                                                     },
        {"sigmf_global_not_object",
         [&] {
             writeFile(path("n4.sigmf-meta"), R"({"global": "x"})");
             return path("n4.sigmf-meta");
         },                                                                                          metaUnreadable                                                                     },
        {"sigmf_data_missing",
         [&] {
             writeFile(path("n5.sigmf-meta"),
                       QByteArray::fromStdString(sigmfMeta("ci16_le").dump()));
             return path("n5.sigmf-meta");
         },                                                                                          "The .sigmf-data file next to it is missing."                                      },
        {"sigmf_big_endian",
         [&] {
             writeSigMF("n6", sigmfMeta("ci16_be"));
             return path("n6.sigmf-meta");
         },                                                                                          "Sondrelix can't read ci16_be samples yet. It reads ci16_le, cf32_le, cu8 and ci8."},
        {"sigmf_unknown_type_lowered",
         [&] {
             // The refused type is shown in lower case, RI16_LE as ri16_le, because the message
             // quotes the name after it has been lowered.
             writeSigMF("n7", sigmfMeta("RI16_LE"));
             return path("n7.sigmf-meta");
         },                                                                                          "Sondrelix can't read ri16_le samples yet. It reads ci16_le, cf32_le, cu8 and ci8."},
        {"sigmf_no_datatype",
         [&] {
             // With no type name to quote, the message says "this" in its place. A datatype that
             // isn't text, as in the next row, is treated the same way.
             writeSigMF("n8", sigmfMeta(nullptr));
             return path("n8.sigmf-meta");
         },                                                                                          "Sondrelix can't read this samples yet. It reads ci16_le, cf32_le, cu8 and ci8."   },
        {"sigmf_datatype_wrong_type",
         [&] {
             writeSigMF("n9", sigmfMeta(16));
             return path("n9.sigmf-meta");
         },                                                                                          "Sondrelix can't read this samples yet. It reads ci16_le, cf32_le, cu8 and ci8."   },
        {"sigmf_no_rate",
         [&] {
             writeSigMF("n10", sigmfMeta("ci16_le", nullptr));
             return path("n10.sigmf-meta");
         },                                                                                          "The recording doesn't say its sample rate."                                       },
        {"sigmf_rate_as_text",
         [&] {
             // A number written as text isn't converted; the rate counts as not given.
             writeSigMF("n11", sigmfMeta("ci16_le", "2000000"));
             return path("n11.sigmf-meta");
         },                                                                                          "The recording doesn't say its sample rate."                                       },
        {"sigmf_faults_in_order",
         [&] {
             // Three faults at once: no data file, an unknown type and no rate. The missing data
             // file is reported, so it is looked for before the type and the rate are judged.
             writeFile(path("n12.sigmf-meta"),
                       QByteArray::fromStdString(sigmfMeta("xx", nullptr).dump()));
             return path("n12.sigmf-meta");
         },                                                                                          "The .sigmf-data file next to it is missing."                                      },
        {"wav_missing",                [&] { return path("absent.wav"); },                           "Can't open the file."                                                             },
        {"wav_short",
         [&] {
             // 11 bytes, one short of the 12 that hold RIFF, the size and WAVE.
             writeFile(path("w1.wav"), lit("RIFF\0\0\0\0WAV"));
             return path("w1.wav");
         },                                                                                          "This isn't a WAV file."                                                           },
        {"wav_bad_magic",
         [&] {
             writeFile(path("w2.wav"), lit("RIFX\0\0\0\0WAVEfmt "));
             return path("w2.wav");
         },                                                                                          "This isn't a WAV file."                                                           },
        {"wav_not_wave",
         [&] {
             // A genuine RIFF container of another kind: the first four bytes fit, so the form
             // type at offset 8 has to be checked too.
             writeFile(path("w3.wav"), lit("RIFF\0\0\0\0AVI data"));
             return path("w3.wav");
         },                                                                                          "This isn't a WAV file."                                                           },
        {"wav_no_chunks",              [&] { return wavWith("w4.wav", {}); },                        noData                                                                             },
        {"wav_truncated_chunk_header",
         [&] { return wavWith("w5.wav", chunk("fmt ", iqtest::fmtBody(1, 2, kRate, 16)) + "dat"); },
         noData                                                                                                                                                                         },
        {"wav_chunk_runs_past_end",
         [&] {
             // The declared size reaches far beyond the file, so the walk ends there and the good
             // data chunk behind it isn't found.
             return wavWith("w6.wav", chunk("fmt ", iqtest::fmtBody(1, 2, kRate, 16))
                                          + chunk("JUNK", "xx", 0xFFFFFFF0u, true) + data);
         },                                                                                          noData                                                                             },
        {"wav_one_channel",
         [&] { return wavWith("w7.wav", chunk("fmt ", iqtest::fmtBody(1, 1, kRate, 16)) + data); },
         channels("1 channel")                                                                                                                                                          },
        {"wav_data_before_fmt",
         [&] { return wavWith("w8.wav", data + chunk("fmt ", iqtest::fmtBody(1, 2, kRate, 16))); },
         channels("0 channels")                                                                                                                                                         },
        {"wav_six_channels",
         [&] { return wavWith("w10.wav", chunk("fmt ", iqtest::fmtBody(1, 6, kRate, 16)) + data); },
         channels("6 channels")                                                                                                                                                         },
        {"wav_24_bit",
         [&] { return wavWith("w11.wav", chunk("fmt ", iqtest::fmtBody(1, 2, kRate, 24)) + data); },
         bits(24)                                                                                                                                                                       },
        {"wav_32_bit_integer",
         [&] { return wavWith("w12.wav", chunk("fmt ", iqtest::fmtBody(1, 2, kRate, 32)) + data); },
         bits(32)                                                                                                                                                                       },
        {"wav_8_bit_extensible",
         [&] {
             // 8 bits are accepted with format tag 1, as g.wav shows, but not with the extensible
             // tag, so tag and bit depth have to be judged together.
             return wavWith("w13.wav",
                            chunk("fmt ", iqtest::fmtBody(0xFFFE, 2, kRate, 8, 24)) + data);
         },                                                                                          bits(8)                                                                            },
        {"wav_faults_in_order",
         [&] { return wavWith("w14.wav", chunk("fmt ", iqtest::fmtBody(1, 1, kRate, 24)) + data); },
         channels("1 channel")                                                                                                                                                          },
        {"raw_no_sidecar",
         [&] {
             writeFile(path("r1.cs16"), "1234");
             return path("r1.cs16");
         },                                                                                          rawUnreadable                                                                      },
        {"raw_sidecar_not_json",
         [&] {
             writeFile(path("r2.cu8"), "12");
             writeFile(path("r2.json"), "sample_rate=1");
             return path("r2.cu8");
         },                                                                                          rawUnreadable                                                                      },
        {"raw_sidecar_not_object",
         [&] {
             // The right number inside an array isn't enough: the sidecar must be an object with
             // named keys.
             writeFile(path("r3.cu8"), "12");
             writeFile(path("r3.json"), "[2000000]");
             return path("r3.cu8");
         },                                                                                          rawUnreadable                                                                      },
        {"raw_rate_as_text",
         [&] {
             writeFile(path("r4.cu8"), "12");
             writeFile(path("r4.json"), R"({"sample_rate": "2000000"})");
             return path("r4.cu8");
         },                                                                                          rawUnreadable                                                                      },
        {"raw_rate_missing",
         [&] {
             // A frequency alone doesn't help. The rate is required, and the refusal is the same
             // as for a sidecar that is missing altogether.
             writeFile(path("r5.cu8"), "12");
             writeFile(path("r5.json"), R"({"center_frequency": 1e8})");
             return path("r5.cu8");
         },                                                                                          rawUnreadable                                                                      },
 // A sound file picked by mistake is named for what it is, not asked for a sidecar.
        {"m4a_export",
         [&] {
             // The explicit length of 16 is needed because the content starts with zero bytes; as
             // a C string it would be empty.
             writeFile(path("s1.m4a"), QByteArray("\0\0\0\040ftypM4A \0\0\002\0", 16));
             return path("s1.m4a");
         },                                                                                          sound("an MPEG-4 audio file (M4A)")                                                },
        {"mp3_with_tag",
         [&] {
             writeFile(path("s2.mp3"), "ID3\x04\0\0\0\0\0\0");
             return path("s2.mp3");
         },                                                                                          sound("an MP3 audio file")                                                         },
        {"unknown_extension",
         [&] {
             writeFile(path("s3.xyz"), "12345678");
             return path("s3.xyz");
         },                                                                                          unknownKind                                                                        },
 // Raw samples may begin with any bytes: a raw file is never taken for a sound file.
        {"raw_starting_like_mp3",
         [&] {
             // FF FB is how an MP3 frame can begin, yet the .cs16 extension decides, and the user
             // is told about the missing description instead.
             writeFile(path("r6.cs16"), QByteArray("\xFF\xFB\x10\x20", 4));
             return path("r6.cs16");
         },                                                                                          rawUnreadable                                                                      },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // make() runs first and writes the files, then openError opens the path it returned.
        EXPECT_EQ(openError(row.make()), row.message);
    }
}

TEST_F(IQImportTest, SigMFDetails) {
    // Upper-case extension: the pair is found by the base name.
    writeSigMF("REC", sigmfMeta("CU8"), IQFormat::cu8);
    // The file on disk has a lower-case extension. On a case-sensitive file system the path as
    // given doesn't exist, so url must be the rebuilt name and not the argument.
    IQSource s = IQImport::open(path("REC.SIGMF-DATA"));
    EXPECT_EQ(s.url, path("REC.sigmf-data"));
    EXPECT_EQ(s.format, IQFormat::cu8);
    EXPECT_EQ(s.dataOffset, 0u);

    // A bare ci16 or CF32 is read as the little-endian type. iqFormatFromRawValue refuses these
    // spellings, so the importer has to normalise them first. The barecf samples are still ci16
    // bytes, which is enough because just the reported format is checked.
    writeSigMF("bare", sigmfMeta("ci16"));
    EXPECT_EQ(IQImport::open(path("bare.sigmf-meta")).format, IQFormat::ci16);
    writeSigMF("barecf", sigmfMeta("CF32"));
    EXPECT_EQ(IQImport::open(path("barecf.sigmf-meta")).format, IQFormat::cf32);

    struct Row {
        const char* name;
        const char* captures;  // JSON text; null writes no "captures"
        double center;
        bool known;
    };
    // The frequency is taken from the first capture or not at all: if that one lacks it, the 9 MHz
    // of the second isn't used. One element that isn't an object spoils the whole list, even when
    // the first is good. These cases fall back to 100 MHz and don't refuse the file.
    const Row rows[] = {
        {"no_captures",           "null",                                                    100e6, false},
        {"empty_captures",        "[]",                                                      100e6, false},
        {"first_capture_only",    R"([{"core:frequency": 7.1e6}, {"core:frequency": 9e6}])", 7.1e6,
         true                                                                                            },
        {"first_lacks_frequency", R"([{"core:sample_start": 0}, {"core:frequency": 9e6}])",  100e6,
         false                                                                                           },
        {"frequency_as_text",     R"([{"core:frequency": "7100000"}])",                      100e6, false},
        {"captures_not_objects",  R"([{"core:frequency": 7.1e6}, 5])",                       100e6, false},
        {"captures_an_object",    R"({"core:frequency": 7.1e6})",                            100e6, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The text "null" parses to a JSON null, which makes sigmfMeta leave the key out. The rate
        // of 48000.5 shows that a fraction survives the import. Rows overwrite the same pair of
        // files.
        writeSigMF("cap", sigmfMeta("ci16_le", 48000.5, json::parse(row.captures)));
        const IQSource c = IQImport::open(path("cap.sigmf-meta"));
        EXPECT_EQ(c.center, row.center);
        EXPECT_EQ(c.frequencyKnown, row.known);
        EXPECT_EQ(c.sampleRate, 48000.5);
    }
}

TEST_F(IQImportTest, WavChunkWalk) {
    // "fmt " of size 18, an odd-sized JUNK chunk with its pad byte, "auxi", then "data".
    const QByteArray chunks =
        chunk("fmt ", iqtest::fmtBody(1, 2, kRate, 16, 2)) + chunk("JUNK", "1234567")
        + chunk("auxi", iqtest::auxiBody(14'200'000)) + chunk("data", samples(IQFormat::ci16));
    writeFile(path("walk.wav"), iqtest::riff("RIFF", chunks));
    IQSource s = IQImport::open(path("walk.wav"));
    EXPECT_EQ(s.center, 14'200'000);
    EXPECT_TRUE(s.frequencyKnown);
    // 12 bytes of RIFF header, 26 for fmt, 16 for JUNK with its pad byte, 44 for auxi and 8 for
    // the data header make 106. Forgetting the pad byte would put the walk one byte off from JUNK
    // onwards.
    EXPECT_EQ(s.dataOffset, 12u + (8 + 18) + (8 + 7 + 1) + (8 + 36) + 8);
    EXPECT_EQ(s.pairs(), kPairs);

    // A LIST chunk after the data is counted as pairs: only the file size matters.
    writeFile(path("tail.wav"), iqtest::riff("RIFF", chunks + chunk("LIST", QByteArray(16, 'x'))));
    // The chunk's 8-byte header and 16-byte body are 24 bytes, read as 6 more ci16 pairs: 64 + 6 =
    // 70.
    EXPECT_EQ(IQImport::open(path("tail.wav")).pairs(), kPairs + (8 + 16) / 4);

    // An auxi frequency of 0 is ignored and the name decides; a later auxi overrides.
    writeFile(path("z_7100kHz.wav"),
              iqtest::riff("RIFF", chunk("fmt ", iqtest::fmtBody(1, 2, kRate, 16))
                                       + chunk("auxi", iqtest::auxiBody(0)) + chunk("data", "")));
    EXPECT_EQ(IQImport::open(path("z_7100kHz.wav")).center, 7'100'000);
    writeFile(
        path("two.wav"),
        iqtest::riff("RIFF", chunk("auxi", iqtest::auxiBody(1'000'000))
                                 + chunk("fmt ", iqtest::fmtBody(3, 2, kRate, 32))
                                 + chunk("auxi", iqtest::auxiBody(2'000'000)) + chunk("data", "")));
    const IQSource two = IQImport::open(path("two.wav"));
    // One auxi stands before fmt and one after it, so both places must be read, and the later
    // value replaces the earlier.
    EXPECT_EQ(two.center, 2'000'000);
    EXPECT_EQ(two.format, IQFormat::cf32);
    // An empty data chunk is still a data chunk: the import succeeds with no pairs, unlike a file
    // that has no such chunk.
    EXPECT_EQ(two.pairs(), 0u);
}

// The walk runs on the main thread: a file of nothing but empty chunks once held it for seconds
// (minutes for a large one). Data must be met within kMaxWavChunks chunks.
TEST_F(IQImportTest, ChunkWalkIsCapped) {
    struct Row {
        const char* name;
        int junkChunks;  // before "fmt " and "data"
        bool imports;
    };
    // fmt and data count towards the cap as well. With kMaxWavChunks - 2 JUNK chunks in front,
    // data is exactly the last one allowed; one more JUNK chunk pushes it over.
    const Row rows[] = {
        {"data_is_the_last_chunk_allowed", IQImport::kMaxWavChunks - 2, true },
        {"one_chunk_too_many",             IQImport::kMaxWavChunks - 1, false},
        {"a_million_empty_chunks",         1'000'000,                   false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QByteArray chunks;
        // An empty chunk is an 8-byte header, so the largest row needs about 8 MB. The 64 spare
        // bytes hold fmt and data, and reserving up front avoids repeated regrowth during the
        // appends.
        chunks.reserve(row.junkChunks * 8 + 64);
        for (int i = 0; i < row.junkChunks; ++i) {
            chunks += chunk("JUNK", {});
        }
        chunks += chunk("fmt ", iqtest::fmtBody(1, 2, kRate, 16)) + chunk("data", "1234");
        writeFile(path("junk.wav"), iqtest::riff("RIFF", chunks));
        if (row.imports) {
            // The four data bytes are one 16-bit pair.
            EXPECT_EQ(IQImport::open(path("junk.wav")).pairs(), 1u);
            continue;
        }
        try {
            IQImport::open(path("junk.wav"));
            // Reached when open returns normally. It is recorded without ending the test, so the
            // remaining rows still run.
            ADD_FAILURE() << "imported";
        } catch (const IQImport::Failure& failure) {
            EXPECT_EQ(failure.message.toStdString(),
                      "The WAV file has too many chunks before its audio data. It may be "
                      "damaged.");
        }
    }
}

TEST(IQImportName, FrequencyInName) {
    struct Row {
        const char* name;
        std::optional<double> hz;
    };
    // The patterns are tried in the order Hz, MHz, kHz, and the first that matches wins wherever
    // it stands in the name: c_7kHz_then_5MHz gives 5 MHz. Hz needs its exact spelling, so
    // 145500000hz is not found, while 433.92mhz is. Date and time digits in the first row are
    // passed over because no unit follows them.
    const Row rows[] = {
        {"rec_20240501_101500Z_145500000Hz_IQ.wav", 145'500'000  },
        {"x_7100kHz_RF.wav",                        7'100'000    },
        {"capture 1090 MHz.wav",                    1'090'000'000},
        {"rec_433.92mhz.wav",                       433'920'000  },
        {"rec_145500000hz.wav",                     std::nullopt },
        {"noise.wav",                               std::nullopt },
        {"123Hz.wav",                               std::nullopt }, // fewer than four digits
        {"a_1000 Hz_then_5MHz.wav",                 1000         }, // Hz pattern tried first
        {"b_5MHz_then_7kHz.wav",                    5'000'000    },
        {"c_7kHz_then_5MHz.wav",                    5'000'000    }, // MHz pattern before kHz
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(IQImport::frequencyInName(QString::fromUtf8(row.name)), row.hz);
    }
    // A number too long to read gives nothing, and the later patterns are not tried.
    const QString huge =
        QStringLiteral("huge_1") + QString(400, QLatin1Char('0')) + QStringLiteral("MHz_7kHz.wav");
    // A 1 with 400 zeros is beyond the largest double, about 1.8e308. The MHz pattern has matched,
    // so the search ends there; going on to kHz would give 7,000 from the tail of the name.
    EXPECT_EQ(IQImport::frequencyInName(huge), std::nullopt);
}

}  // namespace
