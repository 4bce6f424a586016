// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QDialog>

#include "core/station/station_store.h"

class QLabel;
class QMessageBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class BusySpinner;
class FoundRow;
class ThemedLabel;

// Says that pairing with `station` worked but its key could not be kept anywhere, with `problem`
// (the system's words, may be empty). Window-modal over `parent`; deletes itself when closed.
QMessageBox* tellKeyNotKept(QWidget* parent, const PairedStation& station, const QString& problem);

// Adds a station: pick one found on the network (or type its address), enter the six-digit code
// its dashboard shows, Pair. A pairing runs on after Cancel: the station is stored and `opened`
// still learns its id. Window-modal; deletes itself when closed.
class AddStationSheet : public QDialog {
    Q_OBJECT

public:
    using Opened = std::function<void(const QString& stationID)>;
    AddStationSheet(StationStore* store, Opened opened, QWidget* parent = nullptr);

    static constexpr int kWidth = 480;

    bool isBusy() const { return m_busy; }
    bool isPairStep() const { return m_chosen.has_value() || m_manual; }
    const std::vector<FoundRow*>& foundRows() const { return m_rows; }
    QLineEdit* addressField() const { return m_address; }
    QLineEdit* codeField() const { return m_code; }
    QPushButton* pairButton() const { return m_pair; }
    QPushButton* backButton() const { return m_back; }
    QPushButton* manualButton() const { return m_manualLink; }
    QPushButton* dashboardButton() const { return m_dashboard; }
    QLabel* problemLabel() const { return m_problem; }

    void choose(const StationStore::Found& found);
    void enterAddress();
    void back();
    void pair();

private:
    QWidget* buildPick();
    QWidget* buildPair();
    void updateFound();
    void updateStep();
    void updateButtons();

    StationStore* m_store;
    Opened m_opened;
    std::optional<StationStore::Found> m_chosen;
    bool m_manual = false;
    bool m_busy = false;

    QStackedWidget* m_steps;
    QWidget* m_pick;
    QWidget* m_pairPage;
    QVBoxLayout* m_foundList = nullptr;
    QWidget* m_looking = nullptr;
    std::vector<FoundRow*> m_rows;
    QPushButton* m_manualLink = nullptr;
    QWidget* m_addressBox = nullptr;
    QLineEdit* m_address = nullptr;
    ThemedLabel* m_chosenName = nullptr;
    QLineEdit* m_code = nullptr;
    QPushButton* m_dashboard = nullptr;
    QLabel* m_problem;
    QPushButton* m_back;
    QPushButton* m_pair;
    BusySpinner* m_spinner;
};
