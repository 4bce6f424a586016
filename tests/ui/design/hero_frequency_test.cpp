// SPDX-License-Identifier: MIT
#include "ui/design/hero_frequency.h"

#include <memory>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>
#include <gtest/gtest.h>

#include "core/engine/radio_engine.h"
#include "core/platform/null_audio_backend.h"
#include "ui/design/edit_frequency_notice.h"
#include "ui/design/floating_note.h"
#include "ui/design/scroll_catcher.h"
#include "ui/design/theme.h"
#include "ui/design/type_scale.h"
#include "ui_test_app.h"
#include "widget_helpers.h"

namespace {

// An engine on the null audio backend with plug monitoring off, so the tests depend on no sound
// device. The ring size is 1 << 16 = 65,536 floats. The environment is moved in because it owns
// the backend through a unique_ptr.
std::unique_ptr<RadioEngine> makeEngine() {
    RadioEngine::Environment env;
    env.audioBackend = std::make_unique<NullAudioBackend>();
    env.startPlugMonitor = false;
    env.ringFloats = size_t{1} << 16;
    return std::make_unique<RadioEngine>(std::move(env));
}

// Sends a wheel event at `pos`; returns whether the widget took it.
bool wheelAt(QWidget* widget, QPointF pos, QPoint pixel, QPoint angle) {
    // The event carries the position twice, in widget and in global coordinates, and both must
    // name the same spot. sendEvent is synchronous, so the accepted flag is final when it is read
    // on return.
    QWheelEvent event(pos, widget->mapToGlobal(pos), pixel, angle, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
    return event.isAccepted();
}

// Sends the press alone, without a release or any text, which is enough for Return and Escape. The
// effect can be checked as soon as this returns.
void press(QWidget* widget, int key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

class HeroFrequencyTest : public ::testing::Test {
protected:
    // The order matters: the application must exist before any widget, and the engine before the
    // read-out that takes it by reference. The read-out is given its preferred size and shown,
    // which the visibility checks and the edit notice test rely on.
    void SetUp() override {
        uiTestApp();
        applyAppearance(false);
        engine = makeEngine();
        engine->setFrequency(104'900'000);
        hero = std::make_unique<HeroFrequency>(*engine);
        hero->resize(hero->sizeHint());
        hero->show();
    }

    // The centre of the digit whose place value is `place`.
    QPointF digit(int place) const {
        // Places are powers of ten in hertz: in 104.9 MHz place 6 is the 4 and place 5 the 9. When
        // no digit matches, the failure is recorded without stopping the test and the point (0, 0)
        // comes back.
        for (const HeroGlyph& g : hero->readoutLayout().glyphs) {
            if (g.isDigit() && g.place == place) {
                return g.box.center();
            }
        }
        ADD_FAILURE() << "no digit of place " << place;
        return {};
    }
    // Takes the first glyph of that part, so with several dots it is the earliest in the layout.
    // Unlike digit(), a missing part is not reported; the result is just (0, 0).
    QPointF partCentre(HeroPart part) const {
        for (const HeroGlyph& g : hero->readoutLayout().glyphs) {
            if (g.part == part) {
                return g.box.center();
            }
        }
        return {};
    }

    // Declared before hero on purpose: members are destroyed in reverse order, so the read-out
    // goes away while the engine it refers to still exists.
    std::unique_ptr<RadioEngine> engine;
    std::unique_ptr<HeroFrequency> hero;
};

}  // namespace

TEST_F(HeroFrequencyTest, ScrollingOverADigitTunesByItsPlace) {
    struct Event {
        // A wheel with notches reports only an angle, 120 for one notch; a precise device also
        // reports a distance in pixels. Each row fills one of the two and leaves the other at
        // zero.
        QPoint pixel;
        QPoint angle;
    };
    struct Row {
        const char* name;
        int place;
        std::vector<Event> events;
        double expectedHz;
    };
    // Thirty points make two 100 kHz steps, so 20 points in one go would reach a step; -10
    // followed by 20 nets 10 and must not. In the last row 2400 / 120 = 20 notches of 100 MHz
    // would pass 2 GHz, so tuning ends exactly there.
    const Row rows[] = {
        {"one_notch_first_khz_digit",       5, {{{}, {0, 120}}},                105'000'000  },
        {"one_notch_down_mhz_units",        6, {{{}, {0, -120}}},               103'900'000  },
        {"precise_30_points_two_steps",     5, {{{0, 30}, {}}},                 105'100'000  },
        {"precise_below_threshold_no_step", 5, {{{0, -10}, {}}, {{0, 20}, {}}}, 104'900'000  },
        {"hz_digit",                        0, {{{}, {0, 120}}},                104'900'001  },
        {"tens_of_mhz",                     7, {{{}, {0, 120}}},                114'900'000  },
        {"past_the_top_stops_at_the_limit", 8, {{{}, {0, 2400}}},               2'000'000'000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Tuned back before the new read-out is built, so each row starts from 104.9 MHz and the
        // digit positions are looked up for that value.
        engine->setFrequency(104'900'000);
        hero = std::make_unique<HeroFrequency>(*engine);  // fresh remainders
        hero->resize(hero->sizeHint());
        hero->show();
        const QPointF at = digit(row.place);
        for (const Event& e : row.events) {
            // The event must be taken even when it moves nothing, as in the row that stays below
            // the threshold; otherwise a slow scroll would leak to whatever lies behind.
            EXPECT_TRUE(wheelAt(hero.get(), at, e.pixel, e.angle));
        }
        EXPECT_DOUBLE_EQ(engine->frequency(), row.expectedHz);
    }
}

TEST_F(HeroFrequencyTest, ScrollingBesideTheDigitsIsHandedOn) {
    // An unaccepted wheel event is what lets Qt offer it to a parent, such as a scrolling page.
    // The frequency check after these two calls shows that nothing was tuned on the way.
    EXPECT_FALSE(wheelAt(hero.get(), partCentre(HeroPart::dot), {}, {0, 120}));
    EXPECT_FALSE(wheelAt(hero.get(), partCentre(HeroPart::unit), {}, {0, 120}));
    EXPECT_DOUBLE_EQ(engine->frequency(), 104'900'000);
}

TEST_F(HeroFrequencyTest, ClickOpensTheFieldAndReturnCommits) {
    struct Row {
        const char* typed;
        double expectedHz;
    };
    // A suffix sets the unit, so 7100k is 7,100,000 Hz. The words, the hexadecimal form and 1e30
    // are all text that a general number parser may accept; here they must leave the frequency
    // alone, as empty text does.
    const Row rows[] = {
        {"7100k",   7'100'000  },
        {"145 MHz", 145'000'000},
        {"100hz",   150'000    }, // raised to the engine's lower limit
        {"inf",     104'900'000},
        {"nan",     104'900'000},
        {"0x1p30",  104'900'000},
        {"1e30",    104'900'000},
        {"",        104'900'000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        // Without this reset a row that expects no change would be compared with the frequency
        // committed by the row before it.
        engine->setFrequency(104'900'000);
        clickAt(hero.get(), digit(6).toPoint());
        ASSERT_TRUE(hero->isEditing());
        EXPECT_TRUE(hero->field()->isVisible());
        // The field opens with the current frequency in megahertz to four decimals, so 104,900,000
        // Hz reads 104.9000.
        EXPECT_EQ(hero->field()->text(), QStringLiteral("104.9000"));
        hero->field()->setText(QString::fromUtf8(row.typed));
        press(hero->field(), Qt::Key_Return);
        EXPECT_FALSE(hero->isEditing());
        EXPECT_FALSE(hero->field()->isVisible());
        EXPECT_DOUBLE_EQ(engine->frequency(), row.expectedHz);
    }
}

// The engine keeps a typed frequency within what the receiver reaches; the read-out then says
// where it tuned, under itself, instead of showing a frequency nobody typed without a word.
TEST_F(HeroFrequencyTest, AFrequencyBeyondTheReceiverSaysWhereItTuned) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // The layout makes the window its parent, so the window deletes it. The window is local to the
    // test and is gone before the fixture releases the engine.
    auto* inWindow = new HeroFrequency(*engine);
    layout->addWidget(inWindow);
    // The stretch takes the spare height and keeps the read-out at the top, leaving room below it
    // for the note inside the 300 pixel window.
    layout->addStretch(1);
    window.resize(600, 300);
    window.show();
    QApplication::processEvents();
    const QString lowest =
        QStringLiteral("Tuned to the lowest frequency the receiver reaches, 0.150 MHz");
    const QString highest =
        QStringLiteral("Tuned to the highest frequency the receiver reaches, 2000.000 MHz");
    struct Row {
        const char* typed;
        double tunedHz;
        QString note;
    };
    // A bare number is read as megahertz: 145 tunes to 145,000,000 Hz, while 99999 would be almost
    // 100 GHz and is brought down to 2 GHz. Zero and negative numbers count as too low, not as
    // unreadable.
    const Row rows[] = {
        {"0",     150'000,       lowest   },
        {"-5",    150'000,       lowest   },
        {"100hz", 150'000,       lowest   },
        {"99999", 2'000'000'000, highest  },
        {"145",   145'000'000,   QString()},
        {"abc",   104'900'000,   QString()}, // letters change nothing and say nothing
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        engine->setFrequency(104'900'000);
        inWindow->beginEditing();
        inWindow->field()->setText(QString::fromUtf8(row.typed));
        press(inWindow->field(), Qt::Key_Return);
        EXPECT_DOUBLE_EQ(engine->frequency(), row.tunedHz);
        // One read-out serves all rows, so the empty note expected for 145 also proves that the
        // note left by 99999 has been cleared.
        EXPECT_EQ(inWindow->noteText(), row.note);
        if (!row.note.isEmpty()) {
            // Under the read-out, whole, inside the window.
            auto* note = window.findChild<FloatingNote*>();
            ASSERT_NE(note, nullptr);
            const QRect below = note->geometry();
            // The bottom edge of the read-out is converted to window coordinates, because its own
            // height says nothing about where the layout placed it.
            EXPECT_GE(below.top(), inWindow->mapTo(&window, QPoint(0, inWindow->height())).y());
            EXPECT_TRUE(window.rect().contains(below));
            // At least as wide as the sentence set in the callout font, so the text is not cut
            // short.
            EXPECT_GE(below.width(),
                      QFontMetrics(TypeScale::callout()).horizontalAdvance(row.note));
        }
    }
}

TEST_F(HeroFrequencyTest, ClickThroughTheWindowOpensTheField) {
    // Delivered to the window, so the application routes the press and the release to the
    // widget under the pointer, as a real click.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* inWindow = new HeroFrequency(*engine);
    layout->addWidget(inWindow);
    window.show();
    QApplication::processEvents();
    // The native window handle exists only once the widget has been shown, hence the show and the
    // event processing first.
    QWindow* handle = window.windowHandle();
    ASSERT_NE(handle, nullptr);
    const QPointF at = inWindow->mapTo(&window, inWindow->rect().center());
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // The last button argument is the state after the event: the left button is held after the
        // press and nothing is held after the release.
        QMouseEvent event(type, at, handle->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(handle, &event);
    }
    EXPECT_TRUE(inWindow->isEditing());
}

// The field holds a valid frequency, 118.1, when Escape arrives, so an unchanged engine shows that
// closing this way discards the text instead of committing it.
TEST_F(HeroFrequencyTest, EscapeClosesWithoutChange) {
    hero->beginEditing();
    hero->field()->setText(QStringLiteral("118.1"));
    press(hero->field(), Qt::Key_Escape);
    EXPECT_FALSE(hero->isEditing());
    EXPECT_DOUBLE_EQ(engine->frequency(), 104'900'000);
}

TEST_F(HeroFrequencyTest, EditNoticeOpensVisibleReadoutsOnly) {
    // Built on the same engine but never shown, so visibility is what separates it from the
    // fixture's read-out when the notice is posted.
    HeroFrequency hidden(*engine);
    EditFrequencyNotice::post();
    EXPECT_TRUE(hero->isEditing());
    EXPECT_FALSE(hidden.isEditing());
    // While the field is open the notice leaves the typing alone.
    hero->field()->setText(QStringLiteral("7100k"));
    // Opening the field afresh would put the engine's 104.9000 back in place of the typed text, so
    // surviving text shows that the second notice was ignored.
    EditFrequencyNotice::post();
    EXPECT_EQ(hero->field()->text(), QStringLiteral("7100k"));
}

TEST(ScrollCatcherTest, StepsAndNeverHandsTheWheelOn) {
    uiTestApp();
    std::vector<double> amounts;
    // The callback writes into amounts by reference; the vector is declared first, so it outlives
    // the catcher.
    ScrollCatcher catcher([&](double amount) { amounts.push_back(amount); });
    catcher.resize(40, 40);
    EXPECT_TRUE(wheelAt(&catcher, {20, 20}, {}, {0, 120}));
    // Precise scrolling with a pixel distance and no angle; the downward direction must reach the
    // callback as a negative amount.
    EXPECT_TRUE(wheelAt(&catcher, {20, 20}, {0, -30}, {}));
    EXPECT_TRUE(wheelAt(&catcher, {20, 20}, {}, {120, 0}));  // sideways: nothing, still taken
    ASSERT_EQ(amounts.size(), 3u);
    EXPECT_GT(amounts[0], 0);
    EXPECT_LT(amounts[1], 0);
    EXPECT_LT(amounts[2], 0);
    EXPECT_DOUBLE_EQ(catcher.pending(), -2);
}
