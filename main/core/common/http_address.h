// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QString>
#include <QUrl>

// A server address the program may post to: an http or https URL with a host, read strictly
// (surrounding blanks are ignored). None for anything else, including an empty text.
std::optional<QUrl> parseHttpAddress(const QString& text);
