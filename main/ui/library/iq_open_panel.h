// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>

#include <QString>

class QWidget;
class RadioEngine;

// Lets the user pick an I/Q recording of other software and hands it to the engine, which adds
// it to the library as a band entry (once per path) and replays it. Modal: returns when the
// dialog and any alert are closed. Main thread.
namespace IQOpenPanel {

// Shows the refusal: "Sondrelix can't play this recording" with the engine's text.
using Alert = std::function<void(QWidget* parent, const QString& message)>;

// The file dialog, titled "Open an IQ recording", for one existing file of the importer's types;
// cancelling does nothing.
void run(QWidget* parent, RadioEngine* radio);

// The part after the dialog: hands `path` to the engine and, when it refuses, shows its message
// with `alert` (a message box when empty). Returns the message, or none when the replay started.
std::optional<QString> open(QWidget* parent, RadioEngine* radio, const QString& path,
                            const Alert& alert = {});

// The modal message box of a refusal.
void showAlert(QWidget* parent, const QString& message);

}  // namespace IQOpenPanel
