// SPDX-License-Identifier: MIT
#include "ui/shell/alert_banner.h"

#include <algorithm>
#include <cmath>

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>

#include "core/engine/radio_engine.h"
#include "core/scanner/activity_log.h"
#include "ui/design/buttons.h"
#include "ui/design/icons.h"
#include "ui/design/paint_util.h"
#include "ui/design/recording_dot.h"
#include "ui/design/scroll.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"

namespace {

// Paints a symbol at a fixed size in a theme colour.
class Glyph : public QWidget {
public:
    Glyph(QString symbol, QColor Theme::*color, QWidget* parent)
        : QWidget(parent), m_symbol(std::move(symbol)), m_color(color) {
        setFixedSize(18, 18);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Icons::paint(p, QRectF(rect()), m_symbol, themeFor(this).*m_color);
    }

private:
    QString m_symbol;
    QColor Theme::*m_color;
};

qreal springEase(qreal progress) {
    return AlertMotion::spring(progress * AlertMotion::kSettleSeconds);
}

bool animating() {
    return RecordingDot::animationsEnabled() && !snapshotLayoutRequested();
}

}  // namespace

AlertBanner::AlertBanner(RadioEngine* radio, ActivityLog* log, QWidget* parent)
    : QWidget(parent), m_radio(radio), m_log(log) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(int(Space::m), int(Space::xs + 2), int(Space::m), int(Space::xs + 2));
    row->setSpacing(int(Space::s));
    row->addWidget(new Glyph(QStringLiteral("bell.fill"), &Theme::amber, this));
    m_headline = new QLabel(this);
    m_headline->setTextFormat(Qt::PlainText);
    m_headline->setFont(TypeScale::bodyStrong());
    row->addWidget(m_headline);
    m_band = new QLabel(this);
    m_band->setTextFormat(Qt::PlainText);
    m_band->setFont(TypeScale::callout());
    m_band->setForegroundRole(QPalette::PlaceholderText);
    row->addWidget(m_band);
    m_listen =
        new PillButton(QStringLiteral("Listen"), QStringLiteral("headphones"), std::nullopt, this);
    row->addWidget(m_listen);
    m_close = new QToolButton(this);
    m_close->setAutoRaise(true);
    m_close->setIcon(Icons::icon(u"xmark"));
    m_close->setIconSize(QSize(13, 13));
    m_close->setToolTip(QStringLiteral("Close"));
    m_close->setAccessibleName(QStringLiteral("Close"));
    row->addWidget(m_close);

    connect(m_listen, &QAbstractButton::clicked, this, &AlertBanner::listen);
    connect(m_close, &QToolButton::clicked, this, [this] {
        m_timeline.dismiss();
        apply();
    });
    if (m_log) {
        connect(m_log, &ActivityLog::lastAlertChanged, this, [this] { take(m_log->lastAlert()); });
    }

    m_fade = new QGraphicsOpacityEffect(this);
    m_fade->setEnabled(false);
    setGraphicsEffect(m_fade);
    m_motion = new QVariantAnimation(this);
    m_motion->setDuration(int(AlertMotion::kSettleSeconds * 1000));
    QEasingCurve spring;
    spring.setCustomType(&springEase);
    m_motion->setEasingCurve(spring);
    connect(m_motion, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_appearance = value.toDouble();
        place();
    });
    connect(m_motion, &QVariantAnimation::finished, this, [this] {
        if (m_appearance <= 0) {
            hide();
        }
    });
    hide();
}

void AlertBanner::take(const std::optional<ChannelActivity>& alert) {
    m_timeline.take(alert);
    if (alert) {
        const double frequency = alert->frequency;
        QTimer::singleShot(AlertTimeline::kHideMs, this, [this, frequency] {
            m_timeline.expire(frequency);
            apply();
        });
    }
    apply();
}

QAbstractButton* AlertBanner::closeButton() const {
    return m_close;
}

void AlertBanner::listen() {
    const std::optional<ChannelActivity> shown = m_timeline.shown();
    m_timeline.dismiss();
    apply();
    if (shown && m_radio) {
        m_radio->listen(*shown);
    }
}

void AlertBanner::apply() {
    const auto& shown = m_timeline.shown();
    if (!shown) {
        moveTo(0);
        return;
    }
    // Another alert while one is shown replaces the text at once; the motion carries on.
    m_headline->setText(AlertText::headline(shown->frequency));
    m_band->setText(AlertText::bandName(shown->presetID));
    m_band->setVisible(!m_band->text().isEmpty());
    adjustSize();
    show();
    raise();
    moveTo(1);
}

void AlertBanner::moveTo(double appearance) {
    if (!animating()) {
        m_motion->stop();
        m_appearance = appearance;
        place();
        setVisible(appearance > 0);
        return;
    }
    if (m_motion->state() == QAbstractAnimation::Running
        && m_motion->endValue().toDouble() == appearance) {
        return;
    }
    m_motion->stop();
    if (m_appearance == appearance) {
        place();
        setVisible(appearance > 0);
        return;
    }
    m_motion->setStartValue(m_appearance);
    m_motion->setEndValue(appearance);
    m_motion->start();
}

void AlertBanner::place() {
    if (!parentWidget()) {
        return;
    }
    const QSize size =
        sizeHint().boundedTo(QSize(parentWidget()->width() - 2 * int(Space::s), 1000));
    resize(size);
    // Out of sight above the column's top edge at 0, Space::s below it at 1.
    const double top = Space::s - (1.0 - m_appearance) * (size.height() + Space::s);
    move((parentWidget()->width() - size.width()) / 2, int(std::lround(top)));
    m_fade->setOpacity(std::clamp(m_appearance, 0.0, 1.0));
    // Drawn straight while in place, so a resting banner is as crisp as the rest of the window.
    m_fade->setEnabled(m_appearance < 1.0);
}

QSize AlertBanner::sizeHint() const {
    return layout()->sizeHint();
}

void AlertBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = themeFor(this);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = r.height() / 2;
    paintRoundedPanel(p, r, radius, theme.sidebar, theme.stroke, kHairline);
}
