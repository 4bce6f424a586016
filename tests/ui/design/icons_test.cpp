// SPDX-License-Identifier: MIT
#include "ui/design/icons.h"

#include <cstdlib>

#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QSvgRenderer>
#include <gtest/gtest.h>

#include "ui/design/symbol_table.h"
#include "ui_test_app.h"

namespace {

// Every symbol name the screens use. Kept as its own list (not read back from the table) so a
// name dropped from the table shows up here.
const char* const kUsedSymbols[] = {
    "airplane",
    "antenna.radiowaves.left.and.right",
    "antenna.radiowaves.left.and.right.slash",
    "arrow.clockwise",
    "arrow.left.and.line.vertical.and.arrow.right",
    "arrow.right.and.line.vertical.and.arrow.left",
    "arrow.triangle.2.circlepath",
    "arrow.up.and.down",
    "arrow.up.left.and.arrow.down.right",
    "bell",
    "bell.fill",
    "bolt.slash",
    "cable.connector",
    "cable.connector.slash",
    "calendar.badge.clock",
    "camera",
    "chart.bar.xaxis",
    "checkmark.circle",
    "checkmark.circle.fill",
    "chevron.down",
    "chevron.left",
    "chevron.right",
    "circle",
    "clock",
    "dial.medium",
    "doc.text.magnifyingglass",
    "dot.radiowaves.left.and.right",
    "dot.radiowaves.up.forward",
    "ear",
    "exclamationmark.circle",
    "exclamationmark.circle.fill",
    "exclamationmark.triangle",
    "exclamationmark.triangle.fill",
    "ferry",
    "folder",
    "gearshape",
    "globe.europe.africa",
    "hand.point.left",
    "headphones",
    "info.circle",
    "keyboard",
    "largecircle.fill.circle",
    "lightbulb",
    "list.bullet",
    "magnifyingglass",
    "map.fill",
    "minus",
    "minus.magnifyingglass",
    "network",
    "paperplane.fill",
    "pause.circle",
    "pause.fill",
    "person.2.wave.2",
    "person.wave.2",
    "person.wave.2.fill",
    "play.circle",
    "play.circle.fill",
    "play.fill",
    "plus",
    "plus.circle",
    "plus.magnifyingglass",
    "radio",
    "record.circle",
    "record.circle.fill",
    "repeat",
    "ruler",
    "slider.vertical.3",
    "speaker.fill",
    "speaker.slash",
    "speaker.slash.fill",
    "speaker.wave.1",
    "speaker.wave.2.fill",
    "speaker.wave.3.fill",
    "square.and.arrow.down",
    "square.and.arrow.up",
    "square.grid.2x2",
    "square.stack.3d.down.right",
    "star",
    "star.fill",
    "stop.circle.fill",
    "stop.fill",
    "text.bubble",
    "trash",
    "waveform",
    "waveform.badge.plus",
    "waveform.path.ecg",
    "wifi.exclamationmark",
    "xmark",
    "xmark.circle.fill",
};

// Share of pixels with any coverage, and the colour of the most opaque one.
struct Ink {
    // A count of pixels, not a fraction, so it grows with the image: the same glyph at twice the
    // scale covers about four times as many. The colour beside it stays invalid when the image is
    // fully transparent.
    int covered = 0;
    QColor strongest;
};

Ink inkOf(const QImage& image) {
    Ink ink;
    int bestAlpha = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Alpha runs to 255, so a cutoff of 12 ignores the faintest antialiased fringe and
            // counts only pixels with visible ink.
            if (c.alpha() > 12) {
                ++ink.covered;
            }
            // Strictly greater, so among equally opaque pixels the first in row order wins. The
            // most opaque pixel lies inside the shape, where the colour is least affected by
            // antialiasing.
            if (c.alpha() > bestAlpha) {
                bestAlpha = c.alpha();
                ink.strongest = c;
            }
        }
    }
    return ink;
}

}  // namespace

TEST(Icons, EverySymbolTheScreensUseResolvesToAValidGlyph) {
    uiTestApp();
    // A fixed total, so adding or removing a symbol means changing the list, this number and the
    // table together.
    EXPECT_EQ(std::size(kUsedSymbols), 89u);
    for (const char* name : kUsedSymbols) {
        SCOPED_TRACE(name);
        // Without an entry the remaining checks mean nothing, so a missing name ends the whole
        // test; the trace says which one it was.
        ASSERT_TRUE(Icons::exists(QString::fromLatin1(name)));
        const QByteArray svg = Icons::svg(QString::fromLatin1(name), Qt::red);
        ASSERT_FALSE(svg.isEmpty());
        // The placeholder must have been replaced by the requested colour; left in, it would leave
        // the choice of colour to the SVG renderer.
        EXPECT_FALSE(svg.contains("currentColor"));
        QSvgRenderer renderer(svg);
        EXPECT_TRUE(renderer.isValid());
        const QPixmap pm = Icons::pixmap(QString::fromLatin1(name), Qt::red, 20, 1.0);
        // A valid document can still draw nothing, so the pixels are counted as well: more than 10
        // of the 400 in a 20 by 20 image must carry ink.
        EXPECT_GT(inkOf(pm.toImage()).covered, 10) << "glyph draws nothing";
    }
    // Each listed name was found above and none is listed twice, so equal sizes mean the table
    // holds no symbol beyond the list.
    EXPECT_EQ(symbolTable().size(), std::size(kUsedSymbols));
}

TEST(Icons, GlyphTakesTheRequestedColourAndAlpha) {
    uiTestApp();
    struct Row {
        const char* name;
        QColor color;
    };
    const Row rows[] = {
        {"play.fill",  QColor(0x0f, 0x9d, 0x9a)}, // filled glyph
        {"headphones", QColor(0xff, 0x3b, 0x30)}, // outline glyph
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Converted to a format that is not premultiplied, so a pixel's colour channels can be
        // compared directly with the requested colour.
        const QImage image = Icons::pixmap(QString::fromLatin1(row.name), row.color, 24, 1.0)
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32);
        const QColor c = inkOf(image).strongest;
        EXPECT_GT(c.alpha(), 240);
        // rgb() leaves alpha out on both sides, so this compares the colour alone; the line before
        // has already required a nearly opaque pixel.
        EXPECT_EQ(c.rgb(), row.color.rgb());
    }
    // A translucent colour is applied as opacity: the glyph keeps its hue at lower coverage.
    QColor dim(0, 0, 0);
    // Half of 255 is 127.5, so the strongest pixel should come out near 128; the tolerance of 3
    // allows for rounding in the blend.
    dim.setAlphaF(0.5f);
    const QColor c = inkOf(Icons::pixmap(u"play.fill", dim, 24, 1.0).toImage()).strongest;
    EXPECT_NEAR(c.alpha(), 128, 3);
}

TEST(Icons, SharpAtDevicePixelRatioTwo) {
    uiTestApp();
    const QPixmap one = Icons::pixmap(u"stop.fill", Qt::black, 16, 1.0);
    const QPixmap two = Icons::pixmap(u"stop.fill", Qt::black, 16, 2.0);
    EXPECT_EQ(one.size(), QSize(16, 16));
    // The size asked for is logical: 16 at ratio 2 gives 32 device pixels each way, and the pixmap
    // must carry the ratio or it would be drawn at double size.
    EXPECT_EQ(two.size(), QSize(32, 32));
    EXPECT_EQ(two.devicePixelRatio(), 2.0);
    // Rendered, not upscaled: the 2x square has about four times the inked pixels.
    const int ink1 = inkOf(one.toImage()).covered;
    const int ink2 = inkOf(two.toImage()).covered;
    // Twice the scale in both directions gives four times the area; asking for more than three
    // leaves room for edge pixels that round differently.
    EXPECT_GT(ink2, 3 * ink1);

    // The QIcon engine renders at the scale Qt asks for, too.
    const QIcon icon = Icons::icon(u"stop.fill", {QColor(Qt::black), {}, {}});
    const QPixmap scaled = icon.pixmap(QSize(16, 16), 2.0);
    EXPECT_EQ(scaled.size(), QSize(32, 32));
    EXPECT_GT(inkOf(scaled.toImage()).covered, 3 * ink1);
}

// Onto a raster target at a plain scale the glyph comes from a kept image; it must land exactly
// where the vectors would, at every size and ratio, and a second draw from the cache must match
// the first. A QPicture replays the vector drawing for reference (it snaps in logical pixels, so
// fractional origins are only tried at ratio 1).
TEST(Icons, KeptGlyphsLandWhereTheVectorsWould) {
    uiTestApp();
    struct Row {
        const char* name;
        QRectF box;
        double dpr;
    };
    const Row rows[] = {
        {"play.fill",  {3, 2, 16, 16},         1.0},
        {"headphones", {2.3, 1.6, 14.4, 14.4}, 1.0},
        {"star.fill",  {1, 3, 12.3, 12.3},     2.0},
        {"bell",       {0, 0, 19.2, 19.2},     1.5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A logical canvas of 24 by 24 in device pixels: 24 at ratio 1, 36 at 1.5 and 48 at 2. All
        // the boxes fit inside it.
        const QSize device(int(24 * row.dpr), int(24 * row.dpr));
        // The three images must share format, size and ratio, or comparing them would mean
        // nothing. With the ratio set before painting, the same logical box serves every row.
        auto blank = [&] {
            QImage image(device, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            image.setDevicePixelRatio(row.dpr);
            return image;
        };
        QImage kept = blank();
        QImage again = blank();
        // The first pass can fill the cache and the second can draw from it. Each painter is
        // destroyed at the end of its pass, so both images are finished before they are compared.
        for (QImage* image : {&kept, &again}) {
            QPainter p(image);
            Icons::paint(p, row.box, QString::fromLatin1(row.name), Qt::black);
        }
        QPicture picture;
        {
            // The inner block ends the painter, which completes the recording; the picture must
            // not be replayed while it is still being painted on.
            QPainter p(&picture);
            Icons::paint(p, row.box, QString::fromLatin1(row.name), Qt::black);
        }
        QImage vectors = blank();
        {
            QPainter p(&vectors);
            picture.play(&p);
        }
        EXPECT_EQ(kept, again);
        const int ink = inkOf(vectors).covered;
        // Guards the comparison below: if nothing had been drawn at all, empty images would match
        // perfectly and the test would pass.
        EXPECT_GT(ink, 0);
        // Antialiased edges may differ by a shade where strokes overlap; the shape may not move.
        int differing = 0;
        for (int y = 0; y < device.height(); ++y) {
            for (int x = 0; x < device.width(); ++x) {
                // Both drawings are black, so alpha alone describes the shape. A difference counts
                // only above 64 of 255, about a quarter of full coverage.
                if (std::abs(qAlpha(kept.pixel(x, y)) - qAlpha(vectors.pixel(x, y))) > 64) {
                    ++differing;
                }
            }
        }
        // Two percent of the inked pixels, in whole numbers: 150 inked pixels allow 3 to differ,
        // and fewer than 50 allow none.
        EXPECT_LE(differing, ink / 50);
    }
}

TEST(Icons, IconStatesDrawInTheirOwnColours) {
    uiTestApp();
    const QIcon icon =
        Icons::icon(u"star.fill", {QColor(Qt::blue), QColor(Qt::gray), QColor(Qt::red)});
    // Reads back the colour an icon state really draws, by rendering it and taking its most opaque
    // pixel. The three checks tie the colours to their order in the call: normal, disabled, then
    // on.
    auto strongest = [&](QIcon::Mode mode, QIcon::State state) {
        return inkOf(icon.pixmap(QSize(20, 20), 1.0, mode, state).toImage()).strongest.rgb();
    };
    EXPECT_EQ(strongest(QIcon::Normal, QIcon::Off), QColor(Qt::blue).rgb());
    EXPECT_EQ(strongest(QIcon::Disabled, QIcon::Off), QColor(Qt::gray).rgb());
    EXPECT_EQ(strongest(QIcon::Normal, QIcon::On), QColor(Qt::red).rgb());
}

TEST(Icons, UnknownNameDrawsNothingAndLogsOnce) {
    uiTestApp();
    // A Qt message handler is a plain function pointer, so the lambda cannot capture anything; the
    // counter and the earlier handler are static so that it can reach them.
    static int warnings = 0;
    static QtMessageHandler previous = nullptr;
    previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
            if (msg.contains(QStringLiteral("no.such.symbol"))) {
                ++warnings;
                // The expected warning is counted and kept out of the log; every other message
                // goes on to the handler that was installed before.
                return;
            }
            // Null until the install call has returned and its result is stored, so a message
            // arriving in between must not be forwarded.
            if (previous) {
                previous(type, ctx, msg);
            }
        });
    QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        Icons::paint(p, QRectF(0, 0, 24, 24), u"no.such.symbol", Qt::black);
        // Repeated on purpose: with the pixmap request below, the unknown name is asked for three
        // times in all, and still a single warning is expected.
        Icons::paint(p, QRectF(0, 0, 24, 24), u"no.such.symbol", Qt::black);
    }
    EXPECT_TRUE(Icons::pixmap(u"no.such.symbol", Qt::black, 16, 1.0).isNull());
    // Put back after the last call that could warn. The check before it does not abort the test
    // when it fails, so this line is still reached.
    qInstallMessageHandler(previous);
    EXPECT_EQ(inkOf(image).covered, 0);
    EXPECT_EQ(warnings, 1);
    EXPECT_FALSE(Icons::exists(u"Play.Fill"));  // names are case-sensitive
}
