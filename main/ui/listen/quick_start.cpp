// SPDX-License-Identifier: MIT
#include "ui/listen/quick_start.h"

#include <algorithm>
#include <array>

#include <QScrollArea>
#include <QVBoxLayout>

#include "core/common/formatters.h"
#include "core/engine/radio_engine.h"
#include "core/scanner/activity_log.h"
#include "ui/design/labels.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"
#include "ui/listen/listen_text_rules.h"
#include "ui/listen/start_chip.h"

namespace {

// The panel's forms, from the whole one to the shortest: each leaves out a part more, the symbol
// and most of the padding first, then the sentence (the headline and the chips still say what
// to do). The chips and what they say are never left out.
struct Form {
    int margin;   // on every side
    int spacing;  // between the headline and the rows, and between the rows
    bool symbol;
    bool text;
};
constexpr std::array<Form, 3> kForms{
    Form{static_cast<int>(Space::l), static_cast<int>(Space::m), true,  true },
    Form{static_cast<int>(Space::s), static_cast<int>(Space::s), false, true },
    Form{static_cast<int>(Space::s), static_cast<int>(Space::s), false, false},
};

}  // namespace

QuickStart::QuickStart(RadioEngine& radio, ActivityLog* log, QWidget* parent)
    : QWidget(parent), m_radio(radio), m_log(log) {
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(Space::l, Space::l, Space::l, Space::l);
    m_layout->setSpacing(Space::m);
    m_layout->addStretch(1);
    auto* head = new QVBoxLayout();
    head->setSpacing(Space::xs);
    auto* symbol =
        new SymbolView(QStringLiteral("antenna.radiowaves.left.and.right"), 28,
                       QSizeF(iconBox(28), iconBox(28)), TextRole::Faint, IconWeight::Light, this);
    head->addWidget(symbol, 0, Qt::AlignHCenter);
    m_symbol = symbol;
    m_headline = new ThemedLabel(QStringLiteral("Ready when you are"), TypeScale::headline(),
                                 TextRole::Primary, this);
    head->addWidget(m_headline, 0, Qt::AlignHCenter);
    m_text = new ThemedLabel(QString(), TypeScale::callout(), TextRole::Dim, this);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignHCenter);
    m_text->setFixedWidth(420);
    head->addWidget(m_text, 0, Qt::AlignHCenter);
    m_layout->addLayout(head);
    // The rows of chips scroll only in a card too low for them all under the headline (a banner
    // over the smallest window); everywhere else the area is as tall as they are.
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_layout->addWidget(m_scroll);
    m_layout->addStretch(1);
    connect(&m_radio, &RadioEngine::frequencyChanged, this, [this] {
        setText();
        fitHeight();
    });
    if (m_log != nullptr) {
        connect(m_log, &ActivityLog::stationsChanged, this, &QuickStart::rebuild);
        connect(m_log, &ActivityLog::channelsChanged, this, &QuickStart::rebuild);
    }
    rebuild();
}

QWidget* QuickStart::row(const QString& title, const QList<StartChip*>& chips) {
    auto* box = new QWidget(m_rows);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Space::xs);
    auto* label = new MicroLabel(title, box);
    column->addWidget(label, 0, Qt::AlignHCenter);
    auto* line = new StartChipRow(box);
    for (StartChip* chip : chips) {
        line->addChip(chip);
    }
    column->addWidget(line);
    // Measured before the panel is first shown: a never-shown widget's children count as empty.
    label->show();
    line->show();
    return box;
}

void QuickStart::setText() {
    m_text->setText(listen_text::quickStartText(m_radio.frequency()));
    // A wrapped label under a centring alignment gets only its one-line hint otherwise.
    m_text->setFixedHeight(m_text->heightForWidth(m_text->width()));
}

int QuickStart::form() const {
    return m_form;
}

void QuickStart::rebuild() {
    setText();
    // Made inside the card, whose theme the labels take when they are made.
    m_rows = new QWidget(m_scroll->viewport());
    auto* rows = new QVBoxLayout(m_rows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(Space::m);
    if (m_log != nullptr) {
        QList<StartChip*> stations;
        for (const ActivityStation& s : listen_text::topStations(m_log->stations())) {
            const QString mhz = formatMHz(s.frequency, 1);
            auto* chip = new StartChip(s.name.value_or(mhz), s.name ? mhz : QString(),
                                       Theme::colorFor(u"fm"));
            const double f = s.frequency;
            connect(chip, &QAbstractButton::clicked, this,
                    [this, f] { m_radio.listen(f, QStringLiteral("fm"), DemodMode::wfm); });
            stations.append(chip);
        }
        if (!stations.isEmpty()) {
            rows->addWidget(row(QStringLiteral("FM stations near you"), stations));
        }
        QList<StartChip*> channels;
        for (const ChannelActivity& c : m_log->suggestions(5)) {
            const ListenPreset* p = Presets::byID(c.presetID);
            auto* chip = new StartChip(formatMHz(c.frequency, 4), p ? p->shortName() : QString(),
                                       Theme::colorFor(c.presetID));
            connect(chip, &QAbstractButton::clicked, this, [this, c] { m_radio.listen(c); });
            channels.append(chip);
        }
        if (!channels.isEmpty()) {
            rows->addWidget(row(QStringLiteral("Busy channels heard here"), channels));
        }
    }
    for (QWidget* box : m_rows->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        box->show();
    }
    // The scroll area deletes the rows it held.
    m_scroll->setWidget(m_rows);
    // setWidget turns the rows' own background on, which would cover the frosted picture.
    m_rows->setAutoFillBackground(false);
    m_scroll->setVisible(rows->count() > 0);
    fitHeight();
}

void QuickStart::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitHeight();
}

int QuickStart::rowsHeight(int width, int spacing) const {
    if (m_scroll->isHidden()) {
        return 0;
    }
    int h = 0;
    int n = 0;
    for (const QWidget* box :
         m_rows->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        h += box->heightForWidth(width) + (n++ > 0 ? spacing : 0);
    }
    return h;
}

int QuickStart::heightIn(size_t form) const {
    const Form& f = kForms[form];
    int h = 2 * f.margin + m_headline->sizeHint().height();
    if (f.symbol) {
        h += m_symbol->sizeHint().height() + static_cast<int>(Space::xs);
    }
    if (f.text) {
        h += m_text->height() + static_cast<int>(Space::xs);
    }
    if (!m_scroll->isHidden()) {
        h += f.spacing + rowsHeight(width() - 2 * f.margin, f.spacing);
    }
    return h;
}

void QuickStart::fitHeight() {
    // The first form that the panel's height holds whole; in none, the shortest, with its rows
    // of chips scrolling under the headline. The chips' rows wrap, so every form's height
    // follows the width.
    size_t form = 0;
    while (height() > 0 && form + 1 < kForms.size() && heightIn(form) > height()) {
        ++form;
    }
    const Form& f = kForms[form];
    m_form = static_cast<int>(form);
    m_symbol->setVisible(f.symbol);
    m_text->setVisible(f.text);
    m_layout->setContentsMargins(f.margin, f.margin, f.margin, f.margin);
    m_layout->setSpacing(f.spacing);
    if (auto* rows = qobject_cast<QBoxLayout*>(m_rows->layout())) {
        rows->setSpacing(f.spacing);
    }
    // Where the rows fit, the scroll bar is off: shown, it would take its width from the rows,
    // which could then need another line and keep it shown.
    const int natural = rowsHeight(width() - 2 * f.margin, f.spacing);
    const int room = natural - (heightIn(form) - height());
    const bool scrolls = height() > 0 && room < natural;
    m_scroll->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    m_scroll->setFixedHeight(scrolls ? std::max(room, 0) : natural);
}
