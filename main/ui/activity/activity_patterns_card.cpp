// SPDX-License-Identifier: MIT
#include "ui/activity/activity_patterns_card.h"

#include <algorithm>

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/activity/activity_day_timeline.h"
#include "ui/activity/activity_heat_legend.h"
#include "ui/activity/activity_rules.h"
#include "ui/activity/activity_week_heatmap.h"
#include "ui/design/buttons.h"
#include "ui/design/design_geometry.h"
#include "ui/design/empty_state.h"
#include "ui/design/labels.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"

namespace {

// A hairline in the separator colour.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter p(this);
        p.fillRect(rect(), themeFor(this).stroke);
    }
};

}  // namespace

ActivityPatternsCard::ActivityPatternsCard(WallClock clock, QTimeZone zone, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Space::m);

    auto* titleBlock = new QVBoxLayout;
    titleBlock->setSpacing(2);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(Space::xs);
    m_title = new ThemedLabel(QStringLiteral("Busiest times"), TypeScale::headline(),
                              TextRole::Primary, this);
    titleRow->addWidget(m_title);
    m_scope = new ThemedLabel(QString(), TypeScale::callout(), TextRole::Primary, this);
    // Its width must not hold the card open: the card would then never be narrower than the
    // row, and the scope never move to its own line.
    m_scope->setMinimumWidth(1);
    titleRow->addWidget(m_scope);
    titleRow->addStretch(1);
    m_wholeBand = new PillButton(QStringLiteral("Whole band"), QStringLiteral("xmark"), this);
    connect(m_wholeBand, &QAbstractButton::clicked, this, &ActivityPatternsCard::wholeBandClicked);
    titleRow->addWidget(m_wholeBand);
    titleBlock->addLayout(titleRow);
    // Where the title, the scope and the pill do not fit on one line, the scope takes a line of
    // its own under the title.
    m_scopeBelow = new ThemedLabel(QString(), TypeScale::callout(), TextRole::Primary, this);
    m_scopeBelow->hide();
    titleBlock->addWidget(m_scopeBelow);
    layout->addLayout(titleBlock);

    m_empty = new EmptyState(
        QStringLiteral("calendar.badge.clock"), QStringLiteral("No history yet"),
        QStringLiteral("Run the scanner for a while. Each hour you scan fills in a square on this "
                       "week."),
        this);
    // The placeholder fills the card and stands 160 tall where the card has room. Stacked in a
    // short window the card gets half the height, less than that and the title row need; there
    // the placeholder takes what its symbol, title and two lines of text need (the text is at
    // most 300 wide, so it never wraps further), and shows whole instead of scrolling out of
    // view.
    if (const int need =
            m_empty->heightForWidth(static_cast<int>(EmptyStateGeometry::kTextMaxWidth));
        need > 0) {
        m_empty->setMinimumHeight(std::min(need, static_cast<int>(EmptyStateGeometry::kMinHeight)));
    }
    layout->addWidget(m_empty, 1);

    m_data = new QWidget(this);
    auto* data = new QVBoxLayout(m_data);
    data->setContentsMargins(0, 0, 0, 0);
    data->setSpacing(Space::m);
    m_sentence = new ThemedLabel(QString(), TypeScale::body(), TextRole::Primary, m_data);
    m_sentence->setWordWrap(true);
    data->addWidget(m_sentence);
    m_heatmap = new WeekHeatmap(m_data);
    m_heatmap->setClock(clock, zone);
    m_heatmap->setMinimumHeight(172);
    m_heatmap->setMaximumHeight(298);
    m_heatmap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    data->addWidget(m_heatmap, 1);
    m_legend = new HeatLegend(QColor(), m_data);
    data->addWidget(m_legend);
    data->addWidget(new Divider(m_data));
    auto* last24 = new QVBoxLayout;
    last24->setSpacing(Space::xs);
    auto* captionRow = new QHBoxLayout;
    captionRow->addWidget(new MicroLabel(QStringLiteral("Last 24 hours"), m_data));
    captionRow->addStretch(1);
    m_caption = new ThemedLabel(QString(), TypeScale::caption(), TextRole::Faint, m_data);
    captionRow->addWidget(m_caption);
    last24->addLayout(captionRow);
    m_timeline = new DayTimeline(m_data);
    m_timeline->setClock(clock, zone);
    last24->addWidget(m_timeline);
    data->addLayout(last24);
    data->addStretch(0);
    layout->addWidget(m_data, 1);
}

void ActivityPatternsCard::setContent(Content content) {
    for (ThemedLabel* scope : {m_scope, m_scopeBelow}) {
        scope->setText(content.scopeTitle);
        QPalette pal = scope->palette();
        pal.setColor(QPalette::WindowText, content.scopeColor);
        scope->setPalette(pal);
    }
    m_wholeBand->setVisible(content.showWholeBand);
    placeScope();

    const bool hasData = coveredHours(content.profile) > 0;
    m_empty->setVisible(!hasData);
    m_data->setVisible(hasData);
    if (!hasData) {
        return;
    }
    m_sentence->setText(patternsSentence(content.profile));
    m_heatmap->setProfile(std::move(content.profile), content.scopeColor);
    m_legend->setColor(content.scopeColor);
    m_caption->setText(last24Caption(content.last24, content.stations));
    std::vector<Transmission> drawn = std::move(content.last24);
    drawn.insert(drawn.end(), content.stationsOnAir.begin(), content.stationsOnAir.end());
    m_timeline->setTransmissions(std::move(drawn), content.scopeColor);
}

void ActivityPatternsCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeScope();
}

void ActivityPatternsCard::placeScope() {
    int row = m_title->sizeHint().width() + Space::xs + m_scope->sizeHint().width();
    if (!m_wholeBand->isHidden()) {
        row += Space::xs + m_wholeBand->sizeHint().width();
    }
    const bool below = row > width();
    if (m_scopeBelow->isHidden() == below) {
        m_scope->setVisible(!below);
        m_scopeBelow->setVisible(below);
    }
}

QString ActivityPatternsCard::sentence() const {
    return m_sentence->text();
}

QString ActivityPatternsCard::caption() const {
    return m_caption->text();
}

bool ActivityPatternsCard::showsEmptyState() const {
    return !m_empty->isHidden();
}
