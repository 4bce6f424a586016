// SPDX-License-Identifier: MIT
#include "ui/scanner/scanner_flow_chips.h"

#include "ui/design/buttons.h"
#include "ui/design/layouts.h"
#include "ui/design/theme.h"
#include "ui/scanner/scanner_rules.h"

// Builds a row of toggle chips from scanrules::chipPresets() and keeps them in step with a set of
// chosen ids. A click toggles its id in m_selected and then emits the two signals. m_chips and
// m_ids run in parallel, so one index gives a chip and its id.
ScannerFlowChips::ScannerFlowChips(QWidget* parent) : QWidget(parent) {
    auto* flow = new FlowRow(6, 6, this);
    for (const ListenPreset* preset : scanrules::chipPresets()) {
        auto* chip =
            new Chip(preset->name, preset->symbol, Theme::colorFor(preset->id), false, this);
        chip->setFocusPolicy(Qt::StrongFocus);
        flow->addWidget(chip);
        m_chips.push_back(chip);
        m_ids.push_back(preset->id);
        const QString id = preset->id;
        connect(chip, &Chip::clicked, this, [this, id] {
            m_selected = scanrules::toggled(m_selected, id);
            // The chips must follow m_selected before the signals go out, so a slot sees both
            // agree.
            setSelected(m_selected);
            Q_EMIT selectedEdited(m_selected);
            Q_EMIT changed();
        });
    }
}

void ScannerFlowChips::setSelected(const std::set<QString>& ids) {
    m_selected = ids;
    for (size_t i = 0; i < m_chips.size(); ++i) {
        m_chips[i]->setOn(m_selected.count(m_ids[i]) > 0);
    }
}
