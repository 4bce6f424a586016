// SPDX-License-Identifier: MIT
#pragma once

#include <set>
#include <vector>

#include <QString>
#include <QWidget>

class Chip;
class FlowRow;

// The band exclusion chips of the spectrum map screen: one chip per band, on while the band is
// shared. The owner holds the excluded set: setBands() never emits, and a tap reports the new
// set through excludedEdited.
class ShareBandChips : public QWidget {
    Q_OBJECT

public:
    static constexpr int kCellMinWidth = 150;
    static constexpr int kSpacing = 6;

    explicit ShareBandChips(QWidget* parent = nullptr);

    // Rebuilds the chips only when the ids change; otherwise only their on state follows.
    void setBands(const std::vector<QString>& ids, const std::set<QString>& excluded);
    const std::vector<QString>& ids() const { return m_ids; }
    std::vector<Chip*> chips() const { return m_chips; }

Q_SIGNALS:
    void excludedEdited(const std::set<QString>& excluded);

private:
    FlowRow* m_flow;
    std::vector<QString> m_ids;
    std::vector<Chip*> m_chips;
    std::vector<QWidget*> m_cells;
    std::set<QString> m_excluded;
};
