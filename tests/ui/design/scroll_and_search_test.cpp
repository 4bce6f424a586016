// SPDX-License-Identifier: MIT
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "scoped_env.h"
#include "ui/design/scroll.h"
#include "ui/design/search_field.h"
#include "ui/design/theme.h"
#include "ui_test_app.h"
#include "widget_helpers.h"

namespace {

class ScrollAndSearch : public ::testing::Test {
protected:
    void SetUp() override {
        uiTestApp();
        applyAppearance(false);
    }
};

// A screen's content: a short heading over a column of stretchy rows, `rowHeight` each.
QWidget* screenContent(int rows, int rowHeight) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new QLabel(QStringLiteral("Recordings")));
    for (int i = 0; i < rows; ++i) {
        auto* line = new QWidget;
        line->setFixedHeight(rowHeight);
        line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        column->addWidget(line);
    }
    column->addStretch(1);
    return content;
}

// A card's ground: painted by hand, so the children do not inherit its colour.
class PaintedGround : public QWidget {
public:
    explicit PaintedGround(QColor color) : m_color(color) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_color); }

private:
    QColor m_color;
};

}  // namespace

TEST_F(ScrollAndSearch, ScrollSwitchesToAFixedLayoutForSnapshots) {
    struct Row {
        const char* name;
        std::optional<std::string> value;
        bool snapshot;
    };
    const Row rows[] = {
        {"unset",              std::nullopt,     false},
        {"empty_value_counts", std::string(),    true },
        {"any_value",          std::string("0"), true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testsupport::ScopedEnv env("SONDRELIX_SNAPSHOT", row.value);
        Scroll scroll(block(200, 900));
        EXPECT_EQ(scroll.isSnapshotLayout(), row.snapshot);
        EXPECT_EQ(scroll.scrollArea() == nullptr, row.snapshot);
        scroll.resize(400, 300);
        scroll.show();
        QApplication::processEvents();
        if (row.snapshot) {
            // Content that cannot widen: top-aligned, centred, cut off below.
            EXPECT_EQ(scroll.content()->geometry(), QRect(100, 0, 200, 900));
            EXPECT_TRUE(scroll.content()->isVisible());
        } else {
            EXPECT_EQ(scroll.scrollArea()->verticalScrollBar()->maximum(), 600);
        }
    }
}

TEST_F(ScrollAndSearch, SnapshotScrollGivesContentTheFullWidth) {
    struct Row {
        const char* name;
        int rows;
        bool cutOff;  // taller than the 300 frame
    };
    const Row rows[] = {
        {"short_content_fills_the_frame", 2,  false},
        {"tall_content_keeps_its_height", 12, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The scrolling form is the reference: the snapshot lays the content out alike, only
        // without scroll bars.
        Scroll scrolling(screenContent(row.rows, 40));
        scrolling.resize(400, 300);
        scrolling.show();
        QApplication::processEvents();

        testsupport::ScopedEnv env("SONDRELIX_SNAPSHOT", std::string());
        Scroll snapshot(screenContent(row.rows, 40));
        snapshot.resize(400, 300);
        snapshot.show();
        QApplication::processEvents();
        const QRect frame = snapshot.content()->geometry();
        EXPECT_EQ(frame.topLeft(), QPoint(0, 0));
        EXPECT_EQ(frame.width(), 400);
        EXPECT_EQ(frame.height(), scrolling.content()->height());
        EXPECT_EQ(frame.height() > 300, row.cutOff);
        // The frame never grows to fit the content.
        EXPECT_EQ(snapshot.size(), QSize(400, 300));
        // A later change in the content is laid out again.
        snapshot.content()->layout()->addWidget(block(10, 500));
        for (int i = 0; i < 4; ++i) {  // show, then a layout request up each level
            QApplication::processEvents();
        }
        EXPECT_GE(snapshot.content()->height(), 500);
        EXPECT_EQ(snapshot.content()->width(), 400);
    }
}

TEST_F(ScrollAndSearch, ContentLetsItsGroundShowThrough) {
    // Inside a card the card's ground must show behind the content, in both layouts; a content
    // that paints its own background would cover it with the window's colour.
    const QColor ground(200, 40, 40);
    for (const bool snapshot : {false, true}) {
        SCOPED_TRACE(snapshot ? "snapshot" : "scrolling");
        testsupport::ScopedEnv env("SONDRELIX_SNAPSHOT",
                                   snapshot ? std::optional<std::string>("1") : std::nullopt);
        PaintedGround holder(ground);
        auto* layout = new QVBoxLayout(&holder);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* scroll = new Scroll(screenContent(3, 40), &holder);
        layout->addWidget(scroll);
        holder.resize(300, 400);
        holder.show();
        QApplication::processEvents();
        EXPECT_FALSE(scroll->content()->autoFillBackground());
        const QImage image = holder.grab().toImage();
        EXPECT_EQ(QColor(image.pixel(150, 300)), ground);
    }
}

TEST_F(ScrollAndSearch, SearchFieldBindsBothWays) {
    SearchField field(QStringLiteral("Search recordings"));
    EXPECT_EQ(field.placeholderText(), QStringLiteral("Search recordings"));
    QString bound;
    QObject::connect(&field, &QLineEdit::textEdited, [&](const QString& t) { bound = t; });
    typeText(&field, QStringLiteral("air"));
    EXPECT_EQ(bound, QStringLiteral("air"));
    field.setCursorPosition(1);
    field.setBoundText(QStringLiteral("air"));  // same text: the caret stays put
    EXPECT_EQ(field.cursorPosition(), 1);
    field.setBoundText(QStringLiteral("marine"));
    EXPECT_EQ(field.text(), QStringLiteral("marine"));
    EXPECT_EQ(bound, QStringLiteral("air"));  // a change from outside is not echoed back
    // The clear button shows with text, and emptying the field by it is the user's change.
    EXPECT_FALSE(field.clearButton()->isHidden());
    field.clearButton()->click();
    EXPECT_EQ(field.text(), QString());
    EXPECT_EQ(bound, QString());
    EXPECT_TRUE(field.clearButton()->isHidden());
}

TEST_F(ScrollAndSearch, SearchFieldIsRoundedWithASearchGlyph) {
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        applyAppearance(dark);
        const Theme& t = Theme::current();
        QWidget host;  // the field sits on the window ground, like in a screen
        host.setAutoFillBackground(true);
        auto* field = new SearchField(QStringLiteral("Search recordings"), &host);
        EXPECT_EQ(field->sizeHint().height(), int(SearchFieldGeometry::kHeight));
        field->setGeometry(0, 0, 240, field->sizeHint().height());
        host.resize(240, field->height());
        const QImage image = host.grab().toImage();
        // Rounded: the corner shows the ground, the middle of the right end the face.
        EXPECT_EQ(image.pixelColor(0, 0).rgb(), t.ink.rgb());
        EXPECT_EQ(image.pixelColor(232, field->height() / 2).rgb(), t.card.rgb());
        // The glyph is drawn before the text, which starts after it.
        const QRectF glyph = field->geometryNow().glyphBox;
        int ink = 0;
        for (int y = int(glyph.top()); y < int(glyph.bottom()); ++y) {
            for (int x = int(glyph.left()); x < int(glyph.right()); ++x) {
                ink += contrastRatio(image.pixelColor(x, y), t.card) > 2.0 ? 1 : 0;
            }
        }
        EXPECT_GT(ink, 10) << "no search glyph";
        // Text drawn into the field changes nothing left of the glyph's right edge.
        field->setText(QStringLiteral("Wide FM"));
        field->setCursorPosition(0);
        const QImage typed = host.grab().toImage();
        int firstChanged = -1;
        for (int x = 0; x < typed.width() && firstChanged < 0; ++x) {
            for (int y = 0; y < typed.height(); ++y) {
                if (typed.pixel(x, y) != image.pixel(x, y)) {
                    firstChanged = x;
                    break;
                }
            }
        }
        EXPECT_GE(firstChanged, int(glyph.right()));
    }
    applyAppearance(false);
}
