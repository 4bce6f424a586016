// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>

#include <QPointer>
#include <QString>
#include <QTimeZone>
#include <QWidget>

#include "core/scanner/scan_time.h"
#include "core/share/spectrum_summary.h"
#include "ui/share/file_sheet.h"
#include "ui/share/share_preview_card.h"

struct AppContext;
class CoalescedCall;
class ActivityLog;
class ShareSettingsCard;
class SpectrumShareSettings;
class ElidedLabel;

// The "Spectrum map" screen: opting in to the map contribution, the choices that go with it,
// and a preview of exactly what a contribution would hold, with the file itself, an export for
// research and "Send now". The summary is built again on every change of the activity log or
// the share settings (at most once per turn of the event loop), so what is shown, exported and
// sent is always what the schedule would send. The screen stores nothing of its own.
class SpectrumMapScreen : public QWidget {
    Q_OBJECT

public:
    // Where "Export for research…" saves: the chosen path, or none when cancelled. The default
    // runs the save dialog.
    using SavePathChooser = std::function<std::optional<QString>(const QString& proposedName)>;
    struct Environment {
        WallClock now = &systemNow;
        std::function<QTimeZone()> zone = [] { return QTimeZone::systemTimeZone(); };
        SavePathChooser chooseSavePath;
    };

    SpectrumMapScreen(const AppContext& context, QWidget* parent = nullptr);
    SpectrumMapScreen(ActivityLog& log, SpectrumShareSettings& share, Environment env,
                      QWidget* parent = nullptr);

    // The summary as shown now.
    const SpectrumSummary& summary() const { return m_summary; }
    // Rebuilds the summary and brings every control in line (normally done on the next turn of
    // the event loop after a change).
    void refreshNow();

    ElidedLabel* headerState() const { return m_headerState; }
    ShareSettingsCard* settingsCard() const { return m_settings; }
    SharePreviewCard* previewCard() const { return m_preview; }
    FileSheet* fileSheet() const { return m_fileSheet; }

    // The actions behind the buttons.
    void showFile();
    void exportSummary();
    void sendNow();

private:
    void build();
    QWidget* hero();
    std::optional<QString> runSavePanel(const QString& proposedName);

    ActivityLog* m_log = nullptr;
    SpectrumShareSettings* m_share = nullptr;
    Environment m_env;
    SpectrumSummary m_summary;
    CoalescedCall* m_refresh = nullptr;
    ElidedLabel* m_headerState = nullptr;
    ShareSettingsCard* m_settings = nullptr;
    SharePreviewCard* m_preview = nullptr;
    QPointer<FileSheet> m_fileSheet;
    std::optional<SharePreviewCard::Message> m_exported;
};
