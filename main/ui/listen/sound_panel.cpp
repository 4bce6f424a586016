// SPDX-License-Identifier: MIT
#include "ui/listen/sound_panel.h"

#include <cmath>

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/engine/radio_engine.h"
#include "ui/design/labels.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"
#include "ui/listen/listen_text_rules.h"

namespace {

// Tone sliders move in tenths of a decibel and store whole decibels.
constexpr int kToneScale = 10;
// The noise slider works in hundredths: position 35 stores 0.35, and refresh() turns 0.35 back
// into 35.
constexpr int kNoiseSteps = 100;

ThemedLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new ThemedLabel(text, TextStyle::callout(), TextRole::Dim, parent);
    label->setFont(TypeScale::caption());
    label->setWordWrap(true);
    return label;
}

// Returns a reference so that the slider handlers can write, and refresh() can read, through one
// mapping. Index 0 is bass, 1 is middle and any other value is treble, the same order as the row
// names in the constructor.
float& toneField(AudioSettings& s, size_t i) {
    return i == 0 ? s.bass : (i == 1 ? s.middle : s.treble);
}

}  // namespace

// Builds the rows from top to bottom, connects them to the engine and ends with refresh(), which
// gives the controls their first values. That call has to stay last: refresh() uses the sliders,
// labels, low cut buttons and reset button without null checks. An edit travels from a control to
// setAudioSettings(), and audioSettingsChanged brings the stored result back through refresh().
SoundPanel::SoundPanel(RadioEngine& radio, QWidget* parent) : QWidget(parent), m_radio(radio) {
    setFixedWidth(320);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Space::l - 14, Space::l - 14, Space::l - 14, Space::l - 14);
    column->setSpacing(Space::m);

    auto* header = new QHBoxLayout();
    header->addWidget(
        new ThemedLabel(QStringLiteral("Sound"), TextStyle::headline(), TextRole::Primary, this));
    header->addStretch(1);
    auto* presets = new QToolButton(this);
    presets->setText(QStringLiteral("Presets"));
    presets->setPopupMode(QToolButton::InstantPopup);
    presets->setAutoRaise(true);
    auto* menu = new QMenu(presets);
    const std::array<std::pair<QString, const AudioSettings*>, 3> items{
        std::pair{QStringLiteral("Flat"),                    &AudioSettings::flat },
        std::pair{QStringLiteral("Voice and two-way radio"), &AudioSettings::voice},
        std::pair{QStringLiteral("Music"),                   &AudioSettings::music}
    };
    for (const auto& [title, value] : items) {
        // The lambda captures this plain pointer, not the structured binding. It points at a
        // static AudioSettings constant, so it stays valid for as long as the menu exists.
        const AudioSettings* v = value;
        menu->addAction(title, this, [this, v] { m_radio.setAudioSettings(*v); });
    }
    presets->setMenu(menu);
    header->addWidget(presets);
    column->addLayout(header);

    auto* noise = new QVBoxLayout();
    noise->setSpacing(Space::xxs);
    noise->addWidget(new MicroLabel(QStringLiteral("Noise reduction"), this));
    auto* noiseRow = new QHBoxLayout();
    m_noise = new QSlider(Qt::Horizontal, this);
    m_noise->setRange(0, kNoiseSteps);
    m_noiseWord = caption(QString(), this);
    m_noiseWord->setWordWrap(false);
    // A fixed width keeps the slider from changing length when the word beside it changes.
    m_noiseWord->setFixedWidth(52);
    m_noiseWord->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    noiseRow->addWidget(m_noise, 1);
    noiseRow->addWidget(m_noiseWord);
    noise->addLayout(noiseRow);
    noise->addWidget(
        caption(QStringLiteral("Turns down the steady hiss between and behind voices."), this));
    column->addLayout(noise);

    auto* lowCut = new QVBoxLayout();
    lowCut->setSpacing(Space::xxs);
    lowCut->addWidget(new MicroLabel(QStringLiteral("Low cut"), this));
    auto* segments = new QHBoxLayout();
    segments->setSpacing(0);
    m_lowCut = new QButtonGroup(this);
    // Ids count up from 0 in the order of kAllLowCuts, so the click handler and refresh() can use
    // an id as an index into that array.
    int id = 0;
    for (AudioSettings::LowCut cut : AudioSettings::kAllLowCuts) {
        auto* b = new QPushButton(AudioSettings::label(cut), this);
        b->setCheckable(true);
        m_lowCut->addButton(b, id++);
        segments->addWidget(b);
    }
    lowCut->addLayout(segments);
    lowCut->addWidget(caption(
        QStringLiteral("Hum removes mains rumble. Voice also thins out wind and engine noise."),
        this));
    column->addLayout(lowCut);

    auto* tone = new QVBoxLayout();
    tone->setSpacing(Space::xs);
    tone->addWidget(new MicroLabel(QStringLiteral("Tone"), this));
    const QString names[] = {QStringLiteral("Bass"), QStringLiteral("Middle"),
                             QStringLiteral("Treble")};
    for (size_t i = 0; i < 3; ++i) {
        auto* row = new QHBoxLayout();
        auto* name = new ThemedLabel(names[i], TypeScale::body(), TextRole::Primary, this);
        name->setFixedWidth(50);
        m_tone[i] = new QSlider(Qt::Horizontal, this);
        // Positions run from -120 to 120, which is -12 to +12 dB in tenths.
        m_tone[i]->setRange(-12 * kToneScale, 12 * kToneScale);
        m_toneText[i] = caption(QString(), this);
        m_toneText[i]->setWordWrap(false);
        m_toneText[i]->setFont(designFont(11, QFont::Normal, true));
        m_toneText[i]->setFixedWidth(44);
        m_toneText[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(name);
        row->addWidget(m_tone[i], 1);
        row->addWidget(m_toneText[i]);
        tone->addLayout(row);
        connect(m_tone[i], &QSlider::valueChanged, this, [this, i](int v) {
            // refresh() also moves this slider. Without the check, showing a value would send it
            // back to the engine as if the user had dragged the thumb.
            if (m_updating) {
                return;
            }
            // Starts from the engine's current settings, so replacing the whole set changes this
            // one tone and leaves the other fields as they are.
            AudioSettings s = m_radio.audioSettings();
            // Position 37 stands for 3.7 dB here; toneRound() turns that into the value to store.
            toneField(s, i) = listen_text::toneRound(static_cast<double>(v) / kToneScale);
            m_radio.setAudioSettings(s);
        });
    }
    column->addLayout(tone);

    auto* footer = new QHBoxLayout();
    footer->addWidget(caption(QStringLiteral("Recordings keep the original sound."), this), 1);
    m_reset = new QPushButton(QStringLiteral("Reset"), this);
    footer->addWidget(m_reset);
    column->addLayout(footer);

    connect(m_reset, &QPushButton::clicked, this,
            [this] { m_radio.setAudioSettings(AudioSettings::flat); });
    connect(m_noise, &QSlider::valueChanged, this, [this](int v) {
        if (m_updating) {
            return;
        }
        AudioSettings s = m_radio.audioSettings();
        // The cast comes before the division, so position 37 gives 0.37 and not an integer 0.
        s.noiseReduction = static_cast<float>(v) / kNoiseSteps;
        m_radio.setAudioSettings(s);
    });
    // idClicked comes from clicks and not from setChecked(), so this handler needs no m_updating
    // check while refresh() selects a button.
    connect(m_lowCut, &QButtonGroup::idClicked, this, [this](int index) {
        AudioSettings s = m_radio.audioSettings();
        s.lowCut = AudioSettings::kAllLowCuts[static_cast<size_t>(std::clamp(index, 0, 2))];
        m_radio.setAudioSettings(s);
    });
    connect(&m_radio, &RadioEngine::audioSettingsChanged, this, &SoundPanel::refresh);
    refresh();
}

// Copies the engine's settings into the controls. m_updating stays raised for the whole pass,
// because setValue() emits valueChanged at once and the slider handlers would otherwise store
// half-refreshed values.
void SoundPanel::refresh() {
    m_updating = true;
    AudioSettings s = m_radio.audioSettings();
    m_noise->setValue(
        static_cast<int>(std::lround(std::clamp(s.noiseReduction, 0.0f, 1.0f) * kNoiseSteps)));
    m_noiseWord->setText(listen_text::noiseWord(s.noiseReduction));
    for (size_t i = 0; i < 3; ++i) {
        if (m_tone[i]->isSliderDown()) {
            continue;  // never move a thumb under the pointer
        }
        const float v = toneField(s, i);
        m_tone[i]->setValue(
            static_cast<int>(std::lround(std::clamp(v, -12.0f, 12.0f) * kToneScale)));
        m_toneText[i]->setText(listen_text::toneText(v));
    }
    // The loop above skips a slider that is held down, label included. This pass writes the labels
    // of all three rows, so the number beside a dragged thumb still shows the stored value.
    for (size_t i = 0; i < 3; ++i) {
        m_toneText[i]->setText(listen_text::toneText(toneField(s, i)));
    }
    for (int i = 0; i < 3; ++i) {
        // The button group is exclusive by default, so checking the matching button also clears
        // the one that was checked before.
        m_lowCut->button(i)->setChecked(AudioSettings::kAllLowCuts[static_cast<size_t>(i)]
                                        == s.lowCut);
    }
    m_reset->setEnabled(!s.isFlat());
    m_updating = false;
}
