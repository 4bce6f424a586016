// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <vector>

#include <QWidget>

#include "core/scanner/scan_records.h"
#include "ui/scanner/scanner_rules.h"

class CoalescedCall;
class EmptyState;
class QCheckBox;
class QComboBox;
class QSlider;
class QStackedLayout;
class QToolButton;
class RadioEngine;
class ScannerBandMap;
class ScannerFlowChips;
class ScannerSignalList;
class ScreenHeader;
class Scroll;
class SplitColumns;
struct AppContext;

// The scanner screen: band chips, start and pause, sensitivity, the live band map and the list of
// signals found. It keeps only view state (sort, carriers shown) and reads the engine's published
// scan state whenever the engine announces a change; every control is one engine call.
class ScannerScreen : public QWidget {
    Q_OBJECT

public:
    // What the screen shows of the engine at one moment.
    struct State {
        bool scanning = false;
        bool idle = true;
        bool noDevices = true;
        const std::vector<ActiveSignal>& found;
        const std::vector<BandPanorama>& panoramas;
        double hop = 0;
        int sweeps = 0;
        double threshold = 12;
        const std::set<QString>& presetIDs;
        double sampleRate = 0;
    };

    ScannerScreen(const AppContext& context, QWidget* parent = nullptr);
    // `clock` says what "now" is for the live marks.
    ScannerScreen(RadioEngine& radio, std::function<Timestamp()> clock, QWidget* parent = nullptr);

    // Reads the engine now instead of at the next turn of the event loop.
    void refreshNow();
    // Shows a state (refreshNow passes the engine's).
    void present(const State& state);

    ScreenHeader* header() const { return m_header; }
    ScannerFlowChips* chips() const { return m_chips; }
    ScannerBandMap* bandMap() const { return m_bandMap; }
    ScannerSignalList* signalList() const { return m_list; }
    EmptyState* listEmptyState() const { return m_listEmpty; }
    bool showsListEmptyState() const;
    QComboBox* sortMenu() const { return m_sort; }
    QCheckBox* carriersBox() const { return m_carriers; }
    QSlider* sensitivity() const { return m_slider; }
    QToolButton* trashButton() const { return m_trash; }

    // The slider's integer steps per dB.
    static constexpr int kSliderSteps = 100;
    // The two cards' content below the header, which scrolls as one in a window too low for
    // one whole band and two whole signals.
    Scroll* body() const { return m_body; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void build();
    // The clear button's symbol in the current theme's dim text colour.
    void paintTrashIcon();
    // The cards' least height for the body's width: stacked, one above the other.
    void fitBodyHeight();
    QWidget* buildBandMapCard();
    QWidget* buildActivityCard();
    void scheduleRefresh();
    // Shows the last state again after a change of view state (sort, carriers).
    void representLast();

    RadioEngine& m_radio;
    std::function<Timestamp()> m_clock;
    scanrules::Sort m_sortChoice = scanrules::Sort::recent;
    bool m_showInterference = false;
    CoalescedCall* m_refresh;
    bool m_writingSlider = false;
    // The next present() shows a sort or filter the user just chose: the list reorders at once,
    // even under the pointer.
    bool m_viewChosen = false;
    // The last state shown; its lists belong to the engine (or the caller of present()).
    std::optional<State> m_last;

    ScreenHeader* m_header = nullptr;
    Scroll* m_body = nullptr;
    QWidget* m_columns = nullptr;
    SplitColumns* m_split = nullptr;
    QWidget* m_bandCard = nullptr;
    QWidget* m_activityCard = nullptr;
    ScannerFlowChips* m_chips = nullptr;
    ScannerBandMap* m_bandMap = nullptr;
    ScannerSignalList* m_list = nullptr;
    EmptyState* m_listEmpty = nullptr;
    QStackedLayout* m_listStack = nullptr;
    QComboBox* m_sort = nullptr;
    QCheckBox* m_carriers = nullptr;
    QSlider* m_slider = nullptr;
    QToolButton* m_trash = nullptr;
};
