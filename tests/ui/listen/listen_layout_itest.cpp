// SPDX-License-Identifier: MIT
// The Listen screen as a person meets it after a while of use (the activity log of a week on the
// demo scene), at the sizes of a 1100 x 720 and of the smallest, 860 x 600, window: nothing cut,
// and every control and text still there.
#include <memory>

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "activity_fixture.h"
#include "core/common/formatters.h"
#include "core/radio/presets.h"
#include "core/radio/view_width.h"
#include "listen_fixture.h"
#include "ui/design/audit_scan.h"
#include "ui/design/labels.h"
#include "ui/listen/listen_dock.h"
#include "ui/listen/listen_hero.h"
#include "ui/listen/listen_screen.h"
#include "ui/listen/listen_text_rules.h"
#include "ui/listen/quiet_band_helper.h"
#include "ui/listen/spectrum_card.h"
#include "ui/listen/spectrum_view.h"
#include "ui/listen/start_chip.h"

namespace {

// The detail column of the two windows, where the screen is shown.
struct Size {
    const char* name;
    QSize size;
};
const Size kSizes[] = {
    {"1100 x 720", {879, 614}},
    {"860 x 600",  {639, 494}},
};

// The smallest window's detail column with the alert banner over the screen.
const QSize kUnderBanner{639, 440};

// Every size a person meets, also after the window was larger (1400 x 900) first.
struct Resize {
    const char* name;
    QSize from;  // the size before, or empty for none
    QSize size;
};
const Resize kEverySize[] = {
    {"1100 x 720",                  {},          {879, 614}  },
    {"860 x 600",                   {},          {639, 494}  },
    {"860 x 600 under a banner",    {},          kUnderBanner},
    {"1100 x 720 after 1400 x 900", {1179, 794}, {879, 614}  },
    {"860 x 600 after 1400 x 900",  {1179, 794}, {639, 494}  },
};

void settle() {
    waitUntil([] { return false; }, 150);
}

std::string report(const QStringList& lines) {
    return lines.join(QLatin1Char('\n')).toStdString();
}

// The texts a person can read in a widget: its shown labels, whole or as drawn.
QStringList shownTexts(const QWidget* root) {
    QStringList texts;
    for (const QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisible()) {
            continue;
        }
        if (const auto* label = qobject_cast<const QLabel*>(w)) {
            texts << label->text();
        } else if (const auto* elided = qobject_cast<const ElidedLabel*>(w)) {
            texts << elided->displayedText();
        }
    }
    return texts;
}

QRect frameIn(const QWidget* widget, const QWidget* root) {
    return QRect(widget->mapTo(root, QPoint(0, 0)), widget->size());
}

// Each of `parts` is shown whole inside `area` (at least its size hint, or for a wrapping label
// the height of its lines, inside the area's rectangle) and none lies over another. A part in a
// scroll area is in its view, after scrolling to it where `mayScroll`.
void expectWholeAndApart(const QList<const QWidget*>& parts, const QWidget* area,
                         bool mayScroll = false) {
    std::vector<QRect> frames;
    for (const QWidget* part : parts) {
        frames.push_back(frameIn(part, area));
    }
    for (size_t i = 0; i < frames.size(); ++i) {
        const QWidget* part = parts[qsizetype(i)];
        SCOPED_TRACE(part->metaObject()->className() + std::string(" ")
                     + part->accessibleName().toStdString());
        for (size_t j = i + 1; j < frames.size(); ++j) {
            EXPECT_FALSE(frames[i].intersects(frames[j]))
                << "under " << parts[qsizetype(j)]->metaObject()->className();
        }
        EXPECT_TRUE(part->isVisible());
        if (const auto* label = qobject_cast<const QLabel*>(part); label && label->wordWrap()) {
            EXPECT_LE(label->heightForWidth(label->width()), label->height());
        } else {
            EXPECT_GE(part->width(), part->sizeHint().width());
        }
        for (QWidget* up = part->parentWidget(); up != nullptr && up != area;
             up = up->parentWidget()) {
            if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
                if (mayScroll) {
                    scroll->ensureWidgetVisible(const_cast<QWidget*>(part), 0, 0);
                }
                const QRect view = frameIn(scroll->viewport(), area);
                EXPECT_TRUE(view.contains(frameIn(part, area))) << "out of view";
            }
        }
        const QRect frame = frameIn(part, area);
        EXPECT_TRUE(area->rect().contains(frame))
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height()
            << " in " << area->width() << "x" << area->height();
    }
}

class ListenLayoutTest : public ListenScreenTest {
protected:
    void SetUp() override {
        ListenScreenTest::SetUp();
        activityfixture::Options options;
        options.scene = activityfixture::Scene::demo;
        options.from = addSeconds(systemNow(), -7 * 86400.0);
        log = activityfixture::feedActivityFixture(dir.filePath(QStringLiteral("a.json")), options);
        context.activityLog = log->log.get();
    }
    void TearDown() override {
        ListenScreenTest::TearDown();
        log.reset();
    }

    // A sweep just now hears these airband channels too.
    void hearOnAirband(const std::vector<double>& frequencies) {
        *log->now = systemNow();
        SweepReport sweep;
        sweep.date = *log->now;
        sweep.duration = 20;
        sweep.presetIDs = {QStringLiteral("air")};
        for (const double f : frequencies) {
            SweepReport::Heard heard;
            heard.frequency = f;
            heard.presetID = QStringLiteral("air");
            heard.mode = DemodMode::am;
            heard.snrDB = 20;
            heard.channelSNR = 14;
            heard.bandwidth = 8000;
            sweep.heard.push_back(heard);
        }
        log->log->record(sweep);
    }

    void resizeTo(ListenScreen& s, const Resize& size) {
        if (!size.from.isEmpty()) {
            s.resize(size.from);
            settle();
        }
        s.resize(size.size);
        settle();
    }

    QTemporaryDir dir;
    std::unique_ptr<activityfixture::FixtureLog> log;
};

// Idle with a receiver, every chip the quick start lists is there at every size, whole and with
// what it says: each FM station's name and frequency, each busy channel's frequency and band.
// Where one line has no room for a row's chips, the row goes on on a second line; in a card too
// low for all the rows (a banner over the smallest window) they scroll under the headline.
TEST_F(ListenLayoutTest, QuickStartShowsEveryChipWhole) {
    ListenScreen& s = show();
    ASSERT_EQ(s.card()->notice(), SpectrumCard::Notice::quickStart);
    // Each chip's texts, joined with " | ".
    std::vector<std::string> expected;
    for (const ActivityStation& station : listen_text::topStations(log->log->stations())) {
        ASSERT_TRUE(station.name.has_value());
        expected.push_back((*station.name + QStringLiteral(" | ") + formatMHz(station.frequency, 1))
                               .toStdString());
    }
    for (const ChannelActivity& channel : log->log->suggestions(5)) {
        const ListenPreset* preset = Presets::byID(channel.presetID);
        ASSERT_NE(preset, nullptr);
        expected.push_back(
            (formatMHz(channel.frequency, 4) + QStringLiteral(" | ") + preset->shortName())
                .toStdString());
    }
    ASSERT_EQ(expected.size(), 10u) << "the lived-in log names five stations and five channels";
    EXPECT_NE(std::find(expected.begin(), expected.end(), "124.2250 MHz | Aircraft"),
              expected.end());
    for (const Resize& size : kEverySize) {
        SCOPED_TRACE(size.name);
        resizeTo(s, size);
        QList<const QWidget*> chips;
        std::vector<std::string> shown;
        for (StartChip* chip : s.card()->findChildren<StartChip*>()) {
            if (chip->isVisible()) {
                chips.append(chip);
                shown.push_back(
                    LayoutAuditScan::drawnTexts(chip).join(QStringLiteral(" | ")).toStdString());
            }
        }
        EXPECT_EQ(shown, expected);
        // Only a banner over the smallest window leaves the card too low for them all at once.
        expectWholeAndApart(chips, s.card()->picture(), size.size == kUnderBanner);
        const QStringList problems = LayoutAuditScan::problems({&s});
        EXPECT_TRUE(problems.isEmpty()) << report(problems);
    }
}

// Idle with a receiver, the card offers the log's stations and busy channels as chips. A row too
// narrow for them all goes on on another line; a chip is never squeezed below its text.
TEST_F(ListenLayoutTest, QuickStartChipsAreNeverCut) {
    ListenScreen& s = show();
    ASSERT_EQ(s.card()->notice(), SpectrumCard::Notice::quickStart);
    for (const Size& size : {
             kSizes[0], kSizes[1], Size{"860 x 600 under a banner", kUnderBanner}
    }) {
        SCOPED_TRACE(size.name);
        s.resize(size.size);
        settle();
        const QStringList problems = LayoutAuditScan::problems({&s});
        EXPECT_TRUE(problems.isEmpty()) << report(problems);
        int shown = 0;
        for (const QAbstractButton* chip : s.card()->findChildren<QAbstractButton*>()) {
            if (chip->isVisible() && chip->metaObject()->className() == QByteArray("StartChip")) {
                ++shown;
                EXPECT_GE(chip->width(), chip->sizeHint().width());
            }
        }
        EXPECT_GE(shown, 2);
    }
}

// The view width can be changed at every size: in the dock where it has room for the picker,
// else in the spectrum's corner.
TEST_F(ListenLayoutTest, ViewWidthCanBeChangedAtEverySize) {
    const QString tip = QStringLiteral("How much of the radio spectrum you see at once.");
    ListenScreen& s = show();
    engine->listen(104'900'000.0, QStringLiteral("fm"), DemodMode::wfm);
    const Size sizes[] = {
        {"1400 x 900", {1179, 794}},
        kSizes[0],
        kSizes[1],
    };
    ViewWidth next = ViewWidth::wide;
    for (const Size& size : sizes) {
        SCOPED_TRACE(size.name);
        s.resize(size.size);
        settle();
        QWidget* picker = nullptr;
        for (QWidget* w : s.findChildren<QWidget*>()) {
            if (w->isVisible() && w->toolTip() == tip) {
                picker = w;
            }
        }
        ASSERT_NE(picker, nullptr) << "no view-width picker is shown";
        // Choose the width by what the picker shows: a segment, or the corner's menu.
        next = next == ViewWidth::wide ? ViewWidth::narrow : ViewWidth::wide;
        bool chosen = false;
        for (QAbstractButton* segment : picker->findChildren<QAbstractButton*>()) {
            if (segment->text() == label(next) && segment->isVisible()) {
                segment->click();
                chosen = true;
            }
        }
        if (!chosen) {
            auto* menu = s.card()->findChild<QMenu*>();
            ASSERT_NE(menu, nullptr);
            for (QAction* action : menu->actions()) {
                if (action->text() == label(next)) {
                    action->trigger();
                    chosen = true;
                }
            }
        }
        ASSERT_TRUE(chosen);
        EXPECT_EQ(engine->viewWidth(), next);
    }
    engine->stop();
}

// While a station sends its name and radio text, both are in the hero at every size: in the card
// beside the frequency where it has room, else on a line under it.
TEST_F(ListenLayoutTest, StationNameAndRadioTextShowAtEverySize) {
    ListenScreen& s = show();
    engine->listen(104'900'000.0, QStringLiteral("fm"), DemodMode::wfm);
    ASSERT_TRUE(
        waitUntil([&] { return engine->rds().stationName && engine->rds().radioText; }, 20'000));
    const QString name = *engine->rds().stationName;
    const QString text = *engine->rds().radioText;
    for (const Size& size : kSizes) {
        SCOPED_TRACE(size.name);
        s.resize(size.size);
        settle();
        const QStringList texts = shownTexts(s.hero());
        EXPECT_TRUE(texts.contains(name)) << report(texts);
        // The radio text at least begins where it is shown, cut only at its end.
        bool shown = false;
        for (QString t : texts) {
            t.replace(QLatin1Char('\n'), QLatin1Char(' '));
            if (t.endsWith(QChar(0x2026))) {
                t.chop(1);
            }
            shown = shown || (t.size() >= 12 && text.startsWith(t.trimmed()));
        }
        EXPECT_TRUE(shown) << report(texts);
        const QStringList problems = LayoutAuditScan::problems({&s});
        EXPECT_TRUE(problems.isEmpty()) << report(problems);
    }
    engine->stop();
}

// The pointer near the spectrum's right edge: the read-out goes below the corner controls
// rather than under them.
TEST_F(ListenLayoutTest, HoverReadoutStaysClearOfTheCornerControls) {
    ListenScreen& s = show(kSizes[0].size);
    engine->listen(104'900'000.0, QStringLiteral("fm"), DemodMode::wfm);
    settle();
    SpectrumView* spectrum = s.card()->spectrum();
    for (const double fromRight : {30.0, 120.0, 260.0}) {
        SCOPED_TRACE(fromRight);
        const QPointF at(spectrum->width() - fromRight, 20);
        QMouseEvent move(QEvent::MouseMove, at, spectrum->mapToGlobal(at), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(spectrum, &move);
        ASSERT_TRUE(spectrum->hoverX().has_value());
        const QStringList problems = LayoutAuditScan::problems({&s});
        EXPECT_TRUE(problems.isEmpty()) << report(problems);
    }
    engine->stop();
}

// Listening on a quiet band in the smallest window from the start, so the helper is measured
// before it was ever shown: it takes its short form there (the title and the buttons, the
// sentence in the tooltip), and the dock stays whole above the bottom edge; in the larger window
// it shows whole. Under a banner in the smallest window it keeps its short form.
TEST_F(ListenLayoutTest, QuietBandHelperMeasuredBeforeItWasShown) {
    ListenScreen& s = show(kSizes[1].size);
    engine->listen(124'225'000.0, QStringLiteral("air"), DemodMode::am);
    ASSERT_EQ(engine->activity(), Activity::listening);
    for (const Size& size : {kSizes[1], kSizes[0]}) {
        SCOPED_TRACE(size.name);
        s.resize(size.size);
        settle();
        EXPECT_TRUE(s.helper()->isVisible());
        EXPECT_EQ(s.helper()->isCompact(), size.size == kSizes[1].size);
        EXPECT_EQ(s.helper()->textLabel()->isVisible(), !s.helper()->isCompact());
        EXPECT_LE(s.dock()->geometry().bottom(), s.height() - 1);
        EXPECT_GE(s.card()->height(), 160);
        const QStringList problems = LayoutAuditScan::problems({&s});
        EXPECT_TRUE(problems.isEmpty()) << report(problems);
    }
    s.resize(kUnderBanner);
    settle();
    EXPECT_TRUE(s.helper()->isVisible());
    EXPECT_TRUE(s.helper()->isCompact());
    EXPECT_LE(s.dock()->geometry().bottom(), s.height() - 1);
    engine->stop();
}

// Listening on the airband with the lived-in log (three channels of the band heard this week),
// then with seven: the helper is there at every size with the band's latest channels, four at
// most, each whole; the title keeps its one line; where the channels have no room beside the
// words they go on a row under them. The dock stays whole.
TEST_F(ListenLayoutTest, QuietBandHelperShowsItsChannelsWholeAtEverySize) {
    struct Band {
        const char* name;
        std::vector<double> heardNow;
        std::vector<QString> pills;
    };
    const Band bands[] = {
        {"lived-in log",
         {},
         {QStringLiteral("118.7000 MHz"), QStringLiteral("124.2250 MHz"),
          QStringLiteral("132.8500 MHz")}                                },
        {"seven channels",
         {119'100'000, 120'500'000, 121'300'000, 127'825'000},
         {QStringLiteral("119.1000 MHz"), QStringLiteral("120.5000 MHz"),
          QStringLiteral("121.3000 MHz"), QStringLiteral("127.8250 MHz")}},
    };
    ListenScreen& s = show(kSizes[1].size);
    engine->listen(124'225'000.0, QStringLiteral("air"), DemodMode::am);
    ASSERT_EQ(engine->activity(), Activity::listening);
    for (const Band& band : bands) {
        SCOPED_TRACE(band.name);
        if (!band.heardNow.empty()) {
            hearOnAirband(band.heardNow);
        }
        for (const Resize& size : kEverySize) {
            SCOPED_TRACE(size.name);
            resizeTo(s, size);
            QuietBandHelper* helper = s.helper();
            EXPECT_TRUE(helper->isVisible());
            if (!helper->isVisible()) {
                continue;
            }
            EXPECT_EQ(helper->titleLabel()->text(), QStringLiteral("Recently active on this band"));
            std::vector<QString> pills;
            QList<const QWidget*> parts{helper->titleLabel()};
            if (helper->textLabel()->isVisible()) {
                parts.append(helper->textLabel());
            }
            for (const QWidget* pill : helper->buttons()) {
                if (pill->isVisible()) {
                    pills.push_back(pill->accessibleName());
                    parts.append(pill);
                }
            }
            // The latest four; the log's sweeps heard the channels of one band in an order of
            // their own.
            std::sort(pills.begin(), pills.end());
            EXPECT_EQ(pills, band.pills);
            expectWholeAndApart(parts, helper);
            const QLabel* title = helper->titleLabel();
            EXPECT_LT(title->heightForWidth(title->width()),
                      2 * QFontMetrics(title->font()).lineSpacing())
                << "the title wraps at " << title->width();
            EXPECT_LE(s.dock()->geometry().bottom(), s.height() - 1);
            EXPECT_GE(s.card()->height(), 120);
            const QStringList problems = LayoutAuditScan::problems({&s});
            EXPECT_TRUE(problems.isEmpty()) << report(problems);
        }
    }
    engine->stop();
}

}  // namespace
