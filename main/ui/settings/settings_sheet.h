// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>

#include <QDialog>
#include <QString>
#include <QUrl>

#include "core/diagnostics/crash_reporter.h"

class PreferenceStore;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSlider;
class RadioEngine;
class Stepper;

// What the sheet works with; the defaults are the application's own.
struct SettingsSheetEnvironment {
    PreferenceStore* store = nullptr;  // the shared store when null
    // Opens the crash-report folder; the desktop's file manager when empty.
    std::function<void(const QString& folder)> openFolder;
    // Where crash reports would be sent: the build's crash server. Without one nothing is ever
    // sent, so the sheet offers no switch for sending and says what happens instead.
    std::optional<QUrl> crashEndpoint = CrashReporter::buildEndpoint();
};

// The settings that belong to no screen: the receiver's clock correction (typed or stepped)
// with the last automatic measurement, the spectrum smoothing, sending crash reports
// automatically (in a build with a crash server) with the folder of saved reports, a note on
// lawful listening, and the versions.
// Every control takes effect at once on the engine or the preference; the sheet keeps nothing.
// "Done" (Return) commits the typed correction and closes; Escape closes.
class SettingsSheet : public QDialog {
    Q_OBJECT

public:
    using Environment = SettingsSheetEnvironment;

    static constexpr int kWidth = 500;
    // The least height the sheet takes in a low window: the title and a card over the footer.
    static constexpr int kLeastHeight = 320;

    QSize sizeHint() const override;
    QScrollArea* scrollArea() const { return m_scroll; }

    SettingsSheet(RadioEngine& radio, Environment env = {}, QWidget* parent = nullptr);

    // Reads the correction field; a text that reads sets the engine's correction (clamped),
    // anything else changes nothing and leaves the text as typed.
    void commitCorrection();

    QLineEdit* correctionField() const { return m_ppmField; }
    Stepper* correctionStepper() const { return m_stepper; }
    QLabel* calibrationLabel() const { return m_calibration; }
    QSlider* smoothingSlider() const { return m_smoothing; }
    // Null in a build without a crash server.
    QCheckBox* crashToggle() const { return m_crashToggle; }
    QLabel* crashNote() const { return m_crashNote; }
    QPushButton* showReportsButton() const { return m_showReports; }
    QLabel* footerLabel() const { return m_footer; }
    QPushButton* doneButton() const { return m_done; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitHeight();

    QWidget* m_body = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_footerBox = nullptr;
    QWidget* correctionCard();
    QWidget* displayCard();
    QWidget* crashCard();
    QWidget* listeningCard();
    QWidget* footer();
    void showReports();
    PreferenceStore& store() const;

    RadioEngine& m_radio;
    Environment m_env;
    double m_shownPpm = 0;
    QLineEdit* m_ppmField = nullptr;
    Stepper* m_stepper = nullptr;
    QLabel* m_calibration = nullptr;
    QSlider* m_smoothing = nullptr;
    QCheckBox* m_crashToggle = nullptr;
    QLabel* m_crashNote = nullptr;
    QPushButton* m_showReports = nullptr;
    QLabel* m_footer = nullptr;
    QPushButton* m_done = nullptr;
};
