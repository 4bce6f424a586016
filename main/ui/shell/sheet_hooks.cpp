// SPDX-License-Identifier: MIT
#include "ui/shell/sheet_hooks.h"

#include <QPointer>
#include <QWidget>

#include "ui/library/iq_open_panel.h"
#include "ui/settings/first_run_guide.h"
#include "ui/settings/settings_sheet.h"
#include "ui/shell/main_window.h"

namespace {

// Shows a sheet window-modal over the window (the design system keeps it centred on it); it
// deletes itself once closed.
void present(QDialog* sheet) {
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->open();
}

}  // namespace

void openSettingsSheet(QWidget* window, const AppContext& context) {
    if (context.radio != nullptr) {
        present(new SettingsSheet(*context.radio, {}, window));
    }
}

void openFirstRunGuide(QWidget* window, const AppContext& context) {
    if (context.radio == nullptr) {
        return;
    }
    // The application's own context (the guide at launch) selects no screen; the window's does.
    FirstRunGuide::OpenScreen show = context.show;
    if (!show) {
        if (QPointer<MainWindow> main = qobject_cast<MainWindow*>(window)) {
            show = [main](const Screen& screen) {
                if (main) {
                    main->setScreen(screen);
                }
            };
        }
    }
    present(new FirstRunGuide(*context.radio, show, 0, nullptr, window));
}

void openIQRecording(QWidget* window, const AppContext& context) {
    // The same dialog, file types and refusal as the recordings screen's button.
    IQOpenPanel::run(window, context.radio);
}
