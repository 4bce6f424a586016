// SPDX-License-Identifier: MIT
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "ui/design/audit_frame.h"
#include "ui/design/card.h"
#include "ui_test_app.h"

// With the audit on (even with an empty value), a tagged card records its frame in window
// coordinates each time it is laid out, and keeps its last frame once it is gone.
TEST(AuditRecording, CardRecordsItsWindowFrame) {
    uiTestApp();
    ASSERT_TRUE(AuditTags::enabled());
    QString key;
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(20, 30, 20, 0);
        auto* card = new Card;
        auto* content = new QWidget;
        content->setFixedHeight(40);
        card->setContent(content);
        layout->addWidget(card);
        layout->addStretch(1);
        key = AuditTags::keyOf(card);
        window.resize(400, 300);
        window.show();
        QApplication::processEvents();
        ASSERT_EQ(AuditTags::frames().count(key), 1u);
        EXPECT_EQ(AuditTags::frames().at(key), (std::vector<QRectF>{QRectF(20, 30, 360, 72)}));
        window.resize(300, 300);
        QApplication::processEvents();
        EXPECT_EQ(AuditTags::frames().at(key).front().width(), 260);
    }
    EXPECT_EQ(AuditTags::frames().at(key).front().width(), 260);
}
