// SPDX-License-Identifier: MIT
#include "ui/listen/now_on_air.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

#include "ui/design/audit_frame.h"
#include "ui/design/audit_text.h"
#include "ui/design/labels.h"
#include "ui/design/paint_util.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"

namespace {

// The heading both forms share: "On air" and the programme type on its chip, added to `row`.
// Returns the programme type's label.
ThemedLabel* addHeading(QHBoxLayout* row, QWidget* owner) {
    row->addWidget(new MicroLabel(QStringLiteral("On air"), owner), 0, Qt::AlignVCenter);
    auto* type = new ThemedLabel(QString(), TypeScale::micro(), TextRole::Accent, owner);
    // These margins are the chip's padding: paintPanel() fills the label's whole geometry, so the
    // chip grows with the text.
    type->setContentsMargins(6, 2, 6, 2);
    type->setTextFormat(Qt::PlainText);
    // Fixed at its size hint, so spare width in the row does not stretch the chip.
    type->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(type, 0, Qt::AlignVCenter);
    return type;
}

// The panel behind both forms, and the chip behind the programme type while it shows.
void paintPanel(QWidget* widget, const ThemedLabel* type) {
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& t = themeFor(widget);
    paintRoundedPanel(painter, widget->rect(), Radius::medium, withOpacity(t.textPrimary, 0.04),
                      t.stroke, 1);
    if (type->isVisible()) {
        // The geometry is in the parent's coordinates, so the label must be a direct child of
        // `widget` for the chip to land behind it.
        const QRectF chip = type->geometry();
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(t.teal, 0.14));
        // A radius of half the height makes the ends round: a chip 20 high gets a radius of 10.
        painter.drawRoundedRect(chip, chip.height() / 2, chip.height() / 2);
    }
}

}  // namespace

NowOnAir::NowOnAir(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Space::s, Space::s, Space::s, Space::s);
    column->setSpacing(6);
    auto* head = new QHBoxLayout();
    head->setSpacing(Space::xs);
    m_type = addHeading(head, this);
    head->addStretch(1);
    column->addLayout(head);
    // Kept so that smallestWidth() can measure the heading row on its own.
    m_head = head;
    m_name = new ElidedLabel(QString(), TypeScale::title(), TextRole::Primary, this);
    column->addWidget(m_name);
    // Two lines at most, the second cut at its end when the text runs on.
    m_text = auditMayElide(new ThemedLabel(QString(), TypeScale::callout(), TextRole::Dim, this));
    // By default a QLabel guesses the format and would render markup found in a station's text.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_text->setMaximumHeight(QFontMetrics(TypeScale::callout()).lineSpacing() * 2 + 2);
    column->addWidget(m_text);
    setToolTip(QStringLiteral("Sent by the station over RDS"));
    setMinimumWidth(0);
    setMaximumWidth(380);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void NowOnAir::setRds(const RDSInfo& rds) {
    const std::optional<QString> type = rds.programTypeName();
    // RDS repeats itself many times a second; an unchanged card is not repainted.
    Shown shown{type, rds.stationName, rds.radioText};
    // m_shown starts without a value, so the first call gets through even when the station has
    // sent nothing, and hides the labels.
    if (m_shown == shown) {
        return;
    }
    m_shown = std::move(shown);
    m_type->setText(type.value_or(QString()));
    m_type->setVisible(type.has_value());
    m_name->setText(rds.stationName.value_or(QString()));
    m_name->setVisible(rds.stationName.has_value());
    // The whole text is kept apart from the label, which holds only the cut lines; a wider card
    // needs the rest again.
    m_radioText = rds.radioText.value_or(QString());
    m_text->setVisible(rds.radioText.has_value());
    fitRadioText();
    update();
}

// Takes the wider of heading and name, plus the margins: a heading of 150 and a name of 180 with
// margins of 8 give 196. The radio text does not count, since it can be cut.
int NowOnAir::smallestWidth() const {
    int inner = m_head->sizeHint().width();
    // isHidden() reports the label's own state, so the result also holds while the card itself is
    // hidden; isVisible() would then be false and leave the name out.
    if (!m_name->isHidden()) {
        inner = std::max(inner, m_name->sizeHint().width());
    }
    const QMargins margins = layout()->contentsMargins();
    return inner + margins.left() + margins.right();
}

QSize NowOnAir::minimumSizeHint() const {
    // Gives up width first; the hero hides the card before it is narrower than smallestWidth().
    return {0, QWidget::minimumSizeHint().height()};
}

// Lets QTextLayout find the line breaks, copies each line before the last, and hands all remaining
// text to the elision at line number `lines`.
QString NowOnAir::elideToLines(const QString& text, const QFont& font, double width, int lines) {
    if (text.isEmpty() || width <= 0 || lines < 1) {
        return {};
    }
    QString out;
    QTextLayout layout(text, font);
    QTextOption option;
    // Breaks inside a word when it is wider than the line, so a long unbroken string cannot run
    // past the edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (int n = 1;; ++n) {
        QTextLine line = layout.createLine();
        // The text ran out before the last permitted line.
        if (!line.isValid()) {
            break;
        }
        // The width decides how much text the line takes, so it must be set before textStart() and
        // textLength() are used.
        line.setLineWidth(width);
        if (n == lines) {
            // The last line takes the rest of the text, cut at its end.
            out += elideText(QFontMetricsF(font), text.mid(line.textStart()).simplified(),
                             Qt::ElideRight, width, MayElide::yes);
            break;
        }
        out += text.mid(line.textStart(), line.textLength()).trimmed();
        out += QLatin1Char('\n');
    }
    layout.endLayout();
    // Drops the line feed left over when the text ends early: "News" with two lines allowed is
    // built as "News\n".
    return out.trimmed();
}

void NowOnAir::fitRadioText() {
    const QMargins margins = layout()->contentsMargins();
    const int width = this->width() - margins.left() - margins.right();
    const QString shown = elideToLines(m_radioText, m_text->font(), width, 2);
    // The label is left alone while the cut text stays the same, as when a resize moves no line
    // break.
    if (m_text->text() != shown) {
        m_text->setText(shown);
    }
}

void NowOnAir::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitRadioText();
}

QString NowOnAir::stationName() const {
    return m_name->text();
}
// Returns the uncut text; shownRadioText() gives what the label holds.
QString NowOnAir::radioText() const {
    return m_radioText;
}

QString NowOnAir::shownRadioText() const {
    return m_text->text();
}
QString NowOnAir::programType() const {
    return m_type->text();
}

void NowOnAir::paintEvent(QPaintEvent* /*event*/) {
    paintPanel(this, m_type);
}

NowOnAirLine::NowOnAirLine(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Space::s, Space::xs, Space::s, Space::xs);
    row->setSpacing(Space::xs);
    m_type = addHeading(row, this);
    m_name = new ThemedLabel(QString(), TypeScale::headline(), TextRole::Primary, this);
    m_name->setTextFormat(Qt::PlainText);
    m_name->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(m_name, 0, Qt::AlignVCenter);
    // The radio text takes what is left and is cut at its end; the tooltip holds all of it.
    m_text = auditMayElide(new ElidedLabel(QString(), TypeScale::callout(), TextRole::Dim, this));
    // With 100 parts against the 1 of the trailing stretch, the text gets nearly all spare width.
    // When it is hidden, that stretch takes the space and keeps the heading and name at the left.
    row->addWidget(m_text, 100, Qt::AlignVCenter);
    row->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Unlike the card, this keeps no copy of what was last shown, so each call sets the labels and
// asks for a repaint.
void NowOnAirLine::setRds(const RDSInfo& rds) {
    const std::optional<QString> type = rds.programTypeName();
    m_type->setText(type.value_or(QString()));
    m_type->setVisible(type.has_value());
    m_name->setText(rds.stationName.value_or(QString()));
    m_name->setVisible(rds.stationName.has_value());
    m_text->setText(rds.radioText.value_or(QString()));
    m_text->setVisible(rds.radioText.has_value());
    // Tooltips also render text that looks like markup, so the station's text is escaped.
    setToolTip(rds.radioText ? rds.radioText->toHtmlEscaped()
                             : QStringLiteral("Sent by the station over RDS"));
    // The chip is painted by this widget, not by the label, so a change of programme type needs a
    // repaint here.
    update();
}

QString NowOnAirLine::stationName() const {
    return m_name->text();
}

QString NowOnAirLine::radioText() const {
    return m_text->text();
}

void NowOnAirLine::paintEvent(QPaintEvent* /*event*/) {
    paintPanel(this, m_type);
}
