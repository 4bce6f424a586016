// SPDX-License-Identifier: MIT
#include "ui/listen/listen_dock.h"

#include <algorithm>

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "core/engine/radio_engine.h"
#include "core/radio/bookmark_store.h"
#include "core/radio/view_width.h"
#include "ui/design/buttons.h"
#include "ui/design/dock_controls.h"
#include "ui/design/labels.h"
#include "ui/design/paint_util.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/listen/listen_layout_rules.h"
#include "ui/listen/listen_text_rules.h"
#include "ui/listen/record_control.h"
#include "ui/listen/sound_control.h"

namespace {
constexpr int kPadX = 16;
constexpr int kPadY = 12;
constexpr int kSquelchSteps = 270;  // 3 .. 30 dB in tenths

// The gaps a box layout puts between its shown items (spacers and hidden widgets get none).
int gapCount(const QLayout* layout) {
    int shown = 0;
    for (int i = 0; i < layout->count(); ++i) {
        if (!layout->itemAt(i)->isEmpty()) {
            ++shown;
        }
    }
    // Five shown items have four gaps; the floor keeps an empty layout at 0 instead of -1.
    return std::max(0, shown - 1);
}
}  // namespace

// Builds a complete row of controls for each variant up front, and choose() shows the first one
// that fits the width. The rows are all connected to the same engine, so the hidden ones stay up
// to date and switching needs no copying of values. The engine is held by reference and must
// outlive the dock; the bookmarks may be null, which leaves the star button without effect.
ListenDock::ListenDock(RadioEngine& radio, BookmarkStore* bookmarks, QWidget* parent)
    : QWidget(parent), m_radio(radio), m_bookmarks(bookmarks) {
    for (size_t i = 0; i < m_variants.size(); ++i) {
        // kDockVariants needs at least as many entries as m_variants, in the order of preference
        // that choose() follows.
        const auto& v = listen_layout::kDockVariants[i];
        m_variants[i] = makeVariant(v.slider, v.showWidth);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    choose();
}

// Control and engine form a loop: an edit calls a setter on the engine, and the engine's change
// signals run refresh below, which writes the engine's values back into this row. The engine's
// value is therefore what counts, also when it was changed from another variant or elsewhere.
QWidget* ListenDock::makeVariant(double slider, bool showWidth) {
    auto* box = new QWidget(this);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(static_cast<int>(listen_layout::kDockSpacing));

    auto* volume =
        new DockSlider(QStringLiteral("Volume"), QStringLiteral("speaker.fill"),
                       QStringLiteral("speaker.wave.3.fill"), 0, 1, slider, std::nullopt, box);
    auto* gain = new DockSlider(QStringLiteral("Sensitivity"),
                                QStringLiteral("antenna.radiowaves.left.and.right.slash"),
                                QStringLiteral("antenna.radiowaves.left.and.right"), 0, 102, slider,
                                m_radio.autoGain(), box);
    gain->setToolTip(QStringLiteral(
        "Receiver gain. On Auto the receiver sets it for you. By hand: raise it for weak signals, "
        "lower it if strong stations sound distorted."));
    row->addWidget(volume, 0, Qt::AlignVCenter);
    row->addWidget(gain, 0, Qt::AlignVCenter);
    connect(volume, &DockSlider::valueEdited, this, [this](double v) { m_radio.setVolume(v); });
    connect(gain, &DockSlider::autoEdited, this, [this](bool on) { m_radio.setAutoGain(on); });
    connect(gain, &DockSlider::valueEdited, this, [this](double v) { m_radio.setGain(v); });

    auto* squelch = new QWidget(box);
    auto* sqColumn = new QVBoxLayout(squelch);
    sqColumn->setContentsMargins(0, 0, 0, 0);
    sqColumn->setSpacing(Space::xxs);
    sqColumn->addWidget(new MicroLabel(QStringLiteral("Quiet until signal"), squelch));
    auto* sqRow = new QHBoxLayout();
    sqRow->setSpacing(Space::xs);
    auto* sqSwitch = new DockSwitch(m_radio.squelchOn(), squelch);
    auto* sqSlider = new QSlider(Qt::Horizontal, squelch);
    sqSlider->setRange(0, kSquelchSteps);
    sqSlider->setFixedWidth(static_cast<int>(std::lround(listen_layout::squelchWidth(slider))));
    sqRow->addWidget(sqSwitch);
    sqRow->addWidget(sqSlider);
    sqColumn->addLayout(sqRow);
    squelch->setToolTip(QStringLiteral(
        "Mutes the hiss between transmissions. The slider sets how strong a signal must be to be "
        "heard."));
    row->addWidget(squelch, 0, Qt::AlignVCenter);
    connect(sqSwitch, &QAbstractButton::toggled, this,
            [this](bool on) { m_radio.setSquelchOn(on); });
    // The slider counts tenths of a dB from 3: position 0 is 3.0, 125 is 15.5 and 270 is 30.0. The
    // refresh below does the reverse.
    connect(sqSlider, &QSlider::valueChanged, this,
            [this](int v) { m_radio.setSquelchLevel(3.0 + v / 10.0); });
    // The gap before the right-hand group is at least Space::s; the row's spacing gives that much.
    row->addStretch(1);

    // Stays null in a variant without the width buttons; refresh tests for that.
    QButtonGroup* widths = nullptr;
    if (showWidth) {
        auto* group = new QWidget(box);
        auto* column = new QVBoxLayout(group);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(Space::xxs);
        column->addWidget(new MicroLabel(QStringLiteral("View width"), group));
        auto* segments = new QHBoxLayout();
        segments->setSpacing(0);
        widths = new QButtonGroup(group);
        int id = 0;
        for (ViewWidth w : kAllViewWidths) {
            auto* b = new QPushButton(label(w), group);
            b->setCheckable(true);
            // Ids run from 0 in the order of kAllViewWidths, so an id doubles as the index into
            // it, both in the click handler and in refresh.
            widths->addButton(b, id++);
            segments->addWidget(b);
        }
        column->addLayout(segments);
        group->setToolTip(QStringLiteral("How much of the radio spectrum you see at once."));
        row->addWidget(group, 0, Qt::AlignVCenter);
        // idClicked comes from clicks, not from setChecked(), so refresh can mark a button without
        // setting the view width again.
        connect(widths, &QButtonGroup::idClicked, this, [this](int i) {
            m_radio.setViewWidth(kAllViewWidths[static_cast<size_t>(std::clamp(i, 0, 3))]);
        });
    }
    row->addWidget(new SoundControl(m_radio, box), 0, Qt::AlignVCenter);
    row->addWidget(new RecordControl(m_radio, box), 0, Qt::AlignVCenter);
    auto* star = new RoundIconButton(QStringLiteral("star"), std::nullopt, false,
                                     QStringLiteral("Save this frequency"), box);
    star->setToolTip(QStringLiteral("Save this frequency"));
    row->addWidget(star, 0, Qt::AlignVCenter);
    connect(star, &QAbstractButton::clicked, this, [this] {
        if (m_bookmarks == nullptr) {
            return;
        }
        const double f = m_radio.frequency();
        const ListenPreset* p = m_radio.preset();
        // Frequency, preset, mode and bandwidth are read at the time of the click. Without a
        // preset the name is made with the frequency alone.
        m_bookmarks->add(listen_text::bookmarkName(p ? std::optional(p->name) : std::nullopt, f), f,
                         m_radio.mode(), m_radio.bandwidth());
    });

    // The controls are captured as plain pointers. They are children of box, which is also the
    // context of the connections below, so the connections end together with them.
    auto refresh = [this, volume, gain, sqSwitch, sqSlider, widths] {
        volume->setValue(m_radio.volume());
        gain->setValue(m_radio.gain());
        gain->setAuto(m_radio.autoGain());
        // This may emit toggled, which only hands the engine the value it already has.
        sqSwitch->setChecked(m_radio.squelchOn());
        sqSlider->setEnabled(m_radio.squelchOn());
        // Without the blocker, setValue() would send the rounded level back to the engine: 12.34
        // becomes position 93, which the handler above would store as 12.3.
        const QSignalBlocker block(sqSlider);
        // A slider being dragged is left alone, so that it does not jump under the pointer.
        if (!sqSlider->isSliderDown()) {
            // A level outside the slider's range is shown at its end, 45 as position 270, and the
            // engine keeps its own value.
            const double level = std::clamp(m_radio.squelchLevel(), 3.0, 30.0);
            sqSlider->setValue(static_cast<int>(std::lround((level - 3.0) * 10)));
        }
        if (widths != nullptr) {
            for (int i = 0; i < 4; ++i) {
                // In an exclusive group the checked button ignores setChecked(false) and gives way
                // when another is checked. Going from the first to the third, the first pass
                // changes nothing and the third moves the mark.
                widths->button(i)->setChecked(kAllViewWidths[static_cast<size_t>(i)]
                                              == m_radio.viewWidth());
            }
        }
    };
    // The list compiles only while these signals have the same type, as auto must deduce a single
    // one.
    for (auto signal : {&RadioEngine::volumeChanged, &RadioEngine::gainChanged,
                        &RadioEngine::autoGainChanged, &RadioEngine::squelchOnChanged,
                        &RadioEngine::squelchLevelChanged, &RadioEngine::viewWidthChanged}) {
        connect(&m_radio, signal, box, refresh);
    }
    // The first fill, as the sliders have not been given the engine's values yet.
    refresh();
    return box;
}

QSize ListenDock::sizeHint() const {
    const QSize s = m_variants[static_cast<size_t>(m_variant)]->sizeHint();
    return {s.width() + 2 * kPadX, s.height() + 2 * kPadY};
}

QSize ListenDock::minimumSizeHint() const {
    // No minimum width: with the current variant's width as the minimum, the dock could not get
    // narrow enough to change to a smaller one. The height stays that of the variant shown.
    return {0, sizeHint().height()};
}

// Sets the spacing of the narrowest variant, picks the first variant whose size hint fits, and
// places it by hand, since the dock has no layout of its own. It has to run again at each change
// of size.
void ListenDock::choose() {
    const int inner = width() - 2 * kPadX;
    // The narrowest variant closes its gaps when the usual ones do not fit.
    QLayout* narrow = m_variants.back()->layout();
    const int usual = static_cast<int>(listen_layout::kDockSpacing);
    const int close = static_cast<int>(listen_layout::kNarrowDockSpacing);
    const int gaps = narrow->spacing();
    // The size hint contains the spacing in use, so it is converted to what it would be at the
    // usual one. If the hint is 500 with 7 gaps of 4 and the usual gap is 10, this gives 542.
    // Comparing the raw hint would let closed gaps look as if they fitted, and they would open and
    // close in turn at successive resizes.
    const int atUsual = narrow->sizeHint().width() + (usual - gaps) * gapCount(narrow);
    const int wanted = atUsual <= inner ? usual : close;
    if (wanted != gaps) {
        // Done before the search below, which reads this variant's size hint.
        narrow->setSpacing(wanted);
    }
    // When none fits, the last variant is used all the same.
    int pick = 2;
    for (int i = 0; i < 3; ++i) {
        if (m_variants[static_cast<size_t>(i)]->sizeHint().width() <= inner) {
            pick = i;
            break;
        }
    }
    const bool changed = pick != m_variant;
    // Stored before the signal, so a receiver that asks for sizeHint() gets the size of the new
    // variant.
    m_variant = pick;
    for (int i = 0; i < 3; ++i) {
        QWidget* v = m_variants[static_cast<size_t>(i)];
        v->setVisible(i == pick);
        if (i == pick) {
            // A dock narrower than its padding makes inner negative, hence the floor at 0.
            v->setGeometry(kPadX, kPadY, std::max(0, inner), height() - 2 * kPadY);
        }
    }
    if (changed) {
        Q_EMIT variantChanged(pick);
    }
}

void ListenDock::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The variant depends on the width and its geometry on both dimensions, so this runs even when
    // the choice stays the same.
    choose();
}

void ListenDock::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& t = themeFor(this);
    paintRoundedPanel(painter, rect(), Radius::medium, t.fill, t.stroke, 0.5);
}
