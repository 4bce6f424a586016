// SPDX-License-Identifier: MIT
#include "ui/aircraft/aircraft_row_delegate.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "core/common/formatters.h"
#include "ui/aircraft/aircraft_list_model.h"
#include "ui/aircraft/aircraft_rules.h"
#include "ui/design/audit_text.h"
#include "ui/design/icons.h"
#include "ui/design/paint_util.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"

namespace {

// In UTC: the relative time needs only the interval (and turns to local time itself for dates
// over a day old), and a local time costs a time-zone look-up, twice for every row painted.
QDateTime toDateTime(Aircraft::Date t) {
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count(),
        Qt::UTC);
}

const QFont& hexFont() {
    static const QFont f = designFont(11, QFont::Normal, true);
    return f;
}

const QFont& tinyFont() {
    static const QFont f = designFont(10);
    return f;
}

}  // namespace

AircraftRowDelegate::AircraftRowDelegate(const AircraftListModel& model,
                                         std::function<Aircraft::Date()> clock, QObject* parent)
    : QStyledItemDelegate(parent), m_model(model), m_clock(std::move(clock)) {}

QString AircraftRowDelegate::fitted(const QFont& font, const QString& text, double width) const {
    if (m_text.width(font, text) <= width) {
        return text;
    }
    return elideText(QFontMetricsF(font), text, Qt::ElideRight, width);
}

AircraftRowDelegate::Columns AircraftRowDelegate::columns(const Aircraft& a,
                                                          double rowWidth) const {
    Columns c;
    c.when = whenText(a);
    c.msgs = airrules::messagesText(a.messages);
    c.rightWidth =
        std::max(m_text.width(TypeScale::caption(), c.when), m_text.width(tinyFont(), c.msgs));
    // Inset 10, the 24 pt plane, then the texts up to the right block.
    c.textLeft = 10 + 24 + Space::s;
    c.textWidth = std::max(0.0, rowWidth - 10 - c.rightWidth - Space::s - c.textLeft);
    return c;
}

QString AircraftRowDelegate::whenText(const Aircraft& a) const {
    return relativeTime(toDateTime(a.lastSeen), toDateTime(m_clock()));
}

QStringList AircraftRowDelegate::detailLines(const Aircraft& a, double rowWidth) const {
    return airrules::wrapDetail(
        airrules::detailLine(a), columns(a, rowWidth).textWidth,
        [this](const QString& t) { return m_text.width(TypeScale::caption(), t); });
}

QSize AircraftRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    double height = kRowHeight + kRowSpacing;
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    if (view && index.isValid() && index.row() < m_model.rowCount()) {
        const auto lines = detailLines(m_model.itemAt(index.row()), view->viewport()->width());
        height += kExtraLineHeight * double(std::max<qsizetype>(0, lines.size() - 1));
    }
    return QSize(240, static_cast<int>(height));
}

void AircraftRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= m_model.rowCount()) {
        return;
    }
    const Aircraft& a = m_model.itemAt(index.row());
    const Theme& theme = themeFor(option.widget);
    const QRectF row = QRectF(option.rect).adjusted(0, 0, 0, -kRowSpacing);
    const bool selected = m_model.selected() == a.icao;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    QPainterPath bg;
    bg.addRoundedRect(row, Radius::medium, Radius::medium);
    if (selected) {
        painter->fillPath(bg, withOpacity(theme.accent, 0.18));
    } else if (option.state & QStyle::State_MouseOver) {
        painter->fillPath(bg, withOpacity(theme.textPrimary, 0.05));
    }
    if ((option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_Selected)) {
        paintFocusRing(*painter, row, Radius::medium, theme.accent);
    }

    const QRectF inner = row.adjusted(10, 7, -10, -7);
    // The plane: 15 pt in a 24 pt frame, turned from east to its track.
    const QRectF icon(inner.left(), inner.center().y() - 12, 24, 24);
    painter->save();
    painter->translate(icon.center());
    painter->rotate(airrules::rowIconRotation(a.track));
    painter->setOpacity(a.hasPosition() ? 1.0 : 0.5);
    const double glyph = iconBox(15);
    Icons::paint(*painter, QRectF(-glyph / 2, -glyph / 2, glyph, glyph), u"airplane", theme.accent);
    painter->restore();

    // Right block: when and how many, beside the name and the first detail line.
    const Columns c = columns(a, row.width());
    const double lineH = (kRowHeight - 14) / 2;
    const QRectF right(inner.right() - c.rightWidth, inner.top(), c.rightWidth, 2 * lineH);
    const Qt::Alignment ra = Qt::AlignRight | Qt::AlignVCenter;
    // Right-aligned in boxes that reach into the gap on their left: the cached text is clipped
    // to its box, and a glyph may reach left of its advance (the tail of the "j" in "just now").
    const double slack = Space::s;
    m_text.draw(*painter, QRectF(right.left() - slack, right.top(), c.rightWidth + slack, lineH),
                c.when, TypeScale::caption(), theme.textDim, ra);
    m_text.draw(
        *painter,
        QRectF(right.left() - slack, right.top() + lineH + 1, c.rightWidth + slack, lineH - 1),
        c.msgs, tinyFont(), theme.textFaint, ra);

    // Middle: name (and address when there is a call sign), then the detail line, broken
    // between its parts when the row is too narrow for it.
    const double left = row.left() + c.textLeft;
    const double textW = c.textWidth;
    const QRectF top(left, inner.top(), textW, lineH);
    const QString name = fitted(TypeScale::bodyStrong(), a.name(), textW);
    m_text.draw(*painter, top, name, TypeScale::bodyStrong(), theme.textPrimary);
    if (a.callsign && !a.callsign->isEmpty()) {
        const double nameW = m_text.width(TypeScale::bodyStrong(), name) + 6;
        m_text.draw(*painter, top.adjusted(nameW, 0, 0, 0), a.hex(), hexFont(), theme.textFaint);
    }
    const QStringList lines = detailLines(a, row.width());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QRectF box =
            i == 0 ? QRectF(left, inner.top() + lineH + 1, textW, lineH - 1)
                   : QRectF(left, inner.top() + 2 * lineH + double(i - 1) * kExtraLineHeight, textW,
                            kExtraLineHeight);
        m_text.draw(*painter, box, fitted(TypeScale::caption(), lines[i], textW),
                    TypeScale::caption(), theme.textDim);
    }
    painter->restore();
}
