// SPDX-License-Identifier: MIT
#include "ui/library/iq_open_panel.h"

#include <QFileDialog>
#include <QMessageBox>

#include "core/engine/radio_engine.h"
#include "core/library/iq_import.h"
#include "ui/library/library_rules.h"

namespace IQOpenPanel {

// Asks for one recording and passes it to the engine, showing the engine's message when it
// refuses. run covers the dialog and ends in open, which also works alone for a path that is
// already known. showAlert is the alert used when the caller gives none.
void run(QWidget* parent, RadioEngine* radio) {
    std::vector<QString> extensions;
    for (const char* extension : IQImport::fileExtensions) {
        extensions.push_back(QString::fromLatin1(extension));
    }
    QFileDialog dialog(parent, QStringLiteral("Open an IQ recording"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(LibraryRules::iqNameFilter(extensions));
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || radio == nullptr) {
        return;
    }
    open(parent, radio, files.first());
}

std::optional<QString> open(QWidget* parent, RadioEngine* radio, const QString& path,
                            const Alert& alert) {
    // Without an engine nothing is opened and no alert appears; the caller gets the same empty
    // result as for a replay that started.
    if (radio == nullptr) {
        return std::nullopt;
    }
    const std::optional<QString> message = radio->openIQFile(path);
    // The presence of a message marks the refusal, not its text: even an empty one is shown and
    // returned.
    if (message) {
        (alert ? alert : Alert(showAlert))(parent, *message);
    }
    return message;
}

void showAlert(QWidget* parent, const QString& message) {
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Warning);
    // The message comes from the file (names, fields): plain text, set before the texts so the
    // informative label takes the format too.
    box.setTextFormat(Qt::PlainText);
    box.setText(QStringLiteral("Sondrelix can't play this recording"));
    box.setInformativeText(message);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

}  // namespace IQOpenPanel
