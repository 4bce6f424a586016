// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QDialog>

#include "core/station/paired_station.h"

class QLineEdit;
class QLabel;
class QPushButton;
class StationStore;

// Changes the name this computer shows for a paired station and the address it reaches it at.
// Save (Return) applies both, skipping an empty address; an address that names no reachable
// host or port (blanks in the host, port 0 or above 65535) is refused with a message instead of
// replacing the working one. Cancel (Escape) changes nothing. Window-modal; deletes itself when
// closed.
class AddressSheet : public QDialog {
    Q_OBJECT

public:
    // `prefill`: an address to offer instead of the stored one (a new address the station was
    // seen at).
    AddressSheet(StationStore* store, const PairedStation& station,
                 std::optional<QString> prefill = std::nullopt, QWidget* parent = nullptr);

    QLineEdit* nameField() const { return m_name; }
    QLineEdit* addressField() const { return m_address; }
    QPushButton* saveButton() const { return m_save; }
    QLabel* problemLabel() const { return m_problem; }
    void save();

private:
    StationStore* m_store;
    PairedStation m_station;
    QLineEdit* m_name;
    QLineEdit* m_address;
    QPushButton* m_save;
    QLabel* m_problem;
};
