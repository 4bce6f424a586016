// SPDX-License-Identifier: MIT
#include "ui/design/type_scale.h"

#include <mutex>

#include <QFontDatabase>
#include <QGuiApplication>
#include <QLoggingCategory>

#include "ui/design/design_system.h"

// A static library drops an unreferenced resource initialiser, so it is pulled in by name. The
// macro must be used outside any namespace.
static void initDesignResources() {
    Q_INIT_RESOURCE(design);
}

namespace {

Q_LOGGING_CATEGORY(lcFonts, "sondrelix.fonts")

const char* const kFontFiles[] = {
    ":/sondrelix/fonts/SondrelixSans-Light.otf",
    ":/sondrelix/fonts/SondrelixSans-Regular.otf",
    ":/sondrelix/fonts/SondrelixSans-Medium.otf",
    ":/sondrelix/fonts/SondrelixSans-SemiBold.otf",
    ":/sondrelix/fonts/SondrelixNumbers-Light.otf",
    ":/sondrelix/fonts/SondrelixNumbers-Regular.otf",
    ":/sondrelix/fonts/SondrelixNumbers-Medium.otf",
    ":/sondrelix/fonts/SondrelixNumbers-SemiBold.otf",
};

}  // namespace

void ensureDesignResources() {
    static std::once_flag once;
    // This flag is separate from the one in registerBundledFonts(), which calls this function from
    // inside its own call_once; sharing one flag would deadlock.
    std::call_once(once, [] { initDesignResources(); });
}

bool registerBundledFonts() {
    static std::once_flag once;
    static bool ok = false;
    // Tested before call_once, so a call made too early does not use up the only attempt; a later
    // call, once the application exists, still registers the fonts.
    if (QGuiApplication::instance() == nullptr) {
        return false;
    }
    std::call_once(once, [] {
        ensureDesignResources();
        ok = true;
        for (const char* file : kFontFiles) {
            // A negative id means the file could not be loaded. The loop goes on, so one bad file
            // does not keep the other faces from being registered.
            if (QFontDatabase::addApplicationFont(QString::fromLatin1(file)) < 0) {
                qCWarning(lcFonts) << "cannot load bundled font" << file;
                ok = false;
            }
        }
    });
    // Later calls return the result recorded by the first registration, so a failure stays
    // reported and is not retried.
    return ok;
}

QFont designFont(double pixelSize, QFont::Weight weight, bool numbers) {
    registerBundledFonts();
    QFont font;
    if (numbers) {
        // The order matters: the equal-width digits come first, and the UI face is the fallback
        // when that family is not found.
        font.setFamilies({QString::fromLatin1(kNumbersFamily), QString::fromLatin1(kSansFamily)});
    } else {
        font.setFamilies({QString::fromLatin1(kSansFamily)});
    }
    // setPixelSize() takes whole pixels, so a fractional size is rounded: 12.6 becomes 13.
    font.setPixelSize(qRound(pixelSize));
    font.setWeight(weight);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

namespace TypeScale {

// Each token becomes a function with its own static font, so the reference it returns stays valid
// and repeated calls build nothing.
#define SONDRELIX_FONT_TOKEN(name, px, weight, numbers)            \
    const QFont& name() {                                          \
        static const QFont font = designFont(px, weight, numbers); \
        return font;                                               \
    }

SONDRELIX_FONT_TOKEN(display, 44, QFont::Normal, true)
SONDRELIX_FONT_TOKEN(displayFine, 22, QFont::Normal, true)
SONDRELIX_FONT_TOKEN(title, 20, QFont::DemiBold, false)
SONDRELIX_FONT_TOKEN(headline, 15, QFont::DemiBold, false)
SONDRELIX_FONT_TOKEN(body, 13, QFont::Normal, false)
SONDRELIX_FONT_TOKEN(bodyStrong, 13, QFont::DemiBold, false)
SONDRELIX_FONT_TOKEN(callout, 12, QFont::Normal, false)
SONDRELIX_FONT_TOKEN(caption, 11, QFont::Normal, false)
SONDRELIX_FONT_TOKEN(captionStrong, 11, QFont::DemiBold, false)
SONDRELIX_FONT_TOKEN(micro, 10, QFont::Medium, false)
SONDRELIX_FONT_TOKEN(number, 13, QFont::DemiBold, true)

}  // namespace TypeScale

namespace TextStyle {

// The names repeat some of TypeScale's but are separate fonts: headline is 13 pixels here and 15
// there, so the namespace decides the size.
SONDRELIX_FONT_TOKEN(title2, 17, QFont::DemiBold, false)
SONDRELIX_FONT_TOKEN(headline, 13, QFont::DemiBold, false)
SONDRELIX_FONT_TOKEN(callout, 12, QFont::Normal, false)

}  // namespace TextStyle

#undef SONDRELIX_FONT_TOKEN
