// SPDX-License-Identifier: MIT
#include <cstdlib>

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "scoped_env.h"
#include "ui/design/buttons.h"
#include "ui/design/card.h"
#include "ui/design/dock_controls.h"
#include "ui/design/empty_state.h"
#include "ui/design/info_button.h"
#include "ui/design/labels.h"
#include "ui/design/recording_dot.h"
#include "ui/design/screen_header.h"
#include "ui/design/search_field.h"
#include "ui/design/theme.h"
#include "ui_test_app.h"

namespace {

// Checks that a switch between the light and dark themes reaches widgets that are already on
// screen. A test starts the shared application, applies the light appearance, shows its widgets,
// then compares grabbed pixels or palette colours with the Theme values. The switch comes from
// applyAppearance, from an AppearanceService that a controller listens to, or from forceTheme for
// one subtree. The current theme and the application palette belong to the whole process, so each
// test sets light first and leaves light behind for the next.
QColor pixelAt(QWidget& w, QPoint p) {
    return w.grab().toImage().pixelColor(p);
}

// Equal within one step of 8-bit rounding per channel.
::testing::AssertionResult sameColour(QColor a, QColor b) {
    // Each channel is judged by itself: red 30 against 31 passes, 30 against 32 fails, however
    // close green and blue are. Alpha is not compared, and the failure text leaves it out too.
    if (std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1
        && std::abs(a.blue() - b.blue()) <= 1) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << a.name().toStdString() << " vs " << b.name().toStdString();
}

}  // namespace

// Switching the appearance while the window is up swaps the theme and the palette, and every
// component repaints in the other theme's colours.
TEST(AppearanceSwitch, EveryComponentRepaintsWithTheOtherTheme) {
    uiTestApp();
    applyAppearance(false);
    QWidget window;
    window.setAutoFillBackground(true);
    auto* row = new QHBoxLayout(&window);
    auto* card = new Card(16);
    card->setContent(new MicroLabel(QStringLiteral("Volume")));
    auto* power = new PowerButton(true);
    auto* label =
        new ThemedLabel(QStringLiteral("Listen"), QApplication::font(), TextRole::Primary);
    row->addWidget(card);
    row->addWidget(power);
    row->addWidget(label);
    window.resize(400, 100);
    window.show();
    // The layout has to run before the sample points are taken; until then the children do not
    // have their final places and mapTo would give wrong positions.
    QApplication::processEvents();

    // Four points in from the right edge at half height lies inside the card and clear of its
    // corners. Both points are worked out once and used again after each switch, which holds
    // because a change of theme is not expected to move anything.
    const QPoint inCard = card->mapTo(&window, QPoint(card->width() - 4, card->height() / 2));
    const QPoint inDisc = power->mapTo(&window, QPoint(6, 22));
    const QColor cardLight = pixelAt(window, inCard);
    const QColor discLight = pixelAt(window, inDisc);
    // The card's fill is blended with the window's ground, so the colour on screen is the fill
    // flattened over ink, not the fill itself. The blending may round differently from flatten,
    // hence the tolerance.
    EXPECT_TRUE(sameColour(cardLight, flatten(Theme::light().fill, Theme::light().ink)));

    // The controller keeps working with the service it is given, so the service is declared first:
    // locals are destroyed in reverse order and it outlives the controller.
    AppearanceService service;
    AppearanceController controller(&service);
    service.setPaletteIsDark(true);  // the only source this test has: a dark desktop palette
    // No event has run since the setter, so the theme and the palette must have changed inside
    // that call. Only the repaint may wait for the event loop.
    EXPECT_TRUE(Theme::current().isDark);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), Theme::dark().ink);
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), Theme::dark().accent);

    QApplication::processEvents();
    const QColor cardDark = pixelAt(window, inCard);
    const QColor discDark = pixelAt(window, inDisc);
    EXPECT_TRUE(sameColour(cardDark, flatten(Theme::dark().fill, Theme::dark().ink)));
    // The disc only has to differ from before; no exact colour is asked of it. The label is
    // checked by its palette because the edges of smoothed glyphs mix text and ground colours.
    EXPECT_NE(discDark, discLight);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), Theme::dark().textPrimary);

    service.setPaletteIsDark(false);
    QApplication::processEvents();
    EXPECT_FALSE(Theme::current().isDark);
    // Compared with the pixel taken at the start, so a full round trip must end where it began.
    EXPECT_TRUE(sameColour(pixelAt(window, inCard), cardLight));
}

// A widget with a style sheet of its own (a transparent title field, a list on the card's ground)
// takes the other theme's colours as well: the sheet once kept the palette it was first polished
// with, so a title stayed white on the light card after a switch back from dark.
TEST(AppearanceSwitch, WidgetsWithAStyleSheetFollow) {
    uiTestApp();
    applyAppearance(false);
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* field = new QLineEdit(QStringLiteral("Band around 145.1 MHz"));
    field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    auto* notes = new QPlainTextEdit(QStringLiteral("Heard from the harbour"));
    notes->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    auto* list = new QListView;
    list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    column->addWidget(field);
    column->addWidget(notes);
    column->addWidget(list);
    window.resize(300, 300);
    window.show();
    QApplication::processEvents();
    // Both directions are needed. A widget stuck on the palette of its first polish fails on the
    // way to dark; one that follows once and then sticks fails on the way back.
    for (const bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "to dark" : "back to light");
        applyAppearance(dark);
        QApplication::processEvents();
        const QPalette app = QApplication::palette();
        EXPECT_EQ(field->palette().color(QPalette::Text), app.color(QPalette::Text));
        EXPECT_EQ(notes->palette().color(QPalette::Text), app.color(QPalette::Text));
        // The scroll bar is a child of the list, so this checks that the new palette also gets
        // past the styled widget to what it contains.
        EXPECT_EQ(list->verticalScrollBar()->palette().color(QPalette::Button),
                  app.color(QPalette::Button));
    }
    applyAppearance(false);
}

// The debug override decides at start and holds against a desktop that says otherwise.
TEST(AppearanceSwitch, DebugOverrideForcesTheAppearanceAtStart) {
    QApplication& app = uiTestApp();
    // Starting from light means that the dark theme found below can only come from the override.
    applyAppearance(false);
    // Has to be in place before followSystemAppearance runs, as that call is where the appearance
    // is decided.
    testsupport::ScopedEnv forced("SONDRELIX_DEBUG_APPEARANCE", "dark");
    AppearanceController* controller = followSystemAppearance(app);
    EXPECT_TRUE(controller->service()->isForced());
    EXPECT_TRUE(Theme::current().isDark);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), Theme::dark().ink);
    // The same call switches the theme in the first test; a forced service must ignore it.
    controller->service()->setPaletteIsDark(false);
    EXPECT_TRUE(Theme::current().isDark);
    // The service is reached through the controller, so it is deleted while the controller still
    // exists. With both gone, no forced service is left to act on later tests.
    delete controller->service();
    delete controller;
    applyAppearance(false);
}

// A subtree forced dark (a plot card) keeps the dark theme in light appearance, and the corners
// of a card show the ground it sits on.
TEST(AppearanceSwitch, ForcedDarkSubtreeStaysDark) {
    uiTestApp();
    applyAppearance(false);
    QWidget window;
    window.setAutoFillBackground(true);
    auto* row = new QHBoxLayout(&window);
    // The margin leaves a strip of the window's own ground around the card, which the corner check
    // compares against.
    row->setContentsMargins(10, 10, 10, 10);
    auto* card = new Card(0);
    auto* label = new MicroLabel(QStringLiteral("103.90"));
    card->setContent(label);
    row->addWidget(card);
    forceTheme(card, true);
    window.resize(300, 100);
    window.show();
    QApplication::processEvents();
    // Addresses are compared, so themeFor must return the shared Theme object and not an equal
    // copy. The label was never forced itself: it takes dark from the card above it, while the
    // window stays light.
    EXPECT_EQ(&themeFor(label), &Theme::dark());
    EXPECT_EQ(&themeFor(&window), &Theme::light());
    EXPECT_EQ(label->palette().color(QPalette::WindowText), Theme::dark().textDim);
    const QImage image = window.grab().toImage();
    const QPoint corner = card->mapTo(&window, QPoint(0, 0));
    // The card's top left pixel lies outside its rounded corner, so the light window must show
    // there.
    EXPECT_TRUE(sameColour(image.pixelColor(corner), Theme::light().ink));
    const QPoint middle = card->mapTo(&window, card->rect().center());
    // Three points above the bottom edge, halfway across: a card 80 high at y 10 is read at y 87.
    // The expected colour is dark fill over dark ink although the window is light, so the card
    // must paint a dark ground of its own beneath the fill.
    EXPECT_TRUE(sameColour(image.pixelColor(middle.x(), corner.y() + card->height() - 3),
                           flatten(Theme::dark().fill, Theme::dark().ink)));
    // An empty value lifts the override. No events run before the checks, so the label must be
    // updated within the call.
    forceTheme(card, std::nullopt);
    EXPECT_EQ(&themeFor(label), &Theme::light());
    EXPECT_EQ(label->palette().color(QPalette::WindowText), Theme::light().textDim);
}

// Every shared component picks the new theme up on a switch: its pixels change.
TEST(AppearanceSwitch, EachComponentChangesItsPixels) {
    uiTestApp();
    applyAppearance(false);
    // A pulsing dot could differ between two grabs without any change of theme and pass for the
    // wrong reason. The flag is static, so it is turned on again at the end.
    RecordingDot::setAnimationsEnabled(false);
    ScreenHeader::Fields fields;
    fields.title = QStringLiteral("Scanner");
    fields.subtitle = QStringLiteral("Idle");
    fields.info = QStringLiteral("About");
    fields.actionCaption = QStringLiteral("Scan");
    struct Row {
        const char* name;
        QWidget* widget;
    };
    auto* card = new Card;
    card->setContent(new MicroLabel(QStringLiteral("Card")));
    const Row rows[] = {
        {"card",                                 card                                              },
        {"chip_on",
         new Chip(QStringLiteral("FM"),                                                              QStringLiteral("radio"), Theme::light().violet, true)},
        {"chip_off",
         new Chip(QStringLiteral("Air"),                                                              QStringLiteral("airplane"), Theme::light().blue, false)},
        {"pill",
         new PillButton(QStringLiteral("Scan"),                                                             QStringLiteral("dot.radiowaves.up.forward"))},
        {"round",                   new RoundIconButton(QStringLiteral("star"))                                                              },
        {"round_filled",                                 new RoundIconButton(QStringLiteral("star"),                                                      std::nullopt, true)},
        {"power_off",                                      new PowerButton(false)                                                                                 },
        {"power_on",                                      new PowerButton(true)            },
        {"action_bordered",
         new ActionButton(QStringLiteral("Stop"),                  QStringLiteral("stop.fill"), false)},
        {"info",                            new InfoButton(QStringLiteral("Info"),                   QStringLiteral("Text"))},
        {"micro_label",                             new MicroLabel(QStringLiteral("Volume"))                    },
        {"recording_dot",                      new RecordingDot                                                   },
        {"empty_state",                                new EmptyState(QStringLiteral("waveform"),                                                                                  QStringLiteral("Nothing"),
         QStringLiteral("Nothing here yet."))},
        {"dock_slider",new DockSlider(QStringLiteral("Gain"),QStringLiteral("minus"),
         QStringLiteral("plus"), 0, 1, 140, true)},
        {"dock_toggle",                          new DockToggle(QStringLiteral("Noise reduction"),        true)},
        {"search_field",                        new SearchField(QStringLiteral("Search"))                                    },
        {"screen_header",                          new ScreenHeader(fields)   },
    };
    std::vector<QImage> before;
    for (const Row& row : rows) {
        row.widget->setAutoFillBackground(true);
        // At least 40 by 20, so that each grab has pixels to compare: a hint of 12 by 12 becomes
        // 40 by 20, and 200 by 10 becomes 200 by 20.
        row.widget->resize(row.widget->sizeHint().expandedTo(QSize(40, 20)));
        row.widget->show();
    }
    QApplication::processEvents();
    // Grabbed in the order of rows, so before[i] belongs to rows[i] in the loop after the switch.
    for (const Row& row : rows) {
        before.push_back(row.widget->grab().toImage());
    }
    applyAppearance(true);
    QApplication::processEvents();
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_NE(rows[i].widget->grab().toImage(), before[i]);
        // These widgets have no parent to delete them. The check above is an EXPECT, so a failing
        // row does not stop the loop and the rest are still freed.
        delete rows[i].widget;
    }
    applyAppearance(false);
    RecordingDot::setAnimationsEnabled(true);
}
