// SPDX-License-Identifier: MIT
#include "ui/station/station_activity.h"

#include <cmath>

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/common/formatters.h"
#include "core/station/station_mode.h"
#include "core/station/station_store.h"
#include "ui/design/card.h"
#include "ui/design/empty_state.h"
#include "ui/design/labels.h"
#include "ui/design/layouts.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"
#include "ui/station/busy_spinner.h"
#include "ui/station/channel_row.h"
#include "ui/station/station_row.h"
#include "ui/station/station_tabs_rules.h"
#include "ui/station/tab_parts.h"

// Polls one station's history through the store and shows it as two cards, in a stack that starts
// on a spinner. Each answer goes through take(), which turns the stack to the cards or, while
// nothing has loaded yet, to a problem page. Polling is one chain: fetch(true) starts the
// single-shot timer once its answer is in, and the timer calls fetch(true) again. A timeout on a
// hidden tab breaks the chain and leaves m_refreshDue for showEvent() to resume it. Without a
// store nothing is asked and the spinner stays.
StationActivity::StationActivity(StationStore* store, const PairedStation& station, QWidget* parent)
    : QWidget(parent), m_store(store), m_station(station) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    outer->addWidget(m_stack);
    m_stack->addWidget(centredSpinner());
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(kRefreshMs);
    connect(&m_refresh, &QTimer::timeout, this, [this] {
        // isHidden() reads this widget's own hidden flag, so a minimised window does not stop the
        // polling.
        if (isHidden()) {
            m_refreshDue = true;
            return;
        }
        fetch(true);
    });
    fetch(true);
}

void StationActivity::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_refreshDue) {
        // Cleared before the fetch, so hiding and showing the tab while the request is out does
        // not start a second chain.
        m_refreshDue = false;
        fetch(true);
    }
}

// Passing false leaves the timer alone: a one-off refresh, as after a star changes, does not shift
// the pace of the polling.
void StationActivity::load() {
    fetch(false);
}

void StationActivity::fetch(bool loop) {
    if (!m_store) {
        return;
    }
    // `this` is the request's context: a tab that goes away aborts its request.
    m_store->history(m_station, this, [this, loop](StationResult<StationHistory> result) {
        take(std::move(result));
        // Started after failures too, so the chain outlives an unreachable station. The interval
        // counts from the answer, so a slow station has no more than one request of the chain out.
        if (loop) {
            m_refresh.start();
        }
    });
}

void StationActivity::take(StationResult<StationHistory> result) {
    if (result.ok()) {
        m_history = std::move(result.value());
        m_problem.reset();
        // Built on the first success; later answers refill the same widgets. updateCards() needs
        // both m_history and the cards to exist.
        if (!m_cards) {
            m_cards = buildCards();
            m_stack->addWidget(m_cards);
        }
        updateCards();
        m_stack->setCurrentWidget(m_cards);
        return;
    }
    // m_problem stays unset here, so problem() only tells of failures before the first success.
    if (m_history) {
        return;  // the last log stays
    }
    m_problem = result.failure().message;
    if (!m_problemState) {
        m_problemState = new EmptyState(QStringLiteral("exclamationmark.triangle"),
                                        QStringLiteral("Couldn't load the log"), *m_problem);
        m_stack->addWidget(m_problemState);
    }
    m_problemState->textLabel()->setText(*m_problem);
    m_stack->setCurrentWidget(m_problemState);
}

QWidget* StationActivity::buildCards() {
    auto* cards = new QWidget;
    auto* split = new SplitColumns(320, 300, 460, Space::m, 0.5, cards);

    QVBoxLayout* calls = nullptr;
    auto* callsCard = tabCard(QStringLiteral("Latest calls"), &m_callsSubtitle, &calls);
    // Shares the card's body with the list below; updateCards() shows exactly one of the two.
    m_noCalls = new EmptyState(QStringLiteral("clock"), QStringLiteral("No calls yet"),
                               QStringLiteral("The log fills as the station hears people talk."));
    calls->addWidget(m_noCalls, 1);
    m_callsScroll = listScroll(&m_callsLayout);
    calls->addWidget(m_callsScroll, 1);

    QVBoxLayout* channels = nullptr;
    ElidedLabel* channelsSubtitle = nullptr;
    auto* channelsCard = tabCard(QStringLiteral("Busiest channels"), &channelsSubtitle, &channels);
    channelsSubtitle->setText(QStringLiteral("bars: the hours of the day each is used"));
    channels->addWidget(listScroll(&m_channelsLayout), 1);

    split->addWidget(callsCard);
    split->addWidget(channelsCard);
    return cards;
}

void StationActivity::updateCards() {
    const StationHistory& h = *m_history;
    m_callsSubtitle->setText(latestCallsSubtitle(h.totals));
    m_noCalls->setVisible(h.feed.empty());
    m_callsScroll->setVisible(!h.feed.empty());

    const QDateTime now = QDateTime::currentDateTime();
    const size_t callCount = std::min(h.feed.size(), size_t(kMaxCalls));
    std::vector<StationRowModel> models;
    models.reserve(callCount);
    for (size_t i = 0; i < callCount; ++i) {
        const auto& call = h.feed[i];
        StationRowModel model;
        model.freq = call.freq;
        model.title = call.bandName;
        model.detail = callDetail(call);
        // Converting NaN, infinity or a double beyond qint64's range to an integer is undefined.
        // The bound is in seconds: 1e13 becomes 1e16 ms, well inside the range, and 1700000000.5
        // becomes 1700000000500 ms. A time that fails the test leaves the row without an age.
        if (std::isfinite(call.end) && std::abs(call.end) < 1e13) {
            model.trailing =
                relativeTime(QDateTime::fromMSecsSinceEpoch(qint64(call.end * 1000), Qt::UTC), now);
        }
        model.mode = call.mode;
        models.push_back(model);
    }
    syncRows(m_calls, models, m_callsLayout, [this](StationRow* row) {
        connect(row, &StationRow::listenRequested, this, &StationActivity::listen);
    });

    const size_t channelCount = std::min(h.channels.size(), size_t(kMaxChannels));
    const std::vector<StationHistory::Channel> shown(
        h.channels.begin(), h.channels.begin() + std::ptrdiff_t(channelCount));
    syncRows(m_channels, shown, m_channelsLayout, [this](ChannelRow* row) {
        connect(row, &ChannelRow::listenRequested, this, &StationActivity::listen);
        connect(row, &ChannelRow::starToggled, this, [this](double freq, bool starred) {
            // setStarred() gets no context object, unlike history(), so its callback may come
            // after the tab is gone; the guarded pointer turns that into a no-op. The reload then
            // fetches the station's own view of the star.
            QPointer<StationActivity> self(this);
            m_store->setStarred(m_station, freq, starred, [self] {
                if (self) {
                    self->load();
                }
            });
        });
    });
}

void StationActivity::listen(double freq, const QString& mode) {
    if (m_store) {
        m_store->listen(m_station, freq, demodModeFromStationName(mode));
    }
}
