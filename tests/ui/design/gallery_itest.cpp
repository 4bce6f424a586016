// SPDX-License-Identifier: MIT
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <gtest/gtest.h>

#include "scoped_env.h"

namespace {

// Distinct colours in a sample of the image: a blank or flat render has very few.
int distinctColours(const QImage& image) {
    // Every third pixel in both directions is read, so a 1000 by 760 image gives 334 x 254 =
    // 84,836 samples. The set folds repeats, and an image with no pixels counts as 0.
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3) {
            seen.insert(image.pixel(x, y));
        }
    }
    return int(seen.size());
}

}  // namespace

TEST(Gallery, RendersEveryAppearanceAtBothScales) {
    testsupport::TempDir dir;
    QProcess gallery;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Set in a copy of the environment and passed to the child alone, so the gallery renders
    // without a display and this process keeps its own settings.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    gallery.setProcessEnvironment(env);
    gallery.start(QStringLiteral(SONDRELIX_GALLERY), {QString::fromStdString(dir.path())});
    // False after 60 seconds or when the program could not start; either way there are no images
    // worth checking, so the test stops here.
    ASSERT_TRUE(gallery.waitForFinished(60000));
    ASSERT_EQ(gallery.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(gallery.exitCode(), 0) << gallery.readAllStandardError().toStdString();

    const QDir out(QString::fromStdString(dir.path()));
    struct Row {
        const char* file;
        QSize size;
        bool dark;
        int minColours;  // the symbol sheets are one ink on one ground: fewer shades
    };
    const Row rows[] = {
        {"gallery-light@1x.png", {1000, 760},  false, 200},
        {"gallery-light@2x.png", {2000, 1520}, false, 200},
        {"gallery-dark@1x.png",  {1000, 760},  true,  200},
        {"gallery-dark@2x.png",  {2000, 1520}, true,  200},
        {"symbols-light@2x.png", {},           false, 100},
        {"symbols-dark@2x.png",  {},           true,  100},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        QImage image(out.filePath(QString::fromLatin1(row.file)));
        ASSERT_FALSE(image.isNull());
        // The symbol rows leave the size as {}, which for QSize is -1 by -1 and invalid, so their
        // dimensions go unchecked.
        if (row.size.isValid()) {
            EXPECT_EQ(image.size(), row.size);
        }
        EXPECT_GT(distinctColours(image), row.minColours) << "image looks blank";
        // The ground is the theme's window colour.
        const QColor corner = image.pixelColor(2, 2);
        // Lightness runs from 0 to 1; a corner below half must belong to a dark row, and any other
        // to a light one.
        EXPECT_EQ(corner.lightnessF() < 0.5, row.dark);
    }
    // The small pieces rendered on their own.
    for (const char* file : {"popover-light@2x.png", "popover-dark@2x.png", "typing-light@2x.png",
                             "typing-dark@2x.png"}) {
        SCOPED_TRACE(file);
        EXPECT_FALSE(QImage(out.filePath(QString::fromLatin1(file))).isNull());
    }
}
