// SPDX-License-Identifier: MIT
#include "ui/share/share_settings_card.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "core/share/maidenhead.h"
#include "core/share/share_status.h"
#include "core/share/spectrum_share_settings.h"
#include "ui/design/buttons.h"
#include "ui/design/dock_controls.h"
#include "ui/design/labels.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"
#include "ui/share/map_screen_rules.h"
#include "ui/share/share_band_chips.h"
#include "ui/share/share_tone.h"

namespace {

// Builds the settings card once, section by section, and keeps its controls in step with the share
// settings it holds by reference. An edit goes from the control's signal straight to a setter on
// m_share; after construction, values come back through refresh(), which the map screen calls with
// the band ids. Because refresh() writes to the same controls that report edits, it must not look
// like user input: the switches are blocked while they are set, and the text fields listen to
// textEdited, which setText() doesn't emit. The status line, the chips and the contributor number
// are empty until refresh() has run once.
QVBoxLayout* column(QWidget* widget, double spacing) {
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(static_cast<int>(spacing));
    return layout;
}

ThemedLabel* wrapping(const QString& text, const QFont& font, TextRole role, QWidget* parent) {
    auto* label = new ThemedLabel(text, font, role, parent);
    label->setWordWrap(true);
    return label;
}

// A hairline across the card in the stroke colour.
class Divider : public QWidget {
public:
    // One pixel high; the width comes from the layout.
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    // The theme is looked up on each paint, so a repaint after a theme swap picks up the new
    // stroke colour.
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), themeFor(this).stroke);
    }
};

// QLineEdit::setText() moves the cursor to the end and drops the undo history. Without the
// comparison, inserting the 9 into "JF6fc" would store "JF96fc", and the refresh that follows
// would throw the caret from the middle to the end of the field.
void setTextIfChanged(QLineEdit* field, const QString& text) {
    if (field->text() != text) {
        field->setText(text);
    }
}

}  // namespace

// The settings must outlive the card, as only a reference is kept. The section builders create the
// member controls, so they all have to run before refresh(), which uses those pointers unchecked.
ShareSettingsCard::ShareSettingsCard(SpectrumShareSettings& share, QWidget* parent)
    : QWidget(parent), m_share(share) {
    auto* layout = column(this, Space::m);
    layout->addWidget(switchRow());
    layout->addWidget(gridSection());
    layout->addWidget(antennaSection());
    layout->addWidget(bandsSection());
    layout->addWidget(new Divider(this));
    layout->addWidget(contributorRow());
    // Takes up spare height, so the sections stay packed at the top when the card is taller than
    // its content.
    layout->addStretch(1);
}

QWidget* ShareSettingsCard::switchRow() {
    auto* row = new QWidget(this);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto* texts = new QWidget(row);
    auto* v = column(texts, 2);
    v->addWidget(new ThemedLabel(QStringLiteral("Contribute to the map"), TypeScale::headline(),
                                 TextRole::Primary, texts));
    m_status = new QLabel(texts);
    // Stops QLabel from guessing the format, so markup characters in a status text show as typed.
    m_status->setTextFormat(Qt::PlainText);
    m_status->setFont(TypeScale::caption());
    m_status->setWordWrap(true);
    v->addWidget(m_status);
    h->addWidget(texts, 1);
    m_enabled = new DockSwitch(m_share.enabled(), row);
    m_enabled->setAccessibleName(QStringLiteral("Contribute to the map"));
    // Connected after the switch got its starting value, so building the card writes nothing to
    // the settings.
    connect(m_enabled, &DockSwitch::toggled, this, [this](bool on) { m_share.setEnabled(on); });
    h->addWidget(m_enabled, 0, Qt::AlignVCenter);
    return row;
}

QWidget* ShareSettingsCard::gridSection() {
    auto* section = new QWidget(this);
    auto* v = column(section, Space::xs);
    v->addWidget(new MicroLabel(QStringLiteral("Your area (grid square)"), section));

    auto* row = new QHBoxLayout;
    row->setSpacing(static_cast<int>(Space::xs));
    m_grid = new QLineEdit(m_share.grid(), section);
    m_grid->setPlaceholderText(QStringLiteral("e.g. JF96fc"));
    m_grid->setFixedWidth(120);
    m_grid->setAccessibleName(QStringLiteral("Your area (grid square)"));
    // Each keystroke is passed on, so half-typed squares reach the settings too. textEdited is
    // emitted for user input only; with textChanged, the write-back in refresh() would call
    // setGrid() again.
    connect(m_grid, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_share.setGrid(text); });
    // Return tidies a valid square into its canonical form; anything else stays as typed.
    connect(m_grid, &QLineEdit::returnPressed, this, [this] {
        // Reads the stored square, not the field. The field itself isn't touched here: the
        // canonical form comes back through the settings' change signal and refresh().
        if (const auto square = Maidenhead::normalise(m_share.grid())) {
            m_share.setGrid(*square);
        }
    });
    row->addWidget(m_grid);
    // Symbol and colour are only a start; refresh() chooses both from the validity of the square.
    m_gridIcon = new SymbolView(QStringLiteral("checkmark.circle.fill"), 13, QSizeF(18, 18),
                                TextRole::Accent, IconWeight::Regular, section);
    row->addWidget(m_gridIcon);
    row->addStretch(1);
    v->addLayout(row);

    v->addWidget(wrapping(
        QStringLiteral("A Maidenhead locator, the square radio amateurs use. Six characters, such "
                       "as JF96fc in Cape Town, place you to about 5 km. Look yours up on any "
                       "\"grid square\" site. Four characters still work, but only show your "
                       "region."),
        TypeScale::caption(), TextRole::Dim, section));

    auto* precise = new QHBoxLayout;
    precise->setContentsMargins(0, static_cast<int>(Space::xs), 0, 0);
    auto* texts = new QWidget(section);
    auto* tv = column(texts, 2);
    tv->addWidget(new ThemedLabel(QStringLiteral("Share it to about 1 km"), TypeScale::body(),
                                  TextRole::Primary, texts));
    tv->addWidget(wrapping(
        QStringLiteral("Off: the map gets your area to about 5 km. On: to about 1 km (an "
                       "8-character square), enough to pick out a street or a building. Turn it "
                       "on only if that's fine, for example for a receiver on a hill, at a club "
                       "or at work."),
        TypeScale::caption(), TextRole::Dim, texts));
    precise->addWidget(texts, 1);
    m_precise = new DockSwitch(m_share.precise(), section);
    m_precise->setAccessibleName(QStringLiteral("Share it to about 1 km"));
    connect(m_precise, &DockSwitch::toggled, this, [this](bool on) { m_share.setPrecise(on); });
    precise->addWidget(m_precise, 0, Qt::AlignTop);
    v->addLayout(precise);

    // The precision switch can be turned on whatever the length of the square. This hint is what
    // tells the user that characters are missing, and refresh() decides when it shows.
    m_hint = new QLabel(QStringLiteral("Add the last two characters of your square (8 in all) to "
                                       "share it to about 1 km."),
                        section);
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setFont(TypeScale::caption());
    m_hint->setWordWrap(true);
    v->addWidget(m_hint);
    return section;
}

QWidget* ShareSettingsCard::antennaSection() {
    auto* section = new QWidget(this);
    auto* v = column(section, Space::xs);
    v->addWidget(new MicroLabel(QStringLiteral("Antenna (optional)"), section));
    m_antenna = new QLineEdit(m_share.antenna(), section);
    m_antenna->setPlaceholderText(QStringLiteral("e.g. telescopic, indoors by a window"));
    m_antenna->setAccessibleName(QStringLiteral("Antenna (optional)"));
    connect(m_antenna, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_share.setAntenna(text); });
    v->addWidget(m_antenna);
    v->addWidget(wrapping(QStringLiteral("Helps compare contributions: a roof antenna hears far "
                                         "more than an indoor one."),
                          TypeScale::caption(), TextRole::Dim, section));
    return section;
}

QWidget* ShareSettingsCard::bandsSection() {
    auto* section = new QWidget(this);
    auto* v = column(section, Space::xs);
    v->addWidget(new MicroLabel(QStringLiteral("Bands to share"), section));
    m_chips = new ShareBandChips(section);
    // The signal carries the bands to leave out, the inverse of the "Bands to share" heading, and
    // the set is handed on as it is.
    connect(m_chips, &ShareBandChips::excludedEdited, this,
            [this](const std::set<QString>& excluded) { m_share.setExcludedBands(excluded); });
    v->addWidget(m_chips);
    return section;
}

QWidget* ShareSettingsCard::contributorRow() {
    auto* row = new QWidget(this);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(static_cast<int>(Space::xs));
    auto* texts = new QWidget(row);
    auto* v = column(texts, 1);
    v->addWidget(new MicroLabel(QStringLiteral("Contributor number"), texts));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    m_contributor = new ThemedLabel(QString(), mono, TextRole::Dim, texts);
    v->addWidget(m_contributor);
    h->addWidget(texts);
    h->addStretch(1);
    auto* reset = new PillButton(QStringLiteral("New number"),
                                 QStringLiteral("arrow.triangle.2.circlepath"), row);
    reset->setToolTip(QStringLiteral("Start fresh: later uploads can't be linked to earlier ones"));
    // Nothing is updated here: the new number reaches the label through contributorChanged, which
    // makes the screen refresh this card.
    connect(reset, &PillButton::clicked, this, [this] { m_share.resetContributor(); });
    h->addWidget(reset);
    return row;
}

// Copies from the settings to the controls and writes nothing back, so it can run as often as
// needed. It also has to run after a theme swap, because the status, icon and hint colours are
// taken from the theme here and stay fixed until the next call.
void ShareSettingsCard::refresh(const std::vector<QString>& chipIds) {
    const Theme& theme = themeFor(this);
    const ShareStatus status = shareStatus(ShareState::of(m_share));
    m_status->setText(status.text);
    setTextColor(m_status, toneColor(theme, status.tone));
    {
        // Keeps a programmatic change from arriving at the toggled handler, which would write it
        // back through setEnabled(). The braces lift the block as soon as the value is set.
        const QSignalBlocker block(m_enabled);
        m_enabled->setChecked(m_share.enabled());
    }
    // It can always be switched off, and on only with a valid square.
    m_enabled->setEnabled(m_share.enabled() || m_share.gridValid());

    setTextIfChanged(m_grid, m_share.grid());
    const bool valid = m_share.gridValid();
    // An empty field shows no icon at all, so the amber warning is kept for text that isn't a
    // valid square.
    m_gridIcon->setVisible(!m_share.grid().isEmpty());
    m_gridIcon->setSymbol(valid ? QStringLiteral("checkmark.circle.fill")
                                : QStringLiteral("exclamationmark.circle.fill"));
    m_gridIcon->setColor(valid ? theme.teal : theme.amber);
    {
        const QSignalBlocker block(m_precise);
        m_precise->setChecked(m_share.precise());
    }
    m_hint->setVisible(showsPrecisionHint(m_share.grid(), m_share.precise(), valid));
    setTextColor(m_hint, theme.amber);

    setTextIfChanged(m_antenna, m_share.antenna());
    m_chips->setBands(chipIds, m_share.excludedBands());
    m_contributor->setText(MapScreenRules::contributorText(m_share.contributor()));
}
