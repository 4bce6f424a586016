// SPDX-License-Identifier: MIT
#include "ui/share/share_band_chips.h"

#include <utility>

#include <QHBoxLayout>

#include "ui/design/buttons.h"
#include "ui/design/layouts.h"
#include "ui/design/theme.h"
#include "ui/share/map_screen_rules.h"

ShareBandChips::ShareBandChips(QWidget* parent)
    : QWidget(parent), m_flow(new FlowRow(kSpacing, kSpacing, this)) {
    m_flow->setContentsMargins(0, 0, 0, 0);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // A chip keeps the colour it was made with, so a change of appearance makes them again.
    connect(ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] {
        const std::vector<QString> ids = std::exchange(m_ids, {});
        setBands(ids, m_excluded);
    });
}

void ShareBandChips::setBands(const std::vector<QString>& ids, const std::set<QString>& excluded) {
    m_excluded = excluded;
    if (ids != m_ids) {
        for (QWidget* cell : m_cells) {
            m_flow->removeWidget(cell);
            delete cell;
        }
        m_cells.clear();
        m_chips.clear();
        m_ids = ids;
        for (const QString& id : m_ids) {
            // Each chip sits at the leading edge of a cell at least 150 wide, so the chips line
            // up in columns.
            auto* cell = new QWidget(this);
            cell->setMinimumWidth(kCellMinWidth);
            auto* row = new QHBoxLayout(cell);
            row->setContentsMargins(0, 0, 0, 0);
            const MapScreenRules::ChipLook look = MapScreenRules::chipLook(id);
            auto* chip = new Chip(look.title, look.symbol, Theme::colorFor(id), true, cell);
            row->addWidget(chip);
            row->addStretch(1);
            connect(chip, &Chip::clicked, this,
                    [this, id] { Q_EMIT excludedEdited(MapScreenRules::toggled(m_excluded, id)); });
            m_flow->addWidget(cell);
            m_cells.push_back(cell);
            m_chips.push_back(chip);
        }
    }
    for (size_t i = 0; i < m_chips.size(); ++i) {
        m_chips[i]->setOn(m_excluded.count(m_ids[i]) == 0);
    }
}
