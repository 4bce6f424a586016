// SPDX-License-Identifier: MIT
#include "ui/design/segmented_picker.h"

#include <cmath>
#include <numeric>

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "ui/design/paint_util.h"
#include "ui/design/theme.h"
#include "ui/design/type_scale.h"

namespace {
// Lays out fixed-width segments measured once from their titles, and uses the same rectangles for
// painting and for finding the pressed segment. Mouse and keys both go through pick(), which
// emits, while setCurrent() changes the choice silently.
constexpr double kHeight = 24;
constexpr double kPad = 12;
constexpr double kInset = 2;
}  // namespace

SegmentedPicker::SegmentedPicker(const QStringList& titles, QWidget* parent)
    : QWidget(parent), m_titles(titles) {
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    const QFontMetricsF metrics(TypeScale::body());
    for (const QString& title : m_titles) {
        // A title 30.2 wide is rounded up to 31 and padded on both sides, giving a segment of 55.
        m_widths.push_back(std::ceil(metrics.horizontalAdvance(title)) + 2 * kPad);
    }
}

void SegmentedPicker::setCurrent(int index) {
    // An index out of range is ignored, so the current choice stays as it was.
    if (index != m_current && index >= 0 && index < m_titles.size()) {
        m_current = index;
        update();
    }
}

QRectF SegmentedPicker::segmentRect(int index) const {
    double x = kInset;
    for (int i = 0; i < index; ++i) {
        x += m_widths[static_cast<size_t>(i)];
    }
    // With widths 55 and 40, segment 1 starts at 2 + 55 = 57 and is 20 high.
    return {x, kInset, m_widths[static_cast<size_t>(index)], kHeight - 2 * kInset};
}

QSize SegmentedPicker::sizeHint() const {
    // The start value is a double, so the widths add up without being truncated: 4 + 55 + 40 = 99.
    const double w = std::accumulate(m_widths.begin(), m_widths.end(), 2 * kInset);
    return {static_cast<int>(std::ceil(w)), static_cast<int>(kHeight)};
}

void SegmentedPicker::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = themeFor(this);
    const QRectF all(0, 0, sizeHint().width(), kHeight);
    paintRoundedPanel(p, all, 7, theme.fill, theme.stroke);
    for (int i = 0; i < m_titles.size(); ++i) {
        const QRectF seg = segmentRect(i);
        // Separators touching the raised segment are left out: with segment 1 of four chosen, only
        // segment 3 draws one at its left edge.
        if (i == m_current) {
            paintRoundedPanel(p, seg, 5, buttonFace(theme), theme.stroke);
        } else if (i > 0 && i != m_current + 1) {
            p.setPen(QPen(theme.stroke, 1));
            p.drawLine(QPointF(seg.left(), seg.top() + 5), QPointF(seg.left(), seg.bottom() - 5));
        }
        paintTextLine(p, seg, m_titles[i], TypeScale::body(),
                      i == m_current ? theme.textPrimary : theme.textDim, Qt::AlignCenter);
    }
    if (hasFocus()) {
        paintFocusRing(p, segmentRect(m_current), 5, theme.teal);
    }
}

void SegmentedPicker::mousePressEvent(QMouseEvent* event) {
    for (int i = 0; i < m_titles.size(); ++i) {
        // Edges count as inside, so a press exactly on a shared edge goes to the left segment.
        if (segmentRect(i).contains(event->position())) {
            pick(i);
            return;
        }
    }
}

void SegmentedPicker::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Left && m_current > 0) {
        pick(m_current - 1);
    } else if (event->key() == Qt::Key_Right && m_current + 1 < m_titles.size()) {
        pick(m_current + 1);
    } else {
        QWidget::keyPressEvent(event);
    }
}

void SegmentedPicker::pick(int index) {
    if (index == m_current) {
        return;
    }
    // Stored before the signal, so a slot that passes the index back to setCurrent() changes
    // nothing.
    m_current = index;
    update();
    Q_EMIT picked(index);
}
