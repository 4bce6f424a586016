// SPDX-License-Identifier: MIT
#include "ui/station/clip_row.h"

#include <cmath>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/common/formatters.h"
#include "ui/design/icons.h"
#include "ui/design/labels.h"
#include "ui/design/paint_util.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"
#include "ui/station/station_tabs_rules.h"
#include "ui/station/tab_parts.h"

// Shows one recording as a row whose child widgets are created once, empty, and filled by
// setModel(), so the same row can be given another clip later. Both buttons and the Space key read
// m_model at the moment they fire, which is why a new model needs no new connections. The row
// plays nothing itself: it emits playToggled, and its icon changes only when setModel() brings a
// different `playing`. The constructor calls setModel() last because that writes to the labels and
// buttons made above it. Divider and focus ring are painted by the row, beneath its children.
ClipRow::ClipRow(const Model& model, QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, int(Space::xs), 2, int(Space::xs));
    row->setSpacing(int(Space::s));
    m_play = new QToolButton(this);
    m_play->setAutoRaise(true);
    m_play->setIconSize(QSize(26, 26));
    m_play->setFocusPolicy(Qt::NoFocus);  // the row takes the keyboard
    connect(m_play, &QToolButton::clicked, this, [this] { Q_EMIT playToggled(m_model.url); });
    row->addWidget(m_play, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    auto* line = new QHBoxLayout;
    line->setSpacing(int(Space::xs));
    m_freq = new ThemedLabel(QString(), TypeScale::number(), TextRole::Primary, this);
    m_detail = new ElidedLabel(QString(), TypeScale::caption(), TextRole::Dim, this);
    m_date = new ThemedLabel(QString(), TypeScale::caption(), TextRole::Dim, this);
    line->addWidget(m_freq);
    line->addWidget(m_detail, 1);
    line->addWidget(m_date);
    column->addLayout(line);
    m_text = new QLabel(this);
    // Markup characters in a transcript appear as they are; the label's default would guess and
    // might render them as rich text.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setFont(TypeScale::body());
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_placeholder = new ThemedLabel(QString(), TypeScale::callout(), TextRole::Faint, this);
    column->addWidget(m_text);
    column->addWidget(m_placeholder);
    row->addLayout(column, 1);

    m_listen = new QToolButton(this);
    m_listen->setIcon(Icons::icon(QStringLiteral("headphones")));
    m_listen->setToolTip(QStringLiteral("Listen to this channel live"));
    m_listen->setAccessibleName(QStringLiteral("Listen"));
    connect(m_listen, &QToolButton::clicked, this,
            [this] { Q_EMIT listenRequested(m_model.clip.freq, m_model.clip.mode); });
    row->addWidget(m_listen, 0, Qt::AlignTop);
    setModel(model);
}

void ClipRow::setModel(const Model& model) {
    m_model = model;
    const auto& clip = model.clip;
    const QColor accent = Theme::current().teal;
    m_play->setIcon(Icons::icon(
        model.playing ? QStringLiteral("stop.circle.fill") : QStringLiteral("play.circle.fill"),
        tinted(accent)));
    m_play->setToolTip(model.playing ? QStringLiteral("Stop")
                                     : QStringLiteral("Play from the station"));
    m_play->setAccessibleName(m_play->toolTip());
    m_freq->setText(formatMHz(clip.freq, 4));
    m_detail->setText(clip.bandName + QStringLiteral(" · ") + formatDuration(clip.duration));
    // Converting a NaN, an infinity or a huge double to qint64 is undefined, so such a start
    // leaves the date blank. At the limit, 1e13 seconds become 1e16 milliseconds, still far below
    // the qint64 maximum of about 9.2e18.
    if (std::isfinite(clip.start) && std::abs(clip.start) < 1e13) {
        const QDateTime when =
            QDateTime::fromMSecsSinceEpoch(qint64(clip.start * 1000), Qt::UTC).toLocalTime();
        // The same abbreviated date and short time as relativeTime() gives older dates.
        const QLocale locale;
        m_date->setText(locale.toString(when.date(), QStringLiteral("MMM d, yyyy"))
                        + QStringLiteral(", ") + formatShortTime(when.time(), locale));
    } else {
        m_date->clear();
    }
    // Exactly one of the two labels is shown, picked by this flag, and only that one gets the new
    // text. The hidden one keeps whatever it had from an earlier model.
    bool placeholder = false;
    const QString text = transcriptText(clip, &placeholder);
    m_text->setVisible(!placeholder);
    m_placeholder->setVisible(placeholder);
    (placeholder ? static_cast<QLabel*>(m_placeholder) : m_text)->setText(text);
    update();
}

QString ClipRow::transcript() const {
    // isVisibleTo() ignores whether the row itself is on screen, so the right label is read even
    // before the window is shown. isVisible() would then be false and pick the placeholder.
    return m_text->isVisibleTo(this) ? m_text->text() : m_placeholder->text();
}

void ClipRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = themeFor(this);
    p.setPen(QPen(theme.stroke, 1));
    // A one-wide pen centred on the half pixel fills the last row exactly: at height 40 the line
    // at 39.5 covers 39 to 40. The focus ring below is inset by 2 at the bottom to stay off it.
    p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
    if (hasFocus()) {
        paintFocusRing(p, QRectF(rect()).adjusted(1, 1, -1, -2), Radius::small, theme.teal);
    }
}

void ClipRow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space) {
        Q_EMIT playToggled(m_model.url);
        return;
    }
    // Other keys go to the base class, which ignores them so that the parent gets its turn.
    QWidget::keyPressEvent(event);
}

void ClipRow::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}
