// SPDX-License-Identifier: MIT
#include "ui/design/audit_frame.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include "ui/design/card.h"
#include "ui/design/screen_header.h"
#include "ui_test_app.h"

// Checks the keys that name tagged widgets in the layout audit and the store that keeps their
// frames. A key is the tag, a # and an id, which is generated when none is given. The frames are
// static and shared by the whole process, and one test expects them to be empty, so anything
// recorded before it in the same process would make it fail.
TEST(AuditFrame, KeysOfTheSharedViews) {
    uiTestApp();
    const QRegularExpression uid(QStringLiteral("^[0-9A-F]{6}$"));
    struct Row {
        const char* name;
        QString tag;
        QString id;
        QString expectedPrefix;
        bool randomId;
    };
    const Row rows[] = {
        {"empty_id_gets_uid", QStringLiteral("card"),   QString(),                        QStringLiteral("card#"), true },
        {"given_id_used",     QStringLiteral("fit"),    QStringLiteral("header-Scanner"),
         QStringLiteral("fit#header-Scanner"),                                                                     false},
        {"screen_id",         QStringLiteral("screen"), QStringLiteral("listen"),
         QStringLiteral("screen#listen"),                                                                          false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget w;
        auditFrame(&w, row.tag, row.id);
        const QString key = AuditTags::keyOf(&w);
        EXPECT_TRUE(key.startsWith(row.expectedPrefix)) << key.toStdString();
        if (row.randomId) {
            // The prefix ends in #, so for card#1A2B3C the part from position 5 on, 1A2B3C, must
            // be exactly six capital hex digits.
            EXPECT_TRUE(uid.match(key.mid(row.expectedPrefix.size())).hasMatch())
                << key.toStdString();
        } else {
            EXPECT_EQ(key, row.expectedPrefix);
        }
    }
    // Each card has its own id for its life.
    Card a, b;
    EXPECT_NE(AuditTags::keyOf(&a), AuditTags::keyOf(&b));
    EXPECT_TRUE(AuditTags::keyOf(&a).startsWith(QStringLiteral("card#")));
    ScreenHeader::Fields fields;
    fields.title = QStringLiteral("Activity");
    fields.actionCaption = QStringLiteral("Scan");
    ScreenHeader header(fields);
    // The id comes from the title alone; the action's caption does not enter the key.
    EXPECT_EQ(AuditTags::keyOf(&header), QStringLiteral("fit#header-Activity"));
}

TEST(AuditFrame, OffByDefaultRecordsNothing) {
    uiTestApp();
    // The audit depends on whether the variable is set, even to nothing, so the test stops here if
    // its environment has it.
    ASSERT_FALSE(qEnvironmentVariableIsSet("SONDRELIX_LAYOUT_AUDIT"));
    EXPECT_FALSE(AuditTags::enabled());
    Card card;
    card.resize(300, 100);
    card.show();
    QApplication::processEvents();
    EXPECT_TRUE(AuditTags::frames().empty());
}

TEST(AuditFrame, RecordReplacesTheKeysList) {
    AuditTags::record(QStringLiteral("card"), QStringLiteral("ABC123"), QRectF(0, 0, 10, 10));
    AuditTags::record(QStringLiteral("card"), QStringLiteral("ABC123"), QRectF(5, 0, 20, 10));
    const auto& frames = AuditTags::frames();
    ASSERT_EQ(frames.count(QStringLiteral("card#ABC123")), 1u);
    // The second rectangle must stand alone: appending would leave two, and uniting them would
    // give one from x 0 with width 25.
    EXPECT_EQ(frames.at(QStringLiteral("card#ABC123")),
              (std::vector<QRectF>{QRectF(5, 0, 20, 10)}));
}
