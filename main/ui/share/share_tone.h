// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QLabel>

#include "core/share/share_status.h"
#include "ui/design/theme.h"

// The colour of a status tone: amber for what needs the user, teal while sharing, dim when off.
inline QColor toneColor(const Theme& theme, ShareStatus::Tone tone) {
    switch (tone) {
        case ShareStatus::Tone::attention:
            return theme.amber;
        case ShareStatus::Tone::on:
            return theme.teal;
        case ShareStatus::Tone::off:
            return theme.textDim;
    }
    return theme.textDim;
}

// A label's text colour, set on its own palette (the owner sets it again after a theme swap).
inline void setTextColor(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}
