// SPDX-License-Identifier: MIT
#include "ui/share/spectrum_map_screen.h"

#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "core/scanner/activity_log.h"
#include "core/share/share_status.h"
#include "core/share/spectrum_export.h"
#include "core/share/spectrum_share_settings.h"
#include "core/share/summary_files.h"
#include "ui/design/audit_frame.h"
#include "ui/design/card.h"
#include "ui/design/coalesced_call.h"
#include "ui/design/empty_state.h"
#include "ui/design/info_button.h"
#include "ui/design/labels.h"
#include "ui/design/layouts.h"
#include "ui/design/scroll.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"
#include "ui/share/file_sheet.h"
#include "ui/share/map_screen_rules.h"
#include "ui/share/share_settings_card.h"
#include "ui/shell/app_context.h"

namespace {

// Lays out the map screen and runs it around one cached summary, m_summary. Change signals from
// the activity log and the share settings go to m_refresh, which merges them into one
// refreshNow(); that rebuilds the summary and hands the results to the header, both cards and an
// open file sheet. showFile() and exportSummary() refresh first, so they work on current data,
// while sendNow() refreshes after the upload call. Without a log or settings, build() stops at a
// placeholder and the card pointers stay null.
constexpr int kMaxColumnWidth = 1180;

const QString kTitle = QStringLiteral("Spectrum map");
const QString kInfo = QStringLiteral(
    "Add what your receiver hears to a shared map of radio activity, region by region. Each "
    "contribution is a small anonymous summary of how busy each channel is through the week. No "
    "recordings, no exact times, no exact location. The combined data is published as an open "
    "research dataset.");

}  // namespace

// Either pointer may be null here; build() checks them. m_env keeps its defaults, where
// chooseSavePath is empty and an export therefore opens the save dialog.
SpectrumMapScreen::SpectrumMapScreen(const AppContext& context, QWidget* parent)
    : QWidget(parent), m_log(context.activityLog), m_share(context.share) {
    build();
}

// Lets the caller supply the clock, the time zone and the save path. now and zone are called
// unchecked on each refresh, so they must be set; chooseSavePath may be empty. The log and the
// settings are kept as pointers and must outlive the screen's use of them.
SpectrumMapScreen::SpectrumMapScreen(ActivityLog& log, SpectrumShareSettings& share,
                                     Environment env, QWidget* parent)
    : QWidget(parent), m_log(&log), m_share(&share), m_env(std::move(env)) {
    build();
}

void SpectrumMapScreen::build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    if (m_log == nullptr || m_share == nullptr) {
        // A build without the activity log or the share settings has nothing to show.
        outer->addWidget(new EmptyState(QStringLiteral("map.fill"), kTitle,
                                        QStringLiteral("Coming soon."), this));
        return;
    }

    auto* page = new QWidget;
    auto* centring = new QHBoxLayout(page);
    centring->setContentsMargins(0, 0, 0, 0);
    auto* columnWidget = new QWidget(page);
    columnWidget->setMaximumWidth(kMaxColumnWidth);
    auto* column = new QVBoxLayout(columnWidget);
    const int pad = static_cast<int>(Space::m);
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(pad);
    column->addWidget(hero());

    auto* split = new SplitColumns(320, 300, 480);
    split->setSplitsHeight(false);
    auto* settingsCard = new Card(Card::kDefaultPadding, false, columnWidget);
    m_settings = new ShareSettingsCard(*m_share, settingsCard);
    settingsCard->setContent(m_settings);
    auto* previewCard = new Card(Card::kDefaultPadding, false, columnWidget);
    m_preview = new SharePreviewCard(previewCard);
    previewCard->setContent(m_preview);
    split->addWidget(settingsCard);
    split->addWidget(previewCard);
    column->addLayout(split);
    column->addStretch(1);
    // The column has all the stretch, so it takes the width up to its maximum, and the side
    // spacers share only what is left. With 1400 pixels, 1400 - 1180 = 220 remain, 110 on each
    // side.
    centring->addStretch(0);
    centring->addWidget(columnWidget, 1);
    centring->addStretch(0);
    outer->addWidget(new Scroll(page, this));

    connect(m_preview, &SharePreviewCard::showFileRequested, this, &SpectrumMapScreen::showFile);
    connect(m_preview, &SharePreviewCard::exportRequested, this, &SpectrumMapScreen::exportSummary);
    connect(m_preview, &SharePreviewCard::sendRequested, this, &SpectrumMapScreen::sendNow);

    // Every published change redraws, once per turn of the event loop however many arrive.
    m_refresh = new CoalescedCall([this] { refreshNow(); }, this);
    // A braced list in a for loop needs elements of one type, so the signals listed must share the
    // same signature. One with other parameters needs its own connect.
    for (auto signal : {&ActivityLog::channelsChanged, &ActivityLog::bandsChanged,
                        &ActivityLog::stationsChanged, &ActivityLog::transmittersChanged}) {
        connect(m_log, signal, m_refresh, &CoalescedCall::request);
    }
    for (auto signal :
         {&SpectrumShareSettings::enabledChanged, &SpectrumShareSettings::gridChanged,
          &SpectrumShareSettings::preciseChanged, &SpectrumShareSettings::antennaChanged,
          &SpectrumShareSettings::excludedBandsChanged, &SpectrumShareSettings::contributorChanged,
          &SpectrumShareSettings::lastUploadChanged, &SpectrumShareSettings::lastErrorChanged,
          &SpectrumShareSettings::uploadingChanged}) {
        connect(m_share, signal, m_refresh, &CoalescedCall::request);
    }
    // Needed because the settings card sets some label colours by hand in refresh(); they would
    // keep the old theme's values otherwise.
    connect(ThemeNotifier::instance(), &ThemeNotifier::changed, this,
            &SpectrumMapScreen::refreshNow);
    refreshNow();
}

// Also creates m_headerState, which refreshNow() uses unchecked, so it has to run before the first
// refresh.
QWidget* SpectrumMapScreen::hero() {
    auto* row = new QWidget(this);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(static_cast<int>(Space::xs));
    h->addWidget(new ThemedLabel(kTitle, TextStyle::title2(), TextRole::Primary, row));
    m_headerState = new ElidedLabel(QString(), TypeScale::callout(), TextRole::Dim, row);
    h->addWidget(m_headerState, 0, Qt::AlignVCenter);
    h->addWidget(new InfoButton(kTitle, kInfo, row), 0, Qt::AlignVCenter);
    h->addStretch(1);
    auditFrame(row, QStringLiteral("fit"), QStringLiteral("header-map"));
    return row;
}

void SpectrumMapScreen::refreshNow() {
    // Both are null when build() stopped at the placeholder. Returning here also protects the uses
    // of m_log and m_share below.
    if (m_settings == nullptr || m_refresh == nullptr) {
        return;
    }
    // This call covers whatever request is pending; left in place, it would rebuild the same
    // summary again on the next turn.
    m_refresh->cancel();
    // Has to come before the cards are filled, since the facts and the file text are both drawn
    // from m_summary.
    m_summary = SpectrumExport::summary(*m_log, m_share->choices(), m_env.now(), m_env.zone());
    m_headerState->setText(MapScreenRules::headerState(m_share->enabled(), m_share->grid()));
    m_settings->refresh(MapScreenRules::chipIds(m_log->bands()));
    m_preview->setFacts(MapScreenRules::facts(m_summary));
    m_preview->setPrecise(m_share->precise());
    // Both conditions count: settings that are ready but have no endpoint still leave the button
    // hidden.
    m_preview->setSendVisible(m_share->ready() && m_share->endpoint().has_value());
    // The outcome of the last export stays until another export replaces it.
    m_preview->setExported(m_exported);
    if (m_fileSheet) {
        m_fileSheet->setText(FileSheet::textOf(SpectrumExport::json(m_summary)));
    }
}

void SpectrumMapScreen::showFile() {
    refreshNow();
    // One sheet at a time: an open one already got the current text from refreshNow() and only
    // needs to come to the front.
    if (m_fileSheet) {
        m_fileSheet->raise();
        return;
    }
    m_fileSheet = new FileSheet(FileSheet::textOf(SpectrumExport::json(m_summary)), this);
    // Closing deletes the sheet, and the QPointer then turns null by itself, so the next click
    // builds a new one.
    m_fileSheet->setAttribute(Qt::WA_DeleteOnClose);
    m_fileSheet->setWindowModality(Qt::WindowModal);
    m_fileSheet->resize(m_fileSheet->sizeHint());
    // open() returns at once, unlike exec(), so later refreshes can go on updating the sheet's
    // text.
    m_fileSheet->open();
}

void SpectrumMapScreen::exportSummary() {
    refreshNow();
    // The summary on screen at the moment of the click is the one written, even if the log
    // changes while the dialog is open.
    const SpectrumSummary summary = m_summary;
    const QString proposed = SummaryFiles::proposedName(summary);
    // The save dialog runs its own event loop, in which a refresh may replace m_summary. From here
    // on only the local copy is used.
    const std::optional<QString> chosen =
        m_env.chooseSavePath ? m_env.chooseSavePath(proposed) : runSavePanel(proposed);
    // Cancelling writes nothing and leaves an earlier export message in place.
    if (!chosen || chosen->isEmpty()) {
        return;
    }
    const SummaryFiles::Outcome outcome = SummaryFiles::write(summary, *chosen);
    m_exported = SharePreviewCard::Message{outcome.message, !outcome.ok};
    m_preview->setExported(m_exported);
}

void SpectrumMapScreen::sendNow() {
    const SpectrumShareSettings::Check check = m_share->uploadIfDue(*m_log, true);
    // refreshNow() doesn't touch this note, so it stays until the next "Send now".
    m_preview->setSendNote(sendNowText(check));
    refreshNow();
}

std::optional<QString> SpectrumMapScreen::runSavePanel(const QString& proposedName) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // writableLocation() can return an empty string or a folder that doesn't exist yet; the home
    // folder is used then.
    if (folder.isEmpty() || !QDir(folder).exists()) {
        folder = QDir::homePath();
    }
    QFileDialog dialog(window(), QStringLiteral("Export for research"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("JSON (*.json)"));
    // Added when the typed name has no suffix: "summary" becomes "summary.json".
    dialog.setDefaultSuffix(QStringLiteral("json"));
    dialog.setDirectory(folder);
    dialog.selectFile(proposedName);
    // Qt's own dialog, so the explanation can stand in it.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The layout exists only for Qt's own dialog, so the option above must be set first. If it
    // isn't a grid, the cast gives null and the dialog runs without the explanation.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        auto* message = new QLabel(
            QStringLiteral("A JSON summary and a CSV table next to it, for the research dataset."),
            &dialog);
        message->setTextFormat(Qt::PlainText);
        // Rows count from 0, so rowCount() is the first free one: with rows 0 to 3 the label goes
        // into row 4, across all columns.
        grid->addWidget(message, grid->rowCount(), 0, 1, grid->columnCount());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}
