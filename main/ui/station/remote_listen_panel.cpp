// SPDX-License-Identifier: MIT
#include "ui/station/remote_listen_panel.h"

#include <algorithm>
#include <cmath>

#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/common/formatters.h"
#include "core/common/number_text.h"
#include "core/station/remote_listener.h"
#include "core/station/station_store.h"
#include "ui/design/buttons.h"
#include "ui/design/card.h"
#include "ui/design/dock_controls.h"
#include "ui/design/folder_opener.h"
#include "ui/design/icons.h"
#include "ui/design/labels.h"
#include "ui/design/layouts.h"
#include "ui/design/paint_util.h"
#include "ui/design/recording_dot.h"
#include "ui/design/signal_meter.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"
#include "ui/station/busy_spinner.h"
#include "ui/station/remote_frequency.h"
#include "ui/station/remote_panel_rules.h"
#include "ui/station/remote_scope.h"
#include "ui/station/tab_parts.h"

namespace {

// The notice's rounded amber ground.
class NoticePainter : public QObject {
public:
    using QObject::QObject;
    // The ground is painted from outside, so the notice can stay a plain QWidget. An event filter
    // runs before the widget's own paint handling, and the child labels are painted later, so both
    // come out on top of it. The cast needs `watched` to be a widget: install this on widgets
    // only.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            auto* w = static_cast<QWidget*>(watched);
            QPainter p(w);
            p.setRenderHint(QPainter::Antialiasing);
            const Theme& theme = themeFor(w);
            paintRoundedPanel(p, QRectF(w->rect()), Radius::medium, withOpacity(theme.amber, 0.1),
                              withOpacity(theme.amber, 0.35));
        }
        // Returning false lets the paint event go on to the widget. The painter has already ended
        // with its block, so two painters are not active on the widget at once.
        return false;
    }
};

// The card's first row: the frequency and the reading lead, the I/Q control stands at the right
// edge, or below on a narrow card (placeFirstRow).
class FirstRow : public RuledRow {
public:
    // The row takes over all three widgets as their parent, whatever parent they had before. This
    // matters for the I/Q box, which buildIQ() creates without one.
    FirstRow(QWidget* frequency, QWidget* reading, QWidget* iq, QWidget* parent)
        : RuledRow(parent), m_frequency(frequency), m_reading(reading), m_iq(iq) {
        for (QWidget* child : {frequency, reading, iq}) {
            child->setParent(this);
        }
    }

    // The preferred width is that of the single line: three widths and the two gaps between them.
    // It is rounded up, because losing a fraction of a point could push the I/Q control off the
    // line.
    QSize sizeHint() const override {
        const double oneLine = wanted(m_frequency).width() + wanted(m_reading).width()
                               + wanted(m_iq).width() + 2 * Space::l;
        const int width = int(std::ceil(oneLine));
        return {width, heightForWidth(width)};
    }
    QSize minimumSizeHint() const override {
        const int width = int(std::ceil(
            firstRowMinimumWidth(wanted(m_frequency), wanted(m_reading), wanted(m_iq), Space::l)));
        return {width, heightForWidth(width)};
    }

protected:
    // Measuring and placing share this one calculation, so the height reported for a width is the
    // height the placed children take. With `apply` false no child may be touched. With it true
    // the children are moved through their pointers, which is why the method can stay const.
    double arrange(double width, bool apply) const override {
        const FirstRowPlaces p = placeFirstRow(wanted(m_frequency), wanted(m_reading), wanted(m_iq),
                                               width, Space::l, Space::s);
        if (apply) {
            // Its content keeps to the card's edge on the line, and under the reading to the
            // reading's edge. (Setting a layout's own alignment does not lay it out again.)
            const Qt::Alignment side =
                (p.underReading ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
            // Only a changed side touches the inner layout. Invalidating it on every pass would
            // ask for another layout each time the row is arranged. A box without a layout is just
            // placed.
            if (QLayout* inside = m_iq->layout(); inside && inside->alignment() != side) {
                inside->setAlignment(side);
                inside->invalidate();
            }
            m_frequency->setGeometry(p.frequency.toRect());
            m_reading->setGeometry(p.reading.toRect());
            m_iq->setGeometry(p.iq.toRect());
        }
        return p.height;
    }

private:
    QWidget* m_frequency;
    QWidget* m_reading;
    QWidget* m_iq;
};

// A recording's time reads "9:59:59" at its widest.
constexpr double kLongestShownSeconds = 35'999;

// A wide I/Q recording runs at about 40,000 kbit/s: five digits is the widest rate.
constexpr double kWidestKbps = 99'999;

// The slider's title is reached through its MicroLabel child; a slider without one is left as it
// is. The width and squelch sliders are built with an empty title and get theirs here, because the
// text is made from the current value.
void setSliderTitle(DockSlider* slider, const QString& title) {
    if (auto* label = slider->findChild<MicroLabel*>()) {
        label->setText(title);
    }
}

}  // namespace

// All widgets are built first, then the signals are connected, and at the end each update method
// runs once, since signals report only later changes. A null listener is accepted: nothing is
// connected, the update methods return at once and the controls' handlers do nothing.
RemoteListenPanel::RemoteListenPanel(StationStore* store, RemoteListener* listener, QWidget* parent)
    : QWidget(parent), m_store(store), m_listener(listener) {
    // In a window too short for the notice, the card and a 160 pt scope (the smallest window,
    // with the controls on two lines) the panel scrolls rather than cut off what is below.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content is always as wide as the viewport, so a narrow window makes rows wrap and grow
    // in height. That is why the panel scrolls only vertically and why heights below are asked for
    // a given width.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
    m_scroll = scroll;
    auto* inner = new QWidget;
    m_column = new QVBoxLayout(inner);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(int(Space::m));
    m_column->addWidget(buildNotice());
    m_card = buildCard();
    m_column->addWidget(m_card);
    m_scope = new RemoteScope(listener, inner);
    // The scope alone has a stretch factor, so spare height goes to it first.
    m_column->addWidget(m_scope, 1);
    scroll->setWidget(inner);
    inner->setAutoFillBackground(false);  // setWidget turns it on; the screen's ground shows
    // The filter is set on the viewport and not on the panel, because fitGaps() compares heights
    // with what the viewport really offers.
    scroll->viewport()->installEventFilter(this);
    if (m_listener) {
        connect(m_listener, &RemoteListener::stateChanged, this, &RemoteListenPanel::updateNotice);
        connect(m_listener, &RemoteListener::kbpsChanged, this, &RemoteListenPanel::updateNotice);
        connect(m_listener, &RemoteListener::audioFailureChanged, this,
                &RemoteListenPanel::updateNotice);
        // One status feeds two places: the number of listeners goes into the notice, the band and
        // the power into the reading.
        connect(m_listener, &RemoteListener::statusChanged, this, [this] {
            updateNotice();
            updateReading();
        });
        connect(m_listener, &RemoteListener::spectrumChanged, this,
                &RemoteListenPanel::updateReading);
        // The braces deduce a single pointer type, so this list can hold only signals with the
        // same signature. One with other arguments needs its own connect.
        for (auto signal : {&RemoteListener::modeChanged, &RemoteListener::bandwidthChanged,
                            &RemoteListener::squelchChanged, &RemoteListener::gainChanged,
                            &RemoteListener::autoGainChanged, &RemoteListener::volumeChanged}) {
            connect(m_listener, signal, this, &RemoteListenPanel::updateControls);
        }
        // The status line is built from the band and the mode, so a new mode must refresh it
        // without waiting for the next status.
        connect(m_listener, &RemoteListener::modeChanged, this, &RemoteListenPanel::updateReading);
        for (auto signal : {&RemoteListener::recordingIQChanged, &RemoteListener::iqSavedChanged,
                            &RemoteListener::iqSecondsChanged}) {
            connect(m_listener, signal, this, &RemoteListenPanel::updateIQ);
        }
    }
    // This call reaches fitGaps(), which measures the notice, the card and the scope. It has to
    // come after all three exist.
    updateNotice();
    updateReading();
    updateControls();
    updateIQ();
}

// Every part is created once and stays in the row; updateNotice() only shows, hides and fills
// them. The spinner and the symbol stand side by side in the layout, but just one of them is shown
// at a time.
QWidget* RemoteListenPanel::buildNotice() {
    m_notice = new QWidget(this);
    // The painter is a child of the notice, so it is deleted together with the widget it draws on.
    m_notice->installEventFilter(new NoticePainter(m_notice));
    m_notice->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(m_notice);
    row->setContentsMargins(int(Space::s), int(Space::xs), int(Space::s), int(Space::xs));
    row->setSpacing(int(Space::xs));
    m_spinner = new BusySpinner(14, m_notice);
    m_noticeSymbol = new SymbolView(QStringLiteral("pause.circle"), 13, QSizeF(18, 18),
                                    TextRole::Primary, IconWeight::Regular, m_notice);
    m_noticeSymbol->setColor(Theme::current().amber);
    m_noticeText = new ThemedLabel(QString(), TypeScale::callout(), TextRole::Primary, m_notice);
    // As many lines as it needs: the text names the station, whose name can be long.
    m_noticeText->setWordWrap(true);
    m_others = new ThemedLabel(QString(), TypeScale::callout(), TextRole::Dim, m_notice);
    m_kbps =
        new ThemedLabel(QString(), designFont(11, QFont::Normal, true), TextRole::Faint, m_notice);
    m_kbps->setToolTip(
        QStringLiteral("Data coming from the station. Audio and the waterfall use "
                       "about 200 kbit/s; I/Q recording uses more."));
    // The rate grows from about 200 to tens of thousands of kbit/s when an I/Q recording starts:
    // the label keeps the width of the widest rate, so the notice's text does not wrap anew and
    // move every control below it in the middle of use.
    m_kbps->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_kbps->setMinimumWidth(QFontMetrics(m_kbps->font()).horizontalAdvance(kbpsText(kWidestKbps))
                            + 1);
    m_listenAgain =
        new PillButton(QStringLiteral("Listen again"), QStringLiteral("arrow.clockwise"), m_notice);
    // Listening again goes through the store, with the station, frequency and mode the listener
    // still holds after the session has ended. Bandwidth, squelch and gain are not passed on here.
    connect(m_listenAgain, &PillButton::clicked, this, [this] {
        if (m_store && m_listener) {
            m_store->listen(m_listener->station(), m_listener->frequency(), m_listener->mode());
        }
    });
    row->addWidget(m_spinner);
    row->addWidget(m_noticeSymbol);
    row->addWidget(m_noticeText, 1);
    row->addWidget(m_others);
    row->addWidget(m_kbps);
    row->addWidget(m_listenAgain);
    return m_notice;
}

// The card stacks two parts: the first row with frequency, reading and I/Q control, and below it
// the tuning controls. Both choose their height from the width they get, so the card must not be
// given a fixed height.
QWidget* RemoteListenPanel::buildCard() {
    auto* card = new Card(Card::kDefaultPadding, false, this);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(Space::s));

    m_frequency = new RemoteFrequency(m_listener, content);
    auto* readingBox = new QWidget(content);
    auto* reading = new QVBoxLayout(readingBox);
    reading->setContentsMargins(0, 0, 0, 0);
    reading->setSpacing(4);
    m_status = new ThemedLabel(QString(), TypeScale::callout(), TextRole::Dim, readingBox);
    reading->addWidget(m_status);
    auto* meterRow = new QHBoxLayout;
    meterRow->setSpacing(int(Space::xs));
    m_meter = new SignalMeter(readingBox);
    m_power =
        new ThemedLabel(QString(), designFont(11, QFont::Normal, true), TextRole::Dim, readingBox);
    meterRow->addWidget(m_meter);
    meterRow->addWidget(m_power);
    meterRow->addStretch(1);
    reading->addLayout(meterRow);
    column->addWidget(new FirstRow(m_frequency, readingBox, buildIQ(), content));
    column->addWidget(buildControls());
    card->setContent(content);
    // The controls wrap on narrow windows: the card takes the height its width needs (a card's
    // own Maximum policy would hold it to one line and centre it in the extra space).
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    card->setSizePolicy(policy);
    return card;
}

// The row has two faces: the running time with Stop during a recording, or Record I/Q, with Saved
// beside it once a file exists. updateIQ() picks the face. The box is returned without a parent
// and must be handed to a row that takes it.
QWidget* RemoteListenPanel::buildIQ() {
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(int(Space::xs));
    m_iqRunning = new QWidget(box);
    auto* running = new QHBoxLayout(m_iqRunning);
    running->setContentsMargins(0, 0, 0, 0);
    running->setSpacing(int(Space::xs));
    running->addWidget(new RecordingDot(m_iqRunning));
    m_iqTime = new ThemedLabel(QString(), TypeScale::number(), TextRole::Primary, m_iqRunning);
    running->addWidget(m_iqTime);
    m_stopIQ = new PillButton(QStringLiteral("Stop"), std::nullopt, m_iqRunning);
    // Stop only asks the listener. The row changes when recordingIQChanged arrives and updateIQ()
    // reads the new state, so it shows what the listener does and not what was clicked.
    connect(m_stopIQ, &PillButton::clicked, this, [this] {
        if (m_listener) {
            m_listener->stopIQ();
        }
    });
    running->addWidget(m_stopIQ);
    row->addWidget(m_iqRunning);

    m_saved = new QToolButton(box);
    m_saved->setAutoRaise(true);
    m_saved->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_saved->setText(QStringLiteral("Saved"));
    m_saved->setIcon(
        Icons::icon(QStringLiteral("checkmark.circle"), tinted(Theme::current().textDim)));
    m_saved->setFont(TypeScale::caption());
    m_saved->setToolTip(QStringLiteral(
        "Show the I/Q recording in the file manager. Open it from File ▸ Open IQ Recording… to "
        "replay and re-tune it."));
    connect(m_saved, &QToolButton::clicked, this, &RemoteListenPanel::revealSaved);
    row->addWidget(m_saved);

    m_record = new QToolButton(box);
    m_record->setAutoRaise(true);
    m_record->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_record->setText(QStringLiteral("Record I/Q"));
    m_record->setIcon(Icons::icon(QStringLiteral("record.circle")));
    // A click opens the menu at once and starts nothing: the two kinds differ about fivefold in
    // data rate, so the user has to choose one.
    m_record->setPopupMode(QToolButton::InstantPopup);
    m_record->setToolTip(
        QStringLiteral("Save the raw signal on this computer, to replay and re-tune later"));
    auto* menu = new QMenu(m_record);
    menu->addAction(QStringLiteral("This channel (240 kHz, about 8 Mbit/s)"), this, [this] {
        if (m_listener) {
            m_listener->recordIQ(RemoteIQKind::Narrow);
        }
    });
    menu->addAction(
        QStringLiteral("Everything around it (2.4 MHz, about 40 Mbit/s, home network only)"), this,
        [this] {
            if (m_listener) {
                m_listener->recordIQ(RemoteIQKind::Wide);
            }
        });
    m_record->setMenu(menu);
    row->addWidget(m_record);

    // The control keeps one size whatever it shows (Record I/Q, Saved beside it, or the running
    // time and Stop): starting or ending a recording, or its time passing an hour, moves nothing
    // else in the card, nor sends the control under the reading and back.
    m_iqTime->setText(iqElapsedText(kLongestShownSeconds));
    // The longest time must be in the label before it is measured. 35,999 seconds are 9 h 59 min
    // 59 s; an empty label would give far too small a width. The text is replaced in updateIQ()
    // when a recording runs.
    m_iqTime->setMinimumWidth(m_iqTime->sizeHint().width());
    const QSize timed = m_iqRunning->sizeHint();
    const QSize record = m_record->sizeHint();
    const QSize saved = m_saved->sizeHint();
    // Saved and Record I/Q can stand together, so their widths and the gap add up, while the
    // running time stands alone. With widths of 110 for the running time, 60 and 90 for the
    // buttons and a gap of 8, the box takes max(110, 158) = 158.
    box->setMinimumSize(std::max(timed.width(), saved.width() + row->spacing() + record.width()),
                        std::max({timed.height(), saved.height(), record.height()}));
    return box;
}

// The range is handed to the slider's constructor, taken from the listener's mode at that moment,
// or from narrow FM without a listener. The caller puts the slider into the layout and then sets
// its value and title, neither of which is filled in here.
DockSlider* RemoteListenPanel::makeWidthSlider() {
    const DemodMode mode = m_listener ? m_listener->mode() : DemodMode(DemodMode::nfm);
    const ClosedRange range = mode.bandwidthRange();
    auto* slider =
        new DockSlider(QString(), QStringLiteral("arrow.right.and.line.vertical.and.arrow.left"),
                       QStringLiteral("arrow.left.and.line.vertical.and.arrow.right"), range.lower,
                       range.upper, 120);
    connect(slider, &DockSlider::valueEdited, this, [this](double v) {
        if (m_listener) {
            // Only the width is given; frequency and mode are left empty. It is rounded first, so
            // a drag does not send fractions the slider happens to produce.
            m_listener->tune(std::nullopt, std::nullopt, roundedWidth(v));
        }
    });
    return slider;
}

// The controls stand in a flow row, which breaks them onto further lines when the card is narrow.
// Each handler passes the user's edit to the listener, and updateControls() brings the listener's
// values back to the controls.
QWidget* RemoteListenPanel::buildControls() {
    auto* box = new QWidget;
    auto* flow = new FlowRow(Space::l, Space::s, box);

    auto* modeBox = new QWidget;
    auto* modeColumn = new QVBoxLayout(modeBox);
    modeColumn->setContentsMargins(0, 0, 0, 0);
    modeColumn->setSpacing(int(Space::xxs));
    modeColumn->addWidget(new MicroLabel(QStringLiteral("Mode"), modeBox));
    m_mode = new QComboBox(modeBox);
    for (DemodMode mode : DemodMode::allCases()) {
        // The mode's integer value is stored with the item. The handler below and findData() in
        // updateControls() both rely on it, so the order of the entries can change freely, but the
        // data must stay an int.
        m_mode->addItem(mode.friendlyName(), int(mode));
    }
    m_mode->setAccessibleName(QStringLiteral("Mode"));
    // `activated` fires only for a choice made by the user. With currentIndexChanged, the
    // setCurrentIndex() in updateControls() would send the listener's own mode back to it as a new
    // tune request.
    connect(m_mode, &QComboBox::activated, this, [this](int index) {
        if (m_listener) {
            m_listener->tune(std::nullopt,
                             DemodMode(DemodMode::Value(m_mode->itemData(index).toInt())),
                             std::nullopt);
        }
    });
    modeColumn->addWidget(m_mode);
    flow->addWidget(modeBox);

    auto* widthBox = new QWidget;
    // The holder is kept as a member because updateControls() may exchange the slider inside it.
    // The box around it keeps its place in the flow row, so the controls stay in order.
    m_widthHolder = new QVBoxLayout(widthBox);
    m_widthHolder->setContentsMargins(0, 0, 0, 0);
    m_width = makeWidthSlider();
    m_widthHolder->addWidget(m_width);
    flow->addWidget(widthBox);

    m_squelch = new DockSlider(QString(), QStringLiteral("speaker.wave.1"),
                               QStringLiteral("speaker.slash"), -150, -40, 120);
    connect(m_squelch, &DockSlider::valueEdited, this, [this](double v) {
        if (m_listener) {
            // The setter comes first, then applyReceiverSettings(), so what is applied already
            // includes the new value. The gain's two handlers follow the same order; the volume
            // needs the setter alone.
            m_listener->setSquelch(roundedWhole(v));
            m_listener->applyReceiverSettings();
        }
    });
    flow->addWidget(m_squelch);

    m_gain = new DockSlider(QStringLiteral("Gain"), QStringLiteral("minus"), QStringLiteral("plus"),
                            0, 102, 110, m_listener ? m_listener->autoGain() : true);
    connect(m_gain, &DockSlider::autoEdited, this, [this](bool on) {
        if (m_listener) {
            m_listener->setAutoGain(on);
            m_listener->applyReceiverSettings();
        }
    });
    connect(m_gain, &DockSlider::valueEdited, this, [this](double v) {
        if (m_listener) {
            m_listener->setGain(roundedWhole(v));
            m_listener->applyReceiverSettings();
        }
    });
    flow->addWidget(m_gain);

    m_volume = new DockSlider(QStringLiteral("Volume"), QStringLiteral("speaker.fill"),
                              QStringLiteral("speaker.wave.3.fill"), 0, 1, 110);
    connect(m_volume, &DockSlider::valueEdited, this, [this](double v) {
        if (m_listener) {
            m_listener->setVolume(v);
        }
    });
    flow->addWidget(m_volume);
    return box;
}

// The filter only watches: after fitting the gaps it passes the event on, so the scroll area still
// handles its own resize.
bool RemoteListenPanel::eventFilter(QObject* watched, QEvent* event) {
    if (m_scroll != nullptr && watched == m_scroll->viewport() && event->type() == QEvent::Resize) {
        fitGaps();
    }
    return QWidget::eventFilter(watched, event);
}

// Called whenever one of the heights involved may have changed: on a resize of the viewport, after
// the notice's text changes and after the I/Q control changes. It can be called early too, as it
// does nothing until the card and the scope exist; the notice is built before both.
void RemoteListenPanel::fitGaps() {
    // In a window too short for the notice, the card and the scope's 160 points with the usual
    // gaps, the gaps narrow first: more of the scope shows before the panel scrolls.
    if (m_scroll == nullptr || m_card == nullptr || m_scope == nullptr) {
        return;
    }
    const QWidget* viewport = m_scroll->viewport();
    const int width = viewport->width();
    const auto heightAt = [width](const QWidget* w) {
        // A hidden part takes no room in the column. isHidden() is true only for a widget hidden
        // on its own account, so parts still count while the window itself is not on screen yet,
        // when isVisible() would be false for all of them.
        if (w->isHidden()) {
            return 0;
        }
        // Wrapped text and wrapped controls get taller as the width shrinks, so their plain size
        // hint would give the height for a different width.
        return w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height();
    };
    // The sum always uses the usual gaps, not the ones now set. Measured with narrowed gaps, the
    // content could seem to fit, the gaps would widen, and the next call would narrow them again.
    // With heights of 40, 150 and 160, the gaps narrow once the viewport is lower than 350 plus
    // two usual gaps.
    const int wanted = heightAt(m_notice) + heightAt(m_card) + m_scope->minimumSizeHint().height()
                       + 2 * int(Space::m);
    const int gap = wanted > viewport->height() ? int(Space::s) : int(Space::m);
    // Setting the spacing invalidates the layout, so it is done only when the gap differs.
    if (m_column->spacing() != gap) {
        m_column->setSpacing(gap);
    }
}

QString RemoteListenPanel::noticeText() const {
    return m_noticeText->text();
}

// The whole notice is worked out anew from the listener's present state, with nothing remembered
// between calls. Any of the connected signals can therefore lead here, in any order and more than
// once.
void RemoteListenPanel::updateNotice() {
    if (!m_listener) {
        return;
    }
    const ListenNotice notice = listenNotice(
        m_listener->state(), m_listener->station().name, m_listener->status().listeners,
        StationStore::clientName(), m_listener->audioFailure());
    using Kind = ListenNotice::Kind;
    m_spinner->setVisible(notice.kind == Kind::progress);
    m_noticeSymbol->setVisible(notice.kind != Kind::progress);
    // A failed audio output matters only while the station is being listened to. In that case the
    // notice keeps its listening kind, with the data rate shown, and only the symbol turns into
    // the crossed-out speaker.
    const bool silent = notice.kind == Kind::listening && m_listener->audioFailure();
    m_noticeSymbol->setSymbol(notice.kind == Kind::ended ? QStringLiteral("exclamationmark.circle")
                              : silent                   ? QStringLiteral("speaker.slash.fill")
                                                         : QStringLiteral("pause.circle"));
    m_noticeText->setText(notice.text);
    m_others->setText(notice.others);
    m_others->setVisible(!notice.others.isEmpty());
    m_kbps->setVisible(notice.kind == Kind::listening);
    m_kbps->setText(kbpsText(m_listener->kbps()));
    m_listenAgain->setVisible(notice.kind == Kind::ended);
    // This comes last: a new text may wrap to another number of lines, and the parts just shown or
    // hidden change the width left for it.
    fitGaps();
}

void RemoteListenPanel::updateReading() {
    if (!m_listener) {
        return;
    }
    const RemoteStatus& status = m_listener->status();
    m_status->setText(panelStatusLine(status.band, m_listener->mode()));
    // The meter's value is drawn from both the status and the spectrum, which is why both signals
    // lead to this method.
    m_meter->setSnr(static_cast<float>(meterSnr(status, m_listener->spectrum())));
    // A power that is not finite leaves the label empty, so "nan" or "inf" is never shown as a
    // level.
    m_power->setText(std::isfinite(status.power)
                         ? formatFixed(status.power, 0) + QStringLiteral(" dBFS")
                         : QString());
}

void RemoteListenPanel::updateControls() {
    if (!m_listener) {
        return;
    }
    const int modeIndex = m_mode->findData(int(m_listener->mode()));
    if (modeIndex != m_mode->currentIndex()) {
        m_mode->setCurrentIndex(modeIndex);
        // The width's range follows the mode.
        auto* fresh = makeWidthSlider();
        m_widthHolder->replaceWidget(m_width, fresh);
        delete m_width;
        m_width = fresh;
    }
    // Values and titles are set on every call, after the possible exchange above, because a fresh
    // slider starts with neither the listener's width nor a title.
    m_width->setValue(m_listener->bandwidth());
    setSliderTitle(m_width, widthTitle(m_listener->bandwidth()));
    m_squelch->setValue(m_listener->squelch());
    setSliderTitle(m_squelch, squelchTitle(m_listener->squelch()));
    m_gain->setValue(m_listener->gain());
    m_gain->setAuto(m_listener->autoGain());
    m_volume->setValue(m_listener->volume());
}

// The optional kind decides the face: a value means a recording is running. Saved needs both no
// recording and a stored file, so an earlier file's button gives way while a new recording runs
// and the row never shows both faces.
void RemoteListenPanel::updateIQ() {
    if (!m_listener) {
        return;
    }
    const auto kind = m_listener->recordingIQ();
    m_iqRunning->setVisible(kind.has_value());
    m_saved->setVisible(!kind && m_listener->iqSaved().has_value());
    m_record->setVisible(!kind);
    if (kind) {
        // The time is written in the same call that shows the row, before control returns to the
        // event loop, so the 9:59:59 used for measuring does not appear on screen.
        m_iqTime->setText(iqElapsedText(m_listener->iqSeconds()));
        m_iqRunning->setToolTip(iqRecordingHelp(*kind));
    }
    fitGaps();
}

// The path is read from the listener at the click, so the button opens the file saved last. It is
// tested again here because dereferencing an empty optional is undefined.
void RemoteListenPanel::revealSaved() {
    if (m_listener && m_listener->iqSaved()) {
        revealOrSay(this, *m_listener->iqSaved());
    }
}
