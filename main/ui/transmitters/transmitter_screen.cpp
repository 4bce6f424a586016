// SPDX-License-Identifier: MIT
#include "ui/transmitters/transmitter_screen.h"

#include <cmath>

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QListView>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/engine/radio_engine.h"
#include "core/scanner/activity_log.h"
#include "ui/activity/activity_refresh.h"
#include "ui/design/audit_frame.h"
#include "ui/design/buttons.h"
#include "ui/design/card.h"
#include "ui/design/dock_controls.h"
#include "ui/design/empty_state.h"
#include "ui/design/labels.h"
#include "ui/design/layouts.h"
#include "ui/design/screen_header.h"
#include "ui/design/scroll.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"
#include "ui/transmitters/transmitter_detail.h"
#include "ui/transmitters/transmitter_list_model.h"
#include "ui/transmitters/transmitter_row_delegate.h"
#include "ui/transmitters/transmitter_rules.h"

// Shows the learned transmitters as a list beside a detail pane and keeps both in step with the
// activity log and the radio. A chip, the one-offs switch or a row stores its choice in m_band,
// m_showAll or m_selected and then calls refresh(). That re-reads the log, fills the model and
// passes the id to show to showDetail(), which keeps or replaces the pane. Resizing the body runs
// placeColumns(), which moves the pane's holder between its own scroll box and the plain card. The
// constructor must create every widget before its closing refresh(), since that call uses them
// all.
TransmittersScreen::TransmittersScreen(const AppContext& context, QWidget* parent, WallClock clock,
                                       QTimeZone zone)
    : QWidget(parent), m_context(context), m_clock(std::move(clock)), m_zone(std::move(zone)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Space::m, Space::m, Space::m, Space::m);
    layout->setSpacing(Space::m);

    ScreenHeader::Fields f;
    f.symbol = QStringLiteral("person.wave.2.fill");
    f.color = Theme::current().violet;
    f.title = QStringLiteral("Transmitters");
    f.info = QStringLiteral(
        "Every radio is slightly off frequency by its own amount, and a fixed station always "
        "arrives at the same strength. Sondrelix uses both to tell apart the radios sharing a "
        "channel. Name one to keep track of it.");
    f.actionCaption = QStringLiteral("Start scan");
    f.actionOnSymbol = QStringLiteral("pause.fill");
    m_header = new ScreenHeader(f, this);
    connect(m_header, &ScreenHeader::actionTriggered, this, [this] {
        if (m_context.radio) {
            m_context.radio->toggleScan();
        }
    });
    auto* detailRow = new QWidget(m_header);
    auto* row = new QHBoxLayout(detailRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Space::xs);
    m_chipBox = new QWidget(detailRow);
    m_chipRow = new FlowRow(6, 6, m_chipBox);
    // Stretch 1 gives the chips the spare width, while the switch group added after them keeps its
    // own.
    row->addWidget(m_chipBox, 1, Qt::AlignTop);
    // A mini switch with its caption beside it; a click on the caption flips it too.
    auto* oneOffs = new QWidget(detailRow);
    auto* oneOffsRow = new QHBoxLayout(oneOffs);
    oneOffsRow->setContentsMargins(0, 0, 0, 0);
    oneOffsRow->setSpacing(6);
    m_oneOffs = new DockSwitch(false, oneOffs);
    m_oneOffs->setAccessibleName(QStringLiteral("Include one-offs"));
    connect(m_oneOffs, &QAbstractButton::toggled, this, &TransmittersScreen::setShowAll);
    oneOffsRow->addWidget(m_oneOffs, 0, Qt::AlignVCenter);
    m_oneOffsLabel = new ThemedLabel(QStringLiteral("Include one-offs"), TypeScale::caption(),
                                     TextRole::Dim, oneOffs);
    // A label has no click signal, so eventFilter() watches for the mouse release and clicks the
    // switch on its behalf.
    m_oneOffsLabel->installEventFilter(this);
    oneOffsRow->addWidget(m_oneOffsLabel, 0, Qt::AlignVCenter);
    row->addWidget(oneOffs, 0, Qt::AlignTop);
    m_header->setDetail(detailRow);
    layout->addWidget(m_header);

    m_content = new QStackedWidget(this);
    auto* emptyCard = new Card(Card::kDefaultPadding, true, m_content);
    m_empty = new EmptyState(QStringLiteral("person.wave.2"), QString(),
                             QStringLiteral("Leave the scanner running. Each radio that keeps "
                                            "coming back gets its own profile here, usually within "
                                            "an hour on a busy channel."),
                             emptyCard);
    emptyCard->setContent(m_empty);
    // Added first, this card is page 0 of the stack and m_body, added later, is page 1. refresh()
    // picks pages by these numbers, so the order of the two calls matters.
    m_content->addWidget(emptyCard);

    auto* columns = new QWidget;
    m_columns = columns;
    auto* split = new SplitColumns(kTransmitterColumns.leadingMin, kTransmitterColumns.trailingMin,
                                   kTransmitterColumns.trailingIdeal, kTransmitterColumns.spacing,
                                   kTransmitterColumns.stackedLeadingShare, columns);
    auto* listCard = new Card(Space::s, true, columns);
    m_listCard = listCard;
    m_model = new TransmitterListModel(this);
    m_delegate = new TransmitterRowDelegate(m_model, m_clock, this);
    m_view = new QListView(listCard);
    m_view->setModel(m_model);
    m_view->setItemDelegate(m_delegate);
    // The view may measure one row and reuse the result, which requires every row to have the same
    // height.
    m_view->setUniformItemSizes(true);
    // Qt's own selection is off; the shown row is marked through the id passed to the model's
    // setRows(). The current index still exists and serves the arrow keys.
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setMouseTracking(true);
    m_view->viewport()->setAttribute(Qt::WA_Hover);
    m_view->viewport()->setAutoFillBackground(false);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setAccessibleName(QStringLiteral("Transmitters"));
    connect(m_delegate, &TransmitterRowDelegate::selectRequested, this,
            [this](int r) { select(m_model->row(r).id()); });
    // Arrow keys move through the list and show the transmitter they land on.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // The focus test tells the user's moves from refresh()'s own setCurrentIndex(),
                // which runs only while the list lacks focus. Without it, refresh() would turn a
                // row it merely shows into the user's selection and call itself again. The id test
                // skips a row that is already selected.
                if (current.isValid() && m_view->hasFocus()
                    && (!m_selected || *m_selected != m_model->row(current.row()).id())) {
                    select(m_model->row(current.row()).id());
                }
            });
    listCard->setContent(m_view);
    auto* detailCard = new Card(Card::kDefaultPadding, true, columns);
    m_detailHolder = new QWidget;
    auto* holderLayout = new QVBoxLayout(m_detailHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    // The pane scrolls inside the whole card: left at its own size hint, the scroll box would be
    // a strip a few lines high at the top of an empty card.
    m_detailBox = new QWidget(detailCard);
    m_detailBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto* boxLayout = new QVBoxLayout(m_detailBox);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    m_detailScroll = new Scroll(m_detailHolder, m_detailBox);
    m_detailScroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    boxLayout->addWidget(m_detailScroll);
    detailCard->setContent(m_detailBox);
    split->addWidget(listCard);
    split->addWidget(detailCard);
    m_split = split;
    m_body = new Scroll(columns, m_content);
    m_body->installEventFilter(this);
    m_content->addWidget(m_body);
    layout->addWidget(m_content, 1);

    m_refresh = new ActivityRefresh([this] { refresh(); }, this);
    m_refresh->watch(m_context.activityLog, m_context.radio);
    auditFrame(this, QStringLiteral("transmitters"), QString());
    refresh();
}

bool TransmittersScreen::eventFilter(QObject* watched, QEvent* event) {
    // The body's size decides the columns' form and heights, whatever resized it.
    if (watched == m_body && event->type() == QEvent::Resize) {
        // The body already has its new size when a resize event arrives, so placeColumns() can
        // read it here. The event is not consumed and still reaches the body.
        placeColumns();
    }
    if (watched == m_oneOffsLabel && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        m_oneOffs->click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The holder changes home only when the form flips, but the height limits below are set again on
// every call because they follow the body's size. m_stacked starts false, matching the
// constructor, which puts the holder in the scroll box.
void TransmittersScreen::placeColumns() {
    QScrollArea* body = m_body->scrollArea();
    QScrollArea* pane = m_detailScroll->scrollArea();
    const bool stacked = !splitIsSideBySide(m_split->spec(), m_body->width());
    if (stacked != m_stacked && body != nullptr && pane != nullptr) {
        if (stacked) {
            // takeWidget() releases the holder without deleting it, so the pane inside survives
            // the move.
            pane->takeWidget();
            m_detailBox->layout()->addWidget(m_detailHolder);
            m_detailScroll->hide();
        } else {
            m_detailBox->layout()->removeWidget(m_detailHolder);
            pane->setWidget(m_detailHolder);
            // QScrollArea::setWidget() turns background filling on; it is turned off again so that
            // the card shows through.
            m_detailHolder->setAutoFillBackground(false);
            m_detailScroll->show();
        }
        // Qt hides a widget when its parent changes, so the holder has to be shown again after
        // either move.
        m_detailHolder->show();
        m_stacked = stacked;
    }
    m_split->setSplitsHeight(!m_stacked);
    if (body != nullptr) {
        // Side by side the body is the columns' frame: they fill it and never scroll it.
        body->setVerticalScrollBarPolicy(m_stacked ? Qt::ScrollBarAsNeeded
                                                   : Qt::ScrollBarAlwaysOff);
        // QWIDGETSIZE_MAX lifts the cap again. Otherwise stacked columns would stay cut to the
        // last side-by-side height and the body would have nothing to scroll.
        m_columns->setMaximumHeight(m_stacked ? QWIDGETSIZE_MAX : std::max(0, m_body->height()));
    }
    if (!m_stacked) {
        // setFixedHeight() below sets both the minimum and the maximum, so both are undone when
        // the columns return side by side.
        m_listCard->setMinimumHeight(0);
        m_listCard->setMaximumHeight(QWIDGETSIZE_MAX);
        return;
    }
    // Three rows at least; the pane's name and what it is show under the list.
    const double listNeed =
        2 * Space::s + 3 * (TransmitterRowDelegate::kRowHeight + TransmitterRowDelegate::kRowGap);
    constexpr double kDetailOpening = 96;
    // Rounding up keeps a fractional height from clipping the last row: 187.2 becomes 188.
    m_listCard->setFixedHeight(
        int(std::ceil(transmitterStackedListHeight(m_body->height(), listNeed, kDetailOpening))));
}

// Read from the widget tree, so deleted chips drop out by themselves. The pointers hold until
// rebuildChips() replaces the chips.
QList<Chip*> TransmittersScreen::chips() const {
    return m_chipBox->findChildren<Chip*>(QString(), Qt::FindDirectChildrenOnly);
}

// An empty optional means all bands. The selection is left alone; refresh() works out what to show
// from it and the narrowed list.
void TransmittersScreen::chooseBand(std::optional<QString> band) {
    m_band = std::move(band);
    refresh();
}

void TransmittersScreen::setShowAll(bool on) {
    m_showAll = on;
    if (m_oneOffs->isChecked() != on) {
        // When code rather than the user changes the setting, the switch must follow silently: its
        // toggled signal would call this method again and refresh twice. When the switch itself is
        // the caller, it already matches and this block is skipped.
        const QSignalBlocker quiet(m_oneOffs);
        m_oneOffs->setChecked(on);
        m_oneOffs->update();
    }
    refresh();
}

void TransmittersScreen::select(const QUuid& id) {
    m_selected = id;
    refresh();
}

void TransmittersScreen::rebuildChips() {
    // The leading empty id stands for the "All bands" chip. It makes the list differ from the
    // initially empty m_chipIds, so the first call builds that chip even without a log.
    QStringList ids{QString()};
    if (m_context.activityLog) {
        ids += transmitterBands(m_context.activityLog->transmitters());
    }
    if (ids != m_chipIds) {
        for (Chip* chip : chips()) {
            delete chip;
        }
        m_chipIds = ids;
        const Theme& theme = Theme::current();
        for (const QString& id : ids) {
            auto* chip = id.isEmpty() ? new Chip(QStringLiteral("All bands"),
                                                 QStringLiteral("square.grid.2x2"), theme.violet,
                                                 false, m_chipBox)
                                      : new Chip(bandChipTitle(id), bandChipSymbol(id),
                                                 theme.color(id), false, m_chipBox);
            chip->setProperty("bandId", id);
            // The id is captured by value because the loop's reference is gone by the time the
            // chip is clicked.
            connect(chip, &QAbstractButton::clicked, this, [this, id] {
                chooseBand(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
            });
            m_chipRow->addWidget(chip);
        }
    }
    for (Chip* chip : chips()) {
        const QString id = chip->property("bandId").toString();
        // With no band chosen, the empty id gives true and every other chip false; with one
        // chosen, the chip whose id equals it is on.
        chip->setOn(id.isEmpty() ? !m_band : (m_band && *m_band == id));
    }
}

void TransmittersScreen::refresh() {
    const ActivityLog* log = m_context.activityLog;
    const RadioEngine* radio = m_context.radio;
    const bool scanning = radio && radio->activity() == Activity::scanning;
    static const TransmitterBook kEmpty;
    const TransmitterBook& book = log ? log->transmitters() : kEmpty;

    // The count covers the whole book, whatever the band or the one-offs switch hides from the
    // list.
    m_header->setSubtitle(transmittersSubtitle(regularCount(book)));
    m_header->setActionOn(scanning);
    // A missing device disables the button only while the radio is idle; a scan in progress can
    // still be paused.
    m_header->setActionDisabled(
        !radio || (radio->devices().empty() && radio->activity() == Activity::idle));
    m_header->actionButton()->setTitle(scanning ? QStringLiteral("Pause scan")
                                                : QStringLiteral("Start scan"));
    rebuildChips();

    m_delegate->setScanning(scanning);
    // The scanning flag lives in the delegate, not in the model, so the view gets no change signal
    // for it and needs an explicit repaint.
    m_view->viewport()->update();
    const auto list = transmitterList(book, m_showAll, m_band);
    // The result may differ from m_selected, which is not overwritten, so the next refresh
    // resolves the user's choice afresh.
    const std::optional<QUuid> shown = shownTransmitter(m_selected, list);
    m_model->setRows(list, shown);
    if (list.empty()) {
        m_empty->titleLabel()->setText(transmittersEmptyTitle(m_showAll));
        m_content->setCurrentIndex(0);
        // Removes the pane of a transmitter shown earlier, which would otherwise live on behind
        // the empty page.
        showDetail(std::nullopt);
        return;
    }
    m_content->setCurrentIndex(1);
    if (shown) {
        const int r = m_model->rowOf(*shown);
        // Without focus, the current row follows the shown one, so the arrow keys start from
        // there. With focus, the user's position is left alone.
        if (r >= 0 && !m_view->hasFocus()) {
            m_view->setCurrentIndex(m_model->index(r));
        }
    }
    showDetail(shown);
}

void TransmittersScreen::showDetail(const std::optional<QUuid>& id) {
    const ActivityLog* log = m_context.activityLog;
    const Transmitter* t = nullptr;
    if (id && log) {
        const auto found = log->transmitters().all().find(*id);
        t = found != log->transmitters().all().end() ? &found->second : nullptr;
    }
    // The channel's other entries are part of what the pane shows, so a change among them also
    // makes shows() fail and the pane is rebuilt.
    std::vector<Transmitter> siblings =
        t ? log->transmitters().on(t->channel) : std::vector<Transmitter>{};
    // The same transmitter keeps its pane while nothing it shows has changed (a sweep republishes
    // the log every few seconds) and while the user is typing its name or answering the forget
    // question there; another transmitter gets a fresh pane, shown from its top.
    bool sameTransmitter = false;
    if (m_detail) {
        sameTransmitter = t && m_detail->transmitterId() == t->id;
        if (t && m_detail->transmitterId() == t->id
            && (m_detail->isBusy() || m_detail->shows(*t, siblings))) {
            return;
        }
        // Deleted later: the pane may be the sender of the signal that led here.
        m_detail->hide();
        // Losing its parent takes the old pane out of the holder's layout at once, so it takes no
        // room beside the new one while it waits for deletion.
        m_detail->setParent(nullptr);
        m_detail->deleteLater();
        m_detail = nullptr;
    }
    if (!t) {
        return;
    }
    m_detail = new TransmitterDetail(*t, std::move(siblings), m_clock, m_zone, m_detailHolder);
    m_detailHolder->layout()->addWidget(m_detail);
    if (!sameTransmitter && !m_stacked && m_detailScroll->scrollArea() != nullptr) {
        m_detailScroll->scrollArea()->verticalScrollBar()->setValue(0);
    }
    // Stacked, a body scrolled past the pane's top comes back to it.
    if (QScrollArea* body = m_body->scrollArea(); !sameTransmitter && m_stacked && body) {
        // Layout requests are normally handled later by the event loop. Running them now lets
        // mapTo() read positions that include the new pane.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const int top = m_detailBox->mapTo(body->widget(), QPoint(0, 0)).y();
        const int margin = int(Card::kDefaultPadding) + int(Space::s);
        // If top were 300 and margin 20, a body scrolled to 500 would go back to 280, while one at
        // 100 would stay put.
        if (body->verticalScrollBar()->value() > top - margin) {
            body->verticalScrollBar()->setValue(std::max(0, top - margin));
        }
    }
    // Copied out because t points into the log's own storage, which may have changed by the time
    // one of these signals fires.
    const QUuid tid = t->id;
    const double channel = t->channel;
    const QString preset = t->presetID;
    const DemodMode mode = t->mode;
    connect(m_detail, &TransmitterDetail::listenRequested, this, [this, channel, preset, mode] {
        if (m_context.radio) {
            m_context.radio->listen(channel, preset, mode);
        }
    });
    connect(m_detail, &TransmitterDetail::renameRequested, this, [this, tid](const QString& name) {
        if (m_context.activityLog) {
            m_context.activityLog->renameTransmitter(tid, name);
        }
    });
    connect(m_detail, &TransmitterDetail::forgetRequested, this, [this, tid] {
        if (m_context.activityLog) {
            m_context.activityLog->forgetTransmitter(tid);
        }
        // The entry is forgotten first and the selection cleared next, so refresh() reads a log
        // without it and does not look for its id.
        m_selected.reset();
        refresh();
    });
}
