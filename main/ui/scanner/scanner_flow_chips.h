// SPDX-License-Identifier: MIT
#pragma once

#include <set>
#include <vector>

#include <QString>
#include <QWidget>

class Chip;

// The scanner's band chips: one per band above 24 MHz, in plan order, on while its band is
// chosen. A click writes the new choice (selectedEdited) and only then reports the click
// (changed). Chips take focus with Tab and toggle with Space, as buttons do.
class ScannerFlowChips : public QWidget {
    Q_OBJECT

public:
    explicit ScannerFlowChips(QWidget* parent = nullptr);

    // The owner's current choice; never emits.
    void setSelected(const std::set<QString>& ids);
    const std::set<QString>& selected() const { return m_selected; }
    const std::vector<Chip*>& chips() const { return m_chips; }

Q_SIGNALS:
    void selectedEdited(const std::set<QString>& ids);
    void changed();

private:
    std::set<QString> m_selected;
    std::vector<Chip*> m_chips;
    std::vector<QString> m_ids;
};
