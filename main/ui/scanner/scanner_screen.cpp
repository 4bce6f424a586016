// SPDX-License-Identifier: MIT
#include "ui/scanner/scanner_screen.h"

#include <cmath>
#include <utility>

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QSlider>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/engine/radio_engine.h"
#include "core/scanner/scanner.h"
#include "ui/design/buttons.h"
#include "ui/design/card.h"
#include "ui/design/coalesced_call.h"
#include "ui/design/empty_state.h"
#include "ui/design/icons.h"
#include "ui/design/labels.h"
#include "ui/design/layout_rules.h"
#include "ui/design/layouts.h"
#include "ui/design/screen_header.h"
#include "ui/design/scroll.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"
#include "ui/scanner/scanner_band_map.h"
#include "ui/scanner/scanner_flow_chips.h"
#include "ui/scanner/scanner_panorama_row.h"
#include "ui/scanner/scanner_panorama_rules.h"
#include "ui/scanner/scanner_signal_delegate.h"
#include "ui/scanner/scanner_signal_list.h"
#include "ui/shell/app_context.h"

// Builds the scanner screen and keeps it in step with the radio engine. Engine signals ask for a
// coalesced refresh; refreshNow() then gathers the engine's values into one State, and present()
// writes that into the header, chips, slider, band map and signal list. User input takes the other
// way: chips, slider, dots and buttons call the engine and leave the screen to follow its signals.
// Sort and carrier choices belong to the view alone, so they present the stored last State again.
// The widgets must exist before the first refresh.
ScannerScreen::ScannerScreen(const AppContext& context, QWidget* parent)
    : ScannerScreen(*context.radio, systemNow, parent) {}

ScannerScreen::ScannerScreen(RadioEngine& radio, std::function<Timestamp()> clock, QWidget* parent)
    : QWidget(parent),
      m_radio(radio),
      m_clock(std::move(clock)),
      m_refresh(new CoalescedCall([this] { refreshNow(); }, this)) {
    // Has to come first, because the refresh at the end of the constructor writes into the widgets
    // made here.
    build();
    // The engine announces a poll's results as several changes in a row; one refresh follows
    // them all.
    for (auto signal : {&RadioEngine::activityChanged, &RadioEngine::devicesChanged,
                        &RadioEngine::scanSignalsChanged, &RadioEngine::scanPanoramasChanged,
                        &RadioEngine::scanHopChanged, &RadioEngine::scanSweepsChanged,
                        &RadioEngine::scanThresholdChanged, &RadioEngine::scanPresetIDsChanged}) {
        // The braced list deduces a single element type, so a signal added to it must have the
        // same signature as the others.
        connect(&m_radio, signal, this, &ScannerScreen::scheduleRefresh);
    }
    // Fills the screen at once instead of leaving it blank until the engine's first change.
    refreshNow();
}

void ScannerScreen::build() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Space::m, Space::m, Space::m, Space::m);
    layout->setSpacing(Space::m);

    ScreenHeader::Fields fields;
    fields.symbol = QStringLiteral("dot.radiowaves.up.forward");
    fields.color = Theme::current().blue;
    fields.title = QStringLiteral("Scanner");
    fields.info = QStringLiteral(
        "Pick bands to sweep. Everything that transmits is logged and its mode worked out. Click "
        "a signal to listen.");
    fields.actionCaption = QStringLiteral("Start scan");
    fields.actionOnSymbol = QStringLiteral("pause.fill");
    m_header = new ScreenHeader(fields, this);
    m_chips = new ScannerFlowChips(m_header);
    m_header->setDetail(m_chips);
    layout->addWidget(m_header);
    connect(m_header, &ScreenHeader::actionTriggered, this, [this] { m_radio.toggleScan(); });
    connect(m_chips, &ScannerFlowChips::selectedEdited, this,
            [this](const std::set<QString>& ids) { m_radio.setScanPresetIDs(ids); });
    connect(m_chips, &ScannerFlowChips::changed, this, [this] { m_radio.updateScanPlan(); });

    // In a window too low for the cards at their least (a banner over the smallest window), the
    // two scroll together under the header rather than squeeze a card past its edge.
    m_columns = new QWidget;
    m_split = new SplitColumns(300, 320, 520, Space::m, 0.45, m_columns);
    m_bandCard = buildBandMapCard();
    m_activityCard = buildActivityCard();
    m_split->addWidget(m_bandCard);
    m_split->addWidget(m_activityCard);
    m_body = new Scroll(m_columns, this);
    m_body->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    layout->addWidget(m_body, 1);
}

// The colour is fixed into the icon when it is made, so a new theme needs a new icon.
void ScannerScreen::paintTrashIcon() {
    Icons::IconColors colors;
    colors.normal = themeFor(this).textDim;
    m_trash->setIcon(Icons::icon(u"trash", colors));
}

void ScannerScreen::changeEvent(QEvent* event) {
    // The null test below covers a palette change that arrives before buildActivityCard() has
    // created the button.
    QWidget::changeEvent(event);
    // The dim text colour differs between the light and the dark theme.
    if (event->type() == QEvent::PaletteChange && m_trash != nullptr) {
        paintTrashIcon();
    }
}

void ScannerScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitBodyHeight();
}

// Works out the least height at which neither card is squeezed below its minimum, for the
// arrangement the current width leads to. It therefore has to run again whenever the width
// changes.
void ScannerScreen::fitBodyHeight() {
    const double band = m_bandCard->minimumSizeHint().height();
    const double activity = m_activityCard->minimumSizeHint().height();
    const SplitColumnsSpec& spec = m_split->spec();
    double least = std::max(band, activity);
    // The margins on both sides come off first, since the cards get just the width between them.
    // Stacked cards split the height by share, so each minimum is divided by its share: at a
    // leading share of 0.4, minimums of 100 and 180 need 250 and 300, and the larger, 300, plus
    // the spacing is the result.
    if (!splitIsSideBySide(spec, width() - 2 * Space::m)) {
        // Stacked, each card takes its share of the height.
        least =
            spec.spacing
            + std::max(band / spec.stackedLeadingShare, activity / (1 - spec.stackedLeadingShare));
    }
    // Rounded up, because losing a fraction of a pixel would put a card below its minimum.
    const int height = int(std::ceil(least));
    // Runs on each resize, so the layout is touched just when the value really differs.
    if (m_columns->minimumHeight() != height) {
        m_columns->setMinimumHeight(height);
    }
}

QWidget* ScannerScreen::buildBandMapCard() {
    auto* card = new Card(Space::m, true);
    auto* body = new QWidget;
    body->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);  // fills the card
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(Space::s);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(
        new ThemedLabel(QStringLiteral("Band map"), TypeScale::headline(), TextRole::Primary));
    titleRow->addStretch(1);
    titleRow->addWidget(
        new ThemedLabel(QStringLiteral("Sensitivity"), designFont(11), TextRole::Dim));
    m_slider = new QSlider(Qt::Horizontal);
    // QSlider holds whole numbers, so its positions are slider values times kSliderSteps. With 2
    // steps per unit, 6 to 16 would become 12 to 32, and position 25 would mean 12.5, a threshold
    // of 11.5 dB.
    m_slider->setRange(static_cast<int>(scanrules::kSliderMin * kSliderSteps),
                       static_cast<int>(scanrules::kSliderMax * kSliderSteps));
    m_slider->setMinimumWidth(50);
    m_slider->setMaximumWidth(90);
    m_slider->setToolTip(QStringLiteral("Higher finds weaker signals but logs more noise"));
    m_slider->setAccessibleName(QStringLiteral("Sensitivity"));
    // Connected after setRange(), which moves the initial value of 0 into the range and emits
    // valueChanged; connected earlier, that would overwrite the engine's threshold while the
    // screen is being built.
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        // Ignores the changes present() makes itself. Otherwise a threshold of 4 dB, shown clamped
        // at 16, would be sent back to the engine as 8 dB.
        if (!m_writingSlider) {
            m_radio.setScanThreshold(
                scanrules::thresholdForSlider(static_cast<double>(value) / kSliderSteps));
        }
    });
    titleRow->addWidget(m_slider);
    v->addLayout(titleRow);
    m_bandMap = new ScannerBandMap(m_clock);
    connect(m_bandMap, &ScannerBandMap::dotClicked, this,
            [this](const ActiveSignal& s) { m_radio.listen(s); });
    // At the least one whole band.
    m_bandMap->setMinimumHeight(int(ScannerPanoramaRow::kTitleHeight + ScannerPanoramaRow::kTitleGap
                                    + panorama::kStripHeight));
    v->addWidget(m_bandMap, 1);
    card->setContent(body);
    return card;
}

QWidget* ScannerScreen::buildActivityCard() {
    auto* card = new Card(Space::m, true);
    auto* body = new QWidget;
    body->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);  // fills the card
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(Space::s);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(Space::s);
    titleRow->addWidget(
        new ThemedLabel(QStringLiteral("Activity"), TypeScale::headline(), TextRole::Primary));
    titleRow->addStretch(1);
    m_sort = new QComboBox;
    // An entry's position doubles as its index into kAllSorts, which the handler below relies on;
    // adding or reordering entries here alone would select the wrong sort.
    for (scanrules::Sort sort : scanrules::kAllSorts) {
        m_sort->addItem(scanrules::title(sort));
    }
    m_sort->setAccessibleName(QStringLiteral("Sort"));
    m_sort->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Connected after the entries are added, because the first addItem() already changes the
    // current index.
    connect(m_sort, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The index is -1 when the combo box has no selection.
        if (index >= 0 && index < static_cast<int>(scanrules::kAllSorts.size())) {
            m_sortChoice = scanrules::kAllSorts[static_cast<size_t>(index)];
            representLast();
        }
    });
    titleRow->addWidget(m_sort);
    m_carriers = new QCheckBox(QStringLiteral("Carriers"));
    m_carriers->setFont(TypeScale::caption());
    m_carriers->setToolTip(QStringLiteral(
        "Also list narrow signals with no voice on them: the receiver's own tones, nearby "
        "electronics, or radios keyed without anyone talking"));
    // Hiding or showing carriers filters results already held, so the engine is not asked again.
    connect(m_carriers, &QCheckBox::toggled, this, [this](bool on) {
        m_showInterference = on;
        representLast();
    });
    titleRow->addWidget(m_carriers);
    m_trash = new QToolButton;
    m_trash->setAutoRaise(true);
    paintTrashIcon();
    m_trash->setToolTip(QStringLiteral("Clear the log"));
    m_trash->setAccessibleName(QStringLiteral("Clear the log"));
    connect(m_trash, &QToolButton::clicked, this, [this] { m_radio.clearScanLog(); });
    titleRow->addWidget(m_trash);
    v->addLayout(titleRow);

    auto* stackHost = new QWidget;
    m_listStack = new QStackedLayout(stackHost);
    // The idle text is a starting value; present() replaces it according to whether a scan runs.
    m_listEmpty = new EmptyState(QStringLiteral("ear"), QString(), scanrules::kEmptyListIdle);
    m_listEmpty->setMinimumHeight(0);  // shrinks with its card, as the band map's does
    m_list = new ScannerSignalList(m_clock);
    connect(m_list, &ScannerSignalList::listenRequested, this,
            [this](const ActiveSignal& s) { m_radio.listen(s); });
    m_listStack->addWidget(m_listEmpty);
    m_listStack->addWidget(m_list);
    // At the least two whole signals.
    stackHost->setMinimumHeight(
        int(2 * (ScannerSignalDelegate::kRowHeight + ScannerSignalDelegate::kRowSpacing)));
    v->addWidget(stackHost, 1);
    card->setContent(body);
    return card;
}

// Several requests in a row lead to one refreshNow(), so a burst of engine signals does not
// rebuild the list each time.
void ScannerScreen::scheduleRefresh() {
    m_refresh->request();
}

void ScannerScreen::refreshNow() {
    // Reading the engine now covers any request still waiting, which would otherwise repeat the
    // same work.
    m_refresh->cancel();
    const Activity activity = m_radio.activity();
    // The values are matched by position, so their order must follow State. Scanning and idle are
    // separate flags because the engine can be busy with something else, which leaves both false.
    present(State{activity == Activity::scanning, activity == Activity::idle,
                  m_radio.devices().empty(), m_radio.scanSignals(), m_radio.scanPanoramas(),
                  m_radio.scanHop(), m_radio.scanSweeps(), m_radio.scanThreshold(),
                  m_radio.scanPresetIDs(), Scanner::sampleRate()});
}

void ScannerScreen::representLast() {
    // Empty until the first present(), so a change of sort or filter before then does nothing.
    if (m_last) {
        // The copy is needed: present() emplaces into m_last, which destroys the old value first,
        // so passing *m_last directly would leave it reading a dead object.
        const State last = *m_last;
        // Marks the next present() as caused by the user's choice of view rather than by new scan
        // results.
        m_viewChosen = true;
        present(last);
    }
}

void ScannerScreen::present(const State& state) {
    // Stored before anything is shown, so a later sort or filter change starts from the same
    // state. The argument must not refer to m_last itself.
    m_last.emplace(state);
    const int counted = scanrules::countedSignals(state.found);
    m_header->setSubtitle(scanrules::subtitle(state.scanning, state.hop, state.sweeps, counted));
    m_header->setActionOn(state.scanning);
    m_header->actionButton()->setTitle(state.scanning ? QStringLiteral("Pause")
                                                      : QStringLiteral("Start scan"));
    m_header->setActionDisabled(scanrules::actionDisabled(state.noDevices, state.idle));
    m_chips->setSelected(state.presetIDs);

    // setValue() emits valueChanged before it returns, so raising the flag around this one call is
    // enough to keep the handler quiet.
    m_writingSlider = true;
    m_slider->setValue(static_cast<int>(
        std::lround(scanrules::sliderForThreshold(state.threshold) * kSliderSteps)));
    m_writingSlider = false;

    // The hop is passed on while scanning and withheld otherwise, so a stopped scan leaves neither
    // a shaded span nor glowing dots.
    m_bandMap->present(state.panoramas, state.presetIDs, state.found,
                       state.scanning ? std::optional<double>(state.hop) : std::nullopt,
                       state.sampleRate);

    const std::vector<size_t> listed =
        scanrules::listedSignals(state.found, m_sortChoice, m_showInterference);
    std::vector<ActiveSignal> rows;
    rows.reserve(listed.size());
    // Copies the records in listed order, so the list has rows of its own that do not depend on
    // State.
    for (size_t i : listed) {
        rows.push_back(state.found[i]);
    }
    m_list->setScanning(state.scanning);
    // std::exchange reads the flag and clears it in one step, so the next refresh from the engine
    // passes false again.
    m_list->setRows(std::move(rows), std::exchange(m_viewChosen, false));
    m_listEmpty->textLabel()->setText(state.scanning ? scanrules::kEmptyListScanning
                                                     : scanrules::kEmptyListIdle);
    // The two pages are unrelated widget types, so one is cast to QWidget* to give the conditional
    // a common type.
    m_listStack->setCurrentWidget(listed.empty() ? static_cast<QWidget*>(m_listEmpty) : m_list);
}

// Asks the stack which page is up, so the answer reflects the latest present() without a flag of
// its own.
bool ScannerScreen::showsListEmptyState() const {
    return m_listStack->currentWidget() == m_listEmpty;
}
