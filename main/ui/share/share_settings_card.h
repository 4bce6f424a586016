// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include <QString>
#include <QWidget>

class DockSwitch;
class QLabel;
class QLineEdit;
class ShareBandChips;
class SpectrumShareSettings;
class SymbolView;
class ThemedLabel;

// The left card of the spectrum map screen: the sharing switch and its status line, the grid
// square, the precision switch, the antenna, the bands to share and the contributor number.
// Every control writes straight into the share settings, which store each change at once;
// refresh() brings the controls back in line with them.
class ShareSettingsCard : public QWidget {
    Q_OBJECT

public:
    ShareSettingsCard(SpectrumShareSettings& share, QWidget* parent = nullptr);

    // `chipIds`: the bands the log has watched, in the band plan's order.
    void refresh(const std::vector<QString>& chipIds);

    DockSwitch* enabledSwitch() const { return m_enabled; }
    QLabel* statusLabel() const { return m_status; }
    QLineEdit* gridField() const { return m_grid; }
    SymbolView* gridIcon() const { return m_gridIcon; }
    DockSwitch* preciseSwitch() const { return m_precise; }
    QLabel* precisionHint() const { return m_hint; }
    QLineEdit* antennaField() const { return m_antenna; }
    ShareBandChips* bandChips() const { return m_chips; }
    QLabel* contributorLabel() const { return m_contributor; }

private:
    QWidget* switchRow();
    QWidget* gridSection();
    QWidget* antennaSection();
    QWidget* bandsSection();
    QWidget* contributorRow();

    SpectrumShareSettings& m_share;
    DockSwitch* m_enabled = nullptr;
    QLabel* m_status = nullptr;
    QLineEdit* m_grid = nullptr;
    SymbolView* m_gridIcon = nullptr;
    DockSwitch* m_precise = nullptr;
    QLabel* m_hint = nullptr;
    QLineEdit* m_antenna = nullptr;
    ShareBandChips* m_chips = nullptr;
    QLabel* m_contributor = nullptr;
};
