// SPDX-License-Identifier: MIT
#include "ui/transmitters/transmitter_detail.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/common/formatters.h"
#include "core/scanner/week_hour.h"
#include "ui/activity/activity_paint.h"
#include "ui/activity/activity_rules.h"
#include "ui/activity/activity_week_heatmap.h"
#include "ui/design/buttons.h"
#include "ui/design/confirmation.h"
#include "ui/design/icons.h"
#include "ui/design/labels.h"
#include "ui/design/paint_util.h"
#include "ui/design/reading_field.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"
#include "ui/transmitters/transmitter_fingerprint.h"
#include "ui/transmitters/transmitter_rules.h"

namespace {

// Builds the pane for one transmitter from copies of its data and keeps it usable while that data
// is refreshed. The constructor creates the widgets once; afterwards the name, the forget question
// and the tile columns change in place. m_shown, m_siblings, m_ago and m_dark record what the pane
// was built from, and shows compares them with newer data so a caller can tell whether a new pane
// is needed. Return in the name field updates that record before the rename signal goes out, and
// isBusy tells when replacing the pane would interrupt the user.
constexpr int kTileMin = 150;

// One stat tile: title, value and detail on a faint rounded panel.
class StatTileView : public QWidget {
public:
    // Creates the three texts and, along the way, measures the widest of them, which placeTiles
    // later uses to choose the number of columns.
    StatTileView(const StatTile& tile, QWidget* parent) : QWidget(parent) {
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(Space::s, Space::s, Space::s, Space::s);
        l->setSpacing(3);
        auto* title = new MicroLabel(tile.title, this);
        l->addWidget(title);
        m_lineWidth = title->sizeHint().width();
        // Each text has one line: the grid gives the tiles the width of the widest. Only a pane
        // narrower than one such tile has a value or detail ("Handheld or vehicle") take two.
        for (auto* text :
             {new ThemedLabel(tile.value, designFont(17, QFont::DemiBold, true), TextRole::Primary,
                              this),
              new ThemedLabel(tile.detail, TypeScale::caption(), TextRole::Dim, this)}) {
            // The advance is fractional, so it is rounded up and given one spare pixel: 119.3
            // becomes 121. A label even slightly too narrow would wrap its last word.
            m_lineWidth = std::max(
                m_lineWidth,
                int(std::ceil(QFontMetricsF(text->font()).horizontalAdvance(text->text()))) + 1);
            text->setWordWrap(true);
            l->addWidget(text);
        }
        // Tiles in one grid row share its height; the stretch keeps the texts of a shorter one at
        // the top.
        l->addStretch(1);
        // Both side margins are added, so the result is a width of the whole tile and compares
        // directly with a column's.
        m_lineWidth += 2 * int(Space::s);
        // The minimum is not the one-line width: a narrow pane may still squeeze the tile, and its
        // texts then wrap.
        setMinimumWidth(kTileMin);
    }

    // The width that sets every text of the tile on one line.
    int oneLineWidth() const { return m_lineWidth; }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter p(this);
        const Theme& theme = themeFor(this);
        paintRoundedPanel(p, rect(), Radius::medium, withOpacity(primaryInk(theme), 0.04),
                          theme.stroke, 1);
    }

private:
    int m_lineWidth = 0;
};

ThemedLabel* note(const QString& text, QWidget* parent) {
    auto* l = new ThemedLabel(text, TypeScale::caption(), TextRole::Faint, parent);
    l->setWordWrap(true);
    return l;
}

}  // namespace

// `siblings` is copied into m_siblings because the parameter itself is moved into the fingerprint
// further down; it must not be read after that. m_ago is worked out once, so the footer and the
// later comparison in shows use the same wording.
TransmitterDetail::TransmitterDetail(const Transmitter& t, std::vector<Transmitter> siblings,
                                     WallClock clock, QTimeZone zone, QWidget* parent)
    : QWidget(parent),
      m_id(t.id),
      m_shown(t),
      m_siblings(siblings),
      m_clock(clock),
      m_ago(agoText(t.lastHeard, clock())),
      m_dark(Theme::current().isDark),
      m_stored(t.name.value_or(QString())) {
    const Theme& theme = Theme::current();
    const QColor band = theme.color(t.presetID);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Space::m);

    // Header: name field and channel, Listen.
    auto* header = new QHBoxLayout;
    header->setSpacing(Space::s);
    auto* names = new QVBoxLayout;
    names->setSpacing(4);
    m_name = new ReadingField(m_stored, this);
    m_name->setFrame(false);
    m_name->setPlaceholderText(QStringLiteral("Transmitter ") + t.tag);
    m_name->setFont(designFont(22, QFont::DemiBold));
    m_name->setToolTip(QStringLiteral("Give it a name, like \"Harbour control\"").toHtmlEscaped());
    m_name->setAccessibleName(QStringLiteral("Name"));
    m_name->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    m_name->installEventFilter(this);
    connect(m_name, &QLineEdit::returnPressed, this, [this] {
        // From here the text counts as stored, so isBusy no longer reports it as an unfinished
        // edit.
        m_stored = m_name->text();
        // What the pane shows of the name follows now: it stays for the renamed transmitter
        // rather than being built again once the field lets go of the focus.
        const bool blank = std::all_of(m_stored.begin(), m_stored.end(), [](QChar c) {
            return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
        });
        // Blank means only tabs and space separators, and an empty text qualifies too, since
        // all_of holds for an empty range. Such a name becomes none, as for an unnamed
        // transmitter; any other text is kept with its outer spaces.
        m_shown.name = blank ? std::nullopt : std::optional<QString>(m_stored);
        // The sibling list can hold this transmitter as well. Without the new name there, shows
        // would find a difference in the list even though m_shown matches.
        for (Transmitter& sibling : m_siblings) {
            if (sibling.id == m_id) {
                sibling.name = m_shown.name;
            }
        }
        // The title is kept for the next forget question, and one that is already open is reworded
        // at once.
        m_title = forgetTransmitterTitle(m_shown);
        if (m_confirm != nullptr) {
            m_confirm->setText(m_title);
        }
        // The field shows the name it keeps from its start, as a new pane would.
        m_name->setCursorPosition(0);
        // Emitted last, so a receiver that calls shows straight away finds the record already
        // updated.
        Q_EMIT renameRequested(m_name->text());
    });
    names->addWidget(m_name);
    auto* channel =
        new ElidedLabel(transmitterChannelLine(t), TypeScale::callout(), TextRole::Primary, this);
    QPalette pal = channel->palette();
    pal.setColor(QPalette::WindowText, band);
    channel->setPalette(pal);
    names->addWidget(channel);
    header->addLayout(names, 1);
    auto* listen = new PillButton(QStringLiteral("Listen"), QStringLiteral("headphones"), this);
    connect(listen, &QAbstractButton::clicked, this, &TransmitterDetail::listenRequested);
    header->addWidget(listen, 0, Qt::AlignTop);
    column->addLayout(header);

    // Stat tiles in as many columns of at least 150 pt as fit. The grid's width follows the pane
    // and never holds it open: columns placed for a wider pane would otherwise keep it that
    // wide after the window narrows, and its right side would be cut off.
    m_tiles = new QWidget(this);
    m_tiles->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_tileLayout = new QGridLayout(m_tiles);
    m_tileLayout->setContentsMargins(0, 0, 0, 0);
    m_tileLayout->setSpacing(Space::s);
    for (const StatTile& tile : statTiles(t)) {
        m_tileWidgets.push_back(new StatTileView(tile, m_tiles));
    }
    // The grid widget's own resizes are watched, as its width decides the columns.
    m_tiles->installEventFilter(this);
    // m_columns is still 0 and placeTiles arrives at one column or more, so this first call always
    // fills the grid.
    placeTiles();
    column->addWidget(m_tiles);

    // When it transmits.
    auto* week = new QVBoxLayout;
    week->setSpacing(Space::xs);
    week->addWidget(new MicroLabel(QStringLiteral("When it transmits"), this));
    auto* map = new WeekHeatmap(this);
    map->setClock(clock, zone);
    WeekProfile seconds;
    seconds.reserve(WeekHour::kCount);
    for (double s : t.onAir) {
        seconds.emplace_back(s);
    }
    map->setProfile(std::move(seconds), band, HeatUnit::seconds);
    map->setFixedHeight(170);
    week->addWidget(map);
    week->addWidget(note(QStringLiteral("Seconds on air per hour of the week. Grey means it wasn't "
                                        "heard then, which may be because the scanner wasn't "
                                        "running."),
                         this));
    column->addLayout(week);

    // A single entry would leave nothing to compare. In that case m_fingerprint stays null, and
    // users of fingerprint() have to allow for it.
    if (siblings.size() >= 2) {
        auto* others = new QVBoxLayout;
        others->setSpacing(Space::xs);
        others->addWidget(new MicroLabel(QStringLiteral("Others on this channel"), this));
        m_fingerprint = new ChannelFingerprint(this);
        m_fingerprint->setTransmitters(std::move(siblings), t.id);
        others->addWidget(m_fingerprint);
        others->addWidget(
            note(QStringLiteral("Each dot is a radio: across is its frequency offset, "
                                "up is its strength. Radios far apart are easy to "
                                "tell apart."),
                 this));
        column->addLayout(others);
    }

    auto* footer = new QHBoxLayout;
    const QDateTime first = toDateTime(t.firstHeard).toLocalTime();
    const QLocale locale;
    footer->addWidget(
        new ElidedLabel(QStringLiteral("First heard ")
                            + locale.toString(first.date(), QStringLiteral("MMM d, yyyy"))
                            + QStringLiteral(", ") + formatShortTime(first.time(), locale)
                            + QStringLiteral(" · last ") + m_ago,
                        TypeScale::caption(), TextRole::Faint, this),
        1);
    auto* forget = new QToolButton(this);
    forget->setAutoRaise(true);
    forget->setIcon(Icons::icon(u"trash", {theme.textDim, std::nullopt, std::nullopt}));
    forget->setToolTip(QStringLiteral("Forget this transmitter"));
    forget->setAccessibleName(QStringLiteral("Forget this transmitter"));
    m_forget = forget;
    m_title = forgetTransmitterTitle(t);
    connect(forget, &QToolButton::clicked, this, &TransmitterDetail::askToForget);
    footer->addWidget(forget);
    column->addLayout(footer);
    column->addStretch(1);
}

// The age is worded again with the present time, so the answer can turn false with unchanged data
// once that wording changes.
bool TransmitterDetail::shows(const Transmitter& t,
                              const std::vector<Transmitter>& siblings) const {
    return t == m_shown && siblings == m_siblings && Theme::current().isDark == m_dark
           && agoText(t.lastHeard, m_clock()) == m_ago;
}

// The member is declared as a plain QLineEdit; the cast holds because the constructor assigns it a
// ReadingField and nothing else replaces it.
QString TransmitterDetail::shownName() const {
    return static_cast<ReadingField*>(m_name)->shownText();
}

// With "Tower" stored and "Tower 2" typed, the pane stays busy after the focus leaves, until
// Return stores the text or Escape restores the old one.
bool TransmitterDetail::isBusy() const {
    return m_confirm != nullptr || m_name->hasFocus() || m_name->text() != m_stored;
}

bool TransmitterDetail::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_name && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Escape restores the last stored name but leaves the focus in the field. Returning true
        // consumes the key, so it does not travel on to the field or its parents.
        m_name->setText(m_stored);
        return true;
    }
    if (watched == m_tiles && event->type() == QEvent::Resize) {
        placeTiles();
    }
    return QWidget::eventFilter(watched, event);
}

// Chooses the column count for the present width and rebuilds the grid only when that count
// changes, which spares most of the work during a window drag.
void TransmitterDetail::placeTiles() {
    const int width = m_tiles->width() > 0 ? m_tiles->width() : 480;
    // Columns of at least 150 points, and as wide as the widest tile's texts on one line.
    int least = kTileMin;
    for (const QWidget* w : m_tileWidgets) {
        least = std::max(least, static_cast<const StatTileView*>(w)->oneLineWidth());
    }
    // n columns need n widths and n - 1 gaps, hence one gap is added to the width before dividing.
    // With a gap of 10, a width of 500 and tiles of 150, 510 / 160 gives 3. A pane too narrow for
    // one tile still gets one column.
    const int columns = std::max(1, (width + int(Space::s)) / (least + int(Space::s)));
    if (columns == m_columns) {
        return;
    }
    m_columns = columns;
    // All tiles leave the layout before the first is put back, so old and new cells never mix.
    // Removing a tile from the layout does not delete it.
    for (QWidget* w : m_tileWidgets) {
        m_tileLayout->removeWidget(w);
    }
    for (size_t i = 0; i < m_tileWidgets.size(); ++i) {
        m_tileLayout->addWidget(m_tileWidgets[i], int(i) / columns, int(i) % columns);
    }
    // columnCount does not shrink when a grid loses columns. Going from 4 to 3, column 3 must drop
    // to stretch 0, or it would go on taking a share of the width while empty.
    for (int c = 0; c < m_tileLayout->columnCount(); ++c) {
        m_tileLayout->setColumnStretch(c, c < columns ? 1 : 0);
    }
}

// Asks before anything is sent out; the pane removes nothing itself, and agreeing only emits
// forgetRequested. While a question is open, further clicks do nothing.
void TransmitterDetail::askToForget() {
    if (m_confirm) {
        return;
    }
    m_confirm = askToConfirm(
        this,
        Confirmation{m_title,
                     QStringLiteral("Its profile is removed. If it transmits again it starts over "
                                    "as a new transmitter."),
                     QStringLiteral("Forget")},
        [this] { Q_EMIT forgetRequested(); }, this);
    // The pointer is cleared when the box is destroyed, not when it is answered. Until then isBusy
    // stays true, and afterwards the question can be asked again.
    connect(m_confirm, &QObject::destroyed, this, [this] { m_confirm = nullptr; });
}
