// SPDX-License-Identifier: MIT
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "ui/design/buttons.h"
#include "ui/design/card.h"
#include "ui/design/dock_controls.h"
#include "ui/design/empty_state.h"
#include "ui/design/icon_tile.h"
#include "ui/design/info_button.h"
#include "ui/design/labels.h"
#include "ui/design/layouts.h"
#include "ui/design/recording_dot.h"
#include "ui/design/screen_header.h"
#include "ui/design/theme.h"
#include "ui/design/type_scale.h"
#include "ui_test_app.h"
#include "widget_helpers.h"

namespace {

// Drives the shared widgets as a user would, with mouse and key events sent to them on an
// offscreen platform, and reads back sizes, colours, signals and painted pixels. Tests that depend
// on layout first show the widget and process events, because geometry is settled only then. Each
// test gets a fresh fixture, but the application, the current theme and the animation switch live
// on between tests. A test that changes one of these therefore puts it back at its end.
class Widgets : public ::testing::Test {
protected:
    // Runs before each test. The application must exist before any QWidget is made; uiTestApp
    // creates it once and returns the same one later. Setting light again also covers a test that
    // stopped early while dark.
    void SetUp() override {
        uiTestApp();
        applyAppearance(false);
    }
};

}  // namespace

TEST_F(Widgets, CardHugsItsContentUnlessItFills) {
    struct Row {
        const char* name;
        double padding;
        bool fill;
        int expectedHeight;  // in a 600-tall column
        int contentTop;
    };
    // A hugging card is its content plus the padding on both sides: 50 + 2 * 16 = 82. With no
    // padding the content starts at 0, right on the border.
    const Row rows[] = {
        {"hugs_content",                         16, false, 50 + 32, 16},
        {"padding_zero_border_on_content",       0,  false, 50,      0 },
        {"fill_takes_the_height_content_on_top", 16, true,  600,     16},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget column;
        auto* layout = new QVBoxLayout(&column);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* card = new Card(row.padding, row.fill);
        QWidget* content = block(120, 50);
        card->setContent(content);
        layout->addWidget(card);
        // The stretch takes the spare height and leaves a hugging card at its own. A filling card
        // stands alone in the column and gets all 600.
        if (!row.fill) {
            layout->addStretch(1);
        }
        column.resize(400, 600);
        column.show();
        QApplication::processEvents();
        EXPECT_EQ(card->width(), 400) << "a card takes the full width offered";
        EXPECT_EQ(card->height(), row.expectedHeight);
        EXPECT_EQ(content->y(), row.contentTop);
        // The padding holds on the left too, as the content's position is relative to its parent.
        EXPECT_EQ(content->x(), int(row.padding));
    }
}

// A tall card's hairline runs unbroken down both sides, at either pixel ratio, over content that
// fills the card (the frame is kept in pieces and the side strips in short bands).
TEST_F(Widgets, TallCardFrameRunsUnbrokenDownItsSides) {
    // At ratio 2 the image is 400 by 840, and the pixel coordinates below count device pixels, not
    // widget units.
    for (double dpr : {1.0, 2.0}) {
        SCOPED_TRACE(dpr);
        QWidget ground;
        ground.resize(200, 420);
        auto* card = new Card(0, true, &ground);
        card->setContent(block(200, 420));
        card->setGeometry(0, 0, 200, 420);
        QImage image(int(200 * dpr), int(420 * dpr), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::white);
        // Only the children are drawn, without the ground's own background, so what the card
        // leaves uncovered stays white.
        ground.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const int h = image.height();
        for (int x : {0, image.width() - 1}) {
            // The pixel at half height is the reference that the rest of its column must equal.
            const QRgb edge = image.pixel(x, h / 2);
            EXPECT_NE(edge, image.pixel(image.width() / 2, h / 2)) << "a hairline is drawn";
            // Leaves 24 units at each end to the rounded corners: rows 24 to 395 at ratio 1, and
            // 48 to 791 at ratio 2.
            for (int y = int(24 * dpr); y < h - int(24 * dpr); ++y) {
                // A fatal check reports the first break only, not one failure for every row after
                // it.
                ASSERT_EQ(image.pixel(x, y), edge) << "x " << x << " y " << y;
            }
        }
    }
}

TEST_F(Widgets, ButtonSizesAndHitAreasFollowTheirShapes) {
    const QFontMetricsF caption(TypeScale::caption());
    Chip chip(QStringLiteral("Marine"), QStringLiteral("ferry"), Theme::light().systemTeal, false);
    const QSize chipSize = chip.sizeHint();
    // The expected size is built from the running font's metrics, so it holds whichever font is in
    // use: 3 above and below the line, 9 at each end, and 5 between icon and title.
    EXPECT_EQ(chipSize.height(), int(std::ceil(3 + std::ceil(caption.height()) + 3)));
    EXPECT_EQ(chipSize.width(),
              int(std::ceil(9 + iconBox(10) + 5
                            + caption.horizontalAdvance(QStringLiteral("Marine")) + 9)));

    PowerButton power(false);
    EXPECT_EQ(power.sizeHint(), QSize(44, 44));
    // A widget that was never shown has a default size until it is resized, and the points below
    // assume the hinted one.
    power.resize(power.sizeHint());
    RoundIconButton round(QStringLiteral("star"), std::nullopt, false, QStringLiteral("Bookmark"));
    EXPECT_EQ(round.sizeHint(), QSize(28, 28));
    EXPECT_EQ(round.toolTip(), QStringLiteral("Bookmark"));
    round.resize(round.sizeHint());
    chip.resize(chipSize);

    struct Hit {
        const char* name;
        DesignButton* button;
        QPoint point;
        bool hits;
    };
    // The power disc has radius 22 about (22, 22). The point (2, 2) is about 28 away and misses,
    // though it is inside the square widget; (22, 1) is 21 away and hits.
    const Hit hits[] = {
        {"power_centre",                &power, {22, 22},                                      true },
        {"power_corner_outside_disc",   &power, {2, 2},                                        false},
        {"power_edge_inside",           &power, {22, 1},                                       true },
        {"round_corner_outside_radius", &round, {0, 0},                                        false},
        {"round_inside",                &round, {4, 14},                                       true },
        {"chip_corner_outside_radius",  &chip,  {0, 0},                                        false},
        {"chip_middle",                 &chip,  {chipSize.width() / 2, chipSize.height() / 2}, true },
    };
    for (const Hit& hit : hits) {
        SCOPED_TRACE(hit.name);
        int clicked = 0;
        auto c = QObject::connect(hit.button, &QAbstractButton::clicked, [&] { ++clicked; });
        clickAt(hit.button, hit.point);
        // The button outlives this pass while the lambda refers to its local counter, so the
        // connection must end here.
        QObject::disconnect(c);
        EXPECT_EQ(clicked, hit.hits ? 1 : 0);
    }
}

TEST_F(Widgets, ChipColoursOnAndOff) {
    const Theme& t = Theme::light();
    Chip chip(QStringLiteral("FM Radio"), QStringLiteral("radio"), t.violet, true);
    // The accent is compared without its alpha, which the next line checks by itself.
    EXPECT_EQ(chip.backgroundColor().rgb(), t.accent.rgb());
    EXPECT_NEAR(chip.backgroundColor().alphaF(), 0.16, 0.005);
    EXPECT_NEAR(chip.borderColor().alphaF(), 0.55, 0.005);
    EXPECT_EQ(chip.symbolColor(), t.violet);
    EXPECT_EQ(chip.titleColor(), t.textPrimary);
    // The chip does not flip itself on a click; the owner does.
    int clicked = 0;
    QObject::connect(&chip, &QAbstractButton::clicked, [&] { ++clicked; });
    // Without a size of its own the chip's centre would not be a meaningful place to click.
    chip.resize(chip.sizeHint());
    clickAt(&chip, chip.rect().center());
    EXPECT_EQ(clicked, 1);
    EXPECT_TRUE(chip.isOn());
    chip.setOn(false);
    EXPECT_EQ(chip.backgroundColor(), t.fill);
    EXPECT_EQ(chip.borderColor(), t.stroke);
    // Off, the chip drops the violet it was given as well: symbol and title share the dim text
    // colour.
    EXPECT_EQ(chip.symbolColor(), t.textDim);
    EXPECT_EQ(chip.titleColor(), t.textDim);
}

TEST_F(Widgets, RoundIconButtonTintsAndPillSizes) {
    const Theme& t = Theme::light();
    // With no tint given, the icon takes the primary text colour; a tint replaces it, as the red
    // one below shows.
    RoundIconButton filled(QStringLiteral("star"), std::nullopt, true, QString());
    EXPECT_EQ(filled.iconColor(), t.textPrimary);
    EXPECT_NE(filled.faceColor(), RoundIconButton(QStringLiteral("star")).faceColor());
    RoundIconButton tinted(QStringLiteral("star"), t.red);
    EXPECT_EQ(tinted.iconColor(), t.red);

    PillButton plain(QStringLiteral("Scan"));
    EXPECT_FALSE(plain.hasSymbol());
    PillButton withSymbol(QStringLiteral("Scan"), QStringLiteral("dot.radiowaves.up.forward"));
    // The same title is used in both pills, so the extra width comes from the symbol alone.
    EXPECT_GT(withSymbol.sizeHint().width(), plain.sizeHint().width());
}

TEST_F(Widgets, PowerButtonSymbolsAndColours) {
    PowerButton power(false);
    EXPECT_EQ(power.currentSymbol(), QStringLiteral("play.fill"));
    // The sampled pixel (8, 22) lies 14 left of the centre, on the disc but beside the glyph. The
    // centre pixel (22, 22) is used where the glyph itself matters.
    const QImage off = power.grab().toImage();
    // Idle: a solid accent disc.
    EXPECT_EQ(off.pixelColor(8, 22).rgb(), Theme::light().accent.rgb());
    power.setOn(true);
    EXPECT_EQ(power.currentSymbol(), QStringLiteral("stop.fill"));
    const QImage on = power.grab().toImage();
    EXPECT_NE(on.pixelColor(8, 22).rgb(), Theme::light().accent.rgb());

    // Disabled (no receiver), it must not look live: the idle disc and its glyph fade as a
    // disabled prominent button's do, and the running glyph turns faint.
    const Theme& t = Theme::light();
    struct Row {
        const char* name;
        bool on;
        QColor face;
        QColor symbol;
    };
    // Off, face and glyph keep their enabled colours at reduced opacity. On, the face is the plain
    // fill and only the glyph changes.
    const Row rows[] = {
        {"off",                   false, withOpacity(t.accent, kDisabledFaceOpacity),
         withOpacity(t.onAccent, kDisabledLabelOpacity)},
        {"on", true,      t.fill,                       t.textFaint                                       },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PowerButton disabled(row.on);
        // Both pictures come from the same button, so the enabled state is the only difference
        // between them.
        const QImage enabledLook = disabled.grab().toImage();
        disabled.setEnabled(false);
        EXPECT_EQ(disabled.faceColor(), row.face);
        EXPECT_EQ(disabled.symbolColor(), row.symbol);
        const QImage disabledLook = disabled.grab().toImage();
        // The glyph at the centre changes in both states; the disc only while off.
        EXPECT_NE(disabledLook.pixelColor(22, 22), enabledLook.pixelColor(22, 22));
        // The comparison yields true when the disc is unchanged, which must be so exactly when the
        // button is on.
        EXPECT_EQ(disabledLook.pixelColor(8, 22) == enabledLook.pixelColor(8, 22), row.on);
    }
    PowerButton idle(false);
    idle.setEnabled(false);
    const QColor faded = idle.grab().toImage().pixelColor(8, 22);
    // The faded face is translucent, so a grab shows it blended with the window colour behind it.
    // The expected value is blended the same way, and a difference of 2 per channel is left for
    // rounding.
    const QColor ground = idle.palette().color(QPalette::Window);
    const QColor expected = flatten(withOpacity(t.accent, kDisabledFaceOpacity), ground);
    EXPECT_NEAR(faded.red(), expected.red(), 2);
    EXPECT_NEAR(faded.green(), expected.green(), 2);
    EXPECT_NEAR(faded.blue(), expected.blue(), 2);

    // Built in the on state, so of the two custom symbols it shows the first.
    PowerButton custom(true, 60, QStringLiteral("pause.fill"), QStringLiteral("ear"));
    EXPECT_EQ(custom.sizeHint(), QSize(60, 60));
    EXPECT_EQ(custom.currentSymbol(), QStringLiteral("pause.fill"));
}

TEST_F(Widgets, AccentFacedButtonsKeepTheirLabelsLegible) {
    struct Row {
        const char* name;
        bool dark;
    };
    const Row rows[] = {
        {"light", false},
        {"dark",  true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The theme is switched before the buttons are made, and t is fetched after it, so both
        // belong to the same appearance.
        applyAppearance(row.dark);
        const Theme& t = Theme::current();
        // The brand teal stays the accent; only the label (or the light face) moves.
        EXPECT_EQ(t.accent, t.teal);
        ActionButton start(QStringLiteral("Start scan"), QStringLiteral("play.fill"), true);
        // The face is asked from the button, not assumed to be the accent, because the two may
        // differ.
        const QColor face = start.faceColor();
        // Body text needs 4.5 : 1 (WCAG AA); the label is drawn opaque.
        EXPECT_EQ(start.labelColor().alpha(), 255);
        EXPECT_GE(contrastRatio(start.labelColor(), face), 4.5);
        // The face really is painted in that colour.
        start.resize(start.sizeHint());
        // The sample is 3 from the left edge at half height, where the face shows beside the
        // symbol and label.
        EXPECT_EQ(start.grab().toImage().pixelColor(3, start.height() / 2).rgb(), face.rgb());
        // The idle power button's glyph sits on the accent disc: 3 : 1 for a graphic.
        PowerButton power(false);
        EXPECT_GE(contrastRatio(power.symbolColor(), t.accent), 3.0);
    }
    // The current theme outlives the test, so light is put back.
    applyAppearance(false);
}

// A disabled button's label lies on the button's face. In dark the faint text gave about
// 1.6 : 1 there, barely readable; it needs 3 : 1 and must still read as off beside an enabled one.
TEST_F(Widgets, DisabledButtonLabelsStayReadable) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        applyAppearance(dark);
        QPushButton record(QStringLiteral("Record"));
        record.setEnabled(false);
        // The colours are read from the button's own palette, so this covers what a plain
        // QPushButton inherits from the application.
        const QPalette& p = record.palette();
        const QColor face = p.color(QPalette::Disabled, QPalette::Button);
        const double off = contrastRatio(p.color(QPalette::Disabled, QPalette::ButtonText), face);
        // The enabled label is measured on the same disabled face, so the two ratios differ only
        // by the label's colour.
        const double on = contrastRatio(p.color(QPalette::Active, QPalette::ButtonText), face);
        if (dark) {
            EXPECT_GE(off, 3.0);
        }
        // Off must stay under two thirds of the enabled contrast: with 12 : 1 enabled, the
        // disabled label has to be below 8 : 1. The floor of 3 : 1 above applies to dark only.
        EXPECT_LT(off, on / 1.5);
    }
    applyAppearance(false);
}

// The ring marks where the keyboard is. A row or button the mouse clicked takes the focus too, but
// shows no ring: in a list of rows it would look like a second choice beside the highlighted one.
TEST_F(Widgets, FocusRingOnlyForTheKeyboard) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* first = new PillButton(QStringLiteral("First"));
    auto* button = new PillButton(QStringLiteral("Listen"));
    layout->addWidget(first);
    layout->addWidget(button);
    window.show();
    window.activateWindow();
    // Keyboard focus is given only inside the active window; without this hasFocus() would stay
    // false below.
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
    // Focus is parked on the other button so that the reference picture shows this one without it.
    first->setFocus(Qt::OtherFocusReason);
    const QImage plain = button->grab().toImage();

    button->setFocus(Qt::MouseFocusReason);
    // Without focus a missing ring would prove nothing, so the test stops here if focus did not
    // arrive.
    ASSERT_TRUE(button->hasFocus());
    EXPECT_FALSE(button->showsFocusRing());
    EXPECT_EQ(button->grab().toImage(), plain);

    // Setting focus on a widget that already has it sends no new focus event, so it has to leave
    // first for the Tab reason to count.
    first->setFocus(Qt::OtherFocusReason);
    button->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(button->showsFocusRing());
    EXPECT_NE(button->grab().toImage(), plain);

    // A click on the focused button puts the ring away; a key brings it back.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(button->rect().center()),
                      button->mapToGlobal(QPointF(button->rect().center())), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(button, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(button->rect().center()),
                        button->mapToGlobal(QPointF(button->rect().center())), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(button, &release);
    EXPECT_FALSE(button->showsFocusRing());
    // Shift alone does not press the button, so the ring is brought back by the key and not by a
    // click.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    QApplication::sendEvent(button, &key);
    EXPECT_TRUE(button->showsFocusRing());
}

TEST_F(Widgets, ScreenHeaderActionInfoAndSubtitle) {
    // The same fields are extended step by step, and each header below is built from their state
    // at that point.
    ScreenHeader::Fields fields;
    fields.title = QStringLiteral("Scanner");
    fields.subtitle = QStringLiteral("Idle");
    fields.actionCaption = QStringLiteral("Scan");
    ScreenHeader idle(fields);
    // With no info text there is no info button at all, so callers must expect null.
    EXPECT_EQ(idle.infoButton(), nullptr);
    EXPECT_EQ(idle.actionButton()->symbol(), QStringLiteral("play.fill"));
    EXPECT_TRUE(idle.actionButton()->isProminent());
    int triggered = 0;
    QObject::connect(&idle, &ScreenHeader::actionTriggered, [&] { ++triggered; });
    // The header needs a size and a layout pass before its button has a place to be clicked.
    idle.resize(500, 60);
    idle.show();
    QApplication::processEvents();
    clickAt(idle.actionButton(), idle.actionButton()->rect().center());
    EXPECT_EQ(triggered, 1);

    fields.actionOn = true;
    fields.info = QStringLiteral("What the scanner does.");
    // Replaces the symbol for the running state only; the idle header above showed play.fill.
    fields.actionOnSymbol = QStringLiteral("pause.fill");
    fields.subtitle = QStringLiteral("Sweeping 10 bands, 1,234 signals heard so far in this hour");
    ScreenHeader running(fields);
    ASSERT_NE(running.infoButton(), nullptr);
    EXPECT_EQ(running.actionButton()->symbol(), QStringLiteral("pause.fill"));
    EXPECT_FALSE(running.actionButton()->isProminent());
    // Narrow on purpose: at 360 the long subtitle cannot fit beside the action.
    running.resize(360, 60);
    running.show();
    QApplication::processEvents();
    // The subtitle is cut with an ellipsis, and at least 16 stay free before the action.
    EXPECT_TRUE(running.subtitleLabel()->displayedText().endsWith(QChar(0x2026)));
    const int infoRight = running.infoButton()->geometry().right();
    // QRect::right() is the last column inside the rectangle, hence the extra 1: with the info
    // button ending at 199 and the action starting at 216, 16 columns are free.
    EXPECT_GE(running.actionButton()->x() - infoRight - 1, 16);
    EXPECT_EQ(running.titleLabel()->textFormat(), Qt::PlainText);

    fields.actionDisabled = true;
    // The action is still marked as on here, so being disabled holds for a running action too.
    ScreenHeader disabled(fields);
    EXPECT_FALSE(disabled.actionButton()->isEnabled());
}

// A station's name can be longer than the smallest window is wide. The status line then takes a
// line of its own under the title row, whole, and the title shows its start with an ellipsis
// and the whole name on hover; in a wide window both stand on one row as they are. The status
// line was cut to nothing beside a title that took the whole row.
TEST_F(Widgets, ScreenHeaderKeepsTheStatusLineOfALongTitle) {
    ScreenHeader::Fields fields;
    fields.title = QStringLiteral("Roof/East, the mast above the old harbour master's office");
    fields.subtitle = QStringLiteral("Fake RSP1 · scanning · 1 on air now");
    fields.info = QStringLiteral("What a station is.");
    fields.actionCaption = QStringLiteral("Stop listening");
    // At 592 the title is cut even with the row to itself, at 700 it fits once the status line has
    // moved below, and at 1400 both share the row.
    const struct {
        int width;
        bool below;
        bool titleCut;
    } kCases[] = {
        {592,  true,  true },
        {700,  true,  false},
        {1400, false, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.width);
        ScreenHeader header(fields);
        header.resize(c.width, 80);
        header.show();
        QApplication::processEvents();
        // Moving the status line can ask for another layout pass; delivering those requests now
        // makes the geometry below final.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        EXPECT_EQ(header.subtitleBelow(), c.below);
        EXPECT_EQ(header.subtitleLabel()->displayedText(), fields.subtitle);
        EXPECT_GT(header.subtitleLabel()->height(), 0);
        const QLabel* title = header.titleLabel();
        EXPECT_LE(title->geometry().right(), header.actionButton()->x());
        // A label narrower than its size hint cannot show its whole text, which is how a cut title
        // is recognised.
        EXPECT_EQ(title->width() < title->sizeHint().width(), c.titleCut);
        // Qt shows a tooltip as rich text when it looks like markup, so the name is escaped; a
        // title shown whole has no tooltip.
        EXPECT_EQ(title->toolTip(), c.titleCut ? fields.title.toHtmlEscaped() : QString());
        // Only the display is cut; text() still returns the full name.
        EXPECT_EQ(title->text(), fields.title);
        if (c.below) {
            EXPECT_GE(header.subtitleLabel()->y(), title->geometry().bottom());
        }
    }
}

// A status line that names the receiver: only the name may be cut. Beside a short title the name
// gives way first and the whole line shows on hover; with too little room for the words after
// it, the line takes its own line, whole. Beside the long title of a station at the width the
// station screen's header has in a 1100 x 720 window, the line was cut in its words
// ("… · scanning · 1 on ai…").
TEST_F(Widgets, ScreenHeaderCutsOnlyTheNameInAStatusLine) {
    const QString shortTitle = QStringLiteral("Roof station");
    const QString longTitle =
        QStringLiteral("Roof/East, the mast above the old harbour master's office");
    const QString longName = QStringLiteral("RSP1 on the long lead to the loft aerial");
    const QString words = QStringLiteral(" · scanning · 1 on air now");
    // With the short title and the long name, 560 still has room for the words, so the name is
    // cut. At 420 it has not, so the line moves below and the name is whole again.
    const struct {
        const char* name;
        const QString& title;
        QString receiver;
        int width;
        bool below;
        bool nameCut;
    } kCases[] = {
        {"wide",                   shortTitle, longName,                    1000, false, false},
        {"name gives way",         shortTitle, longName,                    560,  false, true },
        {"words need a line",      shortTitle, longName,                    420,  true,  false},
        {"long title, 1100 x 720", longTitle,  QStringLiteral("Fake RSP1"), 831,  true,  false},
        {"long title, wide",       longTitle,  QStringLiteral("Fake RSP1"), 1400, false, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ScreenHeader::Fields fields;
        fields.title = c.title;
        fields.info = QStringLiteral("What a station is.");
        fields.actionCaption = QStringLiteral("Stop listening");
        ScreenHeader header(fields);
        // The second argument is the length of the leading part that may be cut, here exactly the
        // receiver's name.
        header.setSubtitle(c.receiver + words, c.receiver.size());
        header.resize(c.width, 80);
        header.show();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const ElidedLabel* status = header.subtitleLabel();
        const QString shown = status->displayedText();
        EXPECT_EQ(header.subtitleBelow(), c.below);
        // Ending in the complete words proves that any cut fell inside the name.
        EXPECT_TRUE(shown.endsWith(words)) << shown.toStdString();
        EXPECT_EQ(shown != status->text(), c.nameCut) << shown.toStdString();
        EXPECT_EQ(status->toolTip(), c.nameCut ? status->text().toHtmlEscaped() : QString());
        const QRect line = status->geometry();
        // Wherever the line ends up, it may not run under the title, the action or the info
        // button.
        EXPECT_FALSE(line.intersects(header.titleLabel()->geometry()));
        EXPECT_FALSE(line.intersects(header.actionButton()->geometry()));
        EXPECT_FALSE(line.intersects(header.infoButton()->geometry()));
    }
}

TEST_F(Widgets, InfoButtonOpensAndClosesItsPopover) {
    QWidget window;
    auto* info = new InfoButton(QStringLiteral("Scanner"),
                                QStringLiteral("A long explanation. ").repeated(20), &window);
    window.resize(300, 100);
    window.show();
    QApplication::processEvents();
    EXPECT_FALSE(info->isShown());
    // The popover is created on the first opening, so before that the pointer is null.
    EXPECT_EQ(info->popover(), nullptr);
    clickAt(info, info->rect().center());
    ASSERT_TRUE(info->isShown());
    ASSERT_NE(info->popover(), nullptr);
    EXPECT_TRUE(info->popover()->isVisible());
    EXPECT_EQ(info->popover()->width(), 280);
    // Long text grows the popover downwards, below the button.
    EXPECT_GT(info->popover()->height(), 100);
    // The popover is placed in screen coordinates, so the button's lower edge is mapped to them
    // before comparing.
    EXPECT_GE(info->popover()->y(), info->mapToGlobal(QPoint(0, info->height())).y());
    info->popover()->hide();  // what a click outside does
    EXPECT_FALSE(info->isShown());
    // After the popover was hidden from elsewhere, one click must open it again. A button that
    // only counted its own clicks would take this one as closing.
    clickAt(info, info->rect().center());
    EXPECT_TRUE(info->isShown());
    clickAt(info, info->rect().center());
    EXPECT_FALSE(info->isShown());
}

TEST_F(Widgets, IconTileAndEmptyStateSizes) {
    IconTile large(QStringLiteral("radio"), Theme::light().violet, TileSize::Large);
    EXPECT_EQ(large.sizeHint(), QSize(36, 36));
    // Without a size argument the tile is Regular, 28 points.
    IconTile regular(QStringLiteral("radio"), Theme::light().violet);
    EXPECT_EQ(regular.sizeHint(), QSize(28, 28));

    // Alone in a tall host, and hugged by a card as a list's placeholder.
    struct Row {
        const char* name;
        bool inCard;
        QString text;
    };
    const Row rows[] = {
        {"long_text_in_a_tall_host", false,
         QStringLiteral("Clips you record appear here. ").repeated(8)                 },
        {"short_text_in_a_card",     true,
         QStringLiteral("Clips you record while listening appear here, newest first.")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget host;
        auto* layout = new QVBoxLayout(&host);
        auto* empty =
            new EmptyState(QStringLiteral("waveform"), QStringLiteral("No recordings"), row.text);
        if (row.inCard) {
            auto* card = new Card;
            card->setContent(empty);
            layout->addWidget(card, 0, Qt::AlignTop);
        } else {
            layout->addWidget(empty);
        }
        host.resize(700, 400);
        host.show();
        QApplication::processEvents();
        // Both the given height and the minimum are checked, as a hugging card could otherwise
        // squeeze the placeholder below 160.
        EXPECT_GE(empty->height(), 160);
        EXPECT_GE(empty->minimumSizeHint().height(), 160);
        ThemedLabel* text = empty->textLabel();
        EXPECT_LE(text->width(), 300);
        // Wrapped over the lines it needs and no more.
        EXPECT_EQ(text->height(), text->heightForWidth(text->width()));
        if (!row.inCard) {
            // Eight repeats within a width of 300 need more than three lines, so this fails if the
            // text is not wrapped or is clipped.
            EXPECT_GT(text->height(), QFontMetrics(TypeScale::callout()).height() * 3);
        }
        EXPECT_EQ(text->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
        EXPECT_NEAR(text->geometry().center().x(), empty->width() / 2, 2);
        // The column (symbol to text) sits in the middle, as much room above as below.
        const int above = empty->symbolView()->y();
        // bottom() is the last row inside the text, hence the extra 1: in a height of 400 with the
        // text ending at row 299, 100 rows are below.
        const int below = empty->height() - text->geometry().bottom() - 1;
        EXPECT_NEAR(above, below, 1);
    }
}

TEST_F(Widgets, DockSliderHandsAutoOverBeforeTheValue) {
    DockSlider gain(QStringLiteral("Gain"), QStringLiteral("minus"), QStringLiteral("plus"), 0, 59,
                    140, true);
    // Both signals write to one list, so the order between them is tested and not just their
    // number.
    std::vector<std::string> events;
    QObject::connect(&gain, &DockSlider::autoEdited,
                     [&](bool on) { events.push_back(on ? "auto on" : "auto off"); });
    QObject::connect(&gain, &DockSlider::valueEdited,
                     [&](double v) { events.push_back("value " + std::to_string(int(v))); });
    gain.setValue(20);  // from the owner: nothing reported
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(gain.autoBadge()->toolTip(), AutoBadge::tooltipFor(true));
    // triggerAction stands for the user moving the slider, unlike setValue above. Auto must be
    // reported off first, or an owner would receive a manual value while still in automatic mode.
    gain.track()->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(events, (std::vector<std::string>{"auto off", "value 59"}));
    // autoOn() is an optional: false means the slider has an automatic mode that is off, while the
    // volume slider below has none and gives nullopt.
    EXPECT_EQ(gain.autoOn(), false);
    EXPECT_EQ(gain.autoBadge()->toolTip(), QStringLiteral("Let the receiver adjust itself"));
    // Auto already off: only the value.
    events.clear();
    gain.track()->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(events, (std::vector<std::string>{"value 0"}));

    DockSlider volume(QStringLiteral("Volume"), QStringLiteral("speaker.fill"),
                      QStringLiteral("speaker.wave.3.fill"), 0, 1);
    EXPECT_EQ(volume.autoBadge(), nullptr);
    EXPECT_EQ(volume.autoOn(), std::nullopt);
    // With no width given the track is 140, which is also its upper limit; in a tight dock it may
    // shrink to 80.
    EXPECT_EQ(volume.track()->sizeHint().width(), 140);
    EXPECT_EQ(volume.track()->minimumWidth(), 80);
    EXPECT_EQ(volume.track()->maximumWidth(), 140);
}

TEST_F(Widgets, AutoBadgeTooltipFollowsTheCheckbox) {
    AutoBadge badge(true);
    EXPECT_EQ(badge.text(), QStringLiteral("Auto"));
    EXPECT_EQ(badge.toolTip(), QStringLiteral("Automatic: the receiver adjusts itself. Untick to "
                                              "set it by hand."));
    // click() toggles the checkbox like a user does, and the tooltip must change with it without a
    // call from the owner.
    badge.click();
    EXPECT_EQ(badge.toolTip(), QStringLiteral("Let the receiver adjust itself"));
}

TEST_F(Widgets, DockToggleReportsUserChangesOnly) {
    DockToggle toggle(QStringLiteral("Noise reduction"), false);
    std::vector<bool> toggled;
    QObject::connect(&toggle, &DockToggle::toggled, [&](bool on) { toggled.push_back(on); });
    // A change by the owner is silent, so an owner that sets the toggle from a signal handler does
    // not call itself again.
    toggle.setOn(true);
    EXPECT_TRUE(toggled.empty());
    toggle.toggle()->click();
    // The click reports false, which also shows that the silent setOn(true) took effect.
    EXPECT_EQ(toggled, std::vector<bool>{false});
}

TEST_F(Widgets, RecordingDotStartsFaintAndPulsesWhileShown) {
    RecordingDot dot;
    EXPECT_EQ(dot.sizeHint(), QSize(8, 8));
    EXPECT_DOUBLE_EQ(dot.opacity(), 0.35);
    // The switch is static and reaches a dot that already exists: it goes from its faint start of
    // 0.35 to a steady, full 1.0.
    RecordingDot::setAnimationsEnabled(false);
    EXPECT_DOUBLE_EQ(dot.opacity(), 1.0);
    // Later tests share the switch, so it goes back on.
    RecordingDot::setAnimationsEnabled(true);
}

TEST_F(Widgets, OutsideTextIsNeverReadAsMarkup) {
    // A QLabel left on automatic text format would detect these tags and render them; plain text
    // shows them as typed.
    const QString hostile = QStringLiteral("<b>Radio</b><img src=x>");
    MicroLabel label(hostile);
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    ScreenHeader::Fields fields;
    fields.title = hostile;
    fields.actionCaption = QStringLiteral("Go");
    ScreenHeader header(fields);
    EXPECT_EQ(header.titleLabel()->textFormat(), Qt::PlainText);
    // The title is stored as given, not escaped, since plain text needs no escaping.
    EXPECT_EQ(header.titleLabel()->text(), hostile);
}
