// SPDX-License-Identifier: MIT
#include "ui/library/recording_detail.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/common/formatters.h"
#include "core/engine/radio_engine.h"
#include "core/library/exporter.h"
#include "core/library/library.h"
#include "core/platform/app_paths.h"
#include "core/platform/file_manager.h"
#include "ui/design/audit_frame.h"
#include "ui/design/buttons.h"
#include "ui/design/icons.h"
#include "ui/design/labels.h"
#include "ui/design/layouts.h"
#include "ui/design/paint_util.h"
#include "ui/design/reading_field.h"
#include "ui/design/segmented_picker.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"
#include "ui/library/player.h"
#include "ui/library/recording_rules.h"
#include "ui/library/thumbnail.h"
#include "ui/library/transcript_section.h"

namespace {

// The faint rounded ground with a hairline behind the notes editor.
class PanelBox : public QWidget {
public:
    explicit PanelBox(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Theme& theme = themeFor(this);
        paintRoundedPanel(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radius::medium,
                          withOpacity(theme.textPrimary, 0.04), theme.stroke, 1.0);
    }
};

// The thumbnail block keeps the picture's 3.2 : 1 proportion at any width.
class AspectThumbnail : public Thumbnail {
public:
    using Thumbnail::Thumbnail;
    bool hasHeightForWidth() const override { return true; }
    // The fraction is cut off: width 320 gives 100, the same pair as the size hint, and width 500
    // gives 156 (from 156.25).
    int heightForWidth(int width) const override { return static_cast<int>(width / 3.2); }
    QSize sizeHint() const override { return QSize(320, 100); }
};

}  // namespace

// The services are borrowed pointers, and the library must outlive the pane, because the
// destructor may still write to it. The player and the radio are connected after build(), since
// their slots touch widgets that build() creates. The exporter's handlers also need the export
// line, but they run once an export has been started from the finished pane.
RecordingDetail::RecordingDetail(Services services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)) {
    // An active timer doubles as the mark that the notes have unsaved changes. The places that
    // save early test it, stop it and then call saveEdits(). Editing the title does not start it,
    // so a title changed on its own waits for Return or for the next save of the notes.
    m_notesTimer.setSingleShot(true);
    m_notesTimer.setInterval(kNotesSaveMs);
    connect(&m_notesTimer, &QTimer::timeout, this, &RecordingDetail::saveEdits);
    // The program may quit while notes wait for their save.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
        // Stopping the timer first clears the mark, so the destructor, which may run later during
        // the same shutdown, does not save again.
        if (m_notesTimer.isActive()) {
            m_notesTimer.stop();
            saveEdits();
        }
    });
    m_exporter = new Exporter(this);
    connect(m_exporter, &Exporter::finished, this, [this](const QString& path) {
        const QString saved =
            QStringLiteral("Saved to Downloads as ") + path.section(QLatin1Char('/'), -1);
        setExportMessage(saved);
        // Where nothing opens folders, the line says where the file is: once, here, rather
        // than a message box after every export.
        QPointer<RecordingDetail> self(this);
        // The answer may come late. The guarded pointer covers a pane that is gone by then, and
        // the comparison covers a line that has moved on, for example to "Exporting…" for the next
        // export or to nothing for another entry. In both cases the answer is dropped.
        const auto done = [self, saved, path](bool shown) {
            if (!shown && self && self->m_exportMessage == saved) {
                self->setExportMessage(RecordingRules::exportedUnshown(saved, path));
            }
        };
        if (m_services.revealExport) {
            m_services.revealExport(path, done);
        } else {
            RevealOptions options;
            // Any outcome other than a failure counts as shown and leaves the short message as it
            // is.
            options.done = [done](RevealOutcome outcome) {
                done(outcome != RevealOutcome::failed);
            };
            revealInFileManager(path, std::move(options));
        }
    });
    connect(m_exporter, &Exporter::failed, this, [this](const QString& message) {
        setExportMessage(QStringLiteral("Export failed: ") + message);
    });
    build();
    if (m_services.player != nullptr) {
        // Four signals share one slot because it reads the whole state from the player anew and
        // needs no arguments. It is kept apart from refresh() since timeChanged arrives with the
        // player's 50 ms tick, and refresh() would recreate the action buttons each time.
        connect(m_services.player, &Player::playingChanged, this,
                &RecordingDetail::refreshPlayback);
        connect(m_services.player, &Player::timeChanged, this, &RecordingDetail::refreshPlayback);
        connect(m_services.player, &Player::errorChanged, this, &RecordingDetail::refreshPlayback);
        connect(m_services.player, &Player::rateChanged, this, &RecordingDetail::refreshPlayback);
    }
    if (m_services.radio != nullptr) {
        connect(m_services.radio, &RadioEngine::replayingChanged, this,
                &RecordingDetail::refreshReplay);
    }
}

// This body runs before the base class deletes the child widgets, so saveEdits() can still read
// the title and notes fields.
RecordingDetail::~RecordingDetail() {
    if (m_notesTimer.isActive()) {
        m_notesTimer.stop();
        saveEdits();
    }
}

// Runs once, from the constructor, and adds the blocks from top to bottom. The rows for audio and
// for band entries are both made here; refresh() later shows the one that fits the entry. Widgets
// belong to their Qt parents, so none is deleted here or in the destructor.
void RecordingDetail::build() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(static_cast<int>(Space::m));

    m_title = new ReadingField(QString(), this);
    m_title->setFrame(false);
    m_title->setPlaceholderText(QStringLiteral("Title"));
    m_title->setFont(TypeScale::headline());
    m_title->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    // Return stores the notes along with the title. A running notes timer is left alone and simply
    // compares once more when it fires.
    connect(m_title, &QLineEdit::returnPressed, this, &RecordingDetail::saveEdits);
    layout->addWidget(m_title);

    m_caption = new ThemedLabel(QString(), TypeScale::caption(), TextRole::Dim, this);
    m_caption->setWordWrap(true);
    layout->addWidget(m_caption);

    m_thumbnail = new AspectThumbnail(m_services.thumbnails, this);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    m_thumbnail->setSizePolicy(policy);
    connect(m_thumbnail, &Thumbnail::clicked, this, &RecordingDetail::seekAt);
    layout->addWidget(m_thumbnail);

    // Player row of audio entries.
    m_audioRow = new QWidget(this);
    auto* audio = new QHBoxLayout(m_audioRow);
    audio->setContentsMargins(0, 0, 0, 0);
    audio->setSpacing(static_cast<int>(Space::s));
    m_play = new RoundIconButton(QStringLiteral("play.fill"), std::nullopt, false,
                                 QStringLiteral("Play"), m_audioRow);
    // The entry is read at the moment of the click, so the connection made here stays right when
    // the pane moves on to another recording.
    connect(m_play, &RoundIconButton::clicked, this, [this] {
        if (m_services.player != nullptr) {
            m_services.player->toggle(m_recording);
        }
    });
    audio->addWidget(m_play);
    m_elapsed = new ThemedLabel(QString(), TypeScale::number(), TextRole::Dim, m_audioRow);
    audio->addWidget(m_elapsed);
    audio->addStretch(1);
    QStringList rateTitles;
    // The segments follow the order of kRates, so a segment's index is also the index of its rate.
    // The handler below and refreshPlayback() both depend on this.
    for (float rate : RecordingRules::kRates) {
        rateTitles.append(RecordingRules::rateLabel(rate));
    }
    m_rates = new SegmentedPicker(rateTitles, m_audioRow);
    m_rates->setAccessibleName(QStringLiteral("Speed"));
    connect(m_rates, &SegmentedPicker::picked, this, [this](int index) {
        // An index of -1 or one past the table is ignored rather than used to read outside kRates.
        if (m_services.player != nullptr && index >= 0
            && index < static_cast<int>(std::size(RecordingRules::kRates))) {
            m_services.player->setRate(RecordingRules::kRates[index]);
        }
    });
    audio->addWidget(m_rates);
    layout->addWidget(m_audioRow);

    // Player row of band entries: Replay or Stop replay, then the length.
    m_bandRow = new QWidget(this);
    auto* band = new QHBoxLayout(m_bandRow);
    band->setContentsMargins(0, 0, 0, 0);
    band->setSpacing(static_cast<int>(Space::s));
    m_replay = new PillButton(QStringLiteral("Replay"), QStringLiteral("play.circle"), m_bandRow);
    // Two buttons take turns in the same place, because a pill's title and symbol cannot change
    // after construction. refreshReplay() shows one of them, and both call the same handler.
    m_stopReplay =
        new PillButton(QStringLiteral("Stop replay"), QStringLiteral("stop.fill"), m_bandRow);
    const auto replayClicked = [this] {
        RadioEngine* radio = m_services.radio;
        if (radio == nullptr) {
            return;
        }
        // The state at the moment of the click decides, not what the button showed.
        if (radio->replaying() && radio->replaying()->id == m_recording.id) {
            radio->stop();
        } else {
            radio->replay(m_recording);
        }
    };
    // The members are plain QWidget pointers, so the cast is needed to reach the clicked signal.
    // It holds because both were created as PillButton just above.
    connect(static_cast<PillButton*>(m_replay), &PillButton::clicked, this, replayClicked);
    connect(static_cast<PillButton*>(m_stopReplay), &PillButton::clicked, this, replayClicked);
    band->addWidget(m_replay);
    band->addWidget(m_stopReplay);
    band->addStretch(1);
    m_bandDuration = new ThemedLabel(QString(), TypeScale::number(), TextRole::Dim, m_bandRow);
    band->addWidget(m_bandDuration);
    layout->addWidget(m_bandRow);

    m_playerMessage = new ThemedLabel(QString(), TypeScale::caption(), TextRole::Dim, this);
    m_playerMessage->setWordWrap(true);
    layout->addWidget(m_playerMessage);

    m_bandNote = new ThemedLabel(
        QStringLiteral("Plays the whole recorded band as if it were live. Tune anywhere inside it "
                       "and try different modes on the Listen screen."),
        TypeScale::caption(), TextRole::Faint, this);
    m_bandNote->setWordWrap(true);
    layout->addWidget(m_bandNote);

    m_transcript = new TranscriptSection(m_services.transcriber, this);
    layout->addWidget(m_transcript);

    auto* notesBlock = new QVBoxLayout;
    notesBlock->setSpacing(static_cast<int>(Space::xxs));
    notesBlock->addWidget(new MicroLabel(QStringLiteral("Notes"), this));
    auto* notesBox = new PanelBox(this);
    auto* notesLayout = new QVBoxLayout(notesBox);
    const int inset = static_cast<int>(Space::xs);
    notesLayout->setContentsMargins(inset, inset, inset, inset);
    m_notes = new QPlainTextEdit(notesBox);
    m_notes->setFrameShape(QFrame::NoFrame);
    m_notes->setFont(TypeScale::callout());
    // The editor draws its text on a viewport with a background of its own. Both that and the
    // style sheet's background have to be clear for the panel behind to show through.
    m_notes->viewport()->setAutoFillBackground(false);
    m_notes->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    // Tab leaves the editor instead of inserting a tab character, and leaving it also triggers the
    // save in eventFilter().
    m_notes->setTabChangesFocus(true);
    m_notes->installEventFilter(this);
    notesLayout->addWidget(m_notes);
    // Room for four lines; longer notes scroll inside the editor.
    notesBox->setFixedHeight(90);
    connect(m_notes, &QPlainTextEdit::textChanged, this, [this] {
        // At most one write per interval while typing; leaving the field writes at once.
        if (!m_notesTimer.isActive()) {
            m_notesTimer.start();
        }
    });
    notesBlock->addWidget(notesBox);
    layout->addLayout(notesBlock);

    m_actions = new QWidget(this);
    auto* actionRow = new QHBoxLayout(m_actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(static_cast<int>(Space::xs));
    // The pills get a host widget of their own, apart from the Bin button. rebuildActions() can
    // then empty the whole flow without touching the Bin, and action() can search the host's
    // direct children.
    auto* flowHost = new QWidget(m_actions);
    m_flow = new FlowRow(Space::xs, Space::xs, flowHost);
    QSizePolicy flowPolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    flowPolicy.setHeightForWidth(true);
    flowHost->setSizePolicy(flowPolicy);
    actionRow->addWidget(flowHost, 1, Qt::AlignTop);
    m_bin = new QToolButton(m_actions);
    m_bin->setAutoRaise(true);
    paintBinIcon();
    m_bin->setToolTip(QStringLiteral("Move to the Bin"));
    m_bin->setAccessibleName(QStringLiteral("Move to the Bin"));
    m_bin->setFocusPolicy(Qt::StrongFocus);
    connect(m_bin, &QToolButton::clicked, this, &RecordingDetail::deleteRequested);
    actionRow->addWidget(m_bin, 0, Qt::AlignTop);
    layout->addWidget(m_actions);

    m_exportLine = new ThemedLabel(QString(), TypeScale::caption(), TextRole::Dim, this);
    m_exportLine->setWordWrap(true);
    // A path in it can be selected and copied.
    m_exportLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_exportLine);
    m_fileLine =
        auditMayElide(new ElidedLabel(QString(), TypeScale::caption(), TextRole::Faint, this));
    // The size leads and the name's end tells files apart: cut in the middle.
    m_fileLine->setElideMode(Qt::ElideMiddle);
    layout->addWidget(m_fileLine);
    layout->addStretch(1);
}

// An entry with the id already shown refreshes everything except the title and notes fields, so an
// update that arrives during typing does not overwrite the text. On the first call there is no
// earlier entry, so nothing is saved and the fields are filled.
void RecordingDetail::setRecording(const Recording& recording) {
    const bool another = !m_hasRecording || recording.id != m_recording.id;
    if (another && m_hasRecording && m_notesTimer.isActive()) {
        // This has to happen before m_recording is replaced: saveEdits() takes the id from
        // m_recording and the text from the fields. The other way round, the old entry's notes
        // would be written into the new one.
        m_notesTimer.stop();
        saveEdits();
    }
    m_recording = recording;
    m_hasRecording = true;
    if (another) {
        // Filling the editor emits textChanged, which would start the save timer as if the user
        // had typed. The blocker holds until the end of this block.
        const QSignalBlocker block(m_notes);
        m_title->setText(recording.title);
        m_notes->setPlainText(recording.notes);
        setExportMessage(std::nullopt);
    }
    refresh();
}

// Serves every path that saves: the timer, Return, loss of focus, a change of entry, program exit
// and destruction. Without an entry or a library it does nothing, and an empty result from the
// rules means there is nothing to write.
void RecordingDetail::saveEdits() {
    if (!m_hasRecording || m_services.library == nullptr) {
        return;
    }
    // Save against the library's current copy, so a transcript or star that arrived meanwhile
    // is kept.
    Recording current = m_recording;
    // If no item has this id, the pane's own copy stays the base for the edit.
    for (const Recording& r : m_services.library->items()) {
        if (r.id == m_recording.id) {
            current = r;
            break;
        }
    }
    if (auto changed =
            RecordingRules::saveEdits(current, m_title->text(), m_notes->toPlainText())) {
        // The pane's copy is replaced first, so code that runs during update() and reads
        // recording() sees the edited entry.
        m_recording = *changed;
        m_services.library->update(*changed);
    }
}

// Brings the pane in line with m_recording, except the title and notes fields, which
// setRecording() fills so that unsaved text survives a refresh.
void RecordingDetail::refresh() {
    const Recording& r = m_recording;
    const bool audio = r.kind == Recording::Kind::audio;
    const bool missing = m_services.library != nullptr && m_services.library->isMissing(r.id);
    m_caption->setText(RecordingRules::detailCaption(r, QLocale()));
    m_thumbnail->setRecording(r.id);
    // The callback may be empty, and calling an empty std::function throws, so it is tested first.
    // Without it, no rendering counts as pending.
    m_thumbnail->setRenderPending(m_services.renderPending && m_services.renderPending(r.id));
    m_audioRow->setVisible(audio);
    m_bandRow->setVisible(!audio);
    m_bandNote->setVisible(!audio);
    m_transcript->setVisible(audio);
    if (audio) {
        m_transcript->setRecording(r);
    }
    m_play->setEnabled(!missing);
    m_bandDuration->setText(formatDuration(r.duration));
    rebuildActions();
    // The message survives a refresh of the same entry. It is set directly here, not through
    // setExportMessage(), which would also scroll the pane to it on each refresh.
    m_exportLine->setVisible(m_exportMessage.has_value());
    m_exportLine->setText(m_exportMessage.value_or(QString()));
    m_fileLine->setText(RecordingRules::fileLine(r));
    refreshPlayback();
    refreshReplay();
}

void RecordingDetail::rebuildActions() {
    // Titles and symbols of the pills are fixed at construction, so the row is made anew.
    // A pill may be the sender of the click being handled (the star): delete later.
    while (QLayoutItem* item = m_flow->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            // Deletion waits for the event loop, so until then the old pill is hidden and its name
            // cleared. Otherwise action() could return the old button in place of its successor.
            old->hide();
            old->setObjectName(QString());
            old->deleteLater();
        }
        // takeAt hands over the layout item, which does not own its widget, so the two are
        // disposed of separately.
        delete item;
    }
    const Recording& r = m_recording;
    const bool missing = m_services.library != nullptr && m_services.library->isMissing(r.id);
    QWidget* host = m_flow->parentWidget();
    auto add = [&](const QString& title, const QString& symbol, auto action) {
        auto* button = new PillButton(title, symbol, host);
        // The name is what action() searches for, so the titles in this row must differ from each
        // other. The star's pill changes from "Star" to "Starred" with the entry.
        button->setObjectName(title);
        connect(button, &PillButton::clicked, this, action);
        m_flow->addWidget(button);
        // A child added to a parent that is already on screen stays hidden until it is shown
        // explicitly.
        button->show();
        return button;
    };
    add(r.starred ? QStringLiteral("Starred") : QStringLiteral("Star"),
        r.starred ? QStringLiteral("star.fill") : QStringLiteral("star"), [this] {
            if (m_services.library == nullptr) {
                return;
            }
            // The entry as the pane holds it: a title not yet committed with Return stays out.
            Recording copy = m_recording;
            // The flag is flipped in a copy and m_recording keeps its old value. The pill changes
            // when setRecording() brings in the updated entry.
            copy.starred = !copy.starred;
            m_services.library->update(copy);
        });
    add(QStringLiteral("Listen live"), QStringLiteral("headphones"), [this] { listenLive(); });
    if (r.kind == Recording::Kind::audio) {
        add(QStringLiteral("Export M4A"), QStringLiteral("square.and.arrow.up"), [this] {
            startExport();
        })->setEnabled(!missing);
    }
    add(QStringLiteral("Show in file manager"), QStringLiteral("folder"), [this] {
        if (m_services.reveal) {
            m_services.reveal(m_recording.url());
        }
    });
}

void RecordingDetail::refreshPlayback() {
    Player* player = m_services.player;
    // An idle player holds no id, and an empty optional never equals a value, so this is false
    // both when nothing plays and when another entry does.
    const bool playing = player != nullptr && player->playing() == m_recording.id;
    m_play->setSymbol(playing ? QStringLiteral("stop.fill") : QStringLiteral("play.fill"));
    m_play->setFilled(playing);
    m_elapsed->setText(elapsedText());
    // Before the first layout the thumbnail may have no width, and a playhead position within it
    // would mean nothing.
    if (m_recording.kind == Recording::Kind::audio && m_thumbnail->width() > 0) {
        m_thumbnail->setPlayhead(playing ? std::optional<double>(RecordingRules::playheadX(
                                     player->time(), m_recording.duration, m_thumbnail->width()))
                                         : std::nullopt);
    } else {
        m_thumbnail->setPlayhead(std::nullopt);
    }
    const float rate = player != nullptr ? player->rate() : 1.0f;
    for (int i = 0; i < static_cast<int>(std::size(RecordingRules::kRates)); ++i) {
        // Exact comparison of floats is intended, as the picker hands entries of this same table
        // to setRate(). A rate that matches none leaves the selection as it was.
        if (RecordingRules::kRates[i] == rate) {
            m_rates->setCurrent(i);
        }
    }
    // The error belongs to the player as a whole, not to one entry, so it shows on whichever audio
    // entry is open. Band entries hide it.
    const QString message = player != nullptr ? player->error() : QString();
    m_playerMessage->setText(message);
    m_playerMessage->setVisible(!message.isEmpty() && m_recording.kind == Recording::Kind::audio);
}

void RecordingDetail::refreshReplay() {
    RadioEngine* radio = m_services.radio;
    const bool replaying =
        radio != nullptr && radio->replaying() && radio->replaying()->id == m_recording.id;
    const bool missing =
        m_services.library != nullptr && m_services.library->isMissing(m_recording.id);
    m_replay->setVisible(!replaying);
    m_stopReplay->setVisible(replaying);
    // Only starting depends on the file. The stop button stays enabled, so a replay already
    // running can be ended even if its file has gone missing.
    m_replay->setEnabled(!missing);
}

QString RecordingDetail::elapsedText() const {
    Player* player = m_services.player;
    const bool playing = player != nullptr && player->playing() == m_recording.id;
    // While another entry plays, the elapsed part stays at zero instead of showing that entry's
    // time.
    return formatDuration(playing ? player->time() : 0.0) + QStringLiteral(" / ")
           + formatDuration(m_recording.duration);
}

QString RecordingDetail::exportMessage() const {
    return m_exportMessage.value_or(QString());
}

QString RecordingDetail::playerMessage() const {
    // isHidden() looks at this label's own flag. isVisible() would also be false whenever the
    // window around it is not on screen, and the message would be lost.
    return m_playerMessage->isHidden() ? QString() : m_playerMessage->text();
}

// Returns null when the row has no such button, for example "Export M4A" on a band entry or "Star"
// on one already starred.
QWidget* RecordingDetail::action(const QString& text) const {
    if (text == QStringLiteral("Bin")) {
        return m_bin;
    }
    return m_flow->parentWidget()->findChild<QWidget*>(text, Qt::FindDirectChildrenOnly);
}

void RecordingDetail::startExport() {
    if (m_recording.kind != Recording::Kind::audio) {
        return;
    }
    // The line changes only if the exporter accepts the job; otherwise the earlier message stays.
    // The result arrives later through the finished or failed handler set up in the constructor.
    if (m_exporter->start(m_recording, AppPaths::downloads())) {
        setExportMessage(QStringLiteral("Exporting\u2026"));
    }
}

void RecordingDetail::listenLive() {
    RadioEngine* radio = m_services.radio;
    if (radio == nullptr) {
        return;
    }
    // Mode and frequency are set before listening begins, so the radio starts with the recording's
    // settings rather than its previous ones.
    radio->setMode(m_recording.mode);
    radio->setFrequency(m_recording.frequency);
    radio->listen();
}

// Takes a horizontal position in the thumbnail's pixels, which is why its current width goes into
// the conversion to seconds. A click on an entry that is not playing also starts it, as the
// player's seek() makes sure the recording plays.
void RecordingDetail::seekAt(double x) {
    const bool missing =
        m_services.library != nullptr && m_services.library->isMissing(m_recording.id);
    if (m_recording.kind != Recording::Kind::audio || missing || m_services.player == nullptr) {
        return;
    }
    m_services.player->seek(
        m_recording, RecordingRules::seekTime(x, m_thumbnail->width(), m_recording.duration));
}

void RecordingDetail::setExportMessage(const std::optional<QString>& message) {
    m_exportMessage = message;
    m_exportLine->setVisible(message.has_value());
    m_exportLine->setText(message.value_or(QString()));
    if (message) {
        // The line sits below the action row, often below the fold: without this the result
        // of an export would appear where nobody looks. Once the layout has placed it.
        QTimer::singleShot(0, this, &RecordingDetail::bringExportLineIntoView);
    }
}

void RecordingDetail::bringExportLineIntoView() {
    // The message may have been cleared between the request and this call, for example by a change
    // of entry.
    if (m_exportLine->isHidden()) {
        return;
    }
    // Climbs to the nearest enclosing scroll area and stops there. A pane outside any scroll area
    // is left as it is.
    for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            // The pane grows by the new line only when the pending layouts are done.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            area->ensureWidgetVisible(m_exportLine, 0, static_cast<int>(Space::m));
            return;
        }
    }
}

QWidget* RecordingDetail::exportLine() const {
    return m_exportLine;
}

bool RecordingDetail::eventFilter(QObject* watched, QEvent* event) {
    // The pane sees the editor's focus events through the filter installed in build(). The event
    // is passed on afterwards, so the editor still handles its own loss of focus.
    if (watched == m_notes && event->type() == QEvent::FocusOut && m_notesTimer.isActive()) {
        m_notesTimer.stop();
        saveEdits();
    }
    return QWidget::eventFilter(watched, event);
}

void RecordingDetail::paintBinIcon() {
    // The colour is fixed into the icon when it is made, so a theme change needs a new icon.
    m_bin->setIcon(Icons::icon(QStringLiteral("trash"), {themeFor(this).textDim, {}, {}}));
}

void RecordingDetail::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The dim text colour differs between the light and the dark theme.
    if (event->type() == QEvent::PaletteChange && m_bin != nullptr) {
        paintBinIcon();
    }
}
