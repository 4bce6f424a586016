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

// A card that left before the window changed size was laid out for the old size: the frames at
// the window's size leave it out, while all frames keep it. One that leaves afterwards stays in
// both.
TEST(AuditRecording, FramesAtTheWindowsSizeDropCardsGoneBeforeAResize) {
    uiTestApp();
    QWidget window;
    auditFrame(&window, QStringLiteral("window"), QStringLiteral("sizes"));
    auto* layout = new QVBoxLayout(&window);
    auto* before = new Card;
    auto* after = new Card;
    layout->addWidget(before);
    layout->addWidget(after);
    const QString beforeKey = AuditTags::keyOf(before);
    const QString afterKey = AuditTags::keyOf(after);
    window.resize(600, 300);
    window.show();
    QApplication::processEvents();
    delete before;
    window.resize(400, 300);
    QApplication::processEvents();
    after->hide();
    window.move(30, 40);  // a move is no new size
    QApplication::processEvents();

    const auto current = AuditTags::framesAtWindowSize();
    EXPECT_EQ(current.count(QStringLiteral("window#sizes")), 1u);
    EXPECT_EQ(current.count(beforeKey), 0u);
    ASSERT_EQ(AuditTags::frames().count(beforeKey), 1u);
    EXPECT_GT(AuditTags::frames().at(beforeKey).front().width(), 400);
    ASSERT_EQ(current.count(afterKey), 1u);
    EXPECT_LT(current.at(afterKey).front().width(), 400);
}

// A sheet is a window of its own: its cards are placed in the sheet, so the frames of the window
// under it leave them out, while the frames of every window keep both.
TEST(AuditRecording, FramesOfOneWindowLeaveOutAnotherWindowsCards) {
    uiTestApp();
    QWidget window;
    auditFrame(&window, QStringLiteral("window"), QStringLiteral("under-sheet"));
    auto* mainCard = new Card;
    (new QVBoxLayout(&window))->addWidget(mainCard);
    QWidget sheet;
    auto* sheetCard = new Card;
    (new QVBoxLayout(&sheet))->addWidget(sheetCard);
    window.resize(600, 400);
    sheet.resize(300, 200);
    window.show();
    sheet.show();
    QApplication::processEvents();

    const auto inWindow = AuditTags::framesAtWindowSize(&window);
    EXPECT_EQ(inWindow.count(QStringLiteral("window#under-sheet")), 1u);
    EXPECT_EQ(inWindow.count(AuditTags::keyOf(mainCard)), 1u);
    EXPECT_EQ(inWindow.count(AuditTags::keyOf(sheetCard)), 0u);
    EXPECT_EQ(AuditTags::framesAtWindowSize().count(AuditTags::keyOf(sheetCard)), 1u);
}
