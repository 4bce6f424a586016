// SPDX-License-Identifier: MIT
#include "ui/design/layouts.h"

#include <vector>

#include <QWidget>
#include <gtest/gtest.h>

#include "ui/design/card.h"
#include "ui/design/layout_rules.h"
#include "ui_test_app.h"

namespace {

const SplitColumnsSpec kLibrary{300, 280, 360};

HeightAtWidth fixedHeight(double h) {
    return [h](double) { return h; };
}

// A view whose height grows as it is squeezed (text that wraps): area of 40,000.
double wrappingHeight(double width) {
    return 40000.0 / width;
}

std::vector<FlowItem> items(std::initializer_list<QSizeF> sizes) {
    std::vector<FlowItem> out;
    for (QSizeF s : sizes) {
        out.push_back({s.width(), [s](double w) { return QSizeF(w, s.height()); }});
    }
    return out;
}

}  // namespace

TEST(SplitColumns, SideBySideRuleAndWidths) {
    struct Row {
        double width;
        bool sideBySide;
        double leading, trailing;
    };
    const Row rows[] = {
        {1000, true,  624, 360}, // trailing at its ideal, leading takes the rest
        {700,  true,  324, 360},
        {600,  true,  300, 284}, // trailing squeezed towards its minimum
        {596,  true,  300, 280}, // exactly leadingMin + spacing + trailingMin
        {595,  false, 0,   0  }, // one point short: stacked
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.width);
        EXPECT_EQ(splitIsSideBySide(kLibrary, row.width), row.sideBySide);
        if (!row.sideBySide) {
            continue;
        }
        const SplitWidths w = splitSideBySideWidths(kLibrary, row.width);
        EXPECT_DOUBLE_EQ(w.leading, row.leading);
        EXPECT_DOUBLE_EQ(w.trailing, row.trailing);
        const auto place = splitPlace(kLibrary, 2, QRectF(10, 20, row.width, 500), true,
                                      fixedHeight(50), fixedHeight(60));
        ASSERT_TRUE(place);
        EXPECT_EQ(place->leading, QRectF(10, 20, row.leading, 500));
        EXPECT_EQ(place->trailing, QRectF(10 + row.leading + 16, 20, row.trailing, 500));
    }
}

TEST(SplitColumns, StackedSplitsAProposedHeight) {
    const auto place =
        splitPlace(kLibrary, 2, QRectF(0, 0, 500, 816), true, fixedHeight(1), fixedHeight(1));
    ASSERT_TRUE(place);
    EXPECT_DOUBLE_EQ(place->leading.height(), 464);
    EXPECT_DOUBLE_EQ(place->trailing.height(), 336);
    EXPECT_DOUBLE_EQ(place->trailing.top(), 464 + 16);
    EXPECT_DOUBLE_EQ(place->trailing.width(), 500);
    // Without a proposed height each view gets its own height at the full width.
    const auto natural =
        splitPlace(kLibrary, 2, QRectF(0, 0, 500, 816), false, wrappingHeight, fixedHeight(70));
    EXPECT_DOUBLE_EQ(natural->leading.height(), 80);
    EXPECT_DOUBLE_EQ(natural->trailing.top(), 96);
    EXPECT_DOUBLE_EQ(natural->trailing.height(), 70);
}

TEST(SplitColumns, SizeThatFits) {
    // No width proposed: leadingMin + spacing + trailingIdeal, height of the taller column.
    EXPECT_EQ(
        splitSizeThatFits(kLibrary, 2, std::nullopt, std::nullopt, wrappingHeight, fixedHeight(30)),
        QSizeF(676, 40000.0 / 300));
    // A proposed height is taken as it is.
    EXPECT_EQ(splitSizeThatFits(kLibrary, 2, 595.0, 123.0, wrappingHeight, fixedHeight(30)),
              QSizeF(595, 123));
    // Stacked: both heights at the full width plus the spacing.
    EXPECT_EQ(splitSizeThatFits(kLibrary, 2, 500.0, std::nullopt, wrappingHeight, fixedHeight(30)),
              QSizeF(500, 80 + 16 + 30));
    // Other counts: nothing.
    for (int count : {0, 1, 3}) {
        SCOPED_TRACE(count);
        EXPECT_EQ(splitSizeThatFits(kLibrary, count, 1000.0, std::nullopt, wrappingHeight,
                                    fixedHeight(30)),
                  QSizeF(0, 0));
        EXPECT_FALSE(splitPlace(kLibrary, count, QRectF(0, 0, 1000, 500), true, wrappingHeight,
                                fixedHeight(30)));
    }
}

TEST(FlowRow, WrapsWhenTheNextItemDoesNotFit) {
    const FlowRowSpec spec;
    const auto three = items({
        {50, 20},
        {60, 20},
        {70, 20}
    });
    const auto rows = flowArrange(spec, three, 130);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].items, (std::vector<int>{0, 1}));
    EXPECT_DOUBLE_EQ(rows[0].width, 118);
    EXPECT_EQ(rows[1].items, (std::vector<int>{2}));
    EXPECT_EQ(flowSizeThatFits(spec, three, 130.0), QSizeF(118, 48));
    // Unbounded: one row of all three.
    EXPECT_EQ(flowSizeThatFits(spec, three, std::nullopt), QSizeF(196, 20));
    // Exactly fitting stays on one row.
    EXPECT_EQ(flowArrange(spec, three, 196).size(), 1u);
    EXPECT_EQ(flowArrange(spec, three, 195.9).size(), 2u);
}

TEST(FlowRow, EdgeCases) {
    const FlowRowSpec spec;
    EXPECT_EQ(flowSizeThatFits(spec, {}, 300.0), QSizeF(0, 0));
    EXPECT_EQ(flowSizeThatFits(spec, {}, std::nullopt), QSizeF(0, 0));
    // A view wider than the row is measured at the width and does not wrap on its own.
    const auto wide = items({
        {500, 20},
        {40,  20}
    });
    const auto rows = flowArrange(spec, wide, 200);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_DOUBLE_EQ(rows[0].width, 200);
    EXPECT_EQ(flowSizeThatFits(spec, wide, 200.0).width(), 200);
    // A shorter item is centred vertically in its row; rows are lineSpacing apart.
    const auto mixed = items({
        {50, 30},
        {60, 10},
        {70, 20}
    });
    const auto frames = flowPlace(FlowRowSpec{8, 6}, mixed, QRectF(5, 7, 130, 100));
    EXPECT_EQ(frames[0], QRectF(5, 7, 50, 30));
    EXPECT_EQ(frames[1], QRectF(63, 7 + 10, 60, 10));
    EXPECT_EQ(frames[2], QRectF(5, 7 + 30 + 6, 70, 20));
}

TEST(LayoutWidgets, SplitColumnsAndFlowRowPlaceRealWidgets) {
    uiTestApp();
    QWidget host;
    auto* split = new SplitColumns(300, 280, 360);
    host.setLayout(split);
    auto* a = new QWidget;
    auto* b = new QWidget;
    split->addWidget(a);
    split->addWidget(b);
    host.resize(1000, 400);
    split->activate();
    split->setGeometry(QRect(0, 0, 1000, 400));
    EXPECT_EQ(a->geometry(), QRect(0, 0, 624, 400));
    EXPECT_EQ(b->geometry(), QRect(640, 0, 360, 400));
    split->setGeometry(QRect(0, 0, 595, 816));
    EXPECT_EQ(a->geometry(), QRect(0, 0, 595, 464));
    EXPECT_EQ(b->geometry(), QRect(0, 480, 595, 336));

    QWidget flowHost;
    auto* flow = new FlowRow;
    flowHost.setLayout(flow);
    for (int w : {50, 60, 70}) {
        auto* chip = new QWidget;
        chip->setFixedSize(w, 20);
        flow->addWidget(chip);
    }
    EXPECT_EQ(flow->heightForWidth(130), 48);
    EXPECT_EQ(flow->sizeHint(), QSize(196, 20));
    flow->setGeometry(QRect(0, 0, 130, 48));
    EXPECT_EQ(flow->itemAt(2)->widget()->geometry(), QRect(0, 28, 70, 20));
}

TEST(LayoutWidgets, SplitColumnsAnchorsShorterViewsAtTheTop) {
    uiTestApp();
    // A card that hugs its 50-tall content (82 with padding) beside a view that fills.
    struct Row {
        const char* name;
        QRect bounds;
        QRect card;
    };
    const Row rows[] = {
        {"side_by_side_row_taller_than_the_card", QRect(0, 0, 1000, 400), QRect(0, 0, 624, 82)},
        {"stacked_share_taller_than_the_card",    QRect(0, 0, 595,  816), QRect(0, 0, 595, 82)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget host;
        auto* split = new SplitColumns(300, 280, 360);
        host.setLayout(split);
        auto* card = new Card;
        auto* content = new QWidget;
        content->setFixedHeight(50);
        card->setContent(content);
        auto* tall = new QWidget;
        split->addWidget(card);
        split->addWidget(tall);
        host.resize(row.bounds.size());
        split->activate();
        split->setGeometry(row.bounds);
        EXPECT_EQ(card->geometry(), row.card);
        // The view that can grow still takes its whole cell.
        EXPECT_EQ(tall->geometry(),
                  split->isSideBySide() ? QRect(640, 0, 360, 400) : QRect(0, 480, 595, 336));
    }
}

TEST(LayoutWidgets, StackedCardsStayInTheirShareBelowTheirMinimum) {
    uiTestApp();
    // The leading card's content needs 300 but the share gives it (400 - 16) * 0.58: the card
    // keeps to its cell and the trailing view starts below it.
    QWidget host;
    auto* split = new SplitColumns(300, 280, 360);
    host.setLayout(split);
    auto* card = new Card;
    auto* content = new QWidget;
    content->setMinimumHeight(300);
    card->setContent(content);
    auto* trailing = new QWidget;
    split->addWidget(card);
    split->addWidget(trailing);
    host.resize(595, 400);
    split->activate();
    split->setGeometry(QRect(0, 0, 595, 400));
    EXPECT_EQ(card->geometry(), QRect(0, 0, 595, 223));
    EXPECT_EQ(trailing->geometry().top(), 239);

    // Given its own height, as in a scroll area, the stacked card gets its whole minimum.
    split->setSplitsHeight(false);
    const int own = card->minimumSizeHint().height();
    EXPECT_GE(split->heightForWidth(595), own + 16);
    split->setGeometry(QRect(0, 0, 595, split->heightForWidth(595)));
    EXPECT_EQ(card->geometry().height(), own);
    EXPECT_GE(trailing->geometry().top(), own + 16);
}

TEST(LayoutWidgets, HiddenFlowItemsLeaveNoGap) {
    uiTestApp();
    QWidget host;
    auto* flow = new FlowRow;
    host.setLayout(flow);
    std::vector<QWidget*> chips;
    for (int w : {50, 60, 70}) {
        auto* chip = new QWidget;
        chip->setFixedSize(w, 20);
        flow->addWidget(chip);
        chips.push_back(chip);
    }
    host.resize(400, 100);
    host.show();
    chips[1]->hide();
    QApplication::processEvents();
    EXPECT_EQ(chips[2]->geometry(), QRect(50 + 8, 0, 70, 20));
    EXPECT_EQ(flow->sizeHint(), QSize(50 + 8 + 70, 20));
    // A hidden first item neither, and a wrap happens only for what is shown.
    chips[1]->show();
    chips[0]->hide();
    QApplication::processEvents();
    EXPECT_EQ(chips[1]->geometry(), QRect(0, 0, 60, 20));
    EXPECT_EQ(chips[2]->geometry(), QRect(68, 0, 70, 20));
    EXPECT_EQ(flow->heightForWidth(138), 20);
    // Nothing shown: no size.
    for (QWidget* chip : chips) {
        chip->hide();
    }
    EXPECT_EQ(flow->sizeHint(), QSize(0, 0));
}

TEST(LayoutWidgets, StackedHalvesOfAnOddHeightEndInsideTheColumn) {
    uiTestApp();
    // (339 - 16) / 2 is 161.5 for each: the second view ends at the column's bottom, not a pixel
    // below it.
    QWidget host;
    auto* split = new SplitColumns(320, 300, 460, 16, 0.5);
    host.setLayout(split);
    auto* leading = new QWidget;
    auto* trailing = new QWidget;
    split->addWidget(leading);
    split->addWidget(trailing);
    host.resize(591, 339);
    split->activate();
    split->setGeometry(QRect(0, 0, 591, 339));
    ASSERT_FALSE(split->isSideBySide());
    EXPECT_EQ(leading->geometry().top(), 0);
    EXPECT_GE(trailing->geometry().top(), leading->geometry().bottom() + 1 + 16);
    EXPECT_EQ(trailing->geometry().bottom() + 1, 339);
}
