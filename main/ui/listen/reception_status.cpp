// SPDX-License-Identifier: MIT
#include "ui/listen/reception_status.h"

#include <QHBoxLayout>

#include "core/engine/radio_engine.h"
#include "ui/design/icons.h"
#include "ui/design/labels.h"
#include "ui/design/theme.h"
#include "ui/design/type_scale.h"
#include "ui/listen/listen_text_rules.h"

// Shows the receiver's state as a symbol and a short text, both in a colour chosen by tone.
// Readings come in through setSnr, which keeps a level and redraws when that level moves; engine
// and theme signals go straight to refresh. refresh rebuilds the whole line from the engine's
// present state and the kept level, so it can run at any time and in any order with the signals.
ReceptionStatus::ReceptionStatus(RadioEngine& radio, QWidget* parent)
    : QWidget(parent), m_radio(radio) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_symbol = new SymbolView(QStringLiteral("ear"), 11, QSizeF(iconBox(11), iconBox(11)),
                              TextRole::Dim, IconWeight::Regular, this);
    m_label = new ThemedLabel(QString(), designFont(11, QFont::Medium), TextRole::Dim, this);
    m_label->setTextFormat(Qt::PlainText);
    row->addWidget(m_symbol);
    row->addWidget(m_label);
    for (auto signal : {&RadioEngine::activityChanged, &RadioEngine::frequencyChanged,
                        &RadioEngine::squelchOnChanged, &RadioEngine::audioFailureChanged}) {
        connect(&m_radio, signal, this, &ReceptionStatus::refresh);
    }
    // The colours are copied out of the theme in refresh, so a theme change needs a new pass to
    // replace them.
    connect(ThemeNotifier::instance(), &ThemeNotifier::changed, this, &ReceptionStatus::refresh);
    refresh();
}

// Starting from 0, the readings 0, 12, 12, 12.5 ask for a new level twice: at the first 12 and at
// 12.5. If the radio is not running, a level raised here is put back to 0 by refresh.
void ReceptionStatus::setSnr(float snr) {
    if (snr == m_snr) {
        return;  // the level moves only when the reading changes
    }
    m_snr = snr;
    const auto level = listen_text::nextSignalLevel(m_level, snr);
    if (level == m_level) {
        return;  // the words follow the level, not every reading
    }
    m_level = level;
    refresh();
}

QString ReceptionStatus::text() const {
    return m_label->text();
}

void ReceptionStatus::refresh() {
    const auto a = m_radio.activity();
    // A replay counts as running, so its signal is rated like a live one.
    const bool running = a == Activity::listening || a == Activity::replaying;
    if (!running) {
        // The level climbs one step per reading: a level left from the last run would call an
        // empty channel, whose reading stays at 0, weak or busy at the start of the next one.
        m_level = 0;
    }
    const listen_text::Status s =
        listen_text::receptionStatus(running, m_radio.frequencyReachable(), m_level,
                                     m_radio.squelchOn(), m_radio.audioFailure());
    const Theme& t = themeFor(this);
    QColor colour;
    switch (s.tone) {
        case listen_text::Status::Tone::faint:
            colour = t.textFaint;
            break;
        case listen_text::Status::Tone::amber:
            colour = t.amber;
            break;
        case listen_text::Status::Tone::teal:
            colour = t.teal;
            break;
        case listen_text::Status::Tone::dim:
            colour = t.textDim;
            break;
    }
    m_symbol->setSymbol(s.symbol);
    m_symbol->setColor(colour);
    m_label->setText(s.text);
    // The empty text takes the help away again once sound is back or the radio stops.
    setToolTip(running && m_radio.audioFailure() ? listen_text::noSoundHelp() : QString());
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, colour);
    m_label->setPalette(palette);
}
