// SPDX-License-Identifier: MIT
#include "ui/shell/sheet_hooks.h"

#include <QWidget>

#include "ui/settings/first_run_guide.h"
#include "ui/settings/settings_sheet.h"

namespace {

// Shows a sheet window-modal over the window; it deletes itself once closed.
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
    if (context.radio != nullptr) {
        present(new FirstRunGuide(*context.radio, context.show, 0, nullptr, window));
    }
}
