// SPDX-License-Identifier: MIT
#include "ui/listen/mode_picker.h"

#include <cmath>

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include "core/common/formatters.h"
#include "core/engine/radio_engine.h"
#include "ui/design/labels.h"
#include "ui/design/type_scale.h"
#include "ui/listen/choice_row.h"
#include "ui/listen/listen_text_rules.h"

namespace {

// Connects the listening controls to the radio engine in a loop: clicks and slider moves only send
// commands to the engine, and refresh() copies the engine's state back into the widgets. The
// engine's change signals run refresh(), so changes made elsewhere show up here too. While
// refresh() writes to the widgets, m_updating stops the slider and checkbox handlers from sending
// those writes back as new commands.
QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    return line;
}

// The slider works in whole numbers, so it holds a share of the mode's range instead of a
// bandwidth: over a range 10000 wide, one step is 10.
constexpr int kBandwidthSteps = 1000;

}  // namespace

ModePicker::ModePicker(RadioEngine& radio, QWidget* parent) : QWidget(parent), m_radio(radio) {
    setFixedWidth(340);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(new ThemedLabel(QStringLiteral("How to decode the signal"),
                                      TextStyle::headline(), TextRole::Primary, this));
    // refresh() finds the rows by position, so these three must stay in the order of its own
    // array, with the sideband row after them at index 3.
    const DemodMode modes[] = {DemodMode::wfm, DemodMode::nfm, DemodMode::am};
    for (DemodMode mode : modes) {
        auto* row = new ChoiceRow(mode.friendlyName(), mode.explanation(), this);
        // `mode` is captured by value because the loop variable is gone by the time of a click.
        connect(row, &QAbstractButton::clicked, this, [this, mode] { m_radio.setMode(mode); });
        m_rows.push_back(row);
        column->addWidget(row);
    }
    auto* sideband = new ChoiceRow(
        QStringLiteral("Sideband"),
        QStringLiteral("Long-distance ham radio voice. Voices sound high or low pitched until the "
                       "frequency is exactly right; use the fine-tune buttons under the frequency "
                       "to fix that. The app picks upper or lower sideband for you."),
        this);
    connect(sideband, &QAbstractButton::clicked, this,
            [this] { m_radio.setMode(listen_text::sidebandMode(m_radio.frequency())); });
    m_rows.push_back(sideband);
    column->addWidget(sideband);
    column->addWidget(divider(this));

    auto* bw = new QHBoxLayout();
    bw->addWidget(
        new ThemedLabel(QStringLiteral("Bandwidth"), designFont(12), TextRole::Primary, this));
    m_bandwidth = new QSlider(Qt::Horizontal, this);
    m_bandwidth->setRange(0, kBandwidthSteps);
    bw->addWidget(m_bandwidth, 1);
    m_bandwidthText = new ThemedLabel(QString(), designFont(11), TextRole::Dim, this);
    m_bandwidthText->setFixedWidth(64);
    m_bandwidthText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bw->addWidget(m_bandwidthText);
    column->addLayout(bw);
    auto* hint = new ThemedLabel(
        QStringLiteral("Narrower cuts noise and neighbours; wider keeps the full sound."),
        TypeScale::caption(), TextRole::Dim, this);
    hint->setWordWrap(true);
    column->addWidget(hint);
    column->addWidget(divider(this));
    m_narrow = new QCheckBox(QStringLiteral("Narrow receiver filter"), this);
    m_narrow->setFont(TypeScale::bodyStrong());
    column->addWidget(m_narrow);
    m_narrowText = new ThemedLabel(QString(), TypeScale::caption(), TextRole::Dim, this);
    m_narrowText->setWordWrap(true);
    column->addWidget(m_narrowText);

    connect(m_bandwidth, &QSlider::valueChanged, this, [this](int v) {
        if (m_updating) {
            return;
        }
        const ClosedRange range = m_radio.mode().bandwidthRange();
        // Multiplying before dividing matters, as v / kBandwidthSteps alone is an integer division
        // and gives 0 for every step below 1000. At v = 250 the result is the lower end plus a
        // quarter of the range.
        m_radio.setBandwidth(range.lower + (range.upper - range.lower) * v / kBandwidthSteps);
    });
    connect(m_narrow, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_updating) {
            m_radio.setNarrowFilter(on);
        }
    });
    // The braced list compiles only while these signals share one signature; a signal with other
    // parameters needs its own connect.
    for (auto signal : {&RadioEngine::modeChanged, &RadioEngine::bandwidthChanged,
                        &RadioEngine::narrowFilterChanged, &RadioEngine::frequencyChanged}) {
        connect(&m_radio, signal, this, &ModePicker::refresh);
    }
    // Has to come last: it writes to every control above and indexes all four rows.
    refresh();
}

ChoiceRow* ModePicker::currentChoice() const {
    for (ChoiceRow* row : m_rows) {
        if (row->isSelected()) {
            return row;
        }
    }
    // Reached when no row is selected, as for a mode outside the five that refresh() matches, so
    // callers must allow for null.
    return nullptr;
}

void ModePicker::refresh() {
    m_updating = true;
    const DemodMode mode = m_radio.mode();
    const bool sideband = mode == DemodMode::usb || mode == DemodMode::lsb;
    const DemodMode modes[] = {DemodMode::wfm, DemodMode::nfm, DemodMode::am};
    for (size_t i = 0; i < 3; ++i) {
        m_rows[i]->setSelected(mode == modes[i]);
    }
    m_rows[3]->setSelected(sideband);
    const ClosedRange range = mode.bandwidthRange();
    const double span = range.upper - range.lower;
    // A mode with a single fixed bandwidth has no span to divide by; its slider rests at the lower
    // end.
    const double t = span > 0 ? (m_radio.bandwidth() - range.lower) / span : 0;
    // A NaN would pass through clamp, so it becomes 0 first. Rounding to a step can shift the
    // value slightly, one more reason m_updating must be set here: the engine keeps its exact
    // bandwidth.
    m_bandwidth->setValue(static_cast<int>(
        std::lround(std::clamp(std::isfinite(t) ? t : 0.0, 0.0, 1.0) * kBandwidthSteps)));
    m_bandwidthText->setText(formatBW(m_radio.bandwidth()));
    m_narrow->setChecked(m_radio.narrowFilter());
    if (m_radio.narrowFilter()) {
        // The filter can be on without a plan; the text then gives a width of 0.
        const auto plan = m_radio.narrowPlan();
        m_narrowText->setText(QStringLiteral("The receiver only takes in ")
                              + formatBW(plan ? plan->filterHz : 0)
                              + QStringLiteral(" around this channel. The spectrum shows just that "
                                               "slice."));
    } else {
        m_narrowText->setText(
            QStringLiteral("For a strong transmitter nearby that drowns out the station you want. "
                           "The receiver then takes in only a slice around this channel."));
    }
    m_updating = false;
}
