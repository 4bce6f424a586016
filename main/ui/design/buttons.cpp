// SPDX-License-Identifier: MIT
#include "ui/design/buttons.h"

#include <cmath>

#include <QEnterEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "ui/design/icons.h"
#include "ui/design/paint_util.h"
#include "ui/design/theme.h"
#include "ui/design/type_scale.h"

namespace {

QSize ceilSize(QSizeF s) {
    return QSize(int(std::ceil(s.width())), int(std::ceil(s.height())));
}

double textWidth(const QFont& font, const QString& text) {
    return QFontMetricsF(font).horizontalAdvance(text);
}

double lineHeight(const QFont& font) {
    return std::ceil(QFontMetricsF(font).height());
}

QPainterPath roundedPath(const QRectF& r, double radius) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

}  // namespace

// With TabFocus alone, tabbing reaches the button but a click does not move the focus to it,
// unless a user of the class widens the policy.
DesignButton::DesignButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
}

// The base shape is the plain widget rectangle. An override changes the hit area, the hover
// shading and the place of the focus ring together, since all three are taken from this path.
QPainterPath DesignButton::shape() const {
    return roundedPath(rect(), 0);
}

// QAbstractButton asks this on a press and again while the mouse moves or is released, so points
// in the cut-off corners of a rounded shape neither press the button nor keep it down.
bool DesignButton::hitButton(const QPoint& pos) const {
    return shape().contains(QPointF(pos));
}

void DesignButton::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void DesignButton::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void DesignButton::focusInEvent(QFocusEvent* event) {
    switch (event->reason()) {
        case Qt::MouseFocusReason:
            m_focusFromPointer = true;
            break;
        case Qt::ActiveWindowFocusReason:
        case Qt::PopupFocusReason:
            break;  // the focus comes back to where it was, and so does its origin
        // Tab, Backtab, shortcuts and a plain setFocus() call land here, so focus gained in these
        // ways shows the ring.
        default:
            m_focusFromPointer = false;
            break;
    }
    // The base handler schedules the repaint that shows or hides the ring, so no update() is
    // needed above.
    QAbstractButton::focusInEvent(event);
}

void DesignButton::mousePressEvent(QMouseEvent* event) {
    // A click on a button that has the focus already gives no focus event.
    if (!m_focusFromPointer) {
        // Set before the base handler runs, so the ring is already off when the press is shown.
        // The test above saves a repaint on repeated clicks.
        m_focusFromPointer = true;
        update();
    }
    QAbstractButton::mousePressEvent(event);
}

// Any key that reaches the focused button brings the ring back, not only the ones that trigger it.
// The key is then passed on, so Space still clicks.
void DesignButton::keyPressEvent(QKeyEvent* event) {
    if (m_focusFromPointer) {
        m_focusFromPointer = false;
        update();
    }
    QAbstractButton::keyPressEvent(event);
}

bool DesignButton::showsFocusRing() const {
    return hasFocus() && !m_focusFromPointer;
}

// Call it last in paintEvent: the shading and the ring have to lie over the face, icon and title.
// The radius is used for the ring only, while the shading follows shape(), so the two must agree.
void DesignButton::paintStateOverlay(QPainter& painter, double radius) {
    const Theme& t = themeFor(this);
    // A disabled button gets no shading even if m_hovered is still set from before it was
    // disabled. While the button is down, the pressed variant wins over the hover one.
    if (isEnabled() && (isDown() || m_hovered)) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(shape(), pressOverlay(t, isDown()));
        painter.restore();
    }
    if (showsFocusRing()) {
        // Pulled in by 1.5 on each side: a 100 by 30 shape gives a 97 by 27 ring rectangle at
        // (1.5, 1.5).
        paintFocusRing(painter, shape().boundingRect().adjusted(1.5, 1.5, -1.5, -1.5), radius,
                       t.accent);
    }
}

// --- Chip ---

Chip::Chip(const QString& title, const QString& symbol, const QColor& color, bool on,
           QWidget* parent)
    : DesignButton(parent), m_title(title), m_symbol(symbol), m_color(color), m_on(on) {
    // The font has to be set on the widget because geometryNow() measures the title with font().
    // With the fixed policy, layouts then keep the chip at its sizeHint().
    setFont(TypeScale::caption());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(title);
}

void Chip::setOn(bool on) {
    if (on != m_on) {
        m_on = on;
        // A repaint is enough: the size depends on title and font, not on the on state, so the
        // layout need not be told.
        update();
    }
}

// Worked out afresh on each call, so sizeHint() and paintEvent() agree even after a font change.
ChipGeometry Chip::geometryNow() const {
    return chipGeometry(textWidth(font(), m_title), lineHeight(font()));
}

QSize Chip::sizeHint() const {
    return ceilSize(geometryNow().size);
}

QPainterPath Chip::shape() const {
    return roundedPath(rect(), ChipGeometry::kRadius);
}

QColor Chip::backgroundColor() const {
    const Theme& t = themeFor(this);
    return m_on ? withOpacity(t.accent, 0.16) : t.fill;
}

QColor Chip::borderColor() const {
    const Theme& t = themeFor(this);
    return m_on ? withOpacity(t.accent, 0.55) : t.stroke;
}

// The chip's own colour appears only while it is on; switched off, symbol and title share the same
// dim text colour.
QColor Chip::symbolColor() const {
    return m_on ? m_color : themeFor(this).textDim;
}

QColor Chip::titleColor() const {
    return m_on ? themeFor(this).textPrimary : themeFor(this).textDim;
}

void Chip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const ChipGeometry g = geometryNow();
    paintRoundedPanel(p, rect(), ChipGeometry::kRadius, backgroundColor(), borderColor());
    Icons::paint(p, g.iconBox, m_symbol, symbolColor());
    // The text box gets two more pixels on the right, so a 50 wide box becomes 52, while its left
    // edge stays where the geometry put it.
    paintTextLine(p, g.textRect.adjusted(0, 0, 2, 0), m_title, font(), titleColor());
    paintStateOverlay(p, ChipGeometry::kRadius);
}

// --- PillButton ---

PillButton::PillButton(const QString& title, std::optional<QString> symbol, QWidget* parent)
    : DesignButton(parent), m_title(title), m_symbol(std::move(symbol)) {
    setFont(TypeScale::callout());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(title);
}

PillGeometry PillButton::geometryNow() const {
    // Whether a symbol was given is part of the measurement, so it affects the size as well as the
    // painting.
    return pillGeometry(textWidth(font(), m_title), lineHeight(font()), m_symbol.has_value());
}

QSize PillButton::sizeHint() const {
    return ceilSize(geometryNow().size);
}

QPainterPath PillButton::shape() const {
    // Half the actual height makes both ends semicircles: 28 high gives a radius of 14. Painting
    // and the overlay use the same value, so all three follow a resize.
    return roundedPath(rect(), height() / 2.0);
}

void PillButton::paintEvent(QPaintEvent*) {
    const Theme& t = themeFor(this);
    QPainter p(this);
    const PillGeometry g = geometryNow();
    paintRoundedPanel(p, rect(), height() / 2.0, buttonFace(t), t.stroke);
    const QColor fg = isEnabled() ? t.textPrimary : disabledButtonLabel(t);
    // The geometry always has an iconBox member, but m_symbol may only be dereferenced when it
    // holds a value.
    if (m_symbol) {
        Icons::paint(p, g.iconBox, *m_symbol, fg);
    }
    paintTextLine(p, g.textRect.adjusted(0, 0, 2, 0), m_title, font(), fg);
    paintStateOverlay(p, height() / 2.0);
}

// --- RoundIconButton ---

RoundIconButton::RoundIconButton(const QString& symbol, std::optional<QColor> tint, bool filled,
                                 const QString& help, QWidget* parent)
    : DesignButton(parent), m_symbol(symbol), m_tint(tint), m_filled(filled) {
    // The help text also serves as the accessible name, as the button draws no title a screen
    // reader could use.
    setToolTip(help);
    setAccessibleName(help);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void RoundIconButton::setSymbol(const QString& symbol) {
    m_symbol = symbol;
    // Only a repaint, because sizeHint() does not depend on the symbol.
    update();
}

void RoundIconButton::setFilled(bool filled) {
    if (filled != m_filled) {
        m_filled = filled;
        update();
    }
}

QColor RoundIconButton::iconColor() const {
    // The disabled colour comes first and overrides a tint; an enabled button without a tint falls
    // back to the primary text colour.
    if (!isEnabled()) {
        return disabledButtonLabel(themeFor(this));
    }
    return m_tint.value_or(themeFor(this).textPrimary);
}

QColor RoundIconButton::faceColor() const {
    const Theme& t = themeFor(this);
    return m_filled ? flatten(withOpacity(t.accent, 0.22), t.ink) : buttonFace(t);
}

QSize RoundIconButton::sizeHint() const {
    return ceilSize(roundIconGeometry().size);
}

QPainterPath RoundIconButton::shape() const {
    return roundedPath(rect(), RoundIconGeometry::kRadius);
}

void RoundIconButton::paintEvent(QPaintEvent*) {
    const Theme& t = themeFor(this);
    QPainter p(this);
    paintRoundedPanel(p, rect(), RoundIconGeometry::kRadius, faceColor(),
                      m_filled ? withOpacity(t.accent, 0.55) : t.stroke);
    const RoundIconGeometry g = roundIconGeometry();
    // The panel fills the real widget, but the icon box is laid out for the nominal size. The
    // shift centres it: a button 8 wider than nominal moves the icon 4 to the right.
    const QPointF offset((width() - g.size.width()) / 2, (height() - g.size.height()) / 2);
    Icons::paint(p, g.iconBox.translated(offset), m_symbol, iconColor());
    paintStateOverlay(p, RoundIconGeometry::kRadius);
}

// --- PowerButton ---

PowerButton::PowerButton(bool on, double size, const QString& onSymbol, const QString& offSymbol,
                         QWidget* parent)
    : DesignButton(parent), m_on(on), m_size(size), m_onSymbol(onSymbol), m_offSymbol(offSymbol) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Names what a click will do, not the current state: a running button is called "Stop".
    setAccessibleName(on ? tr("Stop") : tr("Start"));
}

void PowerButton::setOn(bool on) {
    if (on != m_on) {
        m_on = on;
        // The name has to change along with m_on, or assistive tools would announce the wrong
        // action. The glyph needs no such step, as currentSymbol() reads m_on at paint time.
        setAccessibleName(on ? tr("Stop") : tr("Start"));
        update();
    }
}

QColor PowerButton::faceColor() const {
    const Theme& t = themeFor(this);
    // While on, the face is the same whether enabled or not; only the glyph shows the difference.
    if (m_on) {
        return t.fill;
    }
    // Disabled, the accent face fades as a disabled prominent button's does.
    return isEnabled() ? t.accent : withOpacity(t.accent, kDisabledFaceOpacity);
}

QColor PowerButton::symbolColor() const {
    const Theme& t = themeFor(this);
    if (m_on) {
        return isEnabled() ? t.textPrimary : t.textFaint;
    }
    return isEnabled() ? t.onAccent : withOpacity(t.onAccent, kDisabledLabelOpacity);
}

QSize PowerButton::sizeHint() const {
    const int side = int(std::ceil(m_size));
    return QSize(side, side);
}

// Built from m_size rather than rect(), so the disc stays at the top left if the widget is larger.
// With size 44, point (2, 2) is about 28 from the centre, beyond the radius of 22, and takes no
// click.
QPainterPath PowerButton::shape() const {
    QPainterPath path;
    path.addEllipse(QRectF(0, 0, m_size, m_size));
    return path;
}

void PowerButton::paintEvent(QPaintEvent*) {
    const Theme& t = themeFor(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const PowerButtonGeometry g = geometryNow();
    // The pen is off so the disc is filled without an outline. The running state adds its hairline
    // in a second pass, with the brush off so the face is not painted over.
    p.setPen(Qt::NoPen);
    p.setBrush(faceColor());
    p.drawEllipse(g.disc);
    if (m_on) {
        p.setPen(QPen(t.stroke, kHairline));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(hairlineRect(g.disc));
    }
    Icons::paint(p, g.iconBox, currentSymbol(), symbolColor(), IconWeight::Semibold);
    paintStateOverlay(p, m_size / 2);
}

// --- ActionButton ---

ActionButton::ActionButton(const QString& title, const QString& symbol, bool prominent,
                           QWidget* parent)
    : DesignButton(parent), m_title(title), m_symbol(symbol), m_prominent(prominent) {
    setFont(TypeScale::body());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(title);
}

void ActionButton::setTitle(const QString& title) {
    m_title = title;
    setAccessibleName(title);
    // The width follows the title, so the layout must ask for sizeHint() again. setSymbol() and
    // setProminent() leave the size alone and only repaint.
    updateGeometry();
    update();
}

void ActionButton::setSymbol(const QString& symbol) {
    m_symbol = symbol;
    update();
}

void ActionButton::setProminent(bool prominent) {
    m_prominent = prominent;
    update();
}

QColor ActionButton::faceColor() const {
    const Theme& t = themeFor(this);
    return m_prominent ? t.prominent : buttonFace(t);
}

// Already includes the disabled fade: prominent labels keep their on-accent colour at reduced
// opacity, ordinary ones switch to the disabled label colour.
QColor ActionButton::labelColor() const {
    const Theme& t = themeFor(this);
    if (!isEnabled()) {
        return m_prominent ? withOpacity(t.onAccent, kDisabledLabelOpacity)
                           : disabledButtonLabel(t);
    }
    return m_prominent ? t.onAccent : t.textPrimary;
}

ActionButtonGeometry ActionButton::geometryNow() const {
    return actionButtonGeometry(textWidth(font(), m_title), lineHeight(font()));
}

QSize ActionButton::sizeHint() const {
    return ceilSize(geometryNow().size);
}

QPainterPath ActionButton::shape() const {
    return roundedPath(rect(), ActionButtonGeometry::kRadius);
}

void ActionButton::paintEvent(QPaintEvent*) {
    const Theme& t = themeFor(this);
    QPainter p(this);
    const ActionButtonGeometry g = geometryNow();
    QColor face = faceColor();
    // faceColor() does not look at the enabled state, so the prominent face is faded here. An
    // ordinary face stays as it is and only its label changes.
    if (!isEnabled() && m_prominent) {
        face = withOpacity(face, kDisabledFaceOpacity);
    }
    // A prominent button gets a transparent border, so only the ordinary one shows an outline.
    paintRoundedPanel(p, rect(), ActionButtonGeometry::kRadius, face,
                      m_prominent ? QColor(Qt::transparent) : t.stroke);
    const QColor fg = labelColor();
    Icons::paint(p, g.iconBox, m_symbol, fg);
    paintTextLine(p, g.textRect.adjusted(0, 0, 2, 0), m_title, font(), fg);
    paintStateOverlay(p, ActionButtonGeometry::kRadius);
}
