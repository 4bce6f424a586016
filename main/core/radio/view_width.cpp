// SPDX-License-Identifier: MIT
#include "core/radio/view_width.h"

// Gives each capture width its sample rate and label, and finds the width for a rate by trying
// captureRate() on each one.
double captureRate(ViewWidth width) {
    switch (width) {
        case ViewWidth::narrow:
            return 2'400'000.0;
        case ViewWidth::wide:
            return 5'760'000.0;
        case ViewWidth::widest:
            return 7'680'000.0;
        case ViewWidth::full:
            return 12'000'000.0;
    }
    // Reached only by a value outside the enumerators, such as a cast integer; it gets the
    // narrowest rate.
    return 2'400'000.0;
}

QString label(ViewWidth width) {
    switch (width) {
        case ViewWidth::narrow:
            return QStringLiteral("2.4 MHz");
        case ViewWidth::wide:
            return QStringLiteral("5.8 MHz");
        case ViewWidth::widest:
            return QStringLiteral("7.7 MHz");
        case ViewWidth::full:
            return QStringLiteral("12 MHz");
    }
    return {};
}

std::optional<ViewWidth> viewWidthFromRate(double rate) {
    for (ViewWidth width : kAllViewWidths) {
        // The rates are whole numbers that a double holds exactly, so equality works; the label's
        // rounded 5'800'000 matches nothing.
        if (captureRate(width) == rate) {
            return width;
        }
    }
    return std::nullopt;
}
