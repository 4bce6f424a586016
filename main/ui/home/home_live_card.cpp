// SPDX-License-Identifier: MIT
#include "ui/home/home_live_card.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "core/common/formatters.h"
#include "core/radio/presets.h"
#include "ui/design/buttons.h"
#include "ui/design/icon_tile.h"
#include "ui/design/labels.h"
#include "ui/design/paint_util.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"
#include "ui/home/home_rules.h"

namespace {

// The text with its parts kept whole: spaces inside a part do not break, and a line may end after
// a separating dot.
QString breakingBetweenParts(const QString& text) {
    const QString separator = QStringLiteral(" \u00B7 ");
    QStringList parts = text.split(separator);
    for (QString& part : parts) {
        part.replace(QLatin1Char(' '), QChar(0x00A0));
    }
    return parts.join(QStringLiteral("\u00A0\u00B7 "));
}

}  // namespace

LiveSignalCard::LiveSignalCard(const ActiveSignal& signal, QWidget* parent) : QWidget(parent) {
    const Theme& theme = Theme::current();
    const ListenPreset* preset = Presets::byID(signal.presetID);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Space::s, Space::s, Space::s, Space::s);
    row->setSpacing(Space::s);
    row->addWidget(new IconTile(preset ? preset->symbol : QStringLiteral("waveform"),
                                theme.color(signal.presetID), TileSize::Large, this));
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    // The level, the detail's last part, leads the detail: the frequency's line of the narrowest
    // column has no room for it beside "446.06875 MHz", and at the detail's end, wrapped, it
    // ended up alone on a last line.
    QStringList parts = liveCardDetail(signal).split(QStringLiteral(" \u00B7 "));
    if (parts.size() > 1) {
        parts.prepend(parts.takeLast());
    }
    text->addWidget(new ThemedLabel(formatMHz(signal.frequency, 4),
                                    designFont(15, QFont::Medium, true), TextRole::Primary, this));
    // The rest wraps between its parts only.
    m_detail = new ThemedLabel(breakingBetweenParts(parts.join(QStringLiteral(" \u00B7 "))),
                               TypeScale::caption(), TextRole::Dim, this);
    m_detail->setTextFormat(Qt::PlainText);
    m_detail->setWordWrap(true);
    text->addWidget(m_detail);
    row->addLayout(text, 1);
    m_listen = new RoundIconButton(QStringLiteral("headphones"), std::nullopt, true,
                                   QStringLiteral("Listen"), this);
    m_listen->setAccessibleName(QStringLiteral("Listen"));
    connect(m_listen, &QAbstractButton::clicked, this,
            [this, signal] { Q_EMIT listenRequested(signal); });
    row->addWidget(m_listen);
}

void LiveSignalCard::paintEvent(QPaintEvent* /*event*/) {
    const Theme& theme = themeFor(this);
    QPainter p(this);
    paintRoundedPanel(p, rect(), Radius::medium, theme.fill, withOpacity(theme.accent, 0.6), 1);
}
