// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include "core/platform/file_manager.h"

class QMessageBox;
class QWidget;

// Showing a file or a folder from a screen. When nothing on this computer opens folders (no file
// manager answers on the session bus and no handler is installed), the person is told so over
// `parent`, with the folder's path to open by hand; the message is plain text and the path can be
// selected. `options.done` (when given) still learns the outcome.
void revealOrSay(QWidget* parent, const QString& path, RevealOptions options = {});
void openFolderOrSay(QWidget* parent, const QString& folder, RevealOptions options = {});

// The message for a folder nothing could open; window-modal over `parent`, deleted when closed.
QMessageBox* sayNoFileManager(QWidget* parent, const QString& folder);
QString noFileManagerText(const QString& folder);
