// SPDX-License-Identifier: MIT
#include "ui/share/file_sheet.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <QVBoxLayout>

#include "ui/design/labels.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"

namespace {

// The rounded, faintly filled ground under the text.
class TextWell : public QWidget {
public:
    explicit TextWell(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The theme is looked up at each paint, so the next repaint picks up a changed fill.
        p.setBrush(themeFor(this).fill);
        p.drawRoundedRect(QRectF(rect()), Radius::medium, Radius::medium);
    }
};

QFont monospaced(double pixelSize) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // setPixelSize takes an int, so a fractional size is cut down: 11.7 becomes 11.
    font.setPixelSize(static_cast<int>(pixelSize));
    return font;
}

}  // namespace

FileSheet::FileSheet(const QString& text, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Exactly what would be sent"));
    setMinimumSize(480, 400);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Space::l, Space::l, Space::l, Space::l);
    column->setSpacing(static_cast<int>(Space::s));

    auto* top = new QHBoxLayout;
    top->addWidget(new ThemedLabel(QStringLiteral("Exactly what would be sent"),
                                   TypeScale::headline(), TextRole::Primary, this));
    top->addStretch(1);
    m_done = new QPushButton(QStringLiteral("Done"), this);
    m_done->setDefault(true);
    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
    top->addWidget(m_done);
    column->addLayout(top);

    auto* well = new TextWell(this);
    auto* wellLayout = new QVBoxLayout(well);
    wellLayout->setContentsMargins(Space::s, Space::s, Space::s, Space::s);
    m_text = new QPlainTextEdit(well);
    m_text->setReadOnly(true);
    // This has to follow setReadOnly(true), which resets the interaction flags to mouse selection
    // alone; the keyboard flag lets the text be selected without a mouse.
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setFont(monospaced(11));
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Long lines keep their own line breaks and scroll sideways, so the layout of the JSON stays
    // as written.
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The text lies on the well's fill, in the dim text colour.
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, themeFor(this).textDim);
    m_text->setPalette(palette);
    // A transparent base is not enough while the viewport fills its own background; with both off,
    // the rounded well shows through.
    m_text->viewport()->setAutoFillBackground(false);
    wellLayout->addWidget(m_text);
    column->addWidget(well, 1);
    // Runs only after m_text exists, since setText() reads the editor's current text first.
    setText(text);
    // Puts the keyboard on Done at opening instead of in the text.
    m_done->setFocus();
}

void FileSheet::setText(const QString& text) {
    // setPlainText drops the selection and the scroll position, so an update with the same text is
    // skipped and the reader keeps their place.
    if (m_text->toPlainText() != text) {
        m_text->setPlainText(text);
    }
}

QString FileSheet::text() const {
    return m_text->toPlainText();
}

QString FileSheet::textOf(const QByteArray& json) {
    // Stateless makes a sequence cut off at the end an error; otherwise the decoder would hold it
    // back, waiting for more bytes. A lone 0xC3 as the last byte therefore gives an empty result.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The type must be QString, not auto: decode() returns a proxy that does its work on
    // conversion, and hasError() below is meaningful only after that.
    QString text = decoder.decode(json);
    return decoder.hasError() ? QString() : text;
}
