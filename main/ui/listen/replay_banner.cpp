// SPDX-License-Identifier: MIT
#include "ui/listen/replay_banner.h"

#include <algorithm>
#include <cmath>

#include <QHBoxLayout>
#include <QPainter>
#include <QSlider>
#include <QToolButton>

#include "core/common/formatters.h"
#include "core/engine/radio_engine.h"
#include "ui/design/audit_frame.h"
#include "ui/design/buttons.h"
#include "ui/design/icons.h"
#include "ui/design/labels.h"
#include "ui/design/paint_util.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"

// Controls the replay of a band recording and follows its progress. Engine signals take two paths:
// changes of recording, pause or loop run the full refresh, while position changes run the lighter
// refreshPosition. During a drag m_scrubbing holds the wanted time and takes the place of the
// engine's position, until the release turns it into one seek. The slider counts in whole steps of
// 1/kScale second, so times are multiplied by kScale on the way in and divided on the way out.
ReplayBanner::ReplayBanner(RadioEngine& radio, QWidget* parent) : QWidget(parent), m_radio(radio) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Space::m, Space::xs, Space::m, Space::xs);
    row->setSpacing(Space::s);
    auto* symbol =
        new SymbolView(QStringLiteral("play.circle.fill"), 15, QSizeF(iconBox(15), iconBox(15)),
                       TextRole::Accent, IconWeight::Regular, this);
    symbol->setColor(Theme::current().blue);
    row->addWidget(symbol);
    m_title =
        auditMayElide(new ElidedLabel(QString(), TypeScale::bodyStrong(), TextRole::Primary, this));
    m_title->setToolTip(
        QStringLiteral("Tune anywhere inside the recorded band, and try different modes."));
    row->addWidget(m_title, 0);
    m_pause = new RoundIconButton(QStringLiteral("pause.fill"), std::nullopt, false,
                                  QStringLiteral("Pause"), this);
    row->addWidget(m_pause);
    m_position = new ThemedLabel(QString(), TypeScale::number(), TextRole::Dim, this);
    row->addWidget(m_position);
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setMinimumWidth(80);
    row->addWidget(m_slider, 1);
    m_length = new ThemedLabel(QString(), TypeScale::number(), TextRole::Dim, this);
    row->addWidget(m_length);
    m_loop = new QToolButton(this);
    m_loop->setCheckable(true);
    m_loop->setIcon(Icons::icon(QStringLiteral("repeat")));
    m_loop->setToolTip(QStringLiteral("Play it again from the start when it ends"));
    row->addWidget(m_loop);
    auto* stop = new PillButton(QStringLiteral("Stop"), QStringLiteral("stop.fill"), this);
    row->addWidget(stop);

    connect(m_pause, &QAbstractButton::clicked, this, [this] { m_radio.toggleReplayPause(); });
    connect(stop, &QAbstractButton::clicked, this, [this] { m_radio.stop(); });
    connect(m_loop, &QToolButton::toggled, this, [this](bool on) {
        // refresh sets this button from the engine, which also emits toggled; the flag keeps that
        // from being sent back as a request.
        if (!m_updating) {
            m_radio.setReplayLoops(on);
        }
    });
    // A drag only scrubs; the release makes the one seek.
    connect(m_slider, &QSlider::sliderMoved, this, [this](int v) {
        // A thumb at 125 means 12.5 seconds.
        m_scrubbing = static_cast<double>(v) / kScale;
        refreshPosition();
    });
    connect(m_slider, &QSlider::sliderReleased, this, [this] {
        // Empty when the thumb was pressed and let go without moving; no seek is made then.
        if (m_scrubbing) {
            const double target = *m_scrubbing;
            // Cleared before the seek, so that position updates arriving from it show the engine's
            // position and not the old target.
            m_scrubbing.reset();
            seek(target);
        }
        refreshPosition();
    });
    // Clicks on the groove and keys move the value without a drag: seek at once.
    connect(m_slider, &QSlider::actionTriggered, this, [this](int action) {
        if (action == QAbstractSlider::SliderMove || action == QAbstractSlider::SliderNoAction) {
            return;
        }
        // Qt emits actionTriggered before the slider's value is updated. Queuing the read until
        // control is back in the event loop gives the new value; reading it here would seek to the
        // old place.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // If the thumb is held by the time this runs, the release does the seeking.
                if (!m_slider->isSliderDown()) {
                    seek(static_cast<double>(m_slider->value()) / kScale);
                }
            },
            Qt::QueuedConnection);
    });
    for (auto signal : {&RadioEngine::replayingChanged, &RadioEngine::replayPausedChanged,
                        &RadioEngine::replayLoopsChanged}) {
        connect(&m_radio, signal, this, &ReplayBanner::refresh);
    }
    connect(&m_radio, &RadioEngine::replayPositionChanged, this, &ReplayBanner::refreshPosition);
    refresh();
}

// Listeners hear of the target before the engine is asked to move.
void ReplayBanner::seek(double seconds) {
    Q_EMIT seekRequested(seconds);
    m_radio.seekReplay(seconds);
}

void ReplayBanner::refresh() {
    m_updating = true;
    const auto& rec = m_radio.replaying();
    m_title->setText(rec ? rec->title : QStringLiteral("Recording"));
    const bool paused = m_radio.replayPaused();
    m_pause->setSymbol(paused ? QStringLiteral("play.fill") : QStringLiteral("pause.fill"));
    m_pause->setToolTip(paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
    const double duration = rec ? rec->duration : 0.0;
    // The range must not collapse to nothing: a length of 0, or one that is infinite or not a
    // number, counts as 0.1 s and gives one step. A 90 s recording gives 0 to 900, and with no
    // recording the range is 0 to 10.
    const double upper = rec ? std::max(0.1, std::isfinite(duration) ? duration : 0.1) : 1.0;
    {
        const QSignalBlocker block(m_slider);
        // The cap keeps the product inside an int: 1e8 seconds times 10 is 1e9, below the limit of
        // about 2.1e9.
        m_slider->setRange(0, static_cast<int>(std::lround(std::min(upper, 1e8) * kScale)));
    }
    m_length->setText(formatDuration(rec ? duration : 0.0));
    m_loop->setChecked(m_radio.replayLoops());
    m_updating = false;
    // Needed after a new range, as the thumb and the text may belong to the recording before.
    refreshPosition();
}

void ReplayBanner::refreshPosition() {
    const double position = m_scrubbing.value_or(m_radio.replayPosition());
    m_position->setText(formatDuration(position));
    // A held thumb belongs to the user; moving it from here would pull it out of the hand. The
    // text above still follows the drag through m_scrubbing.
    if (!m_slider->isSliderDown()) {
        const QSignalBlocker block(m_slider);
        // std::clamp does not catch a value that is not a number, and rounding one to an integer
        // has no defined result, so such a position goes to the start.
        const double v = std::isfinite(position) ? std::clamp(position, 0.0, 1e8) : 0.0;
        m_slider->setValue(static_cast<int>(std::lround(v * kScale)));
    }
}

void ReplayBanner::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& t = themeFor(this);
    paintRoundedPanel(painter, rect(), Radius::medium, withOpacity(t.blue, 0.15),
                      withOpacity(t.blue, 0.4), 1);
}
