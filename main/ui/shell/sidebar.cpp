// SPDX-License-Identifier: MIT
#include "ui/shell/sidebar.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "core/engine/radio_engine.h"
#include "core/library/library.h"
#include "core/platform/preference_store.h"
#include "core/radio/bookmark_store.h"
#include "core/radio/presets.h"
#include "core/scanner/activity_log.h"
#include "core/share/spectrum_share_settings.h"
#include "ui/design/audit_frame.h"
#include "ui/design/coalesced_call.h"
#include "ui/design/floating_note.h"
#include "ui/design/icons.h"
#include "ui/design/paint_util.h"
#include "ui/design/theme.h"
#include "ui/design/type_scale.h"
#include "ui/shell/sidebar_row.h"
#include "ui/shell/sidebar_rules.h"
#include "ui/shell/sidebar_stations.h"

namespace {

// Builds the navigation column and keeps its rows in step with the engine, the log, the library,
// the sharing settings and the bookmarks. Screen rows are made once and only have their texts
// changed, while band and bookmark rows are deleted and made anew when m_listsDirty is set. Change
// signals ask for a coalesced refreshNow(), which rebuilds the lists if needed and then redoes the
// texts. A click on a screen row only emits screenRequested; the highlight moves once setScreen()
// is called.
constexpr std::string_view kShowBandsKey = "sidebar.showBands";

// Both texts point to string literals, so the tables can be constexpr; they become QStrings when
// the rows are made.
struct ScreenRowSpec {
    Screen::Kind kind;
    const char* title;
    const char* symbol;
};

// The order here is the order in the column. No table has a station entry, since SidebarStations
// looks after those.
constexpr ScreenRowSpec kTopRows[] = {
    {Screen::Kind::home,     "Near you", "antenna.radiowaves.left.and.right"},
    {Screen::Kind::listen,   "Listen",   "headphones"                       },
    {Screen::Kind::scanner,  "Scanner",  "dot.radiowaves.up.forward"        },
    {Screen::Kind::aircraft, "Aircraft", "airplane"                         },
};
constexpr ScreenRowSpec kLogRows[] = {
    {Screen::Kind::activity,     "Activity",     "chart.bar.xaxis"   },
    {Screen::Kind::transmitters, "Transmitters", "person.wave.2.fill"},
    {Screen::Kind::library,      "Recordings",   "waveform"          },
    {Screen::Kind::map,          "Spectrum map", "map.fill"          },
};

// "Bands", a chevron that turns down while the list is open, and the number of bands while it is
// folded.
class BandsHeader : public DesignButton {
public:
    explicit BandsHeader(QWidget* parent) : DesignButton(parent) {
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleName(QStringLiteral("Bands"));
    }
    // Changes only the header's own look; the rows are shown or removed by
    // Sidebar::rebuildLists(). The chevron exists only in paintEvent(), hence the update().
    void setOpen(bool open) {
        m_open = open;
        setToolTip(SidebarText::bandsHelp(open));
        update();
    }
    QSize sizeHint() const override {
        // The caption's height is rounded up before the padding is added: 14.3 gives 15 + 12 = 27.
        return QSize(160, int(std::ceil(QFontMetricsF(TypeScale::caption()).height())) + 12);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Theme& theme = themeFor(this);
        paintStateOverlay(p, 6);
        const QRectF box = QRectF(rect()).adjusted(18, 0, -18, 0);
        const QFont& font = TypeScale::caption();
        // Measured with the font that draws it, so that the chevron follows the word at any
        // caption size.
        const double textWidth = QFontMetricsF(font).horizontalAdvance(QStringLiteral("Bands"));
        paintTextLine(p, QRectF(box.left(), box.top(), textWidth + 2, box.height()),
                      QStringLiteral("Bands"), font, theme.textDim);
        const double chevron = 9 * 1.2;
        const QRectF glyph(box.left() + textWidth + 4, box.center().y() - chevron / 2, chevron,
                           chevron);
        p.save();
        // A painter rotates about its origin, so the glyph's centre is moved there first and moved
        // back after. A turn of 90 degrees is clockwise on screen and points the right-hand
        // chevron down; save() and restore() keep the number below upright.
        p.translate(glyph.center());
        p.rotate(m_open ? 90 : 0);
        p.translate(-glyph.center());
        Icons::paint(p, glyph, u"chevron.right", theme.textDim, IconWeight::Bold);
        p.restore();
        if (!m_open) {
            paintTextLine(p, box, QString::number(Presets::all().size()), font, theme.textFaint,
                          Qt::AlignRight | Qt::AlignVCenter);
        }
    }

private:
    bool m_open = false;
};

// A row with a context menu of one item.
class BookmarkRow : public SidebarRow {
public:
    // Keeps the bookmark's id and a borrowed pointer to the store, which are enough to remove it
    // later.
    BookmarkRow(const Bookmark& bookmark, BookmarkStore* store, QWidget* parent)
        : SidebarRow(SidebarText::bookmarkSymbol(bookmark.frequency), bookmark.name, parent),
          m_id(bookmark.id),
          m_store(store) {
        setSubtitle(SidebarText::bookmark(bookmark));
    }
    const QUuid& id() const { return m_id; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override {
        QMenu menu(this);
        menu.addAction(QStringLiteral("Remove"), this, [this] {
            // Removing rebuilds the list, which deletes this row: leave that to the event loop.
            const QUuid id = m_id;
            BookmarkStore* store = m_store;
            // The store is the timer's context object, so the call is dropped if the store is
            // destroyed first. The lambda holds copies and does not touch this row.
            QTimer::singleShot(0, store, [store, id] { store->remove(id); });
        });
        menu.exec(event->globalPos());
    }

private:
    QUuid m_id;
    BookmarkStore* m_store;
};

}  // namespace

// Makes the fixed parts from top to bottom, connects the sources of change and ends with a first
// refresh. The radio, log, library, sharing settings and bookmarks may each be null: their signals
// are then not connected, and the refresh uses empty values.
Sidebar::Sidebar(const AppContext& context, QWidget* parent)
    : QWidget(parent),
      m_context(context),
      m_refresh(new CoalescedCall([this] { refreshNow(); }, this)) {
    setMinimumWidth(kMinWidth);
    setMaximumWidth(kMaxWidth);
    // The choice outlives the run through the preference store; with nothing stored the bands
    // start folded.
    m_showBands = PreferenceStore::shared().boolValue(kShowBandsKey).value_or(false);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    m_scroll = scroll;
    // The content follows the viewport's width, so the column needs to scroll only vertically.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(content);
    outer->addWidget(scroll);

    m_rowsLayout = new QVBoxLayout(content);
    m_rowsLayout->setContentsMargins(0, 10, 0, 10);
    m_rowsLayout->setSpacing(0);

    const auto addScreenRow = [this, content](const ScreenRowSpec& spec) {
        auto* row = new SidebarRow(QString::fromLatin1(spec.symbol), QString::fromUtf8(spec.title),
                                   content);
        const Screen::Kind kind = spec.kind;
        connect(row, &QAbstractButton::clicked, this,
                [this, kind] { Q_EMIT screenRequested(Screen::of(kind)); });
        m_rowsLayout->addWidget(row);
        // refreshTexts() walks these pairs and screenRow() searches them; the widgets themselves
        // belong to `content`.
        m_screenRows.emplace_back(kind, row);
    };
    for (const ScreenRowSpec& spec : kTopRows) {
        addScreenRow(spec);
    }
    addHeader(m_rowsLayout, QStringLiteral("Your log"));
    for (const ScreenRowSpec& spec : kLogRows) {
        addScreenRow(spec);
    }
    addHeader(m_rowsLayout, QStringLiteral("Stations"));
    m_stations = new SidebarStations(m_context.stations, content);
    // Station requests leave as the sidebar's own signal, so a listener needs only one connection
    // for rows of either sort.
    connect(m_stations, &SidebarStations::screenRequested, this, &Sidebar::screenRequested);
    m_rowsLayout->addWidget(m_stations);

    auto* bands = new BandsHeader(content);
    // BandsHeader is local to this file, so the member has another type and setBandsShown() casts
    // it back. It must therefore hold nothing but a BandsHeader.
    m_bandsHeader = bands;
    bands->setOpen(m_showBands);
    connect(bands, &QAbstractButton::clicked, this, [this] { setBandsShown(!m_showBands); });
    m_rowsLayout->addSpacing(8);
    m_rowsLayout->addWidget(bands);
    m_bandsBox = new QWidget(content);
    // A layout made with a widget as parent installs itself there. The two boxes stay in place
    // while rebuildLists() replaces only what is in them.
    new QVBoxLayout(m_bandsBox);
    m_bandsBox->layout()->setContentsMargins(0, 0, 0, 0);
    m_bandsBox->layout()->setSpacing(0);
    m_rowsLayout->addWidget(m_bandsBox);
    m_savedBox = new QWidget(content);
    new QVBoxLayout(m_savedBox);
    m_savedBox->layout()->setContentsMargins(0, 0, 0, 0);
    m_savedBox->layout()->setSpacing(0);
    m_rowsLayout->addWidget(m_savedBox);
    // Takes up spare height, so that the rows stay together at the top.
    m_rowsLayout->addStretch(1);

    if (RadioEngine* radio = m_context.radio) {
        // `auto` over a braced list needs one type for all entries, so a signal with other
        // parameters needs a connect of its own.
        for (auto signal : {&RadioEngine::activityChanged, &RadioEngine::frequencyChanged,
                            &RadioEngine::modeChanged, &RadioEngine::scanSignalsChanged,
                            &RadioEngine::aircraftChanged, &RadioEngine::recordingAudioChanged,
                            &RadioEngine::audioFailureChanged}) {
            connect(radio, signal, this, &Sidebar::scheduleRefresh);
        }
    }
    if (ActivityLog* log = m_context.activityLog) {
        for (auto signal : {&ActivityLog::channelsChanged, &ActivityLog::stationsChanged,
                            &ActivityLog::transmittersChanged}) {
            connect(log, signal, this, &Sidebar::scheduleRefresh);
        }
    }
    if (Library* library = m_context.library) {
        connect(library, &Library::itemsChanged, this, &Sidebar::scheduleRefresh);
    }
    if (SpectrumShareSettings* share = m_context.share) {
        connect(share, &SpectrumShareSettings::enabledChanged, this, &Sidebar::scheduleRefresh);
        connect(share, &SpectrumShareSettings::gridChanged, this, &Sidebar::scheduleRefresh);
    }
    if (BookmarkStore* bookmarks = m_context.bookmarks) {
        connect(bookmarks, &BookmarkStore::itemsChanged, this, [this] {
            // Of the signals connected here, only this one makes the lists stale; the others keep
            // the rows and refresh their texts. The flag is set first, so that the refresh finds
            // it.
            m_listsDirty = true;
            scheduleRefresh();
        });
    }
    auditFrame(this, QStringLiteral("sidebar"));
    // Called directly and not scheduled, so the rows have their texts before the constructor
    // returns.
    refreshNow();
}

// The label's parent is the widget that owns the layout. A heading added to m_savedBox is thus its
// direct child and is removed with the rows at the next rebuild.
QLabel* Sidebar::addHeader(QVBoxLayout* layout, const QString& text) {
    auto* label = new QLabel(text, layout->parentWidget());
    label->setTextFormat(Qt::PlainText);
    label->setFont(TypeScale::caption());
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setContentsMargins(18, 12, 18, 4);
    layout->addWidget(label);
    return label;
}

// Redoes texts and highlights only; stale lists wait for the next refreshNow(). It emits nothing,
// so it can be called in answer to screenRequested without starting a loop.
void Sidebar::setScreen(const Screen& screen) {
    m_screen = screen;
    refreshTexts();
}

// Stores the choice, turns the chevron and rebuilds at once. Without m_listsDirty, refreshNow()
// would leave the band rows as they were.
void Sidebar::setBandsShown(bool on) {
    m_showBands = on;
    PreferenceStore::shared().setBool(kShowBandsKey, on);
    static_cast<BandsHeader*>(m_bandsHeader)->setOpen(on);
    m_listsDirty = true;
    refreshNow();
}

void Sidebar::scheduleRefresh() {
    m_refresh->request();
}

void Sidebar::refreshNow() {
    // This run does what a request still waiting would do, so that one is dropped.
    m_refresh->cancel();
    if (m_listsDirty) {
        // The lists come first because refreshTexts() sets the highlight of the band rows, and new
        // ones need it too.
        rebuildLists();
    }
    refreshTexts();
}

void Sidebar::rebuildLists() {
    m_listsDirty = false;
    for (QWidget* box : {m_bandsBox, m_savedBox}) {
        // findChildren() returns a list of its own, so deleting inside the loop does not disturb
        // it. Only direct children are taken: a widget nested in a row goes with that row and
        // would otherwise be deleted twice.
        for (QWidget* child : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            delete child;
        }
    }
    if (m_showBands) {
        for (const ListenPreset& preset : Presets::all()) {
            auto* row = new SidebarRow(preset.symbol, preset.name, m_bandsBox);
            row->setSubtitle(preset.subtitle);
            // refreshTexts() reads this back to find the row of the tuned preset.
            row->setProperty("presetID", preset.id);
            const QString id = preset.id;
            connect(row, &QAbstractButton::clicked, this, [this, id] {
                Q_EMIT screenRequested(Screen::of(Screen::Kind::listen));
                // The preset is looked up by id at the click, so the handler holds no pointer into
                // the list. With an unknown id or no radio, the listen screen is still requested
                // but nothing is tuned.
                if (const ListenPreset* chosen = Presets::byID(id); chosen && m_context.radio) {
                    m_context.radio->choose(*chosen);
                }
            });
            m_bandsBox->layout()->addWidget(row);
            // A child added to a parent that is already visible stays hidden until it is shown.
            row->show();
        }
    }
    m_bandsBox->setVisible(m_showBands);

    const QList<Bookmark> items =
        m_context.bookmarks ? m_context.bookmarks->items() : QList<Bookmark>();
    // The heading is in the same box, so it disappears too when nothing is saved.
    m_savedBox->setVisible(!items.isEmpty());
    if (!items.isEmpty()) {
        addHeader(static_cast<QVBoxLayout*>(m_savedBox->layout()), QStringLiteral("Saved"));
    }
    for (const Bookmark& bookmark : items) {
        auto* row = new BookmarkRow(bookmark, m_context.bookmarks, m_savedBox);
        // The bookmark is captured by value, because `items` is gone when the click comes.
        connect(row, &QAbstractButton::clicked, this, [this, bookmark] {
            Q_EMIT screenRequested(Screen::of(Screen::Kind::listen));
            RadioEngine* radio = m_context.radio;
            if (!radio) {
                return;
            }
            radio->setMode(bookmark.mode);
            radio->setBandwidth(bookmark.bandwidth);
            radio->setFrequency(bookmark.frequency);
            // The tuning is set by now; an engine that is already listening is only retuned,
            // without another listen().
            if (radio->activity() != Activity::listening) {
                radio->listen();
            }
        });
        m_savedBox->layout()->addWidget(row);
        row->show();
    }
}

// Works out each screen row's subtitle, highlight and live mark from the present state, then
// updates the station and band highlights. A missing source counts as empty: no radio means idle
// with no signals or aircraft, and no log means no channels.
void Sidebar::refreshTexts() {
    using Kind = Screen::Kind;
    RadioEngine* radio = m_context.radio;
    const Activity activity = radio ? radio->activity() : Activity::idle;
    for (const auto& [kind, row] : m_screenRows) {
        QString text;
        QString compact;
        switch (kind) {
            case Kind::home:
                text = m_context.activityLog
                           ? SidebarText::nearYou(m_context.activityLog->channels(),
                                                  m_context.activityLog->stations().size())
                           : SidebarText::nearYou({}, 0);
                break;
            case Kind::listen:
                // Without a radio both texts stay empty. This is the one row with a compact form;
                // the others pass an empty one.
                if (radio) {
                    const bool sound = !radio->audioFailure().has_value();
                    text = SidebarText::listen(activity, radio->frequency(), radio->mode(), sound);
                    compact = SidebarText::listen(activity, radio->frequency(), radio->mode(),
                                                  sound, SidebarText::Form::compact);
                }
                break;
            case Kind::scanner:
                text = SidebarText::scanner(
                    activity, radio ? radio->scanSignals() : std::vector<ActiveSignal>());
                break;
            case Kind::aircraft:
                text = SidebarText::aircraft(activity, radio ? radio->aircraft().size() : 0);
                break;
            case Kind::activity:
                text = SidebarText::activity(m_context.activityLog
                                                 ? m_context.activityLog->channels()
                                                 : std::map<double, ChannelActivity>());
                break;
            case Kind::transmitters:
                text = SidebarText::transmitters(
                    m_context.activityLog ? m_context.activityLog->transmitters().regulars().size()
                                          : 0);
                break;
            case Kind::library:
                text = SidebarText::recordings(
                    radio && radio->recordingAudio(),
                    m_context.library ? m_context.library->items().size() : 0);
                break;
            case Kind::map:
                text = m_context.share ? SidebarText::spectrumMap(m_context.share->enabled(),
                                                                  m_context.share->grid())
                                       : SidebarText::spectrumMap(false, QString());
                break;
            case Kind::station:
                // Neither table makes a row of this kind; the case only completes the switch.
                break;
        }
        row->setSubtitle(text, compact);
        // While a station is shown no row here matches, and m_stations below is given the screen
        // instead.
        row->setHighlighted(m_screen == Screen::of(kind));
        row->setLive(sidebarRowLive(kind, activity));
    }
    m_stations->setScreen(m_screen);
    const ListenPreset* tuned = radio ? radio->preset() : nullptr;
    for (auto* row : m_bandsBox->findChildren<SidebarRow*>(Qt::FindDirectChildrenOnly)) {
        // A band lights up only on the listen screen: with a preset tuned and the map shown, no
        // band is highlighted. Without a radio or a preset `tuned` is null, and none is either.
        row->setHighlighted(m_screen.kind == Kind::listen && tuned
                            && tuned->id == row->property("presetID").toString());
    }
}

void Sidebar::pointOutBookmark(const QUuid& id, const QString& note) {
    // A bookmark added just now may still wait for the coalesced refresh; running it here makes
    // sure its row exists before the search. An id without a row changes nothing more.
    refreshNow();
    // BookmarkRow declares no Q_OBJECT, so the search goes by a base class's meta-object. The type
    // holds because rebuildLists() puts no other kind of SidebarRow in this box.
    for (auto* row : m_savedBox->findChildren<BookmarkRow*>(Qt::FindDirectChildrenOnly)) {
        if (row->id() != id) {
            continue;
        }
        m_scroll->ensureWidgetVisible(row);
        // One note at a time; a rebuilt list takes it with the row.
        delete m_bookmarkNote.data();
        m_bookmarkNote = new FloatingNote(row);
        m_bookmarkNote->showNote(note);
        return;
    }
}

QString Sidebar::bookmarkNote() const {
    return m_bookmarkNote && m_bookmarkNote->isVisible() ? m_bookmarkNote->text() : QString();
}

std::vector<SidebarRow*> Sidebar::rows() const {
    std::vector<SidebarRow*> list;
    for (SidebarRow* row : findChildren<SidebarRow*>()) {
        // isHidden() tells whether a widget itself is hidden, so this also works before the window
        // is shown, when isVisible() would be false for each row. The parent is checked as well,
        // since a row in a hidden box is not marked hidden itself.
        if (!row->isHidden() && (!row->parentWidget() || !row->parentWidget()->isHidden())) {
            list.push_back(row);
        }
    }
    return list;
}

SidebarRow* Sidebar::screenRow(Screen::Kind kind) const {
    for (const auto& [k, row] : m_screenRows) {
        if (k == kind) {
            return row;
        }
    }
    // Also the answer for Kind::station, which has no row in m_screenRows.
    return nullptr;
}
