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
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "activity_fixture.h"
#include "core/radio/view_width.h"
#include "listen_fixture.h"
#include "ui/design/audit_scan.h"
#include "ui/design/labels.h"
#include "ui/listen/listen_dock.h"
#include "ui/listen/listen_hero.h"
#include "ui/listen/listen_screen.h"
#include "ui/listen/quiet_band_helper.h"
#include "ui/listen/spectrum_card.h"
#include "ui/listen/spectrum_view.h"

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

    QTemporaryDir dir;
    std::unique_ptr<activityfixture::FixtureLog> log;
};

// Idle with a receiver, the card offers the log's stations and busy channels as chips. A row too
// narrow for them all drops the chips' details, then the last chips; a chip is never squeezed
// below its text.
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
// it shows whole. Under a banner in the smallest window it gives way.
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
    EXPECT_FALSE(s.helper()->isVisible());
    EXPECT_LE(s.dock()->geometry().bottom(), s.height() - 1);
    engine->stop();
}

}  // namespace
