// SPDX-License-Identifier: MIT
#include "core/common/file_name.h"

#include <gtest/gtest.h>

TEST(SanitizeFileName, ReplacesWhatCouldEscapeOrHide) {
    struct Row {
        const char* name;
        std::u16string input;
        const char16_t* expected;
    };
    // Escaped characters confuse the formatter's table alignment.
    // clang-format off
    const Row rows[] = {
        {"plain_station_name",         u"RADIO 1",                 u"RADIO 1"},
        {"slash_cannot_make_a_folder", u"../../etc/passwd",        u"_._.._etc_passwd"},
        {"leading_dot_is_not_hidden",  u".hidden",                 u"_hidden"},
        {"only_dots",                  u"..",                      u"_."},
        {"inner_dot_kept",             u"a.b",                     u"a.b"},
        {"controls",                   u"A\nB\tC\u007fD",           u"A_B_C_D"},
        {"nul",                        std::u16string(u"A\0B", 3), u"A_B"},
        {"c1_control",                 u"A\u0085B",                u"A_B"},
        {"line_separator",             u"A\u2028",                 u"A_"},
        {"unicode_kept",               u"Sender K\u00f6ln \u266a",  u"Sender K\u00f6ln \u266a"},
        {"empty",                      u"",                        u""},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(sanitizeFileName(QString::fromStdU16String(row.input)),
                  QString::fromUtf16(row.expected));
    }
}

TEST(SanitizeFileName, CutsLongTextAtACharacterBoundary) {
    // 100 two-byte characters are 200 UTF-8 bytes; the cut may not split one.
    const QString text(100, QChar(0x00e9));
    const QString cut = sanitizeFileName(text, 51);
    EXPECT_EQ(cut.size(), 25);
    EXPECT_LE(cut.toUtf8().size(), 51);
    // A character outside the BMP is a surrogate pair: kept whole or dropped whole.
    const QString emoji = QStringLiteral("ab") + QString::fromUcs4(U"\U0001F4FB");
    EXPECT_EQ(sanitizeFileName(emoji, 5), QStringLiteral("ab"));
    EXPECT_EQ(sanitizeFileName(emoji, 6), emoji);
    // A lone surrogate has no UTF-8 form and is replaced.
    const QString lone = QStringLiteral("a") + QChar(0xd800);
    EXPECT_EQ(sanitizeFileName(lone), QStringLiteral("a") + QChar(0xfffd));
}
