// SPDX-License-Identifier: MIT
// The quiet-band helper on a real engine without a receiver and a real activity log: after a
// restart the scanner's table is empty, and the log still knows what the band had on the air.
#include "ui/listen/quiet_band_helper.h"

#include <memory>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "../design/ui_test_app.h"
#include "core/engine/radio_engine.h"
#include "core/platform/notifier.h"
#include "core/platform/null_audio_backend.h"
#include "core/scanner/activity_log.h"
#include "ui/design/buttons.h"
#include "ui/design/labels.h"

namespace {

const Timestamp kNow = fromUnixSeconds(1'800'000'000);

// Keeps the log off the desktop's notification service.
class QuietNotifier : public Notifier {
public:
    void requestPermission() override {}
    void post(const QString&, const QString&, double) override {}
    void notify(const QString&, const QString&, const QString&, std::optional<double>) override {}
};

class QuietBandHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        uiTestApp();
        RadioEngine::Environment env;
        env.audioBackend = std::make_unique<NullAudioBackend>();
        env.startPlugMonitor = false;
        env.ringFloats = 1u << 16;
        radio = std::make_unique<RadioEngine>(std::move(env));
        radio->setMode(DemodMode::nfm);
        radio->setFrequency(156'800'000);
        ASSERT_TRUE(folder.isValid());
        ActivityEnvironment logEnv;
        logEnv.clock = [] { return kNow; };
        log = std::make_unique<ActivityLog>(folder.filePath(QStringLiteral("activity.json")),
                                            logEnv, std::make_unique<QuietNotifier>());
    }

    std::unique_ptr<QuietBandHelper> makeHelper(ActivityLog* withLog) {
        return std::make_unique<QuietBandHelper>(*radio, withLog, nullptr, [] {
            return QDateTime::fromMSecsSinceEpoch(
                std::chrono::duration_cast<std::chrono::milliseconds>(kNow.time_since_epoch())
                    .count());
        });
    }

    // Marine channel 16 heard by a scan ten minutes ago, in a sweep of four seconds.
    void logChannel16() {
        SweepReport sweep;
        sweep.date = addSeconds(kNow, -600);
        sweep.duration = 4;
        sweep.presetIDs = {QStringLiteral("marine")};
        SweepReport::Heard heard;
        heard.frequency = 156'800'000;
        heard.presetID = QStringLiteral("marine");
        heard.mode = DemodMode::nfm;
        heard.snrDB = 25;
        heard.channelSNR = 18;
        heard.bandwidth = 11'000;
        sweep.heard = {heard};
        log->record(sweep);
    }

    QTemporaryDir folder;
    std::unique_ptr<RadioEngine> radio;
    std::unique_ptr<ActivityLog> log;
};

}  // namespace

TEST_F(QuietBandHelperTest, OffersTheChannelsTheLogHeardOnThisBand) {
    auto helper = makeHelper(log.get());
    EXPECT_EQ(helper->titleLabel()->text(), QStringLiteral("Silence is normal on this band"));

    logChannel16();
    EXPECT_EQ(helper->titleLabel()->text(), QStringLiteral("Recently active on this band"));
    const QList<QWidget*> buttons = helper->buttons();
    ASSERT_EQ(buttons.size(), 1);
    auto* pill = qobject_cast<PillButton*>(buttons.front());
    ASSERT_NE(pill, nullptr);
    EXPECT_EQ(pill->accessibleName(), QStringLiteral("156.8000 MHz"));
    EXPECT_EQ(pill->toolTip(), QStringLiteral("Last heard 10 min ago, 1 time"));

    // A helper made after the sweep (the screen shown after a restart) reads the log as well.
    EXPECT_EQ(makeHelper(log.get())->titleLabel()->text(),
              QStringLiteral("Recently active on this band"));
    EXPECT_EQ(makeHelper(nullptr)->titleLabel()->text(),
              QStringLiteral("Silence is normal on this band"));

    // Tuned to another marine channel, the pill tunes channel 16 back.
    radio->setFrequency(156'650'000);
    ASSERT_EQ(helper->buttons().size(), 1);
    qobject_cast<PillButton*>(helper->buttons().front())->click();
    EXPECT_EQ(radio->frequency(), 156'800'000);
    EXPECT_EQ(radio->mode(), DemodMode::nfm);
}
