// SPDX-License-Identifier: MIT
#pragma once

#include <QFont>
#include <QString>

// The bundled faces: the UI font and a copy of it whose digits all have one width, so numbers
// that change do not make the text around them jitter.
inline constexpr const char* kSansFamily = "Sondrelix Sans";
inline constexpr const char* kNumbersFamily = "Sondrelix Numbers";

// Registers the bundled fonts (once; later calls do nothing). Needs a QGuiApplication. Returns
// false when a font file could not be loaded; the tokens then fall back to the desktop's fonts.
bool registerBundledFonts();

// A font of the bundled family at a pixel size. `numbers` picks the equal-width-digit face.
QFont designFont(double pixelSize, QFont::Weight weight = QFont::Normal, bool numbers = false);

// The type scale. Sizes are points (device-independent pixels). Each font is built once, on
// first use, and shared; registerBundledFonts() runs first so the bundled faces are found.
namespace TypeScale {
const QFont& display();        // 44 regular, equal-width digits
const QFont& displayFine();    // 22 regular, equal-width digits
const QFont& title();          // 20 semibold: sheet titles
const QFont& headline();       // 15 semibold: section titles
const QFont& body();           // 13: running text
const QFont& bodyStrong();     // 13 semibold: row titles
const QFont& callout();        // 12: explanations and subtitles
const QFont& caption();        // 11: labels, chips, badges
const QFont& captionStrong();  // 11 semibold
const QFont& micro();          // 10 medium: the smallest labels
const QFont& number();         // 13 semibold, equal-width digits: numeric read-outs
}  // namespace TypeScale

// Desktop text styles the shared views name, mapped onto the bundled face.
namespace TextStyle {
const QFont& title2();    // 17 semibold: screen titles
const QFont& headline();  // 13 semibold: popover titles
const QFont& callout();   // 12: popover text
}  // namespace TextStyle
