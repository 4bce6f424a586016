// SPDX-License-Identifier: MIT
#include "ui/station/station_recordings.h"

#include <QHideEvent>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/station/station_mode.h"
#include "core/station/station_store.h"
#include "ui/design/card.h"
#include "ui/design/empty_state.h"
#include "ui/design/labels.h"
#include "ui/design/search_field.h"
#include "ui/station/clip_player.h"
#include "ui/station/clip_row.h"
#include "ui/station/station_tabs_rules.h"
#include "ui/station/tab_parts.h"

// Lists a station's recordings, searches them and plays them. An edit reaches setQuery(), which
// runs search() at once or after a pause; the answer fills m_clips or m_problem, and
// updateContent() picks the page to show and ends in updateRows(). A change in the player calls
// updateRows() alone, since it affects only the rows and the line under them. m_request stands for
// the one request in flight, and deleting it gives that request up.
StationRecordings::StationRecordings(StationStore* store, const PairedStation& station,
                                     QWidget* parent)
    : StationRecordings(store, station, makeMediaClipPlayback(), parent) {}

// Builds every page of the stack once; later updates only switch between them. The playback passes
// to the player, which is a child of this widget.
StationRecordings::StationRecordings(StationStore* store, const PairedStation& station,
                                     std::unique_ptr<ClipPlayback> playback, QWidget* parent)
    : QWidget(parent),
      m_store(store),
      m_station(station),
      m_player(new ClipPlayer(std::move(playback), this)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_search = new SearchField(QStringLiteral("Search what was said"));
    m_search->setFixedWidth(220);
    QVBoxLayout* body = nullptr;
    // tabCard() hands back the subtitle label and the body layout through the two pointers, and
    // both are used further on.
    auto* card = tabCard(QStringLiteral("Recordings"), &m_subtitle, &body, m_search);
    m_stack = new QStackedWidget;
    m_spinner = centredSpinner();
    m_stack->addWidget(m_spinner);
    m_problemState = new EmptyState(QStringLiteral("exclamationmark.triangle"),
                                    QStringLiteral("Couldn't load the recordings"), QString());
    m_stack->addWidget(m_problemState);
    m_empty = new EmptyState(QStringLiteral("waveform"), QString(), QString());
    m_stack->addWidget(m_empty);
    m_scroll = listScroll(&m_list);
    m_stack->addWidget(m_scroll);
    // A clip that cannot play says why under the list: above it, the line pushed every row
    // down under the pointer that had just pressed a row's play button.
    m_playProblem = problemLabel(this);
    body->addWidget(m_stack, 1);
    body->addWidget(m_playProblem);
    outer->addWidget(card);

    // Starting a running single-shot timer again restarts its wait, so a burst of keystrokes ends
    // in one search.
    m_pause.setSingleShot(true);
    m_pause.setInterval(kSearchPauseMs);
    connect(&m_pause, &QTimer::timeout, this, &StationRecordings::search);
    // textEdited reports only the user's edits; text set by code does not start a search.
    connect(m_search, &QLineEdit::textEdited, this, &StationRecordings::setQuery);
    connect(m_player, &ClipPlayer::changed, this, &StationRecordings::updateRows);
    // Neither clips nor a problem exist yet, so this shows the spinner while the first request,
    // with an empty query, is under way.
    updateContent();
    search();
}

StationRecordings::~StationRecordings() {
    // The player is a child and is deleted only after this body and the members are gone. Stopping
    // it here lets its changed signal still find a complete widget.
    m_player->stop();
}

void StationRecordings::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // The window going away (minimised) is not leaving the tab.
    if (!event->spontaneous()) {
        m_player->stop();
    }
}

void StationRecordings::setQuery(const QString& query) {
    // The same text again must neither drop the running request nor restart the pause.
    if (query == m_query) {
        return;
    }
    m_query = query;
    delete m_request;  // a newer search replaces the one in flight
    if (m_query.isEmpty()) {
        // A pause still running from an earlier edit would otherwise repeat the search.
        m_pause.stop();
        search();
    } else {
        m_pause.start();
    }
    // The previous result stays on screen until the new answer; only the wording for an empty list
    // follows the query at once.
    updateContent();
}

void StationRecordings::search() {
    if (!m_store) {
        return;
    }
    // m_request is a QPointer, so it is null if setQuery() has already deleted the object, and
    // deleting null does nothing.
    delete m_request;
    // As a child it goes with this widget, and with it the request whose callback uses this.
    m_request = new QObject(this);
    m_store->clips(m_station, m_query, m_request, [this](StationResult<StationClips> result) {
        if (result.ok()) {
            m_clips = std::move(result.value());
            m_problem.reset();
        } else {
            // m_clips is left alone and updateContent() looks at it first, so a list already
            // loaded stays in view. The problem page is for when no list has ever arrived.
            m_problem = result.failure().message;
        }
        updateContent();
    });
}

void StationRecordings::updateContent() {
    m_subtitle->setVisible(m_clips.has_value());
    if (m_clips) {
        m_subtitle->setText(recordingsSubtitle(*m_clips));
        if (m_clips->clips.empty()) {
            const EmptyTexts texts = recordingsEmptyTexts(m_query);
            m_empty->titleLabel()->setText(texts.title);
            m_empty->textLabel()->setText(texts.text);
            m_stack->setCurrentWidget(m_empty);
        } else {
            m_stack->setCurrentWidget(m_scroll);
        }
    } else if (m_problem) {
        m_problemState->textLabel()->setText(*m_problem);
        m_stack->setCurrentWidget(m_problemState);
    } else {
        m_stack->setCurrentWidget(m_spinner);
    }
    updateRows();
}

void StationRecordings::updateRows() {
    const QString& problem = m_player->problem();
    m_playProblem->setText(problem.isEmpty() ? QString() : clipProblemText(problem));
    m_playProblem->setVisible(!problem.isEmpty());
    std::vector<ClipRow::Model> models;
    if (m_clips) {
        models.reserve(m_clips->clips.size());
        for (const auto& clip : m_clips->clips) {
            ClipRow::Model model;
            model.clip = clip;
            // The URL is what identifies a clip to the player, so the row's playing state is asked
            // with the same URL that the row carries.
            model.url = m_store ? m_store->clipURL(m_station, clip) : QUrl();
            model.playing = m_player->isPlaying(model.url);
            models.push_back(std::move(model));
        }
    }
    // Wires up a row. This may run only once per row: a second connection would toggle playback
    // twice on one click.
    syncRows(m_rows, models, m_list, [this](ClipRow* row) {
        connect(row, &ClipRow::playToggled, m_player, &ClipPlayer::toggle);
        connect(row, &ClipRow::listenRequested, this, [this](double freq, const QString& mode) {
            if (m_store) {
                // The row carries the station's own mode text, which is turned into a DemodMode
                // only here.
                m_store->listen(m_station, freq, demodModeFromStationName(mode));
            }
        });
    });
}
