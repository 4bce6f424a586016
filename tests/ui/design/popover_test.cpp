// SPDX-License-Identifier: MIT
#include "ui/design/popover.h"

#include <memory>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "ui_test_app.h"

namespace {

// Real popovers are opened from a button in a shown window to check their geometry, keyboard focus
// and lifetime. The fixture builds the window afresh for each test and runs the event loop once,
// so showing and activation are handled before a test starts. The window owns the button, so the
// raw anchor pointer is valid only while the window lives.
class PopoverTest : public ::testing::Test {
protected:
    void SetUp() override {
        uiTestApp();
        window = std::make_unique<QWidget>();
        window->resize(400, 400);
        auto* layout = new QVBoxLayout(window.get());
        layout->addStretch();
        anchor = new QPushButton(QStringLiteral("Anchor"), window.get());
        layout->addWidget(anchor);
        layout->addStretch();
        window->show();
        window->activateWindow();
        QApplication::processEvents();
    }

    std::unique_ptr<QWidget> window;
    QPushButton* anchor = nullptr;
};

}  // namespace

TEST_F(PopoverTest, OpensOnTheAskedSideOfItsAnchor) {
    for (PopoverEdge edge : {PopoverEdge::below, PopoverEdge::above}) {
        SCOPED_TRACE(edge == PopoverEdge::below ? "below" : "above");
        // A popover is deleted along with its anchor, so one on the stack must go first. It does,
        // because test locals are destroyed before the fixture's window.
        Popover popover(anchor, edge);
        auto* content = new QWidget;
        content->setFixedSize(120, 40);
        popover.setContent(content);
        popover.open();
        ASSERT_TRUE(popover.isVisible());
        EXPECT_TRUE(popover.windowFlags().testFlag(Qt::Popup));
        const QRect a(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
        const QRect g = popover.geometry();
        EXPECT_EQ(g.size(), QSize(120 + 2 * Popover::kPadding, 40 + 2 * Popover::kPadding));
        EXPECT_EQ(popover.openedEdge(), edge);
        if (edge == PopoverEdge::below) {
            // QRect::bottom() is the last row inside the rectangle, so a strict comparison is
            // enough to prove the two do not overlap.
            EXPECT_GT(g.top(), a.bottom());
        } else {
            EXPECT_LT(g.bottom(), a.top());
        }
        // QRect::center() rounds to whole pixels, so odd and even widths can differ by one.
        EXPECT_LE(std::abs(g.center().x() - a.center().x()), 1);
        popover.close();
    }
}

TEST_F(PopoverTest, EscapeClosesAndGivesFocusBackToTheAnchor) {
    Popover popover(anchor);
    auto* field = new QLineEdit;
    popover.setContent(field);
    int dismissed = 0;
    QObject::connect(&popover, &Popover::dismissed, [&] { ++dismissed; });
    popover.open();
    QApplication::processEvents();
    EXPECT_TRUE(field->hasFocus());

    // Escape in the field travels up to the popover.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(field, &escape);
    // Runs whatever closing has posted, so that the focus check sees the settled state.
    QApplication::processEvents();
    EXPECT_FALSE(popover.isVisible());
    EXPECT_EQ(dismissed, 1);
    EXPECT_TRUE(anchor->hasFocus());

    // It opens again after closing.
    popover.open();
    EXPECT_TRUE(popover.isVisible());
}

TEST_F(PopoverTest, DiesWithItsAnchorAndDeletesReplacedContent) {
    auto* anchor2 = new QPushButton(window.get());
    // On the heap because deleting the anchor deletes it; a stack object would be destroyed twice.
    auto* popover = new Popover(anchor2);
    QPointer<QWidget> first = new QWidget;
    popover->setContent(first);
    popover->setContent(new QWidget);
    // No events run in between, so the old content must be deleted at once; deleteLater() would
    // leave the pointer set here.
    EXPECT_TRUE(first.isNull());
    QPointer<Popover> guard = popover;
    delete anchor2;
    EXPECT_TRUE(guard.isNull());
}
