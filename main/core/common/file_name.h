// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Makes text from outside the program (an RDS station name, a file's metadata, a title the user
// typed) safe to use inside one file name: "/" and control characters become "_", a leading "."
// becomes "_" (no hidden files, no "." or ".."), and the result is cut at a character boundary
// so that it takes at most `maxUtf8Bytes` bytes in UTF-8 (file names are limited to 255 bytes;
// the default leaves room for a time stamp, a counter and an extension).
QString sanitizeFileName(const QString& text, int maxUtf8Bytes = 160);
