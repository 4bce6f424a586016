// SPDX-License-Identifier: MIT
#include "ui/shell/sheet_hooks.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QWidget>

#include "core/engine/radio_engine.h"

// Until the settings area provides its sheets these do nothing; the window's menus and the
// start-up sequence already call them at the right moments.
void openSettingsSheet(QWidget* /*window*/, const AppContext& /*context*/) {}

void openFirstRunGuide(QWidget* /*window*/, const AppContext& /*context*/) {}

void openIQRecording(QWidget* window, const AppContext& context) {
    if (!context.radio) {
        return;
    }
    const QString path = QFileDialog::getOpenFileName(window, QStringLiteral("Open IQ Recording"));
    if (path.isEmpty()) {
        return;
    }
    if (const std::optional<QString> problem = context.radio->openIQFile(path)) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Open IQ Recording"), *problem,
                        QMessageBox::Ok, window);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
}
