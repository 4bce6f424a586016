// SPDX-License-Identifier: MIT
#include "ui/settings/settings_sheet.h"

#include <algorithm>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include "core/diagnostics/crash_reporter.h"
#include "core/diagnostics/settings_rules.h"
#include "core/engine/radio_engine.h"
#include "core/platform/app_paths.h"
#include "core/platform/preference_store.h"
#include "msi2500.h"
#include "ui/design/card.h"
#include "ui/design/folder_opener.h"
#include "ui/design/labels.h"
#include "ui/design/sheet_placement.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"
#include "ui/settings/settings_sheet_rules.h"
#include "ui/settings/stepper.h"

namespace {

// The amber dot that marks the receiver's own tones in the spectrum, as a legend.
class AmberDot : public QWidget {
public:
    explicit AmberDot(QWidget* parent) : QWidget(parent) { setFixedSize(6, 6); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(themeFor(this).amber);
        p.drawEllipse(QRectF(rect()));
    }
};

// A card whose content is a leading-aligned column; returns the column.
QVBoxLayout* cardColumn(QWidget* parent, QWidget*& card, double spacing) {
    // Hands back two things: the card through the reference parameter, for placing in the sheet
    // and as parent of the contents, and the column as the result, for filling.
    auto* c = new Card(Card::kDefaultPadding, false, parent);
    auto* content = new QWidget(c);
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(static_cast<int>(spacing));
    c->setContent(content);
    card = c;
    return v;
}

// These notes wrap, so a new text can change how many lines they take; a caller that changes one
// later has to call fitHeight() again.
ThemedLabel* note(const QString& text, QWidget* parent) {
    auto* label = new ThemedLabel(text, TypeScale::caption(), TextRole::Dim, parent);
    label->setWordWrap(true);
    return label;
}

}  // namespace

SettingsSheet::SettingsSheet(RadioEngine& radio, Environment env, QWidget* parent)
    : QDialog(parent), m_radio(radio), m_env(std::move(env)) {
    setWindowTitle(QStringLiteral("Settings"));
    setFixedWidth(kWidth);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    const int pad = static_cast<int>(Space::l);
    // The cards scroll inside the sheet when its window is lower than they are (the smallest
    // window); the footer with Done stays in view under them.
    m_body = new QWidget;
    auto* v = new QVBoxLayout(m_body);
    v->setContentsMargins(pad, pad, pad, 0);
    v->setSpacing(static_cast<int>(Space::m));
    v->addWidget(
        new ThemedLabel(QStringLiteral("Settings"), TypeScale::title(), TextRole::Primary, this));
    v->addWidget(correctionCard());
    v->addWidget(displayCard());
    v->addWidget(crashCard());
    v->addWidget(listeningCard());
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The body follows the width of the viewport, which makes its texts wrap instead of running
    // out of sight; with that, no horizontal bar is needed.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setBackgroundRole(QPalette::Window);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setWidget(m_body);
    // Has to come after setWidget(), which turns the automatic background fill of its widget on.
    // With both fills off, the sheet's own background shows between the cards.
    m_body->setAutoFillBackground(false);
    // The scroll area takes all the spare height and the footer keeps its own, so a low window
    // shortens the cards' view and not the footer.
    outer->addWidget(m_scroll, 1);
    m_footerBox = new QWidget(this);
    auto* bottom = new QVBoxLayout(m_footerBox);
    bottom->setContentsMargins(pad, static_cast<int>(Space::m), pad, pad);
    bottom->addWidget(footer());
    outer->addWidget(m_footerBox);
    sheetScrollsInside(this);
    // Last, since sizeHint() measures the finished body and footer.
    fitHeight();
}

QSize SettingsSheet::sizeHint() const {
    // The wrapping texts decide the height at the sheet's fixed width. The cards are measured as
    // wide as they are beside a scroll bar: measured wider, they would need the bar again once
    // the sheet had grown to their height.
    const auto heightOf = [](const QWidget* part, int width) {
        // A part without wrapping texts has no height for a width and would answer -1, so its
        // plain size hint is used instead.
        return part->hasHeightForWidth() ? part->heightForWidth(width) : part->sizeHint().height();
    };
    // The width is taken from the bar's size hint, so it is known even while the bar is hidden.
    // With a bar 14 wide, the cards are measured at kWidth - 14 and the footer, which does not
    // scroll, at the full kWidth.
    const int bar = m_scroll->verticalScrollBar()->sizeHint().width();
    return {kWidth, heightOf(m_body, kWidth - bar) + heightOf(m_footerBox, kWidth)};
}

QWidget* SettingsSheet::correctionCard() {
    QWidget* card = nullptr;
    QVBoxLayout* v = cardColumn(this, card, Space::s);
    v->addWidget(new MicroLabel(QStringLiteral("Frequency accuracy"), card));

    auto* row = new QHBoxLayout;
    row->setSpacing(static_cast<int>(Space::xs));
    row->addWidget(
        new ThemedLabel(QStringLiteral("Correction"), TypeScale::body(), TextRole::Primary, card));
    // Remembers the value the field was last filled from. The ppmChanged handler below compares
    // with it to tell a real change from a signal that repeats the same value.
    m_shownPpm = m_radio.ppm();
    m_ppmField = new QLineEdit(SettingsRules::correctionText(m_shownPpm), card);
    m_ppmField->setPlaceholderText(QStringLiteral("0"));
    m_ppmField->setFixedWidth(70);
    m_ppmField->setAccessibleName(QStringLiteral("Correction"));
    // Return commits here and keeps the sheet open; the dialog never sees it as "Done".
    m_ppmField->installEventFilter(this);
    row->addWidget(m_ppmField);
    row->addWidget(
        new ThemedLabel(QStringLiteral("ppm"), TypeScale::callout(), TextRole::Dim, card));
    m_stepper = new Stepper(QStringLiteral("Correction"), card);
    connect(m_stepper, &Stepper::stepped, this, [this](int direction) {
        // Steps from the engine's value, not from the text in the field. A number typed but not
        // committed is therefore not the base of the step, and it is replaced once the engine
        // reports its new value.
        m_radio.setPpm(SettingsSheetRules::steppedCorrection(m_radio.ppm(), direction));
    });
    row->addWidget(m_stepper);
    row->addStretch(1);
    v->addLayout(row);

    m_calibration = note(SettingsRules::calibrationText(m_radio.lastCalibration()), card);
    v->addWidget(m_calibration);

    // The field follows the engine's value whenever that really changes (the stepper, a commit,
    // an automatic measurement); a typed value equal to the current one stays as typed.
    connect(&m_radio, &RadioEngine::ppmChanged, this, [this] {
        if (m_radio.ppm() != m_shownPpm) {
            m_shownPpm = m_radio.ppm();
            m_ppmField->setText(SettingsRules::correctionText(m_shownPpm));
        }
    });
    connect(&m_radio, &RadioEngine::lastCalibrationChanged, this, [this] {
        m_calibration->setText(SettingsRules::calibrationText(m_radio.lastCalibration()));
        // The new text may wrap to more or fewer lines than the old one, so the sheet is measured
        // again.
        fitHeight();
    });
    return card;
}

QWidget* SettingsSheet::displayCard() {
    QWidget* card = nullptr;
    QVBoxLayout* v = cardColumn(this, card, Space::s);
    v->addWidget(new MicroLabel(QStringLiteral("Display"), card));

    auto* row = new QHBoxLayout;
    row->setSpacing(static_cast<int>(Space::xs));
    row->addWidget(new ThemedLabel(QStringLiteral("Spectrum smoothing"), TypeScale::body(),
                                   TextRole::Primary, card));
    m_smoothing = new QSlider(Qt::Horizontal, card);
    // The slider works in whole ticks; the rules convert between a tick and the engine's averaging
    // factor in both directions.
    m_smoothing->setRange(0, SettingsSheetRules::kSmoothingTicks);
    // Set before valueChanged is connected, so opening the sheet does not write a factor back to
    // the engine.
    m_smoothing->setValue(SettingsSheetRules::smoothingTick(m_radio.spectrumAveraging()));
    m_smoothing->setAccessibleName(QStringLiteral("Spectrum smoothing"));
    QPalette palette = m_smoothing->palette();
    palette.setColor(QPalette::Highlight, themeFor(this).teal);
    m_smoothing->setPalette(palette);
    connect(m_smoothing, &QSlider::valueChanged, this, [this](int tick) {
        m_radio.setSpectrumAveraging(SettingsSheetRules::smoothingFactor(tick));
    });
    connect(&m_radio, &RadioEngine::spectrumAveragingChanged, this, [this] {
        // Without the block, moving the slider to follow the engine would emit valueChanged and
        // send the tick's factor back. A factor lying between two ticks would then be replaced by
        // the nearest one the slider can show.
        const QSignalBlocker block(m_smoothing);
        m_smoothing->setValue(SettingsSheetRules::smoothingTick(m_radio.spectrumAveraging()));
    });
    row->addWidget(m_smoothing, 1);
    v->addLayout(row);

    auto* legend = new QHBoxLayout;
    legend->setSpacing(static_cast<int>(Space::xs));
    legend->addWidget(new AmberDot(card), 0, Qt::AlignVCenter);
    legend->addWidget(note(QStringLiteral("Amber dots mark the receiver's own internal tones "
                                          "(every 24 MHz). They aren't real signals."),
                           card),
                      1);
    v->addLayout(legend);
    return card;
}

QWidget* SettingsSheet::crashCard() {
    QWidget* card = nullptr;
    QVBoxLayout* v = cardColumn(this, card, Space::xs);
    v->addWidget(new MicroLabel(QStringLiteral("Crash reports"), card));
    // A build without a crash server never sends anything: a switch for sending would store a
    // choice that changes nothing.
    const bool canSend = m_env.crashEndpoint.has_value();
    if (canSend) {
        m_crashToggle = new QCheckBox(QStringLiteral("Send crash reports automatically"), card);
        m_crashToggle->setFont(TypeScale::body());
        // Read from the store before toggled is connected, so showing the stored choice does not
        // store it again.
        m_crashToggle->setChecked(CrashReporter::alwaysSend(store()));
        connect(m_crashToggle, &QCheckBox::toggled, this,
                [this](bool on) { CrashReporter::setAlwaysSend(store(), on); });
        v->addWidget(m_crashToggle);
    }

    auto* row = new QHBoxLayout;
    // The text depends on whether reports can be sent, as the checkbox does; both use the same
    // flag so that they cannot disagree.
    m_crashNote = note(SettingsSheetRules::crashNote(canSend), card);
    row->addWidget(m_crashNote, 1);
    m_showReports = new QPushButton(QStringLiteral("Show Reports"), card);
    // Keeps Return for Done even when this button has the focus.
    m_showReports->setAutoDefault(false);
    connect(m_showReports, &QPushButton::clicked, this, &SettingsSheet::showReports);
    row->addWidget(m_showReports, 0, Qt::AlignVCenter);
    v->addLayout(row);
    return card;
}

QWidget* SettingsSheet::listeningCard() {
    QWidget* card = nullptr;
    // This card is fixed text: it follows no signal and keeps no pointer to its widgets.
    QVBoxLayout* v = cardColumn(this, card, Space::xs);
    v->addWidget(new MicroLabel(QStringLiteral("Listening responsibly"), card));
    v->addWidget(note(QStringLiteral("Broadcast, aircraft, marine and amateur radio are fine to "
                                     "listen to. Some services carry private conversations; in "
                                     "South Africa, recording or sharing those is restricted "
                                     "under RICA. Check the rules where you live."),
                      card));
    return card;
}

// Builds the row under the scrolling cards, with the versions of the app and of the receiver
// library on the left and Done on the right.
QWidget* SettingsSheet::footer() {
    auto* row = new QWidget(this);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    m_footer = new ThemedLabel(
        SettingsSheetRules::footerText(AppInfo::version(), QString::fromUtf8(msi_version())),
        TypeScale::caption(), TextRole::Faint, row);
    h->addWidget(m_footer, 0, Qt::AlignVCenter);
    h->addStretch(1);
    m_done = new QPushButton(QStringLiteral("Done"), row);
    m_done->setDefault(true);
    connect(m_done, &QPushButton::clicked, this, [this] {
        // Commits first, so a number typed without pressing Return still counts. Closing the sheet
        // in another way does not come through here and leaves such a number unused.
        commitCorrection();
        accept();
    });
    h->addWidget(m_done);
    return row;
}

void SettingsSheet::commitCorrection() {
    // A text that does not parse gives no value: the engine keeps its correction and the field
    // keeps the text. Done still closes the sheet in that case.
    if (const auto ppm = SettingsRules::parseCorrection(m_ppmField->text())) {
        m_radio.setPpm(*ppm);
    }
}

void SettingsSheet::showReports() {
    const QString folder = CrashReporter::folder();  // made when missing
    // An opener given in the environment replaces the usual one, which gets the sheet as its
    // owner. The test is needed because calling an empty std::function throws.
    if (m_env.openFolder) {
        m_env.openFolder(folder);
    } else {
        openFolderOrSay(this, folder);
    }
}

PreferenceStore& SettingsSheet::store() const {
    // The store in the environment is optional and not owned; without one, the settings go to the
    // shared store.
    return m_env.store ? *m_env.store : PreferenceStore::shared();
}

// Sees the events of the correction field before the field does. Returning true stops the key
// there; otherwise the dialog would get it next and press its default button, closing the sheet.
bool SettingsSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_ppmField && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Qt reports the main key as Return and the one on the number pad as Enter, so both are
        // tested.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            commitCorrection();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Sizes the sheet to its contents within the window that owns it. It runs at the end of
// construction and again when the calibration text changes.
void SettingsSheet::fitHeight() {
    // A window lower than the whole sheet gets a sheet as high as itself (keepSheetCentred keeps
    // it so), and the cards scroll.
    const int whole = sizeHint().height();
    // A sheet lower than kLeastHeight gets its own height as the minimum, so a short one is not
    // stretched.
    setMinimumHeight(std::min(whole, kLeastHeight));
    int height = whole;
    if (const QWidget* owner = parentWidget() != nullptr ? parentWidget()->window() : nullptr) {
        // With contents of 900 and a minimum of 400, an owner 700 high gives min(900, max(400,
        // 700)) = 700, and the cards scroll. An owner only 300 high still gives 400, and without
        // an owner the sheet gets its whole 900.
        height = std::min(height, std::max(minimumHeight(), owner->height()));
    }
    resize(kWidth, height);
}
