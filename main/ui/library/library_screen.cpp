// SPDX-License-Identifier: MIT
#include "ui/library/library_screen.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListView>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/library/library.h"
#include "core/library/transcriber.h"
#include "core/platform/app_paths.h"
#include "core/platform/audio_backend.h"
#include "ui/design/audit_frame.h"
#include "ui/design/buttons.h"
#include "ui/design/card.h"
#include "ui/design/confirmation.h"
#include "ui/design/empty_state.h"
#include "ui/design/floating_note.h"
#include "ui/design/folder_opener.h"
#include "ui/design/labels.h"
#include "ui/design/layouts.h"
#include "ui/design/scroll.h"
#include "ui/design/search_field.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"
#include "ui/library/iq_open_panel.h"
#include "ui/library/player.h"
#include "ui/library/recording_detail.h"
#include "ui/library/recording_list_model.h"
#include "ui/library/recording_row.h"
#include "ui/library/recording_rules.h"
#include "ui/library/thumbnail_cache.h"
#include "ui/shell/app_context.h"

namespace {

// Row thumbnails at twice their 84 x 28 points, sharp on a scaled screen; 400 of them are about
// 15 MB. The detail shows one picture at a time, kept at the thumbnail's own 480 x 150.
constexpr QSize kRowPixels(168, 56);
constexpr int kRowPictures = 400;
constexpr QSize kDetailPixels(480, 150);
constexpr int kDetailPictures = 8;

// Stacked, the list is as tall as the body less what the detail shows under it in the first
// view: its title and date when a recording is chosen (the rest is a scroll away), the whole
// "Choose a recording" otherwise. Never under two rows and a day's label.
constexpr int kDetailOpening = 96;
constexpr int kStackedListMin = 150;

}  // namespace

LibraryScreen::LibraryScreen(const AppContext& context, QWidget* parent)
    : LibraryScreen(
        Services{context.radio, context.library, context.transcriber, nullptr, {}, {}, {}},
        parent) {}

LibraryScreen::LibraryScreen(Services services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)) {
    if (!m_services.reveal) {
        m_services.reveal = [this](const QString& path) { revealOrSay(this, path); };
    }
    if (!m_services.openFolder) {
        m_services.openFolder = [this](const QString& path) { openFolderOrSay(this, path); };
    }
    m_player = new Player(std::move(m_services.audio), this);
    const QString folder = AppPaths::thumbnails();
    m_thumbnails = new ThumbnailCache(folder, kRowPixels, kRowPictures, this);
    m_detailThumbnails = new ThumbnailCache(folder, kDetailPixels, kDetailPictures, this);
    if (m_services.library != nullptr) {
        for (const Recording& r : m_services.library->items()) {
            m_known.insert(r.id);
        }
    }
    build();
    rebuild();
    refreshDetail();

    if (Library* library = m_services.library) {
        connect(library, &Library::itemsChanged, this, [this] {
            noteNewItems();
            rebuild();
            refreshDetail();
        });
        connect(library, &Library::selectionChanged, this, [this] {
            syncSelection();
            refreshDetail();
        });
        // A missing file changes how its row is drawn and what it allows, not which rows
        // there are: a repaint, not a new model (which would lay out every row again).
        connect(library, &Library::missingChanged, this, [this] {
            m_list->viewport()->update();
            refreshDetail();
        });
        connect(library, &Library::thumbnailChanged, this, [this](const QUuid& id) {
            m_renderPending.remove(id);
            m_thumbnails->invalidate(id);
            m_detailThumbnails->invalidate(id);
            refreshDetail();
        });
    }
    connect(m_thumbnails, &ThumbnailCache::changed, m_list->viewport(),
            [this] { m_list->viewport()->update(); });
    connect(m_player, &Player::playingChanged, m_list->viewport(),
            [this] { m_list->viewport()->update(); });
    // The row's ■ turns back to ▶ by itself: say why there, since the detail pane may show
    // another recording or none.
    connect(m_player, &Player::playbackLost, this, &LibraryScreen::sayPlaybackLost);
    if (m_services.transcriber != nullptr) {
        connect(m_services.transcriber, &Transcriber::busyChanged, m_list->viewport(),
                [this] { m_list->viewport()->update(); });
    }
}

LibraryScreen::~LibraryScreen() {
    // The detail saves pending notes while the library is still there; the player ends playback.
    delete m_detail;
    m_detail = nullptr;
    m_player->stop();
}

void LibraryScreen::build() {
    auto* layout = new QVBoxLayout(this);
    const int m = static_cast<int>(Space::m);
    layout->setContentsMargins(m, m, m, m);
    layout->setSpacing(m);

    auto* header = new QWidget(this);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(static_cast<int>(Space::s));
    auto* first = new QHBoxLayout;
    first->setSpacing(static_cast<int>(Space::xs));
    first->addWidget(new ThemedLabel(QStringLiteral("Recordings"), TextStyle::title2(),
                                     TextRole::Primary, header));
    m_summary =
        new ThemedLabel(QString(), designFont(12, QFont::Normal, true), TextRole::Dim, header);
    m_summary->setMinimumWidth(0);
    m_summary->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    first->addWidget(m_summary, 1);
    first->addSpacing(m);
    auto* open = new PillButton(QStringLiteral("Open IQ Recording\u2026"),
                                QStringLiteral("square.and.arrow.down"), header);
    open->setToolTip(
        QStringLiteral("Play a band recording from other SDR software: SigMF, or an "
                       "IQ WAV from SDR#, SDR++ or SDRuno."));
    connect(open, &PillButton::clicked, this,
            [this] { IQOpenPanel::run(window(), m_services.radio); });
    first->addWidget(open);
    auto* show =
        new PillButton(QStringLiteral("Show in file manager"), QStringLiteral("folder"), header);
    connect(show, &PillButton::clicked, this,
            [this] { m_services.openFolder(AppPaths::recordings()); });
    first->addWidget(show);
    headerLayout->addLayout(first);

    auto* second = new QHBoxLayout;
    second->setSpacing(static_cast<int>(Space::s));
    m_search = new SearchField(QStringLiteral("Search names, frequencies, notes, speech"), header);
    m_search->setMinimumWidth(140);
    m_search->setMaximumWidth(320);
    connect(m_search, &SearchField::textEdited, this, &LibraryScreen::setQuery);
    // The field takes its full width before the space after the menu grows.
    second->addWidget(m_search, 100);
    m_filter = new QComboBox(header);
    m_filter->setAccessibleName(QStringLiteral("Show"));
    for (LibraryRules::Filter filter : LibraryRules::kAllFilters) {
        m_filter->addItem(LibraryRules::caption(filter));
    }
    m_filter->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(m_filter, &QComboBox::activated, this,
            [this](int index) { setFilter(LibraryRules::kAllFilters[std::clamp(index, 0, 4)]); });
    second->addWidget(m_filter);
    second->addStretch(1);
    headerLayout->addLayout(second);
    auditFrame(header, QStringLiteral("fit"), QStringLiteral("header-library"));
    layout->addWidget(header);

    auto* split = new QWidget;
    m_columns = new SplitColumns(kListMinWidth, 300, 420, Space::m, 0.58, split);

    auto* listCard = new Card(Space::s, true, split);
    m_listCard = listCard;
    m_listPages = new QStackedWidget(listCard);
    m_listPages->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_model = new RecordingListModel(m_services.library, this);
    m_list = new QListView(m_listPages);
    m_list->setModel(m_model);
    auto* row = new RecordingRow(RecordingRow::Context{m_services.library, m_services.transcriber,
                                                       m_player, m_thumbnails, &m_renderPending},
                                 m_model, m_list);
    connect(row, &RecordingRow::playClicked, this, &LibraryScreen::playClicked);
    connect(row, &RecordingRow::playRefused, this, &LibraryScreen::sayPlayRefused);
    m_list->setItemDelegate(row);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setMouseTracking(true);
    m_list->viewport()->setAttribute(Qt::WA_Hover);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    m_list->setDragEnabled(true);
    m_list->setDragDropMode(QAbstractItemView::DragOnly);
    m_list->setDefaultDropAction(Qt::CopyAction);
    m_list->setAccessibleName(QStringLiteral("Recordings"));
    m_list->installEventFilter(this);
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (m_syncing || m_services.library == nullptr || !current.isValid()) {
                    return;
                }
                const auto* r = m_model->row(current.row());
                if (r != nullptr && r->recording != nullptr
                    && m_services.library->selection() != r->recording->id) {
                    m_services.library->setSelection(r->recording->id);
                }
            });
    m_listPages->addWidget(m_list);
    m_listEmpty =
        new EmptyState(QStringLiteral("waveform.badge.plus"), QString(), QString(), m_listPages);
    m_listPages->addWidget(m_listEmpty);
    listCard->setContent(m_listPages);
    split->layout()->addWidget(listCard);

    auto* detailCard = new Card(Card::kDefaultPadding, true, split);
    m_detailPages = new QStackedWidget(detailCard);
    m_detailPages->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* choose = new EmptyState(
        QStringLiteral("hand.point.left"), QStringLiteral("Choose a recording"),
        QStringLiteral("Play it, see its spectrum, add notes, or export it."), m_detailPages);
    // Stacked under the list in the smallest window, the detail card is as tall as its symbol and
    // two lines of text, not an empty state's usual 160 points (a minimum of 0 would mean none
    // was set, and the usual one would hold).
    choose->setMinimumHeight(choose->sizeHint().height());
    m_detailPages->addWidget(choose);
    RecordingDetail::Services detailServices;
    detailServices.library = m_services.library;
    detailServices.player = m_player;
    detailServices.radio = m_services.radio;
    detailServices.transcriber = m_services.transcriber;
    detailServices.thumbnails = m_detailThumbnails;
    detailServices.renderPending = [this](const QUuid& id) { return m_renderPending.contains(id); };
    detailServices.reveal = m_services.reveal;
    detailServices.revealExport = m_services.revealExport;
    m_detail = new RecordingDetail(detailServices);
    connect(m_detail, &RecordingDetail::deleteRequested, this, [this] {
        if (m_detail != nullptr) {
            confirmDelete(m_detail->recording());
        }
    });
    m_detailScroll = new Scroll(m_detail, m_detailPages);
    m_detailPages->addWidget(m_detailScroll);
    m_detailWhole = new QWidget(m_detailPages);
    auto* whole = new QVBoxLayout(m_detailWhole);
    whole->setContentsMargins(0, 0, 0, 0);
    m_detailPages->addWidget(m_detailWhole);
    detailCard->setContent(m_detailPages);
    split->layout()->addWidget(detailCard);
    m_body = new Scroll(split, this);
    m_body->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_body->installEventFilter(this);
    layout->addWidget(m_body, 1);
    // Once the list has its place in the screen: focus given to a widget outside it is lost.
    m_list->setFocus();
}

void LibraryScreen::placeColumns() {
    const int width = m_body->width() > 0 ? m_body->width() : this->width() - 2 * int(Space::m);
    const bool stacked = !splitIsSideBySide(m_columns->spec(), width);
    QScrollArea* paneArea = m_detailScroll->scrollArea();
    if (stacked != m_stacked && paneArea != nullptr) {
        const bool shown = detailShown();
        if (stacked) {
            paneArea->takeWidget();
            m_detailWhole->layout()->addWidget(m_detail);
        } else {
            m_detailWhole->layout()->removeWidget(m_detail);
            paneArea->setWidget(m_detail);
            m_detail->setAutoFillBackground(false);
        }
        m_stacked = stacked;
        if (shown) {
            m_detailPages->setCurrentWidget(m_stacked ? m_detailWhole : m_detailScroll);
        }
    }
    // The detail's page measures it even while another page shows: stacked, a hidden detail
    // leaves "Choose a recording" its own height.
    if (const bool visible = !m_stacked || detailShown(); visible == m_detail->isHidden()) {
        m_detail->setVisible(visible);
        for (QWidget* w = m_detailWhole; w != nullptr && w != this; w = w->parentWidget()) {
            w->updateGeometry();
        }
    }
    m_columns->setSplitsHeight(!m_stacked);
    QWidget* columns = m_columns->parentWidget();
    if (QScrollArea* body = m_body->scrollArea()) {
        // Side by side the body is the columns' frame: they fill it and never scroll it.
        body->setVerticalScrollBarPolicy(m_stacked ? Qt::ScrollBarAsNeeded
                                                   : Qt::ScrollBarAlwaysOff);
        columns->setMaximumHeight(m_stacked ? QWIDGETSIZE_MAX : std::max(0, m_body->height()));
    }
    if (!m_stacked) {
        m_listCard->setMinimumHeight(0);
        m_listCard->setMaximumHeight(QWIDGETSIZE_MAX);
        return;
    }
    const int page = m_body->height();
    const int under =
        detailShown() ? kDetailOpening
                      : m_detailPages->widget(0)->minimumHeight() + 2 * int(Card::kDefaultPadding);
    m_listCard->setFixedHeight(std::max(kStackedListMin, page - int(Space::m) - under));
}

void LibraryScreen::rebuild() {
    static const std::vector<Recording> kNone;
    const std::vector<Recording>& items =
        m_services.library != nullptr ? m_services.library->items() : kNone;
    const auto shown = LibraryRules::visible(items, m_filterValue, m_query);
    m_model->setRows(
        LibraryRules::listRows(LibraryRules::groupByDay(shown, QDate::currentDate(), QLocale())));
    m_summary->setText(LibraryRules::summaryText(
        items.size(), m_services.library != nullptr ? m_services.library->totalBytes() : 0));
    if (shown.empty()) {
        const auto texts = LibraryRules::emptyListTexts(items.empty());
        m_listEmpty->titleLabel()->setText(texts.title);
        m_listEmpty->textLabel()->setText(texts.text);
        m_listPages->setCurrentWidget(m_listEmpty);
    } else {
        m_listPages->setCurrentWidget(m_list);
    }
    syncSelection();
}

void LibraryScreen::syncSelection() {
    // A selected recording that the search or filter hides stays selected, with no row lit.
    m_syncing = true;
    const auto id = m_services.library != nullptr ? m_services.library->selection() : std::nullopt;
    const int row = id ? m_model->rowOf(*id) : -1;
    if (row >= 0) {
        const QModelIndex index = m_model->index(row);
        m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    } else {
        m_list->selectionModel()->clearSelection();
    }
    m_syncing = false;
}

void LibraryScreen::refreshDetail() {
    if (m_detail == nullptr) {
        return;
    }
    const Recording* selected = m_services.library != nullptr ? LibraryRules::selected(
                                    m_services.library->items(), m_services.library->selection())
                                                              : nullptr;
    if (selected == nullptr) {
        m_detailPages->setCurrentIndex(0);
        placeColumns();
        return;
    }
    const bool another = !detailShown() || m_detail->recording().id != selected->id;
    m_detail->setRecording(*selected);
    m_detailPages->setCurrentWidget(m_stacked ? m_detailWhole : m_detailScroll);
    placeColumns();
    if (!another) {
        return;
    }
    // Another recording's detail starts at its title, not where the last one was scrolled to.
    if (!m_stacked && m_detailScroll->scrollArea() != nullptr) {
        m_detailScroll->scrollArea()->verticalScrollBar()->setValue(0);
    }
    // Stacked, a body scrolled past the detail's top comes back to it.
    if (QScrollArea* body = m_body->scrollArea(); m_stacked && body != nullptr) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const int top = m_detailPages->mapTo(body->widget(), QPoint(0, 0)).y();
        const int margin = int(Card::kDefaultPadding) + int(Space::s);
        if (body->verticalScrollBar()->value() > top - margin) {
            body->verticalScrollBar()->setValue(std::max(0, top - margin));
        }
    }
}

void LibraryScreen::noteNewItems() {
    // A recording that appears while the screen is open has its picture drawn now: the rows
    // show the spinner until the library says the drawing ended.
    QSet<QUuid> now;
    for (const Recording& r : m_services.library->items()) {
        now.insert(r.id);
        if (!m_known.contains(r.id)) {
            m_renderPending.insert(r.id);
        }
    }
    m_renderPending.intersect(now);
    m_known = std::move(now);
}

FloatingNote* LibraryScreen::ensurePlayNote() {
    if (m_playNote == nullptr) {
        m_playNote = new FloatingNote(m_list->viewport());
    }
    return m_playNote;
}

void LibraryScreen::sayPlayRefused(const QString& why, const QPoint& where) {
    m_playRefusal = why;
    // A tooltip would go with the button's release: a note that stays a few seconds, under the
    // row's button.
    const QModelIndex index = m_list->indexAt(where);
    const QRect row = index.isValid() ? m_list->visualRect(index) : QRect(where, QSize(1, 1));
    const QRectF play = RecordingRules::rowLayout(row.width()).play.translated(row.topLeft());
    ensurePlayNote()->showNoteUnder(play.toAlignedRect(), why);
}

void LibraryScreen::sayPlaybackLost(const QUuid& id, const QString& why) {
    const QRect viewport = m_list->viewport()->rect();
    const int index = m_model->rowOf(id);
    const QRect row = index >= 0 ? m_list->visualRect(m_model->index(index)) : QRect();
    if (row.isValid() && viewport.intersects(row)) {
        const QRectF play = RecordingRules::rowLayout(row.width()).play.translated(row.topLeft());
        ensurePlayNote()->showNoteUnder(play.toAlignedRect(), why);
    } else {
        ensurePlayNote()->showNoteUnder(QRect(viewport.left(), viewport.top(), viewport.width(), 0),
                                        why);
    }
}

void LibraryScreen::playClicked(const QUuid& id, const QPoint& where) {
    if (m_services.library == nullptr) {
        return;
    }
    for (const Recording& r : m_services.library->items()) {
        if (r.id == id) {
            m_player->toggle(r);
            // A recording that cannot play says why where the button was pressed, not only in
            // the detail pane.
            m_playRefusal.clear();
            if (m_player->playing() != id && !m_player->error().isEmpty()) {
                sayPlayRefused(m_player->error(), where);
            }
            return;
        }
    }
}

QString LibraryScreen::summaryText() const {
    return m_summary->text();
}

QString LibraryScreen::listEmptyTitle() const {
    return m_listPages->currentWidget() == m_listEmpty ? m_listEmpty->titleLabel()->text()
                                                       : QString();
}

bool LibraryScreen::detailShown() const {
    return m_detailPages->currentIndex() != 0;
}

void LibraryScreen::setQuery(const QString& query) {
    if (query == m_query) {
        return;
    }
    m_query = query;
    m_search->setBoundText(query);
    rebuild();
}

void LibraryScreen::setFilter(LibraryRules::Filter filter) {
    m_filterValue = filter;
    const auto* it = std::find(std::begin(LibraryRules::kAllFilters),
                               std::end(LibraryRules::kAllFilters), filter);
    m_filter->setCurrentIndex(static_cast<int>(it - std::begin(LibraryRules::kAllFilters)));
    rebuild();
}

QMessageBox* LibraryScreen::confirmDelete(const Recording& recording) {
    const auto texts = LibraryRules::deleteTexts(recording.isExternal());
    return askToConfirm(
        this, Confirmation{texts.title, texts.message, texts.confirm},
        [this, recording] {
            if (m_services.library == nullptr) {
                return;
            }
            if (m_player->playing() == recording.id) {
                m_player->stop();
            }
            m_services.library->remove(recording);
        },
        this);
}

bool LibraryScreen::eventFilter(QObject* watched, QEvent* event) {
    // The body's size decides the columns' form and heights, whatever resized it.
    if (watched == m_body && event->type() == QEvent::Resize) {
        placeColumns();
    }
    // While the list has the focus its keys move the selection, ahead of the window's shortcuts.
    if (watched == m_list && event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_Left:
            case Qt::Key_Right:
            case Qt::Key_Home:
            case Qt::Key_End:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
                if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
                    event->accept();
                    return true;
                }
                break;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LibraryScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Once laid out, start at the top with the selected row in view (selecting it before the
    // list had its height scrolled it to the top edge).
    QTimer::singleShot(0, m_list, [this] {
        m_list->scrollToTop();
        if (m_list->currentIndex().isValid()) {
            m_list->scrollTo(m_list->currentIndex(), QAbstractItemView::EnsureVisible);
        }
    });
    if (m_services.library != nullptr) {
        m_services.library->checkFiles();
    }
}
