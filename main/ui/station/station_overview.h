// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include <QWidget>

#include "core/radio/demod_mode.h"
#include "core/station/paired_station.h"
#include "core/station/station_live.h"

class QComboBox;
class QLineEdit;
class QVBoxLayout;
class Card;
class IconTile;
class PanoramaStrip;
class PillButton;
class StationRow;
class StationStore;
class ThemedLabel;

// The Live tab while this computer is not listening through the station: what the station does
// (with a box to listen on a typed frequency), the channels it heard in the last minute and its
// band pictures. setLive() redraws from a new poll in place.
class StationOverview : public QWidget {
    Q_OBJECT

public:
    StationOverview(StationStore* store, const PairedStation& station, const StationLive* live,
                    QWidget* parent = nullptr);
    void setLive(const StationLive* live);

    QLineEdit* tuneField() const { return m_tuneField; }
    QComboBox* tuneModeBox() const { return m_tuneMode; }
    PillButton* tuneButton() const { return m_tuneButton; }
    const std::vector<StationRow*>& rows() const { return m_rows; }
    const std::vector<PanoramaStrip*>& strips() const { return m_strips; }
    ThemedLabel* tileTitle() const { return m_tileTitle; }

    // Reads the tune box and listens there; nothing when the text is no frequency.
    void tune();

private:
    QWidget* buildLoaded();
    Card* section(const QString& title, ThemedLabel** detail, QVBoxLayout** body);
    void updateTuneButton(const QString& text);
    void updateRows(const StationLive& live);
    void updateStrips(const StationLive& live);
    void listen(double freq, DemodMode mode);

    StationStore* m_store;
    PairedStation m_station;
    QVBoxLayout* m_column;
    Card* m_loading = nullptr;
    QWidget* m_loaded = nullptr;
    IconTile* m_tileIcon = nullptr;
    ThemedLabel* m_tileTitle = nullptr;
    ThemedLabel* m_tileDetail = nullptr;
    QLineEdit* m_tuneField = nullptr;
    QComboBox* m_tuneMode = nullptr;
    PillButton* m_tuneButton = nullptr;
    ThemedLabel* m_onAirDetail = nullptr;
    ThemedLabel* m_onAirEmpty = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    std::vector<StationRow*> m_rows;
    ThemedLabel* m_bandsEmpty = nullptr;
    QVBoxLayout* m_stripsLayout = nullptr;
    std::vector<PanoramaStrip*> m_strips;
};
