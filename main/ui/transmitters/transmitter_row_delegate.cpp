// SPDX-License-Identifier: MIT
#include "ui/transmitters/transmitter_row_delegate.h"

#include <utility>

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include "ui/activity/activity_paint.h"
#include "ui/activity/activity_rules.h"
#include "ui/design/audit_text.h"
#include "ui/design/paint_util.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"
#include "ui/transmitters/transmitter_list_model.h"

// Paints the rows of the list model and turns a left press and release into a selection request.
// Painting reads the model and the clock directly, so the on-air mark and the time since a
// transmitter was heard are as fresh as the last repaint. A click takes two paths: editorEvent
// notes the press with its transmitter's id and rectangle, and an event filter on the view's
// viewport judges the release. The two share m_press, which is empty when no click is under way.
TransmitterRowDelegate::TransmitterRowDelegate(const TransmitterListModel* model, WallClock clock,
                                               QObject* parent)
    : QStyledItemDelegate(parent), m_model(model), m_clock(std::move(clock)) {}

QSize TransmitterRowDelegate::sizeHint(const QStyleOptionViewItem& /*option*/,
                                       const QModelIndex& /*index*/) const {
    // The gap is part of the item's height but not of the painted row: 46 and 4 make items of 50.
    return {300, kRowHeight + kRowGap};
}

bool TransmitterRowDelegate::showsOnAir(int row) const {
    return m_scanning && heardWithinOnAir(m_model->row(row).t.lastHeard, m_clock());
}

void TransmitterRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    const Theme& theme = themeFor(option.widget);
    const QColor ink = primaryInk(theme);
    const TransmitterListRow& r = m_model->row(index.row());
    const Timestamp now = m_clock();
    const bool onAir = showsOnAir(index.row());
    const QColor band = theme.color(r.t.presetID);
    const QString callsText = r.callsText();
    QPainter& p = *painter;
    // The view paints its rows with one painter, so pen, brush and render hints are put back at
    // the end.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF row(option.rect.left(), option.rect.top(), option.rect.width(), kRowHeight);
    // The highlight wins over the hover tint; the focus ring below can come on top of either.
    if (m_model->isHighlighted(index.row())) {
        paintRoundedPanel(p, row, Radius::medium, withOpacity(theme.accent, 0.18), Qt::transparent);
    } else if (option.state & QStyle::State_MouseOver) {
        paintRoundedPanel(p, row, Radius::medium, withOpacity(ink, 0.05), Qt::transparent);
    }
    if (option.state & QStyle::State_HasFocus) {
        // The ring is inset by 2 and its corner radius lessened by 2, so that its corners follow
        // the panel's.
        paintFocusRing(p, row.adjusted(2, 2, -2, -2), Radius::medium - 2, theme.accent);
    }
    const QRectF in = row.adjusted(10, 7, -10, -7);
    // The badge is centred on the row's height: in a row of 46 it runs from 8 to 38.
    const QRectF badge(in.left(), in.center().y() - 15, 30, 30);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(band, 0.14));
    p.drawEllipse(badge);
    paintTextLine(p, badge, r.t.tag, designFont(13, QFont::DemiBold), band, Qt::AlignCenter);
    if (onAir) {
        p.setPen(Qt::NoPen);
        p.setBrush(theme.green);
        // The dot of 8 overhangs the badge by 2 at the top and at the right, at the corner of the
        // badge's square.
        p.drawEllipse(QRectF(badge.right() - 8 + 2, badge.top() - 2, 8, 8));
    }

    const QFont& caption = TypeScale::caption();
    const QFont calls = designFont(11, QFont::DemiBold, true);
    const QString heard = onAir ? QStringLiteral("on air") : agoText(r.t.lastHeard, now);
    // The wider of the two trailing texts sets the column's width for both lines, with 2 to spare.
    // It is measured per row, so the counts are not cut and the name gets what is left.
    const double trailingW = std::max(QFontMetricsF(calls).horizontalAdvance(callsText),
                                      QFontMetricsF(caption).horizontalAdvance(heard))
                             + 2;
    const QRectF trailing(in.right() - trailingW, in.top(), trailingW, in.height());
    const double lineH = in.height() / 2;
    paintTextLine(p, QRectF(trailing.left(), in.top(), trailingW, lineH), callsText, calls,
                  theme.textPrimary, Qt::AlignRight | Qt::AlignVCenter);
    paintTextLine(p, QRectF(trailing.left(), in.top() + lineH, trailingW, lineH), heard, caption,
                  onAir ? theme.teal : theme.textFaint, Qt::AlignRight | Qt::AlignVCenter);

    const double left = badge.right() + Space::s;
    // In a very narrow row the trailing column can reach past the badge; the width then stops at 0
    // instead of going negative.
    const double w = std::max(0.0, trailing.left() - Space::xs - left);
    const QFont name = designFont(13, QFont::DemiBold, true);
    // A row keeps one line each for a name of any length and for its description, the counts
    // staying at the trailing edge: the lines are cut at their ends, the pane shows them whole.
    paintTextLine(p, QRectF(left, in.top(), w, lineH),
                  elideText(QFontMetricsF(name), r.nameLine(), Qt::ElideRight, w, MayElide::yes),
                  name, theme.textPrimary);
    paintTextLine(
        p, QRectF(left, in.top() + lineH, w, lineH),
        elideText(QFontMetricsF(caption), r.descriptionLine(), Qt::ElideRight, w, MayElide::yes),
        caption, theme.textDim);
    p.restore();
}

bool TransmitterRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* /*model*/,
                                         const QStyleOptionViewItem& option,
                                         const QModelIndex& index) {
    const auto type = event->type();
    if (type == QEvent::MouseButtonRelease) {
        return true;  // taken by eventFilter, which also sees a release after the rows changed
    }
    if (type != QEvent::MouseButtonPress) {
        return false;
    }
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // Any new press drops the one before, so a press with another button or in the gap below a row
    // leaves nothing for a release to complete.
    m_press.reset();
    const QRectF row(option.rect.left(), option.rect.top(), option.rect.width(), kRowHeight);
    if (mouse->button() == Qt::LeftButton && row.contains(mouse->position())) {
        // The id is kept rather than the row number, which may belong to another transmitter by
        // the time the button comes up.
        m_press = Press{m_model->row(index.row()).id(), row};
        watchReleases(option.widget);
    }
    return true;
}

void TransmitterRowDelegate::watchReleases(const QWidget* view) {
    // The view hands a release to the delegate only when it ends on the row it began on: after
    // the model was reset in between, the click would be lost.
    if (const auto* items = qobject_cast<const QAbstractItemView*>(view)) {
        // Installing the same filter again does not double it in Qt, so doing this on each press
        // still gives one call per release.
        items->viewport()->installEventFilter(this);
    }
}

bool TransmitterRowDelegate::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // The press is taken out before the signal goes out, so one press selects at most once,
        // whatever the receiver does.
        const std::optional<Press> press = std::exchange(m_press, std::nullopt);
        // The row is looked up in the list as it is now. Pressed as row 2 and re-sorted to row 0
        // before the release, the transmitter is requested as row 0; one no longer listed gives -1
        // and no request.
        const int row = press ? m_model->rowOf(press->id) : -1;
        // Both the stored rectangle and the position are in viewport coordinates, so the pointer
        // must still be over the spot where the press began, wherever the transmitter's row has
        // moved.
        if (row >= 0 && press->area.contains(static_cast<QMouseEvent*>(event)->position())) {
            Q_EMIT selectRequested(row);
        }
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}
