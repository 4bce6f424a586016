// SPDX-License-Identifier: MIT
#include "ui/design/hero_frequency.h"

#include <algorithm>
#include <cmath>

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "core/engine/radio_engine.h"
#include "ui/design/edit_frequency_notice.h"
#include "ui/design/floating_note.h"
#include "ui/design/theme.h"
#include "ui/design/type_scale.h"

namespace {

// Shows the engine's frequency as painted digit groups and swaps in a text field while one is
// being typed. The engine holds the value; painting, hit testing and size hints recompute the
// layout from it, and frequencyChanged asks for a new layout and repaint. m_editing tells the two
// modes apart: beginEditing() sets it, endEditing() clears it, and the input and paint handlers
// consult it. Wheel movement passes from the digit under the pointer through that place's stepper
// to stepBy(), while typed text passes through commit() to setFrequency().
const QFont& bigFont() {
    static const QFont font = designFont(44, QFont::Normal, true);
    return font;
}
const QFont& dotFont() {
    static const QFont font = designFont(44, QFont::Light);
    return font;
}
const QFont& smallFont() {
    static const QFont font = designFont(24, QFont::Normal, true);
    return font;
}
const QFont& unitFont() {
    static const QFont font = designFont(15);
    return font;
}

const QFont& fontFor(HeroPart part) {
    switch (part) {
        case HeroPart::mhz:
        case HeroPart::khz:
            return bigFont();
        case HeroPart::dot:
            return dotFont();
        case HeroPart::hz:
            return smallFont();
        case HeroPart::unit:
            return unitFont();
    }
    // The switch names every part, so only a value outside the enum gets here.
    return bigFont();
}

// Measured once, on the first call, so the application object must exist by then.
const HeroMetrics& heroMetrics() {
    static const HeroMetrics metrics = [] {
        const QFontMetricsF big(bigFont());
        const QFontMetricsF dot(dotFont());
        const QFontMetricsF small(smallFont());
        const QFontMetricsF unit(unitFont());
        HeroMetrics m;
        m.bigDigit = big.horizontalAdvance(QLatin1Char('0'));
        m.bigDot = dot.horizontalAdvance(QLatin1Char('.'));
        m.bigAscent = big.ascent();
        m.bigDescent = big.descent();
        m.smallDigit = small.horizontalAdvance(QLatin1Char('0'));
        m.smallAscent = small.ascent();
        m.smallDescent = small.descent();
        m.unitWidth = unit.horizontalAdvance(QStringLiteral(" MHz"));
        m.unitAscent = unit.ascent();
        m.unitDescent = unit.descent();
        return m;
    }();
    return metrics;
}

}  // namespace

HeroFrequency::HeroFrequency(RadioEngine& radio, QWidget* parent)
    : QWidget(parent), m_radio(radio) {
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(QStringLiteral("Scroll over a digit to tune it \u00B7 click to type a frequency"));
    // The height follows sizeHint() alone, which is why each change of mode or frequency calls
    // updateGeometry().
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    m_field = new QLineEdit(this);
    m_field->setFrame(false);
    m_field->setFont(designFont(40));
    m_field->setPlaceholderText(QStringLiteral("e.g. 118.1 or 7100k"));
    m_field->setAccessibleName(QStringLiteral("Frequency"));
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(palette);
    m_field->setMaximumWidth(int(kFieldMaxWidth));
    m_field->hide();
    // Lets eventFilter() see Return and Escape before the field does.
    m_field->installEventFilter(this);

    // A new frequency can change the width as well as the text: from 99.9 to 100 MHz the MHz group
    // gains a digit.
    connect(&m_radio, &RadioEngine::frequencyChanged, this, [this] {
        updateGeometry();
        update();
    });
    connect(&EditFrequencyNotice::instance(), &EditFrequencyNotice::posted, this, [this] {
        // The notice reaches every connected read-out; those hidden, or on a hidden page, stay
        // closed.
        if (isVisible()) {
            beginEditing();
        }
    });
}

// Centres the row vertically. Baseline and boxes move by the same whole number of pixels, so the
// painted text and the wheel's hit areas stay together: 17 spare pixels give a shift of 8. A row
// taller than the widget stays at the top.
HeroLayout HeroFrequency::readoutLayout() const {
    HeroLayout layout = heroLayout(heroReadout(m_radio.frequency()), heroMetrics());
    const double dy = std::floor((height() - layout.size.height()) / 2);
    if (dy > 0) {
        layout.baseline += dy;
        for (HeroGlyph& g : layout.glyphs) {
            g.box.translate(0, dy);
        }
    }
    return layout;
}

QSize HeroFrequency::sizeHint() const {
    const QSizeF readout = heroLayout(heroReadout(m_radio.frequency()), heroMetrics()).size;
    if (!m_editing) {
        return QSize(int(std::ceil(readout.width())), int(std::ceil(readout.height())));
    }
    // Takes the taller of field and read-out, so opening the field never asks for less height than
    // the digits had.
    return QSize(int(kFieldMaxWidth),
                 std::max(m_field->sizeHint().height(), int(std::ceil(readout.height()))));
}

QSize HeroFrequency::minimumSizeHint() const {
    return sizeHint();
}

void HeroFrequency::beginEditing() {
    if (m_editing) {
        return;
    }
    m_field->setText(frequencyEditText(m_radio.frequency()));
    // Set before updateGeometry(), so that a resize it leads to places the field again through
    // resizeEvent().
    m_editing = true;
    placeField();
    m_field->show();
    m_field->setFocus(Qt::OtherFocusReason);
    m_field->selectAll();
    updateGeometry();
    update();
}

// Tunes to the typed text and closes the field. Text that does not parse leaves the engine alone,
// but the field still closes and an earlier note is hidden.
void HeroFrequency::commit() {
    QString note;
    if (const std::optional<double> hz = parseTypedFrequency(m_field->text())) {
        m_radio.setFrequency(*hz);
        // The engine keeps to what the receiver (or a recording) reaches; say so rather than
        // leave the read-out at a frequency nobody typed.
        const bool held = m_radio.activity() == Activity::replaying
                          || (m_radio.recordingIQ() && m_radio.activity() == Activity::listening);
        // Compares the request with the frequency read back after setFrequency(), so the note
        // reports where the engine really is.
        note = clampedEntryNote(*hz, m_radio.frequency(), held);
    }
    endEditing();
    if (note.isEmpty()) {
        if (m_note != nullptr) {
            m_note->hide();  // it spoke of an earlier entry
        }
        return;
    }
    // The note belongs to one window. If the read-out has since moved to another, the old note is
    // replaced; m_note is a QPointer, so it turns null if the note is destroyed elsewhere.
    if (m_note == nullptr || m_note->parentWidget() != window()) {
        delete m_note;
        m_note = new FloatingNote(this);
    }
    m_note->showNote(note);
}

QString HeroFrequency::noteText() const {
    return m_note != nullptr && m_note->isVisible() ? m_note->text() : QString();
}

void HeroFrequency::endEditing() {
    if (!m_editing) {
        return;
    }
    // Must be read before hide(), which takes the focus away from the field. Focus returns to the
    // read-out only if the field had it, so closing does not steal it from another widget.
    const bool hadFocus = m_field->hasFocus();
    m_editing = false;
    m_field->hide();
    if (hadFocus) {
        setFocus(Qt::OtherFocusReason);
    }
    updateGeometry();
    update();
}

// Left-aligned and centred vertically, at most kFieldMaxWidth wide: a 500 px widget gives a 330 px
// field, a 200 px one gives 200.
void HeroFrequency::placeField() {
    const int w = std::min(width(), int(kFieldMaxWidth));
    const int h = m_field->sizeHint().height();
    m_field->setGeometry(0, (height() - h) / 2, w, h);
}

bool HeroFrequency::eventFilter(QObject* watched, QEvent* event) {
    // The field's keys are handled here and consumed: a Return the field leaves unhandled would
    // travel on to this widget and open the field again right after the commit.
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Escape:
                endEditing();
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                commit();
                return true;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void HeroFrequency::paintEvent(QPaintEvent*) {
    if (m_editing) {
        return;
    }
    const Theme& t = themeFor(this);
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const HeroLayout layout = readoutLayout();
    // One text run per group: the digits are tabular, so the run's glyphs land on the boxes the
    // hit areas use, and five runs draw in about half the time of eleven single characters.
    const auto& glyphs = layout.glyphs;
    // Each pass takes the stretch of neighbouring glyphs that share a part. The inner loop accepts
    // at least glyph i, so end moves past i and the outer loop finishes.
    for (size_t i = 0; i < glyphs.size();) {
        const HeroPart part = glyphs[i].part;
        QString run;
        size_t end = i;
        for (; end < glyphs.size() && glyphs[end].part == part; ++end) {
            run += glyphs[end].text;
        }
        const bool primary = part == HeroPart::mhz || part == HeroPart::khz;
        p.setFont(fontFor(part));
        p.setPen(primary ? t.textPrimary : t.textDim);
        p.drawText(QPointF(glyphs[i].box.left(), layout.baseline), run);
        i = end;
    }
    if (hasFocus()) {
        QPen ring(t.accent, 2);
        p.setPen(ring);
        p.setBrush(Qt::NoBrush);
        p.setRenderHint(QPainter::Antialiasing);
        // The pen is 2 px wide and centred on its path, so an inset of 1 px keeps the whole ring
        // inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
}

void HeroFrequency::mousePressEvent(QMouseEvent* event) {
    // The click is ours: an ignored press would also reach the parent.
    if (event->button() == Qt::LeftButton && !m_editing) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void HeroFrequency::mouseReleaseEvent(QMouseEvent* event) {
    // Opening waits for the release, and a release outside the widget does nothing, so a press can
    // be cancelled by dragging away.
    if (event->button() == Qt::LeftButton && !m_editing && rect().contains(event->pos())) {
        beginEditing();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void HeroFrequency::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (!m_editing) {
                beginEditing();
                return;
            }
            break;
        default:
            break;
    }
    QWidget::keyPressEvent(event);
}

void HeroFrequency::wheelEvent(QWheelEvent* event) {
    const int index = m_editing ? -1 : heroDigitAt(readoutLayout(), event->position());
    if (index < 0) {
        event->ignore();  // over the dot, the unit or the field: let an enclosing view scroll
        return;
    }
    event->accept();
    // Fixed before the loop below, so all steps of this event tune the same place even if the
    // first one changes the number of digits.
    const int place = readoutLayout().glyphs[size_t(index)].place;
    // Guards the index into m_steppers, which has one entry for each of places 0 to 15.
    if (place < 0 || place >= int(m_steppers.size())) {
        return;
    }
    const WheelDelta wheel = wheelDelta(event->pixelDelta(), event->angleDelta());
    // Purely horizontal scrolling ends here, already accepted.
    if (wheel.delta == 0) {
        return;
    }
    // One event may yield no step, one or several. A single notch over a digit of place 5 yields
    // one amount, so one stepBy() of 100,000 Hz, up or down by its sign.
    for (double amount : m_steppers[size_t(place)].feed(wheel.delta, wheel.precise)) {
        m_radio.stepBy(digitStepHz(place, amount));
    }
}

void HeroFrequency::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A closed field needs no placing, as beginEditing() does it on opening.
    if (m_editing) {
        placeField();
    }
}
