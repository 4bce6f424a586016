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
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "core/common/store_problems.h"
#include "core/engine/radio_engine.h"
#include "core/scanner/activity_log.h"
#include "ui/design/buttons.h"
#include "ui/design/icons.h"
#include "ui/design/labels.h"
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
    // The colour is given as a member of Theme, not as a value, so it can be looked up in whatever
    // theme applies at the time of painting.
    Glyph(QString symbol, QColor Theme::*color, QWidget* parent)
        : QWidget(parent), m_symbol(std::move(symbol)), m_color(color) {
        setFixedSize(18, 18);
    }

    void setSymbol(QString symbol, QColor Theme::*color) {
        // Setting the same symbol and colour again does nothing, so callers can set them on every
        // refresh without causing a repaint.
        if (symbol != m_symbol || color != m_color) {
            m_symbol = std::move(symbol);
            m_color = color;
            update();
        }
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

// The easing curve passes time as a fraction from 0 to 1, while the spring wants seconds. Halfway,
// 0.5 becomes 0.26 s, where the spring has already come about 95 % of the way. This fits only
// while the animation's duration is the same kSettleSeconds.
qreal springEase(qreal progress) {
    return AlertMotion::spring(progress * AlertMotion::kSettleSeconds);
}

// Asked at every move, not once at construction, so a change of the setting counts from the next
// move on.
bool animating() {
    return RecordingDot::animationsEnabled() && !snapshotLayoutRequested();
}

// A store problem's two or three lines read best at about this width.
constexpr int kProblemWidth = 520;

}  // namespace

// The banner's symbol, kept out of the header.
class AlertBanner::Symbol : public Glyph {
    using Glyph::Glyph;
};

// Builds the row, connects the sources of messages, then sets up the motion. The order matters at
// the end: takeProblems can lead straight to apply, moveTo and place, which use the labels, m_fade
// and m_motion without checking them for null. The log may be null; the banner then reports only
// store problems.
AlertBanner::AlertBanner(RadioEngine* radio, ActivityLog* log, QWidget* parent)
    : QWidget(parent), m_radio(radio), m_log(log) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(int(Space::m), int(Space::xs + 2), int(Space::m), int(Space::xs + 2));
    row->setSpacing(int(Space::s));
    m_symbol = new Symbol(QStringLiteral("bell.fill"), &Theme::amber, this);
    row->addWidget(m_symbol);
    // The headline with the band's name beside it; a store problem's detail below them.
    auto* text = new QVBoxLayout;
    text->setContentsMargins(0, 0, 0, 0);
    text->setSpacing(2);
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(int(Space::s));
    m_headline = new QLabel(this);
    m_headline->setTextFormat(Qt::PlainText);
    m_headline->setFont(TypeScale::bodyStrong());
    line->addWidget(m_headline);
    m_band = new ThemedLabel(QString(), TypeScale::callout(), TextRole::Dim, this);
    line->addWidget(m_band);
    m_waiting = new ThemedLabel(QString(), TypeScale::callout(), TextRole::Dim, this);
    line->addWidget(m_waiting);
    text->addLayout(line);
    m_detail = new ThemedLabel(QString(), TypeScale::callout(), TextRole::Dim, this);
    m_detail->setWordWrap(true);
    // A word wider than the banner (a folder's long name in a path) would make the detail as wide
    // as itself, and the banner would lay its lines out at that width, too few for the real one.
    m_detail->setMinimumWidth(1);
    m_detail->hide();
    text->addWidget(m_detail);
    // The stretch gives all spare width to the text, which keeps the buttons at the right end.
    row->addLayout(text, 1);
    m_listen = new PillButton(QStringLiteral("Listen"), QStringLiteral("headphones"), this);
    row->addWidget(m_listen);
    m_close = new QToolButton(this);
    m_close->setAutoRaise(true);
    m_close->setIcon(Icons::icon(u"xmark"));
    m_close->setIconSize(QSize(13, 13));
    m_close->setToolTip(QStringLiteral("Close"));
    m_close->setAccessibleName(QStringLiteral("Close"));
    row->addWidget(m_close);

    connect(m_listen, &QAbstractButton::clicked, this, &AlertBanner::listen);
    // Closing removes only what is on display. apply then either brings up the next waiting store
    // problem in the same banner or slides the banner out.
    connect(m_close, &QToolButton::clicked, this, [this] {
        m_timeline.dismiss();
        apply();
    });
    if (m_log) {
        connect(m_log, &ActivityLog::lastAlertChanged, this, [this] { take(m_log->lastAlert()); });
    }
    StoreProblems& problems = StoreProblems::shared();
    // The signal is only the cue: takeProblems fetches the reports themselves from the store's
    // pending list.
    connect(&problems, &StoreProblems::reported, this, &AlertBanner::takeProblems);
    connect(&problems, &StoreProblems::recovered, this, [this](StoreProblems::Store store) {
        m_timeline.withdraw(store);
        apply();
    });

    m_fade = new QGraphicsOpacityEffect(this);
    m_fade->setEnabled(false);
    setGraphicsEffect(m_fade);
    m_motion = new QVariantAnimation(this);
    // Must match the factor in springEase, or the curve would be cut short or stand still at its
    // end.
    m_motion->setDuration(int(AlertMotion::kSettleSeconds * 1000));
    QEasingCurve spring;
    spring.setCustomType(&springEase);
    m_motion->setEasingCurve(spring);
    connect(m_motion, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_appearance = value.toDouble();
        place();
    });
    connect(m_motion, &QVariantAnimation::finished, this, [this] {
        // Hiding waits for the end of the way out, so the banner stays visible while it leaves.
        // The same signal comes after sliding in, hence the test. An animation stopped halfway
        // does not send it.
        if (m_appearance <= 0) {
            hide();
        }
    });
    hide();
    // What the stores reported before there was a window to say it in.
    takeProblems();
}

// Moves everything pending into the timeline and refreshes once for the whole batch. As post puts
// each report at the front, the last one of the batch is shown first.
void AlertBanner::takeProblems() {
    const std::vector<StoreProblems::Report> reports = StoreProblems::shared().takePending();
    if (reports.empty()) {
        return;
    }
    for (const StoreProblems::Report& report : reports) {
        m_timeline.post(report);
    }
    apply();
}

void AlertBanner::take(const std::optional<ChannelActivity>& alert) {
    m_timeline.take(alert);
    if (alert) {
        const double frequency = alert->frequency;
        // The timer carries only the frequency, and expire compares it with what is shown by then.
        // With an alert on 145.5 MHz at 0 s and one on 433.5 MHz at 5 s, the first timer finds
        // another frequency at 8 s and changes nothing; the second hides the banner at 13 s. With
        // this as context, the timer does nothing once the banner is gone.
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
    // A copy, because dismiss empties the optional that shown() refers to, and the radio needs the
    // channel afterwards.
    const std::optional<ChannelActivity> shown = m_timeline.shown();
    m_timeline.dismiss();
    apply();
    if (shown && m_radio) {
        m_radio->listen(*shown);
    }
}

// The one way from the timeline to the screen: every change of m_timeline has to be followed by a
// call of this, as the timeline sends no signals.
void AlertBanner::apply() {
    const auto& shown = m_timeline.shown();
    const StoreProblems::Report* problem = m_timeline.shownProblem();
    if (!shown && !problem) {
        // The labels keep their text here, so the banner slides out with its last words instead of
        // turning blank on the way.
        moveTo(0);
        return;
    }
    // Another alert while one is shown replaces the text at once; the motion carries on.
    if (shown) {
        m_symbol->setSymbol(QStringLiteral("bell.fill"), &Theme::amber);
        m_headline->setText(AlertText::headline(shown->frequency));
        m_band->setText(AlertText::bandName(shown->presetID));
        m_detail->clear();
    } else {
        m_symbol->setSymbol(QStringLiteral("exclamationmark.triangle.fill"), &Theme::amber);
        m_headline->setText(AlertText::problemHeadline(*problem));
        m_band->clear();
        m_detail->setText(AlertText::problemDetail(*problem));
    }
    m_waiting->setText(AlertText::waitingText(m_timeline.waiting()));
    // Empty labels are hidden, not just left blank, so that the layout keeps no spacing for them.
    m_band->setVisible(!m_band->text().isEmpty());
    m_waiting->setVisible(!m_waiting->text().isEmpty());
    m_detail->setVisible(!m_detail->text().isEmpty());
    m_listen->setVisible(shown.has_value());
    // A channel alert stays on one line; a store problem's headline may wrap, as its width is
    // limited in place.
    m_headline->setWordWrap(!shown);
    adjustSize();
    // Has to come before place, which counts a hidden banner as taking no room. A new banner still
    // does not flash up, because its appearance is 0 and place puts it above the top edge.
    show();
    raise();
    place();
    update();
    moveTo(1);
}

bool AlertBanner::showsProblem() const {
    return !m_timeline.shown() && m_timeline.shownProblem();
}

// Brings the banner to 0 (out) or 1 (in), by animation or at once. Calls may come at any moment,
// also in the middle of a move.
void AlertBanner::moveTo(double appearance) {
    if (!animating()) {
        m_motion->stop();
        m_appearance = appearance;
        place();
        setVisible(appearance > 0);
        return;
    }
    // Already on the way there: starting again would make the motion stutter when a second alert
    // arrives during the first one's entrance.
    if (m_motion->state() == QAbstractAnimation::Running
        && m_motion->endValue().toDouble() == appearance) {
        return;
    }
    m_motion->stop();
    // Nothing to travel, but the text may have changed the banner's size, so it is still placed
    // anew.
    if (m_appearance == appearance) {
        place();
        setVisible(appearance > 0);
        return;
    }
    // Starts from where the banner is now, so turning round halfway makes no jump.
    m_motion->setStartValue(m_appearance);
    m_motion->setEndValue(appearance);
    m_motion->start();
}

// Works out size and position from the contents, the parent's width and m_appearance. It keeps
// nothing but m_room, so it can be called again after any change of these, such as a resized
// parent.
void AlertBanner::place() {
    if (!parentWidget()) {
        return;
    }
    // Leaves a gap of Space::s on both sides.
    const int room = parentWidget()->width() - 2 * int(Space::s);
    QSize size = sizeHint().boundedTo(QSize(room, 1000));
    if (showsProblem()) {
        // Wrapped to a width that reads well; as tall as the text then needs.
        size.setWidth(std::max(0, std::min(room, kProblemWidth)));
        // The size hint's height belongs to the hint's own width. Wrapped text gets taller when
        // narrower, so the layout is asked again for the width chosen: 520 in a room of 900, 400
        // in a room of 400.
        size.setHeight(std::max(size.height(), layout()->totalHeightForWidth(size.width())));
    }
    resize(size);
    // Out of sight above the column's top edge at 0, Space::s below it at 1.
    const double top = Space::s - (1.0 - m_appearance) * (size.height() + Space::s);
    move((parentWidget()->width() - size.width()) / 2, int(std::lround(top)));
    // isHidden, unlike a test for visibility, is false for a shown banner whose window is not on
    // screen yet, so its room is counted from the start.
    const int taken = isHidden() ? 0 : std::max(0, int(std::lround(top)) + size.height());
    if (taken != m_room) {
        // Stored before the signal, so that a slot reads the new value, and a slot that calls
        // place again with nothing else changed does not set off another signal.
        m_room = taken;
        Q_EMIT roomChanged();
    }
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
    // Half a pixel in on each side, so that the outline drawn along the edge is not cut off by the
    // widget's border.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A capsule for the one-line channel alert; a store problem's lines get rounded corners.
    const double radius = showsProblem() ? std::min(r.height() / 2, Radius::large) : r.height() / 2;
    paintRoundedPanel(p, r, radius, theme.sidebar, theme.stroke, kHairline);
}

QString AlertBanner::headlineText() const {
    return m_headline->text();
}

QString AlertBanner::detailText() const {
    return m_detail->text();
}

QString AlertBanner::waitingText() const {
    // Goes by the label's own hidden flag, so the answer is right even while the window is not
    // shown.
    return m_waiting->isHidden() ? QString() : m_waiting->text();
}
