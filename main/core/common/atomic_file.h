// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

// Whole-file writes for the program's stores: the bytes go to a temporary file in the same folder
// which then replaces the target in one rename, so a crash or a failed write never leaves a
// half-written store and a failed write leaves the previous file exactly as it was. Missing
// parent folders are not created. Safe to call from any thread (for different files).
// Returns false and, when `error` is given, a readable reason on failure.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// The whole content of a file; none when it is missing or cannot be read.
std::optional<QByteArray> readWholeFile(const QString& path);

// Moves a store that could not be read in full out of the way, to "<path>.damaged" or, when that
// name is taken by an earlier one, "<path>.damaged-2", "-3" ..., so that the next save cannot
// destroy what the user may still want back. Returns the new path; none when nothing was moved.
std::optional<QString> setAsideDamaged(const QString& path);

namespace AtomicFileTesting {
// Makes the next `count` atomic writes fail before they replace anything, as a full disk would.
void failNextWrites(int count);
}  // namespace AtomicFileTesting
