// SPDX-License-Identifier: MIT
#include "ui/scanner/scanner_text_cache.h"

#include <QFontMetricsF>
#include <QPainter>

// Looks up a text already laid out for a font, building and storing the entry on a miss. Both
// width() and draw() come through here, so measuring a text also prepares it for drawing. Use the
// returned reference before the next call: a later insert can move the entries, and a full table
// is cleared first.
ScannerTextCache::Entry& ScannerTextCache::entry(const QFont& font, const QString& text) {
    const QPair<const QFont*, QString> key(&font, text);
    auto it = m_entries.find(key);
    if (it == m_entries.end()) {
        if (m_entries.size() >= kMaxEntries) {
            m_entries.clear();
        }
        Entry e;
        e.text.setText(text);
        e.text.setTextFormat(Qt::PlainText);
        e.text.prepare(QTransform(), font);
        const QFontMetricsF fm(font);
        e.width = fm.horizontalAdvance(text);
        e.height = fm.height();
        it = m_entries.insert(key, std::move(e));
    }
    return *it;
}

double ScannerTextCache::width(const QFont& font, const QString& text) {
    return entry(font, text).width;
}

void ScannerTextCache::draw(QPainter& painter, const QRectF& rect, const QString& text,
                            const QFont& font, const QColor& color, Qt::Alignment align) {
    if (text.isEmpty()) {
        return;
    }
    const Entry& e = entry(font, text);
    const double x = (align & Qt::AlignRight) ? rect.right() - e.width : rect.left();
    const double y = rect.top() + (rect.height() - e.height) / 2;
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    // Intersecting keeps a clip the caller has set.
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.drawStaticText(QPointF(x, y), e.text);
    painter.restore();
}
