// SPDX-License-Identifier: MIT
#include "ui/design/dock_controls.h"

#include <cmath>

#include <QHBoxLayout>
#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "ui/design/design_geometry.h"
#include "ui/design/labels.h"
#include "ui/design/paint_util.h"
#include "ui/design/theme.h"
#include "ui/design/type_scale.h"

// Builds the dock's small controls: a slider row with an optional Auto checkbox, and a painted
// switch under a title. User input travels outwards, from the inner Qt widget through a lambda to
// the outer control's own signal. Values set by the owner travel inwards and must stay silent: the
// slider row marks them with m_updating, the toggle blocks its switch's signals. The track works
// in whole steps from 0 to kSliderSteps, so each value is converted between lo..hi and a step on
// the way in and out.
AutoBadge::AutoBadge(bool on, QWidget* parent) : QCheckBox(tr("Auto"), parent) {
    setFont(TypeScale::caption());
    setChecked(on);
    setToolTip(tooltipFor(on));
    // Connected after setChecked(), so the first tooltip is set by hand above. Code that blocks
    // this badge's signals also silences this handler and must set the tooltip itself.
    connect(this, &QCheckBox::toggled, this,
            [this](bool checked) { setToolTip(tooltipFor(checked)); });
}

QString AutoBadge::tooltipFor(bool on) {
    return on ? tr("Automatic: the receiver adjusts itself. Untick to set it by hand.")
              : tr("Let the receiver adjust itself");
}

// The ideal width is raised to the minimum when it is smaller, so the maximum set below can't drop
// under the minimum: asking for 60 gives 80.
DockTrack::DockTrack(double idealWidth, QWidget* parent)
    : QSlider(Qt::Horizontal, parent), m_idealWidth(std::max(kDockTrackMinWidth, idealWidth)) {
    setRange(0, kSliderSteps);
    setMinimumWidth(int(kDockTrackMinWidth));
    setMaximumWidth(int(std::ceil(m_idealWidth)));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAttribute(Qt::WA_MacSmallSize);
}

QSize DockTrack::sizeHint() const {
    return QSize(int(std::ceil(m_idealWidth)), QSlider::sizeHint().height());
}

QSize DockTrack::minimumSizeHint() const {
    return QSize(int(kDockTrackMinWidth), QSlider::minimumSizeHint().height());
}

DockSlider::DockSlider(const QString& title, const QString& lowSymbol, const QString& highSymbol,
                       double lo, double hi, double width, std::optional<bool> autoOn,
                       QWidget* parent)
    : QWidget(parent), m_lo(lo), m_hi(hi), m_value(lo) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(new MicroLabel(title, this), 0, Qt::AlignVCenter);
    // Without an initial Auto state no badge is made and m_auto stays null, which the other
    // methods test for.
    if (autoOn) {
        m_auto = new AutoBadge(*autoOn, this);
        titleRow->addWidget(m_auto, 0, Qt::AlignVCenter);
    }
    titleRow->addStretch(1);
    column->addLayout(titleRow);

    auto* sliderRow = new QHBoxLayout;
    sliderRow->setSpacing(8);
    // The high-end symbol is a little larger than the low-end one.
    sliderRow->addWidget(
        new SymbolView(lowSymbol, 10, QSizeF(14, 14), TextRole::Dim, IconWeight::Regular, this), 0,
        Qt::AlignVCenter);
    m_track = new DockTrack(width, this);
    // The stretch factor lets the track widen first; once it reaches its maximum, the closing
    // stretch takes the rest and the high symbol stays beside the track.
    sliderRow->addWidget(m_track, 1, Qt::AlignVCenter);
    sliderRow->addWidget(
        new SymbolView(highSymbol, 11, QSizeF(16, 16), TextRole::Dim, IconWeight::Regular, this), 0,
        Qt::AlignVCenter);
    sliderRow->addStretch(0);
    column->addLayout(sliderRow);

    // valueChanged also fires when setValue() moves the track, so the flag is what tells a user's
    // move from the owner's.
    connect(m_track, &QSlider::valueChanged, this, [this](int position) {
        if (m_updating) {
            return;
        }
        // Touching an automatic setting hands it to the user: Auto goes off first.
        if (m_auto != nullptr && m_auto->isChecked()) {
            // Blocking keeps the toggled handler below from emitting autoEdited a second time. It
            // also stops the badge's own tooltip handler, hence the explicit setToolTip().
            const QSignalBlocker block(m_auto);
            m_auto->setChecked(false);
            m_auto->setToolTip(AutoBadge::tooltipFor(false));
            Q_EMIT autoEdited(false);
        }
        m_value = valueForSliderPosition(position, m_lo, m_hi);
        Q_EMIT valueEdited(m_value);
    });
    if (m_auto != nullptr) {
        connect(m_auto, &QCheckBox::toggled, this, [this](bool on) {
            if (!m_updating) {
                Q_EMIT autoEdited(on);
            }
        });
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// m_value keeps the exact number given, while the track can show only a whole step. The two may
// differ slightly until the user moves the slider, which replaces m_value with the value of that
// step.
void DockSlider::setValue(double value) {
    m_updating = true;
    m_value = value;
    m_track->setValue(sliderPositionForValue(value, m_lo, m_hi));
    m_updating = false;
}

// Uses the flag and not a signal blocker, so the badge's own toggled handler still runs and
// refreshes the tooltip while autoEdited stays quiet. Does nothing for a slider without a badge.
void DockSlider::setAuto(bool on) {
    if (m_auto == nullptr) {
        return;
    }
    m_updating = true;
    m_auto->setChecked(on);
    m_updating = false;
}

// An empty result means the setting has no automatic mode, which is different from Auto being off.
std::optional<bool> DockSlider::autoOn() const {
    if (m_auto == nullptr) {
        return std::nullopt;
    }
    return m_auto->isChecked();
}

// --- DockSwitch ---

namespace {
constexpr double kSwitchW = 26, kSwitchH = 15;
}

DockSwitch::DockSwitch(bool on, QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setChecked(on);
    // Focus comes from the Tab key only, so a mouse click doesn't leave the focus ring on the
    // switch.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize DockSwitch::sizeHint() const {
    return QSize(int(kSwitchW), int(kSwitchH));
}

bool DockSwitch::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}

void DockSwitch::paintEvent(QPaintEvent*) {
    const Theme& t = themeFor(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(0, 0, kSwitchW, kSwitchH);
    // When off, the ground is 12% white or black flattened onto the ink colour; disabling the
    // switch then halves the opacity of either ground.
    const QColor ground =
        isChecked()
            ? t.accent
            : flatten(withOpacity(t.isDark ? QColor(Qt::white) : QColor(Qt::black), 0.12), t.ink);
    paintRoundedPanel(p, track, kSwitchH / 2, isEnabled() ? ground : withOpacity(ground, 0.5),
                      isChecked() ? QColor(Qt::transparent) : t.stroke);
    // The knob is 15 - 3 = 12 across, leaving 1.5 above and below. Its left edge is at 1.5 when
    // off and at 26 - 1.5 - 12 = 12.5 when on.
    const double knob = kSwitchH - 3;
    const double x = isChecked() ? kSwitchW - 1.5 - knob : 1.5;
    p.setPen(QPen(withOpacity(Qt::black, 0.15), 0.5));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, 1.5, knob, knob));
    if (hasFocus()) {
        paintFocusRing(p, track, kSwitchH / 2, t.accent);
    }
}

DockToggle::DockToggle(const QString& title, bool on, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(new MicroLabel(title, this));
    m_switch = new DockSwitch(on, this);
    m_switch->setAccessibleName(title);
    column->addWidget(m_switch, 0, Qt::AlignLeft);
    // clicked comes from activating the button, not from setChecked(), so changes made by the
    // owner aren't reported as the user's.
    connect(m_switch, &QAbstractButton::clicked, this,
            [this](bool checked) { Q_EMIT toggled(checked); });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void DockToggle::setOn(bool on) {
    // Also keeps the switch's own toggled signal from reaching anyone connected to it through
    // toggle().
    const QSignalBlocker block(m_switch);
    m_switch->setChecked(on);
}

bool DockToggle::isOn() const {
    return m_switch->isChecked();
}
