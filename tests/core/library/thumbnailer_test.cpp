// SPDX-License-Identifier: MIT
#include "core/library/thumbnailer.h"

#include <cmath>
#include <limits>
#include <numbers>

#include <QFileInfo>
#include <QImage>
#include <QSet>
#include <gtest/gtest.h>

#include "clip_test_files.h"
#include "core/library/library.h"
#include "core/platform/app_paths.h"
#include "core/signal/waterfall_buffer.h"
#include "scoped_env.h"

namespace {

// Started through CTest or by hand, the tests write only into a home of their own: never into
// the user's Music, Downloads, Trash or settings.
const testsupport::ScopedHome kHome;

using namespace cliptest;

// The record only names a clip: each test writes the file itself, at ownFile(fileName), before it
// renders. The band tests start from this record too and then replace the kind, format and rate.
Recording audioRecord(const QString& fileName) {
    Recording r;
    r.kind = Recording::Kind::audio;
    r.fileName = fileName;
    r.sampleRate = 48'000;
    return r;
}

QString ownFile(const QString& name) {
    return AppPaths::recordings() + QLatin1Char('/') + name;
}

// The image row (counted from the bottom) that is brightest in column x.
int brightestRow(const QImage& image, int x) {
    const auto& palette = WaterfallBuffer::palette();
    int best = -1;
    int bestIndex = -1;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb pixel = image.pixel(x, y);
        // Brightness is the position in the palette. A colour that isn't in it would get the index
        // one past the end and beat every real one, so this works only on pictures drawn purely in
        // palette colours.
        const auto it = std::find(palette.begin(), palette.end(), pixel);
        const int index = static_cast<int>(it - palette.begin());
        // Strictly greater: among equally bright rows the first one met wins, which is the
        // topmost, as the scan runs downwards.
        if (index > bestIndex) {
            bestIndex = index;
            best = image.height() - 1 - y;
        }
    }
    return best;
}

// The table fits a block of 1,024 frames, columns = min(480, frames - 1,023) and hop = max(1,
// (frames - 1,024) / 480), rounded down. For 48,000 frames that is 46,976 / 480 = 97. Exactly one
// block would give a single column, which counts as no picture, so 1,024 frames give 0 and 1,025
// give 2.
TEST(Thumbnailer, LayoutTable) {
    struct Row {
        std::uint64_t frames;
        int columns;
        std::uint64_t hop;
    };
    const Row rows[] = {
        {0,             0,   1        },
        {1'024,         0,   1        },
        {1'025,         2,   1        },
        {1'502,         479, 1        },
        {1'503,         480, 1        },
        {48'000,        480, 97       },
        {5'760'000,     480, 11'997   },
 // Twelve hours at 48 kHz: no overflow, evenly spread.
        {2'073'600'000, 480, 4'319'997},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.frames);
        const auto l = Thumbnailer::layout(row.frames);
        EXPECT_EQ(l.columns, row.columns);
        if (row.columns > 0) {
            EXPECT_EQ(l.hop, row.hop);
            // The last block must end inside the clip: 479 * 97 + 1,024 = 47,487 of 48,000 frames.
            // With 1,025 frames it ends exactly on the last one.
            EXPECT_LE((l.columns - 1) * l.hop + Thumbnailer::kBlock, row.frames);
        }
    }
}

// Takes the limits of the layout table through real files: render() must return false and leave no
// picture wherever the layout has no columns.
TEST(Thumbnailer, AudioClipWidthsAndNoPictureForShortClips) {
    app();
    struct Row {
        std::size_t frames;
        int width;  // 0: no file
    };
    for (const Row& row : {
             Row{1'000, 0  },
             Row{1'024, 0  },
             Row{1'025, 2  },
             Row{1'503, 480}
    }) {
        SCOPED_TRACE(row.frames);
        // The frame count is part of the name, so a picture left by one row can't be mistaken for
        // the next row's.
        const Recording r = audioRecord(QStringLiteral("clip %1.wav").arg(row.frames));
        writeClip(ownFile(r.fileName), tone(row.frames, 1'000.0));
        EXPECT_EQ(Thumbnailer::render(r), row.width > 0);
        // QImage is null when the file can't be loaded, so this also covers a picture that was
        // never written.
        const QImage png(r.thumbnailURL());
        EXPECT_EQ(png.isNull(), row.width == 0);
        if (!png.isNull()) {
            EXPECT_EQ(png.width(), row.width);
            EXPECT_EQ(png.height(), Thumbnailer::kHeight);
        }
    }
}

TEST(Thumbnailer, ToneLightsItsRowAndSilenceIsTheFirstColour) {
    app();
    // 1 kHz is bin 21.3 of 46.875 Hz; rows show bin floor(r * 170 / 150): rows 19 and 20.
    const Recording toneClip = audioRecord(QStringLiteral("tone.wav"));
    auto samples = tone(48'000, 1'000.0, 0.5);
    const auto hiss = noise(samples.size(), 0.01);
    for (size_t i = 0; i < samples.size(); ++i) {
        // The hiss is far below the tone's 0.5, so the tone still has to be the brightest row.
        samples[i] += hiss[i];
    }
    writeClip(ownFile(toneClip.fileName), samples);
    ASSERT_TRUE(Thumbnailer::render(toneClip));
    const QImage picture(toneClip.thumbnailURL());
    ASSERT_EQ(picture.width(), 480);
    // First, inner and last column: a block read from the wrong place near either end would show
    // here. Row 19 shows bin 21 (19 * 170 / 150 = 21.5) and row 20 bin 22 (22.7), the two bins
    // around 21.3.
    for (int x : {0, 200, 479}) {
        const int row = brightestRow(picture, x);
        EXPECT_TRUE(row == 19 || row == 20) << "column " << x << " row " << row;
    }

    const Recording silent = audioRecord(QStringLiteral("silent.wav"));
    writeClip(ownFile(silent.fileName), std::vector<float>(20'000, 0.0f));
    ASSERT_TRUE(Thumbnailer::render(silent));
    const QImage flat(silent.thumbnailURL());
    // Silence has the same level everywhere, so there is no contrast to stretch; the whole picture
    // must stay at the lowest colour. The steps of 7 and 13 sample it without visiting every
    // pixel.
    for (int y = 0; y < flat.height(); y += 7) {
        for (int x = 0; x < flat.width(); x += 13) {
            ASSERT_EQ(flat.pixel(x, y), WaterfallBuffer::palette()[0]) << x << "," << y;
        }
    }
}

QString writeBand(const QString& name, IQFormat format, const std::vector<float>& iq) {
    const QString path = ownFile(name);
    QByteArray bytes;
    for (float v : iq) {
        if (format == IQFormat::cf32) {
            bytes.append(reinterpret_cast<const char*>(&v), 4);
        } else {
            // Through int16 first, so that a negative value keeps its two's complement bits: -1.0
            // becomes -32,767 and is stored as 32,769.
            put16(bytes, static_cast<std::uint16_t>(static_cast<std::int16_t>(v * 32767.0f)));
        }
    }
    writeFile(path, bytes);
    return path;
}

TEST(Thumbnailer, BandCentreIsRow75) {
    app();
    // A steady carrier at the centre: DC in every block.
    std::vector<float> iq(2 * 20'000);
    const auto hiss = noise(iq.size(), 0.01);
    for (size_t i = 0; i < iq.size(); i += 2) {
        iq[i] = 0.5f + hiss[i];
        iq[i + 1] = hiss[i + 1];
    }
    Recording r = audioRecord(QStringLiteral("carrier.sigmf-data"));
    r.kind = Recording::Kind::band;
    r.iqFormat = IQFormat::ci16;
    r.sampleRate = 2'400'000;
    writeBand(r.fileName, IQFormat::ci16, iq);
    ASSERT_TRUE(Thumbnailer::render(r));
    const QImage picture(r.thumbnailURL());
    ASSERT_EQ(picture.width(), 480);
    for (int x : {0, 479}) {
        EXPECT_EQ(brightestRow(picture, x), 75) << "column " << x;
    }
}

TEST(Thumbnailer, FloatFilesWithNaNAndInfinityStillDraw) {
    app();
    std::vector<float> iq(2 * 4'000, 0.1f);
    for (size_t i = 0; i < iq.size(); i += 5) {
        iq[i] = std::numeric_limits<float>::quiet_NaN();
    }
    for (size_t i = 3; i < iq.size(); i += 11) {
        iq[i] = std::numeric_limits<float>::infinity();
    }
    for (size_t i = 7; i < iq.size(); i += 13) {
        iq[i] = 3e38f;  // finite, but its square is not
    }
    Recording r = audioRecord(QStringLiteral("floats.cf32"));
    r.kind = Recording::Kind::band;
    r.iqFormat = IQFormat::cf32;
    writeBand(r.fileName, IQFormat::cf32, iq);
    ASSERT_TRUE(Thumbnailer::render(r));
    // Only the width is checked: 4,000 pairs are enough for all 480 columns, whatever their
    // colours.
    EXPECT_EQ(QImage(r.thumbnailURL()).width(), 480);
}

TEST(Thumbnailer, NonFiniteLevelsCountAsTheLowest) {
    Thumbnailer::Columns columns;
    columns.count = 4;
    columns.levels.assign(4 * Thumbnailer::kHeight, -50.0f);
    // Levels are stored column by column, from the bottom row up: the first four are the lowest
    // four pixels of column 0.
    columns.levels[0] = std::numeric_limits<float>::quiet_NaN();
    columns.levels[1] = std::numeric_limits<float>::infinity();
    columns.levels[2] = -std::numeric_limits<float>::infinity();
    columns.levels[3] = 10.0f;  // one loud level
    const QImage picture = Thumbnailer::image(columns);
    ASSERT_EQ(picture.width(), 4);
    const auto& palette = WaterfallBuffer::palette();
    const int bottom = Thumbnailer::kHeight - 1;
    for (int j : {0, 1, 2}) {
        // Positive infinity must be drawn as the lowest level too, not as the loudest.
        EXPECT_EQ(picture.pixel(0, bottom - j), palette[0]) << "level " << j;
    }
    // The one loud level still reaches the top colour, so the infinity beside it has not stretched
    // the scale.
    EXPECT_EQ(picture.pixel(0, bottom - 3), palette[255]);

    // Without a single finite level there is no range to scale by; the picture must still come
    // out, in the first colour.
    Thumbnailer::Columns allNaN;
    allNaN.count = 1;
    allNaN.levels.assign(Thumbnailer::kHeight, std::numeric_limits<float>::quiet_NaN());
    const QImage blank = Thumbnailer::image(allNaN);
    EXPECT_EQ(blank.pixel(0, 0), palette[0]);
}

TEST(Thumbnailer, FileShorterThanAtTheStartEndsWithTheLastWholeBlock) {
    app();
    const QString path = writeBand(QStringLiteral("short.cs16"), IQFormat::ci16,
                                   std::vector<float>(2 * 60'000, 0.25f));
    IQSource source;
    source.url = path;
    source.format = IQFormat::ci16;
    // Measured when the file was four times as long: hop 497 pairs; blocks that start past
    // 60,000 - 1,024 pairs are gone.
    const auto columns = Thumbnailer::bandColumns(source, 240'000);
    // Whole-number division: 58,976 / 497 = 118, and the block at 0 makes 119 columns. The next
    // would start at 59,143 and run past the end.
    EXPECT_EQ(columns.count, (60'000 - 1'024) / 497 + 1);
    EXPECT_EQ(columns.levels.size(), static_cast<size_t>(columns.count) * Thumbnailer::kHeight);
}

TEST(Thumbnailer, UnreadableFileDrawsNothingAndKeepsAnOlderPicture) {
    app();
    const Recording r = audioRecord(QStringLiteral("not a clip.wav"));
    writeFile(ownFile(r.fileName), QByteArray("this is not audio"));
    // Stands in for an earlier picture; its bytes need not be an image, as they are only compared.
    // A render that opened its target before reading the clip would destroy them.
    writeFile(r.thumbnailURL(), QByteArray("older"));
    EXPECT_FALSE(Thumbnailer::render(r));
    EXPECT_EQ(readFile(r.thumbnailURL()), QByteArray("older"));
}

// The store draws thumbnails in the background, several at once, and announces each on the main
// thread.
TEST(Thumbnailer, LibraryDrawsEachAddedClipInTheBackground) {
    app();
    testsupport::TempDir dir;
    auto library =
        std::make_unique<Library>(QString::fromStdString(dir.file("library.json")), true);
    // Filled by the slot and read by waitUntil, both on the main thread, so it needs no lock.
    QSet<QUuid> announced;
    QObject::connect(library.get(), &Library::thumbnailChanged,
                     [&](const QUuid& id) { announced.insert(id); });
    std::vector<Recording> added;
    for (int i = 0; i < 12; ++i) {
        Recording r = audioRecord(QStringLiteral("pool %1.wav").arg(i));
        writeClip(ownFile(r.fileName), tone(24'000, 300.0 + 100.0 * i));
        library->add(r);
        added.push_back(r);
    }
    Recording tooShort = audioRecord(QStringLiteral("pool short.wav"));
    writeClip(ownFile(tooShort.fileName), tone(500, 300.0));
    library->add(tooShort);
    // 12 clips and the short one: a clip too short for a picture is announced as well, so nobody
    // waits for it in vain.
    ASSERT_TRUE(waitUntil([&] { return announced.size() == 13; }));
    for (const Recording& r : added) {
        EXPECT_EQ(QImage(r.thumbnailURL()).width(), 480) << r.fileName.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(tooShort.thumbnailURL()));

    // A store that goes while its thumbnails are drawn hears nothing more, and nothing breaks.
    for (int i = 0; i < 6; ++i) {
        Recording r = audioRecord(QStringLiteral("late %1.wav").arg(i));
        writeClip(ownFile(r.fileName), tone(48'000, 500.0));
        library->add(r);
    }
    // Destroyed with drawing possibly still under way. It must also go before `announced`, which
    // the slot holds by reference and which, being declared later, would otherwise be destroyed
    // first.
    library.reset();
    // The condition is never true, so this simply gives late announcements 0.3 s to arrive; the
    // result doesn't matter.
    waitUntil([] { return false; }, 0.3);
}

}  // namespace
