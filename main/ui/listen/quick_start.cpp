// SPDX-License-Identifier: MIT
#include "ui/listen/quick_start.h"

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
    head->addWidget(new ThemedLabel(QStringLiteral("Ready when you are"), TypeScale::headline(),
                                    TextRole::Primary, this),
                    0, Qt::AlignHCenter);
    m_text = new ThemedLabel(QString(), TypeScale::callout(), TextRole::Dim, this);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignHCenter);
    m_text->setFixedWidth(420);
    head->addWidget(m_text, 0, Qt::AlignHCenter);
    m_layout->addLayout(head);
    m_layout->addStretch(1);
    connect(&m_radio, &RadioEngine::frequencyChanged, this, [this] { setText(); });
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
    column->addWidget(new MicroLabel(title, box), 0, Qt::AlignHCenter);
    auto* line = new StartChipRow(box);
    for (StartChip* chip : chips) {
        line->addChip(chip);
    }
    column->addWidget(line);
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
    delete m_rows;
    m_rows = new QWidget(this);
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
    m_layout->insertWidget(2, m_rows);
    m_rows->setVisible(rows->count() > 0);
    fitHeight();
}

void QuickStart::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitHeight();
}

void QuickStart::fitHeight() {
    // What the whole panel needs, worked out from what it needs now in its present form: each
    // form leaves out a part more, the symbol and most of the padding first, then the sentence
    // (the headline and the chips still say what to do). The chips are never squeezed.
    const int symbol = m_symbol->sizeHint().height() + Space::xs + 2 * (Space::l - Space::s);
    const int text = m_text->height() + Space::xs;
    const int whole =
        m_layout->minimumSize().height() + (m_form >= 1 ? symbol : 0) + (m_form >= 2 ? text : 0);
    int form = 0;
    if (height() > 0 && height() < whole) {
        form = height() < whole - symbol ? 2 : 1;
    }
    if (form == m_form) {
        return;
    }
    m_form = form;
    m_symbol->setVisible(form == 0);
    m_text->setVisible(form < 2);
    const int margin = form > 0 ? Space::s : Space::l;
    m_layout->setContentsMargins(margin, margin, margin, margin);
}
