// SPDX-License-Identifier: MIT
#include "ui/shell/now_playing_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include "core/engine/radio_engine.h"
#include "core/station/remote_listener.h"
#include "core/station/station_store.h"
#include "ui/design/buttons.h"
#include "ui/design/icon_tile.h"
#include "ui/design/icons.h"
#include "ui/design/labels.h"
#include "ui/design/live_dot.h"
#include "ui/design/signal_meter.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"
#include "ui/shell/now_playing_rules.h"

namespace {

// A plain button around a composed label: the whole label takes the click.
class OpenButton : public DesignButton {
public:
    // The layout starts empty and openButton() puts the composed label into it. With no margins,
    // the button is exactly as large as that label.
    explicit OpenButton(QWidget* parent) : DesignButton(parent) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    // The size comes from the layout, so the button grows and shrinks with the texts that the
    // refreshers put into its labels.
    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        paintStateOverlay(painter, 6);
    }
};

// The round stop button: a stop symbol on a faint disc with a hairline ring.
class StopButton : public DesignButton {
public:
    explicit StopButton(QWidget* parent) : DesignButton(parent) { setFixedSize(28, 28); }
    // The same ellipse that paintEvent() draws, so the button's shape and its visible ring agree.
    // Change the two together.
    QPainterPath shape() const override {
        QPainterPath path;
        path.addEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        return path;
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Theme& t = themeFor(this);
        painter.setPen(QPen(t.stroke, 1));
        painter.setBrush(withOpacity(t.textPrimary, 0.09));
        // The half-pixel inset keeps the one-pixel pen inside the widget: at 28 pixels the ellipse
        // runs from 0.5 to 27.5, and its outline covers 0 to 28.
        painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        const double box = iconBox(11);
        // Half of what the symbol leaves free goes on each side, so it stays centred whatever size
        // iconBox() returns.
        Icons::paint(painter, QRectF((width() - box) / 2, (height() - box) / 2, box, box),
                     u"stop.fill", t.textPrimary, IconWeight::Bold);
        paintStateOverlay(painter, 14);
    }
};

// The note of samples the receiver dropped. It gives way before anything else in the row: whole
// where there is room, else the short form ("304K dropped"), whose tooltip then starts with the
// whole count.
class DropNote : public ThemedLabel {
public:
    explicit DropNote(QWidget* parent)
        : ThemedLabel(QString(), TypeScale::caption(), TextRole::Primary, parent) {
        setTextFormat(Qt::PlainText);
    }
    void setCount(unsigned long long samples) {
        // An unchanged count costs nothing. The text is checked too because m_samples starts at 0:
        // without that, a first call with 0 would return before any text was made.
        if (samples == m_samples && !text().isEmpty()) {
            return;
        }
        m_samples = samples;
        m_whole = now_playing::droppedText(samples);
        m_short = now_playing::droppedShortText(samples);
        // The size hints are measured from the two strings just replaced, so the layout has to ask
        // for them again. fit() is called as well, since a new count need not change the width and
        // then brings no resize event.
        updateGeometry();
        fit();
    }
    // Measured from the whole text even while the short one shows. A hint taken from the shown
    // text would ask for the short width once shortened, and the label would have no claim to the
    // room it needs to grow back.
    QSize sizeHint() const override { return sizeFor(m_whole); }
    QSize minimumSizeHint() const override { return sizeFor(m_short); }

protected:
    void resizeEvent(QResizeEvent* event) override {
        ThemedLabel::resizeEvent(event);
        fit();
    }

private:
    QSize sizeFor(const QString& text) const {
        const QMargins m = contentsMargins();
        return {fontMetrics().horizontalAdvance(text) + m.left() + m.right(),
                fontMetrics().height() + m.top() + m.bottom()};
    }
    void fit() {
        // The text is chosen by the width the layout really gave: if the whole note needs 150
        // pixels, 150 shows it and 149 falls back to the short form.
        const bool whole = contentsRect().width() >= fontMetrics().horizontalAdvance(m_whole);
        const QString& shown = whole ? m_whole : m_short;
        // Setting a label's text makes the layout measure it again, which can resize the label and
        // lead back here. Setting it only when it differs ends that circle.
        if (text() != shown) {
            setText(shown);
        }
        const QString tip = whole ? kWhy : m_whole + QLatin1Char('\n') + kWhy;
        if (toolTip() != tip) {
            setToolTip(tip);
        }
    }

    static inline const QString kWhy = QStringLiteral(
        "The computer couldn't keep up for a moment. Plugging the receiver in directly, not "
        "through a hub, helps.");
    unsigned long long m_samples = 0;
    QString m_whole;
    QString m_short;
};

ThemedLabel* label(const QString& text, const QFont& font, TextRole role, QWidget* parent) {
    auto* l = new ThemedLabel(text, font, role, parent);
    // Left to itself, a QLabel treats text that looks like HTML as rich text. Strings from
    // outside, such as an RDS station name, are to appear character for character.
    l->setTextFormat(Qt::PlainText);
    return l;
}

// Two lines, one above the other; `firstExtra` sits after the first line's label.
QWidget* twoLines(QWidget* parent, QLabel* first, QLabel* second, QWidget* firstExtra = nullptr) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // This inner layout has no widget yet. The labels placed in it, which the builders make
    // without a parent, become children of the box when addLayout() joins it to the column.
    auto* line = new QHBoxLayout();
    line->setSpacing(Space::xs);
    line->addWidget(first);
    if (firstExtra) {
        line->addWidget(firstExtra);
    }
    // The stretch takes the spare width, so the first label and the extra one stay together at the
    // left.
    line->addStretch(1);
    column->addLayout(line);
    column->addWidget(second);
    return box;
}

// What the radio is doing: a live dot, the activity's tile and its lines.
QWidget* activityLabel(const QColor& dot, IconTile* tile, QWidget* lines) {
    // Made without a parent: openButton() adopts it, and with it the dot, the tile and the lines.
    // A caller that doesn't pass it on has to own it.
    auto* box = new QWidget();
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(Space::s);
    h->addWidget(new LiveDot(dot, box));
    tile->setParent(box);
    h->addWidget(tile);
    lines->setParent(box);
    h->addWidget(lines);
    return box;
}

}  // namespace

// The bar keeps one row of widgets for the current activity and a list of refreshers that fill it.
// A change of activity goes to rebuild(), which replaces both; the other engine signals go to
// refresh(), which reruns the list. The engine is held by reference, so context.radio must not be
// null and must outlive the bar.
NowPlayingBar::NowPlayingBar(const AppContext& context, std::function<Screen()> current,
                             QWidget* parent)
    : QWidget(parent), m_context(context), m_radio(*context.radio), m_current(std::move(current)) {
    // The outer layout takes one Space::xs above and one below, which leaves 30 pixels for the
    // row.
    setFixedHeight(30 + 2 * static_cast<int>(Space::xs));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(Space::m, Space::xs, Space::m, Space::xs);
    connect(&m_radio, &RadioEngine::activityChanged, this, &NowPlayingBar::rebuild);
    connect(&m_radio, &RadioEngine::devicesChanged, this, [this] {
        if (m_radio.activity() == Activity::idle) {
            // Plugging a receiver in or out leaves the activity at idle, and rebuild() returns
            // early for an unchanged activity. The -1 matches none, so the row is built again with
            // or without its buttons. Outside idle nothing is needed, as buildIdle() reads the
            // device list when its turn comes.
            m_activity = -1;
            rebuild();
        }
    });
    // A passing note shows for a while after it came, then the idle row says only that the
    // receiver is ready.
    m_noteTimer = new QTimer(this);
    m_noteTimer->setSingleShot(true);
    m_noteTimer->setInterval(now_playing::kPassingNoteMs);
    connect(m_noteTimer, &QTimer::timeout, this, [this] {
        // The status itself stays in the engine; only this flag hides it, and refresh() lets the
        // idle row see it.
        m_noteOver = true;
        refresh();
    });
    // Connected before the loop below, which also ties statusChanged to refresh(). Qt calls slots
    // in the order of connection, so m_noteOver is already reset when the idle row reads it. The
    // other way round, a new note could be judged by the flag of the last one.
    connect(&m_radio, &RadioEngine::statusChanged, this, [this] {
        // The same status reported again must not start the note's time over, or bring back a note
        // that has already gone.
        if (m_radio.status() == m_lastStatus) {
            return;
        }
        m_lastStatus = m_radio.status();
        m_noteOver = false;
        if (now_playing::isPassingNote(m_lastStatus)) {
            m_noteTimer->start();
        } else {
            m_noteTimer->stop();
        }
    });
    // A braced list in a range-for needs one type for all its entries, so only signals with the
    // same signature can join it. Each emission runs every refresher of the row, which is why
    // costly setters in them compare first.
    for (auto signal :
         {&RadioEngine::frequencyChanged, &RadioEngine::rdsChanged, &RadioEngine::modeChanged,
          &RadioEngine::signalDBChanged, &RadioEngine::statusChanged,
          &RadioEngine::scanSignalsChanged, &RadioEngine::scanSweepsChanged,
          &RadioEngine::scanHopChanged, &RadioEngine::aircraftChanged,
          &RadioEngine::aircraftMessagesChanged, &RadioEngine::recordingAudioChanged,
          &RadioEngine::recordingIQChanged, &RadioEngine::statsChanged, &RadioEngine::volumeChanged,
          &RadioEngine::replayingChanged, &RadioEngine::audioFailureChanged,
          &RadioEngine::scanOverloadedChanged}) {
        connect(&m_radio, signal, this, &NowPlayingBar::refresh);
    }
    // Listening through a paired station shows on the idle row, with its sound or the lack of it.
    if (StationStore* stations = m_context.stations) {
        const auto follow = [this, stations] {
            if (const RemoteListener* listener = stations->listener()) {
                // This runs on each listenerChanged, possibly for a listener it already follows.
                // UniqueConnection keeps a second connection from being added, and it works only
                // with a member function as the slot, not with a lambda.
                connect(listener, &RemoteListener::audioFailureChanged, this,
                        &NowPlayingBar::refresh, Qt::UniqueConnection);
            }
            refresh();
        };
        connect(stations, &StationStore::listenerChanged, this, follow);
        connect(stations, &StationStore::stationsChanged, this, &NowPlayingBar::refresh);
        // A listener may exist before the bar does, and no signal would tell of it. The refresh()
        // inside has nothing to run yet, as the first row is built just below.
        follow();
    }
    rebuild();
}

// The activity the present row was built for, which is not asked of the engine again: between a
// change there and the rebuild() that follows, the two can differ.
Activity NowPlayingBar::layoutActivity() const {
    return static_cast<Activity>(m_activity);
}

// Collects the QLabel texts first and the ElidedLabel texts after them, so the order is not that
// of the row. isVisibleTo() asks whether a label would show if the bar did, which gives an answer
// even when the window is not on screen.
QStringList NowPlayingBar::texts() const {
    QStringList list;
    for (const QLabel* l : findChildren<QLabel*>()) {
        if (l->isVisibleTo(this) && !l->text().isEmpty()) {
            list << l->text();
        }
    }
    for (const ElidedLabel* l : findChildren<ElidedLabel*>()) {
        if (l->isVisibleTo(this) && !l->text().isEmpty()) {
            list << l->text();
        }
    }
    return list;
}

// Wraps the content in a button that belongs to the row and goes with it at the next rebuild. The
// target is copied into both lambdas, so the caller may pass a temporary.
QWidget* NowPlayingBar::openButton(const Screen& target, QWidget* content) {
    auto* button = new OpenButton(m_row);
    content->setParent(button);
    button->layout()->addWidget(content);
    connect(button, &QAbstractButton::clicked, this, [this, target] {
        if (m_context.show) {
            m_context.show(target);
        }
    });
    m_refreshers.push_back([this, button, target] {
        // Only the kind of screen is compared. Without a current-screen function the target counts
        // as not shown, and the tooltip stays.
        const bool here = m_current && m_current().kind == target.kind;
        const QString tip = here ? QString() : QStringLiteral("Show it");
        if (button->toolTip() != tip) {
            button->setToolTip(tip);
        }
    });
    return button;
}

QWidget* NowPlayingBar::stopButton(const QString& tip) {
    auto* button = new StopButton(m_row);
    button->setToolTip(tip);
    // The same call ends listening, replaying, scanning and tracking; only the tooltip differs.
    // The row changes when the engine then reports its new activity.
    connect(button, &QAbstractButton::clicked, this, [this] { m_radio.stop(); });
    return button;
}

void NowPlayingBar::addNotes() {
    // Needs the row's layout in place, and it must be a QHBoxLayout for this cast to hold;
    // rebuild() sets one before it calls a builder. The notes land where the builder stands in the
    // row, so the builders add their stretch first to push them to the right.
    auto* row = static_cast<QHBoxLayout*>(m_row->layout());
    auto* recording =
        label(QStringLiteral("Recording"), TypeScale::captionStrong(), TextRole::Primary, m_row);
    recording->setToolTip(QStringLiteral("Saving to Music › Sondrelix Recordings"));
    auto* dropped = new DropNote(m_row);
    // Only a listening or replay can be without sound; the engine says why.
    auto* noSound =
        label(QStringLiteral("No sound"), TypeScale::captionStrong(), TextRole::Primary, m_row);
    // Only a scan leaves out what a clipping receiver gave it.
    auto* overloaded =
        label(QStringLiteral("Overloaded"), TypeScale::captionStrong(), TextRole::Primary, m_row);
    overloaded->setToolTip(now_playing::overloadedTip());
    row->addWidget(recording);
    row->addWidget(dropped);
    row->addWidget(noSound);
    row->addWidget(overloaded);
    // Runs with every engine update: a palette set again, even unchanged, costs a palette
    // change event and a repaint.
    const auto tint = [](QLabel* label, const QColor& colour) {
        if (label->palette().color(QPalette::WindowText) == colour) {
            return;
        }
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, colour);
        label->setPalette(p);
    };
    // The four labels exist for as long as the row does, and the refresher only shows or hides
    // them. They are captured as plain pointers, valid until rebuild() drops the refreshers and
    // the row together.
    m_refreshers.push_back([this, recording, dropped, noSound, overloaded, tint] {
        const Theme& t = themeFor(this);
        tint(recording, t.red);
        recording->setVisible(m_radio.recordingAudio() || m_radio.recordingIQ());
        const auto lost = static_cast<unsigned long long>(m_radio.stats().samples_lost);
        tint(dropped, t.amber);
        // The count goes in before the label is shown, so it never appears with an old number. A
        // count of 0 is set too, but stays hidden by the next line.
        dropped->setCount(lost);
        dropped->setVisible(m_radio.isRunning() && lost > 0);
        const auto& failure = m_radio.audioFailure();
        tint(noSound, t.amber);
        const QString tip = now_playing::noSoundTip(failure.value_or(QString()));
        if (noSound->toolTip() != tip) {
            noSound->setToolTip(tip);
        }
        // A failure held as an empty string still shows the note: what counts is whether there is
        // a value, not what it says.
        noSound->setVisible(m_radio.isRunning() && failure.has_value());
        tint(overloaded, t.amber);
        overloaded->setVisible(m_radio.activity() == Activity::scanning
                               && m_radio.scanOverloaded());
    });
}

void NowPlayingBar::rebuild() {
    const Activity a = m_radio.activity();
    // Signals may repeat an activity, and the row then stays as it is. The null check lets the
    // very first call through.
    if (static_cast<int>(a) == m_activity && m_row != nullptr) {
        return;
    }
    m_activity = static_cast<int>(a);
    // The refreshers hold plain pointers to the row's widgets, so they go before the row does.
    // Deleting the row also deletes its children and takes it out of the outer layout.
    m_refreshers.clear();
    delete m_row;
    m_row = new QWidget(this);
    layout()->addWidget(m_row);
    auto* row = new QHBoxLayout(m_row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Space::m);
    switch (a) {
        case Activity::idle:
            buildIdle(row);
            break;
        case Activity::listening:
        case Activity::replaying:
            // Both activities share a builder but remain different values, so going from one to
            // the other rebuilds the row and adds or drops the signal meter.
            buildListening(row, a == Activity::replaying);
            break;
        case Activity::scanning:
            buildScanning(row);
            break;
        case Activity::tracking:
            buildAircraft(row);
            break;
    }
    // The builders leave most labels empty and the notes' visibility unset; this first run of the
    // refreshers fills them in.
    refresh();
}

void NowPlayingBar::buildIdle(QHBoxLayout* row) {
    const Theme& t = themeFor(this);
    // Fixed for the life of this row, and captured by its refresher. The devicesChanged handler in
    // the constructor keeps it true by forcing a rebuild while idle.
    const bool receiver = !m_radio.devices().empty();
    // An empty widget that only holds 7 by 7 pixels in the layout. paintEvent() of the bar draws
    // the dot at its place, in the colour stored in its dotColour property.
    auto* dot = new QWidget(m_row);
    dot->setFixedSize(7, 7);
    dot->setAutoFillBackground(false);
    // "Listening through " and a station's name, which its owner chose and which may be long:
    // the name is cut where the row is short, rather than the row holding the column (and the
    // window's sidebar) wider.
    auto* text = new ElidedLabel(QString(), TypeScale::callout(), TextRole::Dim, m_row);
    text->setWholeTextOnHover(true);
    auto* status = label(QString(), TypeScale::caption(), TextRole::Faint, m_row);
    auto* noSound =
        label(QStringLiteral("No sound"), TypeScale::captionStrong(), TextRole::Primary, m_row);
    row->addWidget(dot);
    row->addWidget(text);
    row->addWidget(status);
    row->addWidget(noSound);
    row->addStretch(1);
    dot->setProperty("dotColour", receiver ? t.textFaint : t.red);
    // A QPointer, so it turns null by itself when rebuild() deletes the row, and paintEvent() then
    // draws no dot in the other activities.
    m_idleDot = dot;
    if (receiver) {
        auto* listen = new PillButton(QStringLiteral("Listen"), QStringLiteral("play.fill"), m_row);
        auto* scan = new PillButton(QStringLiteral("Scan"),
                                    QStringLiteral("dot.radiowaves.up.forward"), m_row);
        row->addWidget(listen);
        row->addWidget(scan);
        connect(listen, &QAbstractButton::clicked, this, [this] {
            if (m_context.show) {
                m_context.show(Screen::of(Screen::Kind::listen));
            }
            m_radio.listen();
        });
        connect(scan, &QAbstractButton::clicked, this, [this] { m_radio.startScan(); });
    }
    // A paired station takes precedence over the receiver of this computer: while there is a
    // listener, its name is shown and the engine's status is hidden, even with no receiver plugged
    // in.
    m_refreshers.push_back([this, text, status, noSound, receiver] {
        // This computer listens through a paired station: that is what plays, or does not.
        const RemoteListener* station =
            m_context.stations != nullptr ? m_context.stations->listener() : nullptr;
        if (station != nullptr) {
            text->setText(QStringLiteral("Listening through ") + station->station().name);
        } else {
            text->setText(receiver
                              ? QStringLiteral("Receiver ready")
                              : QStringLiteral("No receiver. Plug in the USB receiver to start."));
        }
        status->setText(m_radio.status());
        // Both halves are needed: the flag alone would also hide an ordinary status. "Replay
        // finished" shows until the timer has run its 6000 ms and is then hidden, though the
        // engine still reports it.
        const bool over = m_noteOver && now_playing::isPassingNote(m_radio.status());
        status->setVisible(station == nullptr && receiver
                           && now_playing::showsIdleStatus(m_radio.status()) && !over);
        // With no listener this is empty, which hides the note below: a failure of the engine's
        // own sound is not shown on the idle row.
        const std::optional<QString> failure =
            station != nullptr ? station->audioFailure() : std::nullopt;
        const QString tip = now_playing::noSoundTip(failure.value_or(QString()));
        if (noSound->toolTip() != tip) {
            noSound->setToolTip(tip);
        }
        if (noSound->palette().color(QPalette::WindowText) != themeFor(this).amber) {
            QPalette p = noSound->palette();
            p.setColor(QPalette::WindowText, themeFor(this).amber);
            noSound->setPalette(p);
        }
        noSound->setVisible(failure.has_value());
    });
}

void NowPlayingBar::buildListening(QHBoxLayout* row, bool replay) {
    const Theme& t = themeFor(this);
    // These labels have no parent until twoLines() places them in its box.
    auto* freq =
        label(QString(), designFont(13, QFont::DemiBold, true), TextRole::Primary, nullptr);
    auto* name = label(QString(), TypeScale::bodyStrong(), TextRole::Accent, nullptr);
    auto* second = label(QString(), TypeScale::caption(), TextRole::Dim, nullptr);
    auto* tile = new IconTile(QStringLiteral("dial.medium"), t.color(u""), TileSize::Inline);
    QWidget* lines = twoLines(m_row, freq, second, name);
    row->addWidget(openButton(Screen::of(Screen::Kind::listen),
                              activityLabel(replay ? t.amber : t.teal, tile, lines)));
    // Stays null in a replay, so the refresher has to check it before use.
    SignalMeter* meter = nullptr;
    if (!replay) {
        meter = new SignalMeter(m_row, 12);
        meter->setToolTip(QStringLiteral("Signal strength"));
        row->addWidget(meter);
    }
    row->addStretch(1);
    addNotes();
    auto* volume = new QWidget(m_row);
    volume->setToolTip(QStringLiteral("Volume"));
    auto* vrow = new QHBoxLayout(volume);
    vrow->setContentsMargins(0, 0, 0, 0);
    vrow->setSpacing(6);
    auto* speaker =
        new SymbolView(QStringLiteral("speaker.wave.2.fill"), 11, QSizeF(iconBox(11), iconBox(11)),
                       TextRole::Dim, IconWeight::Regular, volume);
    auto* slider = new QSlider(Qt::Horizontal, volume);
    // A slider holds whole numbers, so the volume from 0 to 1 is cut into thousandths: position
    // 250 sets 0.25.
    slider->setRange(0, 1000);
    slider->setFixedWidth(90);
    vrow->addWidget(speaker);
    vrow->addWidget(slider);
    row->addWidget(volume);
    connect(slider, &QSlider::valueChanged, this, [this](int v) { m_radio.setVolume(v / 1000.0); });
    row->addWidget(
        stopButton(replay ? QStringLiteral("Stop playback") : QStringLiteral("Stop listening")));
    m_refreshers.push_back([this, replay, freq, name, second, tile, meter, speaker, slider] {
        const Theme& theme = themeFor(this);
        const bool wfm = m_radio.mode() == DemodMode::wfm;
        freq->setText(now_playing::frequencyText(m_radio.frequency(), wfm));
        const auto& station = m_radio.rds().stationName;
        name->setText(station.value_or(QString()));
        // The station name needs wide FM as well as a received name, so a name left from before a
        // change of mode doesn't show beside the new one.
        name->setVisible(wfm && station.has_value());
        const ListenPreset* p = m_radio.preset();
        if (replay) {
            tile->setSymbol(QStringLiteral("play.circle.fill"));
            tile->setColor(theme.amber);
            const auto& rec = m_radio.replaying();
            second->setText(QStringLiteral("Playing back · ")
                            + (rec ? rec->title : QStringLiteral("recording")));
        } else {
            // No preset means the user tuned by hand: the general dial symbol, the colour for an
            // empty id and "Manual tuning" stand in for the preset's own.
            tile->setSymbol(p ? p->symbol : QStringLiteral("dial.medium"));
            tile->setColor(theme.color(p ? QStringView(p->id) : QStringView()));
            second->setText((p ? p->name : QStringLiteral("Manual tuning")) + QStringLiteral(" · ")
                            + m_radio.mode().friendlyName());
        }
        if (meter) {
            meter->setSnr(m_radio.channelSNR());
        }
        // The crossed-out speaker covers the lowest slider positions, not just zero: 9 gives 0.009
        // and counts as silent, 10 gives 0.01 and doesn't.
        speaker->setSymbol(m_radio.volume() < 0.01 ? QStringLiteral("speaker.slash.fill")
                                                   : QStringLiteral("speaker.wave.2.fill"));
        // setValue() would emit valueChanged and send the rounded position back to the engine as a
        // new volume. Only changes the user makes may do that.
        const QSignalBlocker block(slider);
        // While the handle is held, an engine update must not move it out from under the pointer.
        if (!slider->isSliderDown()) {
            // Clamping keeps a volume outside 0 to 1 within the slider's range, and rounding picks
            // the nearest step: 0.4376 gives 438, where a plain cast would give 437.
            slider->setValue(
                static_cast<int>(std::lround(std::clamp(m_radio.volume(), 0.0, 1.0) * 1000)));
        }
    });
}

void NowPlayingBar::buildScanning(QHBoxLayout* row) {
    const Theme& t = themeFor(this);
    auto* title = label(QString(), TypeScale::bodyStrong(), TextRole::Primary, nullptr);
    auto* detail = label(QString(), designFont(11, QFont::Normal, true), TextRole::Dim, nullptr);
    auto* tile =
        new IconTile(QStringLiteral("dot.radiowaves.up.forward"), t.blue, TileSize::Inline);
    row->addWidget(openButton(Screen::of(Screen::Kind::scanner),
                              activityLabel(t.blue, tile, twoLines(m_row, title, detail))));
    row->addStretch(1);
    addNotes();
    row->addWidget(stopButton(QStringLiteral("Stop scanning")));
    m_refreshers.push_back([this, title, detail] {
        title->setText(
            now_playing::scanningTitle(static_cast<int>(m_radio.scanPresetIDs().size())));
        int counted = 0;
        // The list can hold signals that don't count as found, so its size would be too high a
        // number; counts() decides for each one.
        for (const ActiveSignal& s : m_radio.scanSignals()) {
            if (s.counts()) {
                ++counted;
            }
        }
        detail->setText(
            now_playing::scanningDetail(counted, m_radio.scanSweeps(), m_radio.scanHop()));
    });
}

void NowPlayingBar::buildAircraft(QHBoxLayout* row) {
    const Theme& t = themeFor(this);
    auto* title = label(QStringLiteral("Watching for aircraft"), TypeScale::bodyStrong(),
                        TextRole::Primary, nullptr);
    auto* detail = label(QString(), designFont(11, QFont::Normal, true), TextRole::Dim, nullptr);
    auto* tile = new IconTile(QStringLiteral("airplane"), t.blue, TileSize::Inline);
    row->addWidget(openButton(Screen::of(Screen::Kind::aircraft),
                              activityLabel(t.blue, tile, twoLines(m_row, title, detail))));
    row->addStretch(1);
    addNotes();
    row->addWidget(stopButton(QStringLiteral("Stop watching")));
    // The title never changes in this row, so only the detail line is captured and renewed.
    m_refreshers.push_back([this, detail] {
        detail->setText(now_playing::aircraftDetail(static_cast<int>(m_radio.aircraft().size()),
                                                    m_radio.aircraftMessages()));
    });
}

void NowPlayingBar::refresh() {
    // Runs the refreshers in the order they were added. None of them may lead to rebuild(), which
    // would clear the list while this loop walks it.
    for (const auto& r : m_refreshers) {
        r();
    }
}

void NowPlayingBar::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const Theme& t = themeFor(this);
    painter.fillRect(rect(), flatten(withOpacity(t.card, 0.85), t.ink));
    painter.fillRect(QRectF(0, 0, width(), 1), t.stroke);
    // The idle row's dot.
    if (m_idleDot != nullptr && m_idleDot->isVisible()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_idleDot->property("dotColour").value<QColor>());
        // The dot's corner is in its own coordinates and is mapped to those of the bar, so the
        // drawing follows the layout. The 7 by 7 size has to match the fixed size set in
        // buildIdle().
        painter.drawEllipse(QRectF(m_idleDot->mapTo(this, QPoint(0, 0)), QSizeF(7, 7)));
    }
}
