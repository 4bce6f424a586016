// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <cmath>

#include <QColor>
#include <QWidget>

// A fixed-size stand-in for the content of a card or a scroll container.
inline QWidget* block(int w, int h) {
    auto* widget = new QWidget;
    widget->setFixedSize(w, h);
    return widget;
}

// WCAG 2 relative luminance of an opaque sRGB colour.
inline double relativeLuminance(const QColor& c) {
    auto channel = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// WCAG 2 contrast ratio of two opaque colours, 1 to 21.
inline double contrastRatio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
