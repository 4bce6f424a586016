// SPDX-License-Identifier: MIT
#include "ui/home/home_station_tile.h"

#include <QFontMetricsF>
#include <QPainter>

#include "ui/activity/activity_paint.h"
#include "ui/design/audit_text.h"
#include "ui/design/icons.h"
#include "ui/design/paint_util.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"
#include "ui/home/home_rules.h"
#include "ui/home/home_signal_bars.h"

// Draws a station as one button: a play or speaker symbol, the title over the detail, and signal
// bars at the right. The constructor fixes the texts, the level and the playing state, so showing
// a change takes a new tile; only hover changes later, and each change asks for a repaint. A
// station at 20 dB gets level 0.5, one without a measurement 0.
HomeStationTile::HomeStationTile(const ActivityStation& station, bool playing, QWidget* parent)
    : QAbstractButton(parent),
      m_playing(playing),
      m_level(station.snrDB ? *station.snrDB / 40.0 : 0.0) {
    const StationTexts texts = stationTexts(station);
    m_title = texts.title;
    m_detail = texts.detail;
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(m_title);
    // A tooltip may be read as rich text, so markup in a station's title is escaped to appear as
    // written.
    setToolTip(m_title.toHtmlEscaped());
}

QSize HomeStationTile::sizeHint() const {
    // Two text lines, the gap of 1 between them and the inset of 10 above and below that
    // paintEvent applies; rounded up so no line is cut.
    const double h = QFontMetricsF(TypeScale::bodyStrong()).height()
                     + QFontMetricsF(TypeScale::caption()).height() + 1 + 20;
    return {220, static_cast<int>(std::ceil(h))};
}

void HomeStationTile::paintEvent(QPaintEvent* /*event*/) {
    const Theme& theme = themeFor(this);
    const QColor ink = primaryInk(theme);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    paintRoundedPanel(p, r, Radius::medium, withOpacity(ink, m_hover || m_playing ? 0.07 : 0.045),
                      m_playing ? withOpacity(theme.accent, 0.6) : theme.stroke, kHairline);
    if (hasFocus()) {
        paintFocusRing(p, r.adjusted(1, 1, -1, -1), Radius::medium, theme.accent);
    }
    const QRectF in = r.adjusted(Space::s, 10, -Space::s, -10);
    // The symbol is centred in a slot 22 wide, so the text starts at the same place whatever size
    // iconBox returns.
    const double glyph = iconBox(13);
    Icons::paint(p, QRectF(in.left() + (22 - glyph) / 2, in.center().y() - glyph / 2, glyph, glyph),
                 m_playing ? u"speaker.wave.2.fill" : u"play.fill", theme.accent);

    // The bars are 18 wide and 14 high: this puts them flush right, and their bottom 7 under the
    // middle centres them.
    const double barsLeft = in.right() - 18;
    SignalBars::paint(p, barsLeft, in.center().y() + 7, m_level, theme);

    const double left = in.left() + 22 + Space::s;
    // A very narrow tile would make this negative; at 0 the text simply has no room.
    const double w = std::max(0.0, barsLeft - Space::s - left);
    const QFontMetricsF tf(TypeScale::bodyStrong());
    const QFontMetricsF df(TypeScale::caption());
    const double top = in.center().y() - (tf.height() + 1 + df.height()) / 2;
    paintTextLine(p, QRectF(left, top, w, tf.height()), elideText(tf, m_title, Qt::ElideRight, w),
                  TypeScale::bodyStrong(), theme.textPrimary);
    paintTextLine(p, QRectF(left, top + tf.height() + 1, w, df.height()),
                  elideText(df, m_detail, Qt::ElideRight, w), TypeScale::caption(), theme.textDim);
}

void HomeStationTile::enterEvent(QEnterEvent* /*event*/) {
    m_hover = true;
    update();
}

void HomeStationTile::leaveEvent(QEvent* /*event*/) {
    m_hover = false;
    update();
}
