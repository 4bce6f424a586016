// SPDX-License-Identifier: MIT
#include "common/file_name.h"

#include <gtest/gtest.h>

// Pins down sanitizeFileName from two sides: a table of inputs with the exact name expected for
// each, then the size limit given as the second argument. In the table each offending character
// becomes one underscore and the rest stays in place. The limit counts UTF-8 bytes, although the
// text itself is held as UTF-16.
TEST(SanitizeFileName, ReplacesWhatCouldEscapeOrHide) {
    struct Row {
        const char* name;
        QString input;
        QString expected;
    };
    // Only the first dot of a name is replaced: "../../etc/passwd" starts with "_." and its later
    // ".." stays, because with the slashes gone it is plain text. The "\x7f" literal is split
    // before "D" because D is a hex digit and would be read as part of the escape.
    const Row rows[] = {
        {"plain_station_name",         QStringLiteral("RADIO 1"),                                     QStringLiteral("RADIO 1")         },
        {"slash_cannot_make_a_folder", QStringLiteral("../../etc/passwd"),
         QStringLiteral("_._.._etc_passwd")                                                                                             },
        {"leading_dot_is_not_hidden",  QStringLiteral(".hidden"),                                     QStringLiteral("_hidden")         },
        {"only_dots",                  QStringLiteral(".."),                                          QStringLiteral("_.")              },
        {"inner_dot_kept",             QStringLiteral("a.b"),                                         QStringLiteral("a.b")             },
        {"controls",
         QStringLiteral("A\nB\tC\x7f"
                        "D"),
         QStringLiteral("A_B_C_D")                                                                                                      },
        {"nul",                        QString(QStringLiteral("A")) + QChar(0) + QStringLiteral("B"),
         QStringLiteral("A_B")                                                                                                          },
        {"c1_control",                 QStringLiteral("A") + QChar(0x85) + QStringLiteral("B"),
         QStringLiteral("A_B")                                                                                                          },
        {"line_separator",             QStringLiteral("A") + QChar(0x2028),                           QStringLiteral("A_")              },
        {"unicode_kept",               QStringLiteral("Sender Köln ♪"),                            QStringLiteral("Sender Köln ♪")},
        {"empty",                      QString(),                                                     QString()                         },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(sanitizeFileName(row.input), row.expected);
    }
}

TEST(SanitizeFileName, CutsLongTextAtACharacterBoundary) {
    // 100 two-byte characters are 200 UTF-8 bytes; the cut may not split one.
    const QString text(100, QChar(0x00e9));
    const QString cut = sanitizeFileName(text, 51);
    // 25 characters take 50 bytes; a 26th would make 52, over the limit of 51.
    EXPECT_EQ(cut.size(), 25);
    EXPECT_LE(cut.toUtf8().size(), 51);
    // A character outside the BMP is a surrogate pair: kept whole or dropped whole.
    const QString emoji = QStringLiteral("ab") + QString::fromUcs4(U"\U0001F4FB");
    // The text takes 2 + 4 = 6 bytes, so a limit of 5 drops both halves of the pair, while 6 keeps
    // everything.
    EXPECT_EQ(sanitizeFileName(emoji, 5), QStringLiteral("ab"));
    EXPECT_EQ(sanitizeFileName(emoji, 6), emoji);
    // A lone surrogate has no UTF-8 form and is replaced.
    const QString lone = QStringLiteral("a") + QChar(0xd800);
    EXPECT_EQ(sanitizeFileName(lone), QStringLiteral("a") + QChar(0xfffd));
}
