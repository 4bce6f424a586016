// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QPair>
#include <QRectF>
#include <QStaticText>
#include <QString>

class QPainter;

// Single lines of plain text laid out once and drawn many times. A list repaints the same few
// hundred texts (frequencies, band and mode names, "3 active") on every refresh; shaping each
// again was a third of a row's paint. Fonts are told apart by address, so they must outlive the
// cache (the painting code's static fonts do). Holds at most kMaxEntries texts; when full it
// starts over.
class ScannerTextCache {
public:
    static constexpr qsizetype kMaxEntries = 4096;

    // The advance of the text, as QFontMetricsF::horizontalAdvance gives it.
    double width(const QFont& font, const QString& text);
    // Draws the text in `rect` as QPainter::drawText with a single line would: aligned left or
    // right (else at the left), centred vertically.
    void draw(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
              const QColor& color, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);

private:
    struct Entry {
        QStaticText text;
        double width = 0;
        double height = 0;
    };
    Entry& entry(const QFont& font, const QString& text);

    QHash<QPair<const QFont*, QString>, Entry> m_entries;
};
