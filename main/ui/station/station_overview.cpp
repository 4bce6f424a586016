// SPDX-License-Identifier: MIT
#include "ui/station/station_overview.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/station/station_mode.h"
#include "core/station/station_store.h"
#include "ui/design/buttons.h"
#include "ui/design/card.h"
#include "ui/design/icon_tile.h"
#include "ui/design/labels.h"
#include "ui/design/layouts.h"
#include "ui/design/scroll.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"
#include "ui/station/busy_spinner.h"
#include "ui/station/panorama_strip.h"
#include "ui/station/station_row.h"

// Shows a station's live state: an activity tile with a tune box, the channels on air and a strip
// for each band panorama. The owner pushes each poll's answer into setLive(), with null for none;
// until the first answer a spinner card stands in, and afterwards the widgets are built once and
// refilled. Rows and strips are pooled, growing or shrinking to the answer's size and then being
// refilled in order. Clicks on rows, strips and the tune box all end in listen(), which hands the
// frequency and mode to the store.
StationOverview::StationOverview(StationStore* store, const PairedStation& station,
                                 const StationLive* live, QWidget* parent)
    : QWidget(parent), m_store(store), m_station(station) {
    auto* content = new QWidget;
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(int(Space::m));
    // The trailing stretch takes the spare height. Cards are inserted at index 0, ahead of it, and
    // so stay at the top at their own height.
    m_column->addStretch(1);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new Scroll(content, this));
    setLive(live);
}

// `live` is read during the call and the pointer is not kept, so the caller may free it
// afterwards.
void StationOverview::setLive(const StationLive* live) {
    if (!live) {
        // Repeated nulls before the first answer keep the one spinner card, so its animation is
        // not restarted by each poll.
        if (!m_loading && !m_loaded) {
            m_loading = new Card(Card::kDefaultPadding, false);
            auto* box = new QWidget;
            box->setMinimumHeight(120);
            auto* l = new QHBoxLayout(box);
            l->addWidget(new BusySpinner(20, box), 0, Qt::AlignCenter);
            m_loading->setContent(box);
            m_column->insertWidget(0, m_loading);
        }
        return;  // a failed poll keeps the last answer
    }
    if (!m_loaded) {
        // Deleting a widget also takes it out of its layout. When the first call already brings an
        // answer, m_loading is null and the delete does nothing.
        delete m_loading;
        m_loading = nullptr;
        m_loaded = buildLoaded();
        m_column->insertWidget(0, m_loaded);
    }
    const ActivityTile tile = activityTile(*live);
    m_tileIcon->setSymbol(tile.symbol);
    m_tileTitle->setText(tile.title);
    m_tileDetail->setText(live->detail);
    updateRows(*live);
    updateStrips(*live);
}

// Runs once, on the first answer, and fills the member pointers that setLive(), updateRows() and
// updateStrips() use without checking. A second run would leave the pooled rows and strips
// pointing into the old tree.
QWidget* StationOverview::buildLoaded() {
    auto* loaded = new QWidget;
    auto* column = new QVBoxLayout(loaded);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(Space::m));

    // The activity tile with the tune box.
    auto* tileCard = new Card(Card::kDefaultPadding, false);
    auto* tile = new QWidget;
    auto* tileRow = new QHBoxLayout(tile);
    tileRow->setContentsMargins(0, 0, 0, 0);
    tileRow->setSpacing(int(Space::s));
    m_tileIcon = new IconTile(QString(), Theme::current().teal, TileSize::Regular, tile);
    tileRow->addWidget(m_tileIcon, 0, Qt::AlignTop);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    m_tileTitle = new ThemedLabel(QString(), TypeScale::headline(), TextRole::Primary, tile);
    m_tileDetail = new ThemedLabel(QString(), TypeScale::callout(), TextRole::Dim, tile);
    m_tileDetail->setWordWrap(true);
    text->addWidget(m_tileTitle);
    text->addWidget(m_tileDetail);
    tileRow->addLayout(text, 1);
    tileRow->addSpacing(int(Space::m));
    m_tuneField = new QLineEdit(tile);
    m_tuneField->setPlaceholderText(QStringLiteral("MHz"));
    m_tuneField->setFixedWidth(96);
    m_tuneField->setFont(designFont(12, QFont::Normal, true));
    m_tuneField->setAccessibleName(QStringLiteral("Frequency"));
    m_tuneMode = new QComboBox(tile);
    // Each item carries its mode's value as data; tune() reads that and not the item's position.
    for (DemodMode mode : DemodMode::allCases()) {
        m_tuneMode->addItem(mode.friendlyName(), int(mode));
    }
    // Uses the mode's value as an index, which picks the right item as long as allCases() lists
    // the modes in value order from 0.
    m_tuneMode->setCurrentIndex(int(DemodMode::nfm));
    m_tuneMode->setAccessibleName(QStringLiteral("Mode"));
    m_tuneButton = new PillButton(QStringLiteral("Listen"), std::nullopt, tile);
    tileRow->addWidget(m_tuneField, 0, Qt::AlignVCenter);
    tileRow->addWidget(m_tuneMode, 0, Qt::AlignVCenter);
    tileRow->addWidget(m_tuneButton, 0, Qt::AlignVCenter);
    connect(m_tuneField, &QLineEdit::textChanged, this, &StationOverview::updateTuneButton);
    // An empty field has sent no textChanged yet, so the button's first state is set by hand. The
    // call touches m_tuneButton, which must therefore exist before this point.
    updateTuneButton(m_tuneField->text());
    // Return reaches tune() even while the button is disabled, which is why tune() checks the text
    // again.
    connect(m_tuneField, &QLineEdit::returnPressed, this, &StationOverview::tune);
    connect(m_tuneButton, &PillButton::clicked, this, &StationOverview::tune);
    tileCard->setContent(tile);
    // The detail wraps: on a narrow screen the card takes the height its width needs (a card's
    // own Maximum policy would hold it to the lines of its widest size and cut the rest).
    QSizePolicy tilePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    tilePolicy.setHeightForWidth(true);
    tileCard->setSizePolicy(tilePolicy);
    column->addWidget(tileCard);

    // On air now | Bands.
    auto* split = new QWidget;
    // The rows' texts, dot, age and Listen need ~420 points: narrower, the cards go one above
    // the other (at 340 the list overlapped the bands at 760 wide).
    auto* columns = new SplitColumns(420, 320, 520);
    columns->setSplitsHeight(false);
    split->setLayout(columns);
    QVBoxLayout* onAirBody = nullptr;
    Card* onAir = section(QStringLiteral("On air now"), &m_onAirDetail, &onAirBody);
    m_onAirEmpty = new ThemedLabel(
        QStringLiteral("When someone talks, they show up here. Click Listen to hear them through "
                       "the station."),
        TypeScale::callout(), TextRole::Dim);
    m_onAirEmpty->setWordWrap(true);
    onAirBody->addWidget(m_onAirEmpty);
    // The rows get a layout of their own, so rows appended later stay below the placeholder text,
    // and only one of the two takes up space.
    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setSpacing(0);
    onAirBody->addLayout(m_rowsLayout);

    QVBoxLayout* bandsBody = nullptr;
    ThemedLabel* bandsDetail = nullptr;
    Card* bands = section(QStringLiteral("Bands"), &bandsDetail, &bandsBody);
    bandsDetail->setText(QStringLiteral("Click a peak to listen"));
    m_bandsEmpty =
        new ThemedLabel(QStringLiteral("The band picture fills in after the first sweep."),
                        TypeScale::callout(), TextRole::Dim);
    m_bandsEmpty->setWordWrap(true);
    bandsBody->addWidget(m_bandsEmpty);
    m_stripsLayout = new QVBoxLayout;
    m_stripsLayout->setSpacing(int(Space::s));
    bandsBody->addLayout(m_stripsLayout);
    columns->addWidget(onAir);
    columns->addWidget(bands);
    column->addWidget(split);
    return loaded;
}

// Builds a titled card and hands back two parts through the pointers: `detail`, the dim text
// beside the title, still empty, and `body`, the column under the heading to add content to. Both
// out pointers are written unconditionally and must not be null.
Card* StationOverview::section(const QString& title, ThemedLabel** detail, QVBoxLayout** body) {
    auto* card = new Card(Card::kDefaultPadding, false);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(Space::s));
    auto* heading = new QHBoxLayout;
    heading->setSpacing(int(Space::xs));
    heading->addWidget(new ThemedLabel(title, TypeScale::headline(), TextRole::Primary, content), 0,
                       Qt::AlignBaseline);
    *detail = new ThemedLabel(QString(), TypeScale::callout(), TextRole::Dim, content);
    // The stretch gives the detail the rest of the line, so the title keeps to its own width.
    heading->addWidget(*detail, 1, Qt::AlignBaseline);
    column->addLayout(heading);
    *body = column;
    card->setContent(content);
    return card;
}

void StationOverview::updateRows(const StationLive& live) {
    m_onAirDetail->setText(
        live.onAir.empty() ? QStringLiteral("Nothing on air this minute")
                           : QStringLiteral("Voice channels the station heard in the last minute"));
    m_onAirEmpty->setVisible(live.onAir.empty());
    // Ages are worked out against the current time here, so they move on only when setLive()
    // brings another answer.
    const auto models = onAirRows(live.onAir, QDateTime::currentDateTime());
    // Existing rows are reused, not rebuilt, and each is connected once, when created. With 2 rows
    // and 5 models the loop adds rows for models 2, 3 and 4; the last loop then sets all 5.
    while (m_rows.size() < models.size()) {
        auto* row = new StationRow(models[m_rows.size()]);
        connect(row, &StationRow::listenRequested, this, [this](double freq, const QString& mode) {
            listen(freq, demodModeFromStationName(mode));
        });
        m_rowsLayout->addWidget(row);
        m_rows.push_back(row);
    }
    // Surplus rows go from the end, so the remaining ones still match models 0 to size - 1.
    while (m_rows.size() > models.size()) {
        delete m_rows.back();
        m_rows.pop_back();
    }
    for (size_t i = 0; i < models.size(); ++i) {
        m_rows[i]->setModel(models[i]);
    }
}

void StationOverview::updateStrips(const StationLive& live) {
    m_bandsEmpty->setVisible(live.panoramas.empty());
    while (m_strips.size() < live.panoramas.size()) {
        auto* strip = new PanoramaStrip(live.panoramas[m_strips.size()]);
        // The band is looked up at the moment of the click and not captured here: a reused strip
        // may show another band after a later answer, and the mode has to follow what is on
        // screen.
        connect(strip, &PanoramaStrip::picked, this,
                [this, strip](double hz) { listen(hz, stripMode(strip->panorama().band)); });
        m_stripsLayout->addWidget(strip);
        m_strips.push_back(strip);
    }
    while (m_strips.size() > live.panoramas.size()) {
        delete m_strips.back();
        m_strips.pop_back();
    }
    // Strips are matched to panoramas by position, so a change in the station's order moves the
    // pictures between strips without creating any.
    for (size_t i = 0; i < live.panoramas.size(); ++i) {
        m_strips[i]->setPanorama(live.panoramas[i]);
    }
}

// An empty problem means the text can be tuned to; it enables the button and clears the tooltips
// and the description left by an earlier mistake.
void StationOverview::updateTuneButton(const QString& text) {
    // A disabled button says why on hovering; the field says it too, where the typing is.
    const QString problem = tuneBoxProblem(text);
    m_tuneButton->setEnabled(problem.isEmpty());
    m_tuneButton->setToolTip(problem);
    m_tuneField->setToolTip(problem);
    m_tuneField->setAccessibleDescription(problem);
}

void StationOverview::tune() {
    const auto hz = tuneBoxFrequency(m_tuneField->text());
    // No value means the text is not a usable frequency. Nothing is shown then, as
    // updateTuneButton() has already put the reason on the field and the button.
    if (!hz) {
        return;
    }
    listen(*hz, DemodMode(DemodMode::Value(m_tuneMode->currentData().toInt())));
}

// `freq` is in hertz, as the strips and the tune box deliver it. Without a store the request is
// dropped.
void StationOverview::listen(double freq, DemodMode mode) {
    if (m_store) {
        m_store->listen(m_station, freq, mode);
    }
}
