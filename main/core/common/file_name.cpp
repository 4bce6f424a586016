// SPDX-License-Identifier: MIT
#include "core/common/file_name.h"

namespace {

bool isUnsafe(char32_t c) {
    // C0 controls, DEL and C1 controls, plus the Unicode line and paragraph separators, which
    // break line-based tools just like a newline does.
    return c == U'/' || c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029;
}

int utf8Length(char32_t c) {
    if (c < 0x80) {
        return 1;
    }
    if (c < 0x800) {
        return 2;
    }
    return c < 0x10000 ? 3 : 4;
}

}  // namespace

QString sanitizeFileName(const QString& text, int maxUtf8Bytes) {
    QString out;
    out.reserve(text.size());
    int bytes = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = text.at(i).unicode();
        qsizetype width = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < n
            && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            c = QChar::surrogateToUcs4(text.at(i).unicode(), text.at(i + 1).unicode());
            width = 2;
        } else if (QChar::isSurrogate(c)) {
            c = 0xfffd;  // a lone surrogate has no UTF-8 form
        }
        if (isUnsafe(c) || (out.isEmpty() && c == U'.')) {
            c = U'_';
        }
        bytes += utf8Length(c);
        if (bytes > maxUtf8Bytes) {
            break;
        }
        if (c > 0xffff) {
            out.append(QChar::highSurrogate(c));
            out.append(QChar::lowSurrogate(c));
        } else {
            out.append(QChar(static_cast<char16_t>(c)));
        }
        i += width - 1;
    }
    return out;
}
