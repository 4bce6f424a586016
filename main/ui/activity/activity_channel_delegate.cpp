// SPDX-License-Identifier: MIT
#include "ui/activity/activity_channel_delegate.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "core/radio/presets.h"
#include "ui/activity/activity_channel_model.h"
#include "ui/activity/activity_hour_profile.h"
#include "ui/activity/activity_paint.h"
#include "ui/activity/activity_rules.h"
#include "ui/design/audit_text.h"
#include "ui/design/icons.h"
#include "ui/design/paint_util.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"

namespace {

// Lays out, paints and handles the mouse for one row of the channel list. paint and helpEvent both
// take their rectangles from rowLayout, which measures the texts the row shows at this moment, so
// a tooltip belongs to the part that is drawn under the pointer. A click takes two steps:
// editorEvent stores the pressed part in m_press with the channel's frequency, and eventFilter
// finds that channel's present row on release and emits the matching signal. The time comes from
// m_clock and the on-air state also depends on m_scanning, so the same row can read differently
// from one paint to the next.
constexpr double kPadH = 10, kPadV = 7, kTile = 36, kButton = 28;

// The weight changes the text width, so rowLayout measures with this font and paint draws with it;
// a different font in either place would make the reserved width wrong.
QFont lastHeardFont(bool onAir) {
    return designFont(11, onAir ? QFont::DemiBold : QFont::Normal);
}

// Used for measuring in rowLayout as well as for drawing in paint, which keeps the reserved width
// in step with the words shown.
QString heardText(const ActivityChannelRow& r, Timestamp now, bool onAir) {
    return onAir ? QStringLiteral("on air") : agoText(r.lastHeard, now);
}

// The lookup yields null for a preset ID it does not know, and the row then gets the general
// waveform symbol.
QString badgeSymbol(const QString& presetID) {
    const ListenPreset* p = Presets::byID(presetID);
    return p ? p->symbol : QStringLiteral("waveform");
}

}  // namespace

ActivityChannelDelegate::ActivityChannelDelegate(const ActivityChannelModel* model, WallClock clock,
                                                 QObject* parent)
    : QStyledItemDelegate(parent), m_model(model), m_clock(std::move(clock)) {}

// Works from both ends towards the middle: badge at the left, Listen and bell at the right, and
// the texts in what remains. For a rectangle 360 wide at the origin, the padded area runs from 10
// to 350 and its middle is at y 25, so the badge is 36 square at (10, 7) and Listen is 28 square
// at (322, 11). The badge, bell and Listen depend on the rectangle alone, which editorEvent relies
// on.
ActivityChannelDelegate::Layout ActivityChannelDelegate::layout(const QRectF& rect,
                                                                double lastHeardWidth,
                                                                double titleWidth,
                                                                double totalsWidth) {
    // The rectangle handed in includes the gap under the row; the fixed height of 50 keeps the
    // parts centred in the row itself.
    const QRectF row(rect.left(), rect.top(), rect.width(), kRowHeight);
    const QRectF in = row.adjusted(kPadH, kPadV, -kPadH, -kPadV);
    const double mid = in.center().y();
    Layout l;
    l.badge = QRectF(in.left(), mid - kTile / 2, kTile, kTile);
    l.listen = QRectF(in.right() - kButton, mid - kButton / 2, kButton, kButton);
    l.bell = QRectF(l.listen.left() - Space::s - 20, mid - 10, 20, 20);
    // Two lines between the badge and the bell: the frequency and mode with the hour profile at
    // the end, then the totals with the last-heard text at the end. The totals line, the longest
    // text of a row, runs on under the profile rather than narrowing it.
    const double left = l.badge.right() + Space::s;
    const double right = l.bell.left() - Space::s;
    const double line1Height = QFontMetricsF(frequencyFont()).height();
    const double line2Height = QFontMetricsF(TypeScale::caption()).height();
    const double line1 = in.top() + 2;
    const double line2 = line1 + line1Height + 2;
    // Rounding up avoids losing a fraction of a pixel, and the minimum keeps short texts in a
    // column of equal width: 40.3 becomes 64, while 70.2 becomes 71.
    const double heardW = std::max(kLastHeardMinWidth, std::ceil(lastHeardWidth));
    // Where a long totals line leaves the last-heard text no room beside it, that text goes to the
    // end of the first line and the profile gives way to it.
    const bool heardOnLine2 = std::ceil(totalsWidth) + Space::s + heardW <= right - left;
    // With 200 between left and right, a totals line of 120 and a last-heard text of 64 share the
    // second line only if Space::s is at most 16.
    l.lastHeard = heardOnLine2 ? QRectF(right - heardW, line2, heardW, line2Height)
                               : QRectF(right - heardW, line1, heardW, line1Height);
    // In a very narrow list the right edge can fall before the left one; the width then stops at
    // zero instead of going negative.
    l.totals = QRectF(left, line2,
                      std::max(0.0, (heardOnLine2 ? l.lastHeard.left() - Space::s : right) - left),
                      line2Height);
    // The title line keeps its whole width; the profile takes what it leaves, up to 96, after the
    // flexible gap of at least Space::xs. Its bars stand on the title line's foot.
    const double profileRight = heardOnLine2 ? right : l.lastHeard.left() - Space::s;
    // A title ending 60 before profileRight leaves a profile of 60 less Space::xs. A title that
    // reaches past it gives a negative number, which clamps to 0; paint then skips the profile and
    // helpEvent finds no point inside it.
    const double profileW =
        std::clamp(profileRight - (left + std::ceil(titleWidth)) - Space::xs, 0.0, kProfileWidth);
    // The profile is placed from its right edge, so a narrower one shrinks at the left and its end
    // stays put.
    l.profile = QRectF(profileRight - profileW, line1 + line1Height - 20, profileW, 20);
    // Without a profile there is nothing to keep a gap from, so the title may run right up to
    // profileRight.
    const double titleRight = profileW > 0 ? l.profile.left() - Space::xs : profileRight;
    l.title = QRectF(left, line1, std::max(0.0, titleRight - left), line1Height);
    return l;
}

QFont ActivityChannelDelegate::frequencyFont() {
    return designFont(14, QFont::DemiBold, true);
}

// Mirrors the way paint places this line: the frequency plus 1, a gap of 6, then the mode name
// plus 1. With a frequency 80 wide and a name 50 wide the result is 138; the name starts at 87 and
// has 51 to fit in. Change the fonts or gaps here and in paint together, or paint will fall back
// to the short mode name too early.
double ActivityChannelDelegate::titleWidth(const ActivityChannelRow& r) {
    QFont modeFont = TypeScale::caption();
    modeFont.setWeight(QFont::Medium);
    return QFontMetricsF(frequencyFont()).horizontalAdvance(r.frequencyText) + 1 + 6
           + QFontMetricsF(modeFont).horizontalAdvance(r.mode.friendlyName()) + 1;
}

// Reads the clock, so the result holds only for the moment of the call: as the last-heard text
// grows, it can move to the other line and take width from the profile.
ActivityChannelDelegate::Layout ActivityChannelDelegate::rowLayout(const QRectF& rect,
                                                                   int row) const {
    const ActivityChannelRow& r = m_model->row(row);
    const bool onAir = showsOnAir(r);
    const QFontMetricsF fm(lastHeardFont(onAir));
    return layout(rect, fm.horizontalAdvance(heardText(r, m_clock(), onAir)), titleWidth(r),
                  QFontMetricsF(TypeScale::caption()).horizontalAdvance(r.totalsText));
}

bool ActivityChannelDelegate::showsOnAir(const ActivityChannelRow& r) const {
    return m_scanning && heardWithinOnAir(r.lastHeard, m_clock());
}

// The same height of 56 for each row is what lets the list declare uniform item sizes and compute
// its full height by multiplication.
QSize ActivityChannelDelegate::sizeHint(const QStyleOptionViewItem& /*option*/,
                                        const QModelIndex& /*index*/) const {
    return {360, kRowHeight + kRowGap};
}

void ActivityChannelDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    const Theme& theme = themeFor(option.widget);
    const QColor ink = primaryInk(theme);
    const int i = index.row();
    const ActivityChannelRow& r = m_model->row(i);
    const Timestamp now = m_clock();
    const bool onAir = showsOnAir(r);
    const QColor band = theme.color(r.presetID);
    const Layout l = rowLayout(option.rect, i);
    QPainter& p = *painter;
    // The view uses one painter for its rows, so the hint, pen and brush set here must be undone
    // by the restore at the end.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);

    const QRectF rowRect(option.rect.left(), option.rect.top(), option.rect.width(), kRowHeight);
    const bool hovered = option.state & QStyle::State_MouseOver;
    // Selection wins over hover, so a selected row does not change under the pointer. The focus
    // ring is separate and can appear with either.
    if (m_model->isSelected(i)) {
        paintRoundedPanel(p, rowRect, Radius::medium, withOpacity(theme.accent, 0.18),
                          Qt::transparent);
    } else if (hovered) {
        paintRoundedPanel(p, rowRect, Radius::medium, withOpacity(ink, 0.05), Qt::transparent);
    }
    if (option.state & QStyle::State_HasFocus) {
        // The ring is drawn 2 inside the panel, and its radius is smaller by the same 2 so that
        // both corners share a centre.
        paintFocusRing(p, rowRect.adjusted(2, 2, -2, -2), Radius::medium - 2, theme.accent);
    }

    const double sym = 36 * 0.56;
    Icons::paint(p,
                 QRectF(l.badge.center().x() - iconBox(sym) / 2,
                        l.badge.center().y() - iconBox(sym) / 2, iconBox(sym), iconBox(sym)),
                 badgeSymbol(r.presetID), band);
    if (onAir) {
        p.setPen(Qt::NoPen);
        p.setBrush(theme.green);
        // The dot overhangs the badge's top right corner by 2 each way: it spans from 6 left of
        // the badge's right edge to 2 beyond it.
        p.drawEllipse(QRectF(l.badge.right() - 8 + 2, l.badge.top() - 2, 8, 8));
    }

    // The frequency and mode, then the totals.
    const QFont freqFont = frequencyFont();
    const QFontMetricsF ffm(freqFont);
    const QRectF freqRect(l.title.left(), l.title.top(), ffm.horizontalAdvance(r.frequencyText) + 1,
                          l.title.height());
    paintTextLine(p, freqRect, r.frequencyText, freqFont, theme.textPrimary);
    QFont modeFont = TypeScale::caption();
    modeFont.setWeight(QFont::Medium);
    const double modeX = freqRect.right() + 6;
    const double modeW = std::max(0.0, l.title.right() - modeX);
    // A long frequency in a narrow list leaves the mode's friendly name no room: its short form
    // ("USB") still says which mode, where a cut name would not.
    const QFontMetricsF mfm(modeFont);
    const QString modeText = mfm.horizontalAdvance(r.mode.friendlyName()) <= modeW
                                 ? r.mode.friendlyName()
                                 : r.mode.rawValue();
    // Even the short form is elided if it does not fit, and the width is never below zero.
    paintTextLine(p, QRectF(modeX, l.title.top(), modeW, l.title.height()),
                  elideText(mfm, modeText, Qt::ElideRight, modeW), modeFont, band);
    const QFont& caption = TypeScale::caption();
    paintTextLine(p, l.totals,
                  elideText(QFontMetricsF(caption), r.totalsText, Qt::ElideRight, l.totals.width()),
                  caption, theme.textDim);

    // Asking the model for the profile computes it on first use, so a row with no room for it does
    // not cause that work.
    if (l.profile.width() > 0) {
        HourProfile::paint(p, l.profile, m_model->hourly(i), band, ink);
    }

    paintTextLine(p, l.lastHeard, heardText(r, now, onAir), lastHeardFont(onAir),
                  onAir ? theme.teal : theme.textDim, Qt::AlignRight | Qt::AlignVCenter);

    // The icon is drawn 18 square inside the 20 square bell, while the area that reacts to the
    // mouse is 28 square.
    Icons::paint(p, l.bell.adjusted(1, 1, -1, -1), r.alert ? u"bell.fill" : u"bell",
                 r.alert ? theme.amber : theme.textDim);
    paintRoundedPanel(p, l.listen, 6, buttonFace(theme), theme.stroke);
    Icons::paint(p, l.listen.adjusted(6, 6, -6, -6), u"headphones", theme.textPrimary);
    p.restore();
}

// Only records a left press; no signal is emitted from here. Returning true tells the view that
// the delegate has dealt with the event.
bool ActivityChannelDelegate::editorEvent(QEvent* event, QAbstractItemModel* /*model*/,
                                          const QStyleOptionViewItem& option,
                                          const QModelIndex& index) {
    const auto type = event->type();
    if (type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick) {
        return true;  // a release is taken by eventFilter, which also sees one after a reset
    }
    if (type != QEvent::MouseButtonPress) {
        return false;
    }
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // Cleared before the button is checked, so pressing another button also cancels a left press
    // still waiting for its release.
    m_press.reset();
    if (mouse->button() != Qt::LeftButton) {
        return true;
    }
    const QPointF at = mouse->position();
    // The default text widths are enough here, because only the bell and Listen rectangles are
    // used and neither depends on them.
    const Layout l = layout(option.rect);
    const QRectF bell = l.bell.adjusted(-4, -4, 4, 4);
    const QRectF row(option.rect.left(), option.rect.top(), option.rect.width(), kRowHeight);
    // A row number can mean another channel after the model is reset, so the press remembers the
    // frequency instead.
    const double frequency = m_model->row(index.row()).frequency;
    if (bell.contains(at)) {
        m_press = Press{frequency, Part::bell, bell};
    } else if (l.listen.contains(at)) {
        m_press = Press{frequency, Part::listen, l.listen};
    } else if (row.contains(at)) {
        // A press in the gap below the row matches none of the three areas, leaves m_press empty,
        // and so its release does nothing.
        m_press = Press{frequency, Part::row, row};
    }
    // The view hands a release to the delegate only when it ends on the row it began on: after
    // the list was rebuilt in between, the click would be lost.
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget)) {
        // Installing the same filter again does not make it run twice: Qt moves the existing
        // entry, so this can be done at each press.
        view->viewport()->installEventFilter(this);
    }
    return true;
}

// Acts on a left release in the viewport, then still passes the event to the base class, so the
// view's own release handling goes on.
bool ActivityChannelDelegate::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonRelease
        || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) {
        return QStyledItemDelegate::eventFilter(watched, event);
    }
    // Taken out and cleared before a signal goes out, so one press triggers at most one action,
    // and a release outside the area also ends it.
    const std::optional<Press> press = std::exchange(m_press, std::nullopt);
    // If a channel pressed in row 2 has since been sorted to row 5, the signal carries 5. A
    // channel no longer listed gives -1 and nothing is emitted. The area stays the one recorded at
    // the press, since the pointer is compared with where it went down.
    const int row = press ? m_model->rowOf(press->frequency) : -1;
    if (row >= 0 && press->area.contains(static_cast<QMouseEvent*>(event)->position())) {
        switch (press->part) {
            case Part::bell:
                Q_EMIT alertRequested(row);
                break;
            case Part::listen:
                Q_EMIT listenRequested(row);
                break;
            case Part::row:
                Q_EMIT selectRequested(row);
                break;
        }
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

bool ActivityChannelDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                        const QStyleOptionViewItem& option,
                                        const QModelIndex& index) {
    const Layout l = rowLayout(option.rect, index.row());
    const ActivityChannelRow& r = m_model->row(index.row());
    QString tip;
    // The same margin of 4 as in editorEvent, so the tooltip appears exactly where a click would
    // reach the bell.
    if (l.bell.adjusted(-4, -4, 4, 4).contains(event->pos())) {
        tip = bellTooltip(r.alert);
    } else if (l.listen.contains(event->pos())) {
        tip = ActivityText::kListen;
    } else if (l.profile.contains(event->pos())) {
        tip = QStringLiteral("A typical day, midnight to midnight");
    }
    // Moving from a button to a part without a tooltip must take down the one still showing.
    if (tip.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(event->globalPos(), tip.toHtmlEscaped(), view);
    return true;
}
