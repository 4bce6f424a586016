// SPDX-License-Identifier: MIT
#include "ui/share/share_preview_card.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "core/share/share_status.h"
#include "ui/design/buttons.h"
#include "ui/design/labels.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"
#include "ui/share/share_tone.h"

namespace {

// One fact of the preview: a big number, what it counts, and a faint detail line, on a faint
// rounded ground.
class FactTile : public QWidget {
public:
    // The label under the number is fixed once made; the value and detail labels are kept as
    // members so the card can rewrite them later.
    FactTile(const QString& label, const QString& detail, QWidget* parent) : QWidget(parent) {
        auto* v = new QVBoxLayout(this);
        const int pad = static_cast<int>(Space::s);
        v->setContentsMargins(pad, pad, pad, pad);
        v->setSpacing(2);
        value = new ThemedLabel(QStringLiteral("0"), designFont(24, QFont::DemiBold, true),
                                TextRole::Primary, this);
        v->addWidget(value);
        v->addWidget(new ThemedLabel(label, TypeScale::captionStrong(), TextRole::Primary, this));
        // The parameter has the same name as the member, so this-> is needed to reach the label
        // here and on the next line.
        this->detail = new ElidedLabel(detail, TypeScale::caption(), TextRole::Faint, this);
        v->addWidget(this->detail);
    }

    QLabel* value = nullptr;
    ElidedLabel* detail = nullptr;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The ground is a 4% tint of the text colour, so it stands out faintly from the background
        // in light and dark themes alike.
        p.setBrush(withOpacity(themeFor(this).textPrimary, 0.04));
        p.drawRoundedRect(QRectF(rect()), Radius::medium, Radius::medium);
    }
};

// Makes a message line that starts hidden, so it takes no room in the layout until there is
// something to say. The colour is left to applyColors().
QLabel* toneLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    // Without this, QLabel guesses the format, and a message that looks like markup would be
    // rendered instead of shown as written.
    label->setTextFormat(Qt::PlainText);
    label->setFont(TypeScale::caption());
    label->setWordWrap(true);
    label->hide();
    return label;
}

}  // namespace

// Builds the card from top to bottom and keeps pointers only to the parts that change later. The
// setters use those pointers without a null check, so each one must be assigned here.
SharePreviewCard::SharePreviewCard(QWidget* parent) : QWidget(parent) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(static_cast<int>(Space::m));
    v->addWidget(new ThemedLabel(QStringLiteral("What would be shared"), TypeScale::headline(),
                                 TextRole::Primary, this));

    auto* grid = new QGridLayout;
    grid->setSpacing(static_cast<int>(Space::s));
    struct Fact {
        const char* label;
        const char* detail;
    };
    // The order is shared with setFacts() and factValues(), which address the tiles by index; move
    // an entry here and the numbers land under the wrong labels. The last detail is empty because
    // setFacts() fills it with the period.
    const std::array<Fact, 4> facts{
        {{"busy channels", "heard 3 or more times"},
         {"bands", "how long each was watched"},
         {"transmitter profiles", "offset, strength, type only"},
         {"hours scanned", ""}}
    };
    for (int i = 0; i < 4; ++i) {
        auto* tile = new FactTile(QString::fromUtf8(facts[i].label),
                                  QString::fromUtf8(facts[i].detail), this);
        // An explicit minimum overrides the one the labels would ask for, so the tiles can shrink
        // with a narrow card.
        tile->setMinimumWidth(10);
        m_values[i] = tile->value;
        // Fills two columns row by row: tile 2 goes to row 1, column 0, and tile 3 to row 1,
        // column 1.
        grid->addWidget(tile, i / 2, i % 2);
        m_period = tile->detail;  // the last tile's detail is the period
    }
    // Equal stretch keeps both columns the same share of the width, whatever the length of their
    // texts.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    v->addLayout(grid);

    auto* never = new QVBoxLayout;
    never->setSpacing(6);
    never->addWidget(new MicroLabel(QStringLiteral("Never shared"), this));
    const std::array<QString, 5> rows{
        QStringLiteral("Recordings, audio or transcripts"),
        QStringLiteral("Exact times: only totals per hour of the week"),
        neverSharedLocationText(false), QStringLiteral("Names you gave channels or transmitters"),
        QStringLiteral("Anything about this computer or you")};
    for (size_t i = 0; i < rows.size(); ++i) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        row->addWidget(new SymbolView(QStringLiteral("xmark.circle.fill"), 11, QSizeF(14, 14),
                                      TextRole::Faint, IconWeight::Regular, this));
        auto* text = new ThemedLabel(rows[i], TypeScale::caption(), TextRole::Dim, this);
        text->setWordWrap(true);
        // The text takes the width left by the symbol, which gives the word wrap its room.
        row->addWidget(text, 1);
        never->addLayout(row);
        // Index 2 is the location row, the one whose wording depends on precision; setPrecise()
        // rewrites it through this pointer. The index has to move with the row if the list is
        // reordered.
        if (i == 2) {
            m_location = text;
        }
    }
    v->addLayout(never);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(static_cast<int>(Space::xs));
    m_showFile = new PillButton(QStringLiteral("Show the file"),
                                QStringLiteral("doc.text.magnifyingglass"), this);
    m_export = new PillButton(QStringLiteral("Export for research…"),
                              QStringLiteral("square.and.arrow.up"), this);
    m_send = new PillButton(QStringLiteral("Send now"), QStringLiteral("paperplane.fill"), this);
    // Stays hidden until setSendVisible(true).
    m_send->hide();
    // The card only passes the three clicks on; the showing, exporting and sending are left to
    // whoever listens.
    connect(m_showFile, &PillButton::clicked, this, &SharePreviewCard::showFileRequested);
    connect(m_export, &PillButton::clicked, this, &SharePreviewCard::exportRequested);
    connect(m_send, &PillButton::clicked, this, &SharePreviewCard::sendRequested);
    buttons->addWidget(m_showFile);
    buttons->addWidget(m_export);
    buttons->addStretch(1);
    buttons->addWidget(m_send);
    v->addLayout(buttons);

    m_exported = toneLabel(this);
    v->addWidget(m_exported);
    m_sendNote = toneLabel(this);
    v->addWidget(m_sendNote);

    auto* footnote = new ThemedLabel(
        QStringLiteral("Only busy channels are included, and only activity totals. In South "
                       "Africa, RICA restricts sharing what's said on private services; this "
                       "summary contains no content at all."),
        TypeScale::caption(), TextRole::Faint, this);
    footnote->setWordWrap(true);
    v->addWidget(footnote);
    // Takes up spare height at the bottom, so the content stays together at the top.
    v->addStretch(1);
    // Both message labels must exist by now, as applyColors() uses them. The call is needed
    // because the notifier reports later changes, not the present theme.
    applyColors();
    connect(ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] { applyColors(); });
}

// Puts the four counts into the tiles in the order they were built, and the period into the last
// tile's detail line.
void SharePreviewCard::setFacts(const MapScreenRules::Facts& facts) {
    const std::array<QString, 4> values{facts.channels, facts.bands, facts.profiles, facts.hours};
    for (size_t i = 0; i < values.size(); ++i) {
        m_values[i]->setText(values[i]);
    }
    m_period->setText(facts.period);
}

void SharePreviewCard::setPrecise(bool precise) {
    m_location->setText(neverSharedLocationText(precise));
}

void SharePreviewCard::setSendVisible(bool visible) {
    m_send->setVisible(visible);
}

// No message hides the line and empties it, so an old result does not linger in the label.
void SharePreviewCard::setExported(const std::optional<Message>& message) {
    m_exported->setVisible(message.has_value());
    m_exported->setText(message ? message->text : QString());
    // Set before applyColors(), which reads it. With no message it becomes false, so an earlier
    // failure does not tint what comes next.
    m_exportedIsError = message && message->error;
    applyColors();
}

// An empty text hides the note. No recolouring is needed, since this label's colour does not
// depend on what it says.
void SharePreviewCard::setSendNote(const QString& text) {
    m_sendNote->setText(text);
    m_sendNote->setVisible(!text.isEmpty());
}

// Reads back from the labels themselves, so it gives what is on screen; before the first
// setFacts() that is four times "0".
std::array<QString, 4> SharePreviewCard::factValues() const {
    return {m_values[0]->text(), m_values[1]->text(), m_values[2]->text(), m_values[3]->text()};
}

QString SharePreviewCard::periodText() const {
    return m_period->text();
}

QString SharePreviewCard::locationRowText() const {
    return m_location->text();
}

// The one place that colours the two message labels, run at construction, after each export
// message and on a theme change. They are plain QLabels, so nothing else here updates them.
void SharePreviewCard::applyColors() {
    const Theme& theme = themeFor(this);
    // A failed export is an error, never shown in the colour of success.
    setTextColor(m_exported, m_exportedIsError ? theme.amber : theme.teal);
    setTextColor(m_sendNote, theme.amber);
}
