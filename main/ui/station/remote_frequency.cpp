// SPDX-License-Identifier: MIT
#include "ui/station/remote_frequency.h"

#include <cmath>

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include "core/station/remote_listener.h"
#include "ui/design/paint_util.h"
#include "ui/design/scroll_catcher.h"
#include "ui/design/theme.h"
#include "ui/design/type_scale.h"

namespace {

// The font is made on the first call and not at program start, when no application object exists
// yet. relayout() measures with these same fonts that paintEvent() draws with, so the cells fit
// the glyphs.
const QFont& bigFont() {
    static const QFont font = designFont(40, QFont::Normal, true);
    return font;
}
const QFont& dotFont() {
    static const QFont font = designFont(40, QFont::Light, true);
    return font;
}
const QFont& smallFont() {
    static const QFont font = designFont(22, QFont::Normal, true);
    return font;
}
const QFont& unitFont() {
    static const QFont font = designFont(14, QFont::Normal);
    return font;
}
constexpr double kHzGap = 3;
// Also the least width sizeHint() reports, so the entry field fits even when the digits need less
// room.
constexpr double kFieldWidth = 260;

}  // namespace

RemoteFrequency::RemoteFrequency(RemoteListener* listener, QWidget* parent)
    : QWidget(parent), m_listener(listener) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::IBeamCursor);
    setToolTip(QStringLiteral("Scroll over a digit to tune it · click to type a frequency"));
    setAccessibleName(QStringLiteral("Frequency"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_field = new QLineEdit(this);
    m_field->setPlaceholderText(QStringLiteral("e.g. 145.5"));
    m_field->setFont(designFont(36, QFont::Normal));
    m_field->setFrame(false);
    m_field->hide();
    m_field->installEventFilter(this);
    if (m_listener) {
        connect(m_listener, &RemoteListener::frequencyChanged, this, &RemoteFrequency::relayout);
    }
    // Builds the cells and catchers for the first time; later calls come from frequencyChanged.
    relayout();
}

// Walks from left to right with x as the running edge: MHz digits, the dot, kHz digits, a small
// gap, the smaller Hz digits, then the unit. The rectangles it stores are what painting, scrolling
// and the focus ring work from. Without a listener it lays out 0 Hz.
void RemoteFrequency::relayout() {
    const double hz = m_listener ? m_listener->frequency() : 0.0;
    const FrequencyGroups groups = frequencyGroups(hz);
    const QFontMetricsF big(bigFont());
    const QFontMetricsF dot(dotFont());
    const QFontMetricsF small(smallFont());
    const QFontMetricsF unit(unitFont());
    m_baseline = big.ascent();
    const double bigH = big.height();
    const double digitW = big.horizontalAdvance(QLatin1Char('0'));
    const double smallW = small.horizontalAdvance(QLatin1Char('0'));
    const int oldCount = int(m_cells.size());
    m_cells.clear();
    double x = 0;
    for (const auto& d : groups.mhz) {
        m_cells.push_back({d, QRectF(x, 0, digitW, bigH), false});
        x += digitW;
    }
    const double dotW = dot.horizontalAdvance(QLatin1Char('.'));
    m_dot = QRectF(x, 0, dotW, bigH);
    x += dotW;
    for (const auto& d : groups.khz) {
        m_cells.push_back({d, QRectF(x, 0, digitW, bigH), false});
        x += digitW;
    }
    x += kHzGap;
    // Lowers the small digits so that they share the big ones' baseline: with ascents of 40 and 22
    // their top is at 18.
    const double smallTop = m_baseline - small.ascent();
    for (const auto& d : groups.hz) {
        m_cells.push_back({d, QRectF(x, smallTop, smallW, small.height()), true});
        x += smallW;
    }
    const QString unitText = QStringLiteral(" MHz");
    const double unitW = unit.horizontalAdvance(unitText);
    m_unit = QRectF(x, m_baseline - unit.ascent(), unitW, unit.height());
    x += unitW;
    m_width = std::ceil(x);

    // A catcher behind every digit; the count changes only with the number of MHz digits.
    while (m_catchers.size() < m_cells.size()) {
        auto* catcher = new ScrollCatcher({}, this);
        // The frequency can change while the user types, so a catcher made then starts hidden and
        // does not cover the field. cancelEditing() shows it with the rest.
        catcher->setVisible(!m_editing);
        m_catchers.push_back(catcher);
    }
    while (m_catchers.size() > m_cells.size()) {
        delete m_catchers.back();
        m_catchers.pop_back();
    }
    for (size_t i = 0; i < m_cells.size(); ++i) {
        const int place = m_cells[i].digit.place;
        // A full-height strip per digit, so the small Hz digits are as easy to reach.
        m_catchers[i]->setGeometry(
            QRectF(m_cells[i].rect.left(), 0, m_cells[i].rect.width(), bigH).toAlignedRect());
        // Set again on each layout because a catcher's digit can change: one more MHz digit moves
        // the first catcher up a place, from tens to hundreds for example. Only the sign of the
        // scroll amount counts, so each report moves the digit by one step.
        m_catchers[i]->setOnScroll([this, place](double amount) { step(place, amount > 0); });
    }
    // With another digit count the same index would point to a different place, so the chosen
    // digit is forgotten. -1 means none chosen, and the ring and the keys then use the first
    // digit.
    if (oldCount != int(m_cells.size())) {
        m_focused = -1;
        updateGeometry();
    }
    update();
}

QSize RemoteFrequency::sizeHint() const {
    const double h = QFontMetricsF(bigFont()).height();
    return {int(std::max(m_width, kFieldWidth)), int(std::ceil(h))};
}

// Only asks the listener to tune and touches nothing on display; the digits follow when
// frequencyChanged leads to relayout().
void RemoteFrequency::step(int place, bool up) {
    if (m_listener) {
        m_listener->tune(steppedFrequency(m_listener->frequency(), place, up), std::nullopt,
                         std::nullopt);
    }
}

void RemoteFrequency::paintEvent(QPaintEvent*) {
    // The entry field lies over the digits while editing, so they are not drawn behind it.
    if (m_editing) {
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const Theme& theme = themeFor(this);
    for (const Cell& cell : m_cells) {
        p.setFont(cell.small ? smallFont() : bigFont());
        p.setPen(cell.small ? theme.textDim : theme.textPrimary);
        p.drawText(QPointF(cell.rect.left(), m_baseline), QString(cell.digit.digit));
    }
    p.setFont(dotFont());
    p.setPen(theme.textDim);
    p.drawText(QPointF(m_dot.left(), m_baseline), QStringLiteral("."));
    p.setFont(unitFont());
    p.drawText(QPointF(m_unit.left(), m_baseline), QStringLiteral(" MHz"));
    if (hasFocus() && !m_cells.empty()) {
        const int index = m_focused >= 0 ? m_focused : 0;
        paintFocusRing(p, m_cells[size_t(index)].rect.adjusted(-1, 2, 1, -2), 4, theme.teal);
    }
}

void RemoteFrequency::mousePressEvent(QMouseEvent* event) {
    event->accept();  // so the release comes here
}

void RemoteFrequency::mouseReleaseEvent(QMouseEvent* event) {
    // Editing starts on release and with the left button only, from the frequency the listener has
    // at that moment.
    if (event->button() == Qt::LeftButton && !m_editing && m_listener) {
        beginEditing(frequencyEntryText(m_listener->frequency()));
    }
}

void RemoteFrequency::keyPressEvent(QKeyEvent* event) {
    if (m_editing || m_cells.empty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int count = int(m_cells.size());
    const int index = m_focused >= 0 ? m_focused : 0;
    switch (event->key()) {
        case Qt::Key_Left:
            // Movement stops at both ends and does not wrap: with 9 cells, Right on index 8 stays
            // on 8.
            m_focused = std::max(0, index - 1);
            update();
            return;
        case Qt::Key_Right:
            m_focused = std::min(count - 1, index + 1);
            update();
            return;
        case Qt::Key_Up:
        case Qt::Key_Down:
            // Turns an unset choice into the first digit, so the ring and the next key agree on
            // it. It is stored before step(), so a relayout that changes the digit count can still
            // clear it.
            m_focused = index;
            step(m_cells[size_t(index)].digit.place, event->key() == Qt::Key_Up);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (m_listener) {
                beginEditing(frequencyEntryText(m_listener->frequency()));
            }
            return;
        default:
            break;
    }
    // A typed digit, point or comma opens the field with just that character, replacing the old
    // frequency, whereas Return opens it with the current one to edit.
    const QString text = event->text();
    if (text.size() == 1
        && (text.at(0).isDigit() || text.at(0) == QLatin1Char('.')
            || text.at(0) == QLatin1Char(','))) {
        beginEditing(text);
        return;
    }
    QWidget::keyPressEvent(event);
}

bool RemoteFrequency::eventFilter(QObject* watched, QEvent* event) {
    // Only the keys that end the entry are taken; all others go on to the field as usual.
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        // Taken here, so the key never reaches this widget too (where Return starts editing).
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            cancelEditing();
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            commit();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void RemoteFrequency::beginEditing(const QString& text) {
    // Set first, so that a relayout from here on keeps new catchers hidden and painting leaves the
    // digits out.
    m_editing = true;
    for (auto* catcher : m_catchers) {
        catcher->hide();
    }
    m_field->setText(text);
    m_field->setGeometry(0, 0, int(kFieldWidth), height());
    // Shown before it is given the focus, since a hidden widget cannot hold it.
    m_field->show();
    m_field->setFocus(Qt::OtherFocusReason);
    update();
}

void RemoteFrequency::commit() {
    const auto hz = typedFrequency(m_field->text());
    // The field closes whether or not the text is a frequency; text that yields none leaves the
    // tuning as it was. Closing first also means that the layout following tune() finds editing
    // already over.
    cancelEditing();
    if (hz && m_listener) {
        m_listener->tune(*hz, std::nullopt, std::nullopt);
    }
}

void RemoteFrequency::cancelEditing() {
    // Makes a second call harmless, so no focus is moved when nothing is being edited.
    if (!m_editing) {
        return;
    }
    m_editing = false;
    // Has to be read before hide(), which takes the focus away from the field. The focus returns
    // to this widget only if the field had it, so ending an entry does not pull it from a widget
    // the user has moved to.
    const bool hadFocus = m_field->hasFocus();
    m_field->hide();
    for (auto* catcher : m_catchers) {
        catcher->show();
    }
    if (hadFocus) {
        setFocus(Qt::OtherFocusReason);
    }
    update();
}
