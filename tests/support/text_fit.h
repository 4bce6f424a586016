// SPDX-License-Identifier: MIT
#pragma once

// The texts of a laid-out widget tree that a person cannot read whole: a one-line label wider than
// its box, a wrapping label shorter than its lines, a label reaching past its parent, or an elided
// label drawing an ellipsis. Only shown widgets count. For widget tests (links the widget layer).

#include <string>

#include <QFontMetricsF>
#include <QLabel>
#include <QStringList>
#include <QWidget>

#include "ui/design/labels.h"

inline QStringList cutTexts(const QWidget* root) {
    QStringList cut;
    const auto shown = [root](const QWidget* w) {
        for (const QWidget* up = w; up; up = up->parentWidget()) {
            if (up->isHidden()) {
                return false;
            }
            if (up == root) {
                return true;
            }
        }
        return true;
    };
    const auto insideParent = [](const QWidget* w) {
        return !w->parentWidget() || w->parentWidget()->rect().contains(w->geometry());
    };
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        if (!shown(label) || label->text().isEmpty() || !label->pixmap().isNull()) {
            continue;
        }
        const QRect box = label->contentsRect();
        const QFontMetricsF fm(label->font());
        const bool fits = label->wordWrap()
                              ? label->heightForWidth(label->width()) <= label->height()
                              : fm.horizontalAdvance(label->text()) <= box.width() + 0.5;
        if (!fits || !insideParent(label)) {
            cut << label->text();
        }
    }
    for (const ElidedLabel* label : root->findChildren<ElidedLabel*>()) {
        if (shown(label) && (label->displayedText() != label->text() || !insideParent(label))) {
            cut << label->text();
        }
    }
    return cut;
}

// The cut texts, one per line, for a failure message.
inline std::string cutTextsReport(const QWidget* root) {
    return cutTexts(root).join(QLatin1Char('\n')).toStdString();
}
