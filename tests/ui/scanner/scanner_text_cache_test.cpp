// SPDX-License-Identifier: MIT
// Text drawn from the cache lands on the same pixels as QPainter::drawText in a rectangle, and
// its width is the font's advance.
#include "ui/scanner/scanner_text_cache.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "../design/ui_test_app.h"
#include "ui/design/paint_util.h"
#include "ui/design/type_scale.h"

// Paints each line of text twice, once with paintTextLine as the reference and once through
// ScannerTextCache, then requires the two images to be identical pixel for pixel. Every row runs
// at a device pixel ratio of 1 and of 2, and the cached width is compared with the font metrics
// each time.
TEST(ScannerTextCache, DrawsWhereDrawTextDraws) {
    uiTestApp();
    const QFont font = designFont(14, QFont::DemiBold, true);
    const QFont small = designFont(11);
    // One cache serves both ratios, so text first drawn at 1 is requested again at 2 and must come
    // out right there too.
    ScannerTextCache cache;
    struct Row {
        const char* name;
        const QFont* font;
        QRectF rect;
        QString text;
        Qt::Alignment align;
    };
    const Row rows[] = {
        {"left, fractional rect", &font,  QRectF(10.5, 3.25, 300, 17), QStringLiteral("446.03125"),
         Qt::AlignLeft | Qt::AlignVCenter },
        {"right aligned",         &small, QRectF(20,   30,   120, 16), QStringLiteral("3 days ago"),
         Qt::AlignRight | Qt::AlignVCenter},
        {"cut at a short rect",   &font,  QRectF(4,    60,   80,  9),  QStringLiteral("Voice FM <b>"),
         Qt::AlignLeft | Qt::AlignVCenter },
    };
    for (double dpr : {1.0, 2.0}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << row.name << " at " << dpr);
            // The size is in device pixels, 640 by 160 at a ratio of 2. Setting the ratio
            // afterwards keeps the painter in logical units, so the same rectangles fit both runs.
            QImage expected(QSize(320, 80) * dpr, QImage::Format_ARGB32_Premultiplied);
            expected.setDevicePixelRatio(dpr);
            expected.fill(Qt::white);
            // Copied after the fill, so both images start with the same ratio and white
            // background.
            QImage actual = expected;
            {
                // The inner scope ends the painter before the images are compared.
                QPainter p(&expected);
                paintTextLine(p, row.rect, row.text, *row.font, Qt::black, row.align);
            }
            {
                QPainter p(&actual);
                cache.draw(p, row.rect, row.text, *row.font, Qt::black, row.align);
            }
            EXPECT_TRUE(actual == expected);
            EXPECT_DOUBLE_EQ(cache.width(*row.font, row.text),
                             QFontMetricsF(*row.font).horizontalAdvance(row.text));
        }
    }
}
