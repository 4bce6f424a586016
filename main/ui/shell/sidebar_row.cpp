// SPDX-License-Identifier: MIT
#include "ui/shell/sidebar_row.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QTextLayout>

#include "ui/design/audit_text.h"
#include "ui/design/icons.h"
#include "ui/design/indicator_rules.h"
#include "ui/design/live_dot.h"
#include "ui/design/paint_util.h"
#include "ui/design/theme.h"
#include "ui/design/type_scale.h"

namespace {

constexpr double kInset = 10;       // the highlight's inset from the column's edges
constexpr double kPadX = 8;         // label start inside the highlight
constexpr double kSymbolBox = 20;   // the symbol's frame width
constexpr double kSymbolSize = 14;  // points
constexpr double kSpacing = 8;
constexpr double kRadius = 6;

}  // namespace

SidebarRow::SidebarRow(const QString& symbol, const QString& title, QWidget* parent)
    : DesignButton(parent), m_symbol(symbol), m_title(title) {
    setFocusPolicy(Qt::StrongFocus);
    // As tall as the subtitle's lines need at the row's width.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(title);
}

void SidebarRow::setSymbol(const QString& symbol) {
    if (symbol != m_symbol) {
        m_symbol = symbol;
        update();
    }
}

void SidebarRow::setTitle(const QString& title) {
    if (title != m_title) {
        m_title = title;
        setAccessibleName(title);
        if (m_titleMayElide) {
            setToolTip(title);
        }
        update();
    }
}

void SidebarRow::setTitleMayElide(bool on) {
    m_titleMayElide = on;
    setToolTip(on ? m_title : QString());
    update();
}

void SidebarRow::setSubtitle(const QString& subtitle, const QString& compact) {
    if (subtitle != m_subtitle || compact != m_compact) {
        m_subtitle = subtitle;
        m_compact = compact;
        setAccessibleDescription(subtitle);
        updateGeometry();
        update();
    }
}

void SidebarRow::setHighlighted(bool on) {
    if (on != m_highlighted) {
        m_highlighted = on;
        update();
    }
}

void SidebarRow::setLive(bool on) {
    if (on == m_live) {
        return;
    }
    m_live = on;
    updateGeometry();  // the dot takes width from the subtitle
    if (on && !m_liveDot) {
        m_liveDot = new LiveDot(themeFor(this).green, this);
        m_liveDot->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    if (m_liveDot) {
        // A hidden dot stops its pulse timer, so an idle sidebar costs nothing.
        m_liveDot->setVisible(on);
        placeLiveDot();
    }
    update();
}

void SidebarRow::placeLiveDot() {
    if (!m_liveDot) {
        return;
    }
    const QSize size = m_liveDot->sizeHint();
    m_liveDot->setGeometry(int(width() - kInset - kPadX - size.width()),
                           (height() - size.height()) / 2, size.width(), size.height());
}

void SidebarRow::resizeEvent(QResizeEvent* event) {
    DesignButton::resizeEvent(event);
    placeLiveDot();
    if (event->size().width() != event->oldSize().width()
        && heightForWidth(event->size().width()) != heightForWidth(event->oldSize().width())) {
        updateGeometry();  // the lowest height follows the width
    }
}

void SidebarRow::setOffline(bool on) {
    if (on != m_offline) {
        m_offline = on;
        update();
    }
}

double SidebarRow::textLeft() const {
    return kInset + kPadX + kSymbolBox + kSpacing;
}

double SidebarRow::textRight(int width) const {
    double right = width - kInset - kPadX;
    if (m_live) {
        right -= kLiveDotHaloSize + kSpacing;
    }
    return right;
}

QStringList SidebarRow::subtitleLines(int width) const {
    if (m_subtitle.isEmpty()) {
        return {};
    }
    const QFontMetricsF metrics(TypeScale::caption());
    const double room = std::max(0.0, textRight(width) - textLeft());
    if (metrics.horizontalAdvance(m_subtitle) <= room) {
        return {m_subtitle};
    }
    if (!m_compact.isEmpty() && metrics.horizontalAdvance(m_compact) <= room) {
        return {m_compact};
    }
    QTextLayout layout(m_subtitle, TypeScale::caption());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    first.setLineWidth(room);
    layout.endLayout();
    const int cut = first.textLength();
    if (cut <= 0 || cut >= m_subtitle.size()) {
        return {m_subtitle};
    }
    // Two lines at most: a subtitle may still be cut there (a station's listener name, a sidebar
    // at its narrowest); a title may not.
    return {m_subtitle.left(cut).trimmed(),
            elideText(metrics, m_subtitle.mid(cut).trimmed(), Qt::ElideRight, room, MayElide::yes)};
}

QSize SidebarRow::sizeHint() const {
    return QSize(200, heightForWidth(width() > 0 ? width() : 200));
}

int SidebarRow::heightForWidth(int width) const {
    const double title = QFontMetricsF(TypeScale::body()).height();
    const double line = QFontMetricsF(TypeScale::caption()).height();
    const double sub = line * double(subtitleLines(width).size());
    return int(std::ceil(title + sub + 2 * 2 + 6));
}

QSize SidebarRow::minimumSizeHint() const {
    // The height at the width the row has, asked again whenever that width changes. Measured at
    // a fixed narrow width, every status would take two lines and a sidebar whose rows fit would
    // still scroll; at none, a row whose subtitle wraps could be squeezed to one line.
    return QSize(120, heightForWidth(width() > 0 ? width() : 200));
}

QPainterPath SidebarRow::shape() const {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(kInset, 0, -kInset, 0), kRadius, kRadius);
    return path;
}

void SidebarRow::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = themeFor(this);
    const QRectF face = QRectF(rect()).adjusted(kInset, 0, -kInset, 0);
    if (m_highlighted) {
        paintRoundedPanel(p, face, kRadius, withOpacity(theme.textPrimary, 0.1), Qt::transparent,
                          0);
    }
    paintStateOverlay(p, kRadius);

    double x = face.left() + kPadX;
    const QRectF symbolBox(x, face.top(), kSymbolBox, face.height());
    const double box = kSymbolSize * 1.2;
    // The live dot pulses up to 30 times a second and each of its frames repaints the row under
    // it: only the highlight there, not the symbol and the shaped, elided texts beside it.
    if (event->region().intersects(symbolBox.toAlignedRect())) {
        Icons::paint(
            p, QRectF(symbolBox.center().x() - box / 2, symbolBox.center().y() - box / 2, box, box),
            m_symbol, m_offline ? theme.textFaint : theme.accent);
    }
    x += kSymbolBox + kSpacing;

    double right = face.right() - kPadX;
    if (m_live && m_liveDot) {
        right = m_liveDot->geometry().left() - kSpacing;
    }
    const double width = std::max(0.0, right - x);
    if (!event->region().intersects(QRectF(x, face.top(), width, face.height()).toAlignedRect())) {
        return;
    }
    const QFontMetricsF titleMetrics(TypeScale::body());
    const QFontMetricsF subMetrics(TypeScale::caption());
    const QStringList lines = subtitleLines(this->width());
    const double total = titleMetrics.height() + subMetrics.height() * double(lines.size());
    double y = face.center().y() - total / 2;
    paintTextLine(p, QRectF(x, y, width, titleMetrics.height()),
                  elideText(titleMetrics, m_title, Qt::ElideRight, width,
                            m_titleMayElide ? MayElide::yes : MayElide::no),
                  TypeScale::body(), theme.textPrimary);
    y += titleMetrics.height();
    for (const QString& line : lines) {
        paintTextLine(p, QRectF(x, y, width, subMetrics.height()), line, TypeScale::caption(),
                      theme.textDim);
        y += subMetrics.height();
    }
}
