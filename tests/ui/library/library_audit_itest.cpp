// SPDX-License-Identifier: MIT
// The recordings screen under the layout audit, with the audit switched on (the switch is read
// once per process): empty, and full of the titles the engine gives recordings, at its share of
// a window of 1100 x 720 and of the smallest one. Nothing may be cut or drawn past its parent,
// except what is cut by design (a transcript on one line, a file name in the middle, a title
// longer than its row, which shows whole on hover).
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHelpEvent>
#include <QListView>
#include <QToolTip>
#include <gtest/gtest.h>

#include "../design/ui_test_app.h"
#include "core/common/formatters.h"
#include "core/library/library.h"
#include "core/platform/null_audio_backend.h"
#include "core/radio/presets.h"
#include "library_test_support.h"
#include "scoped_env.h"
#include "ui/design/audit_frame.h"
#include "ui/design/audit_scan.h"
#include "ui/design/type_scale.h"
#include "ui/library/library_screen.h"
#include "ui/library/recording_rules.h"

namespace {

const testsupport::ScopedHome kHome;

// Every band's name with its lowest and highest frequency, as the engine titles a recording,
// one recording each, of every trigger, and two long titles of a person's own; the newest is a
// band recording, one has a long transcript.
void fill(Library& library) {
    const QDateTime now = QDateTime::currentDateTime();
    int n = 0;
    for (const ListenPreset& band : Presets::all()) {
        for (double hz : {band.bands.front().lower, band.bands.back().upper}) {
            Recording r;
            r.kind = Recording::Kind::audio;
            r.trigger = n % 3 == 0 ? Recording::Trigger::transmission
                                   : (n % 3 == 1 ? Recording::Trigger::manual
                                                 : Recording::Trigger::schedule);
            r.mode = band.mode;
            r.frequency = hz;
            r.presetID = band.id;
            r.title =
                band.name + QLatin1Char(' ') + formatMHz(hz, band.mode == DemodMode::wfm ? 1 : 3);
            r.fileName = QStringLiteral("clip %1.wav").arg(n);
            r.started = now.addSecs(-3'600 * n);
            r.duration = 4.0 + n;
            r.sampleRate = 48'000;
            if (n == 3) {
                r.transcript = QStringLiteral(
                    "tower, approach on one one eight decimal seven, say again your request");
                r.transcriptState = Recording::TranscriptState::done;
            }
            QDir().mkpath(QFileInfo(r.url()).path());
            librarytest::clipAt(r.url(), 0.1, r.title);
            library.add(r);
            ++n;
        }
    }
    // Titles a person wrote, longer than any row: cut at their ends, whole on hover.
    for (const QString& title :
         {QStringLiteral("Saturday morning on the harbour: the lifeboat exercise off the "
                         "breakwater with the coastguard helicopter"),
          QStringLiteral("2 m repeater net, Sunday evening, with the club's new members")}) {
        Recording r;
        r.kind = Recording::Kind::audio;
        r.trigger = Recording::Trigger::manual;
        r.mode = DemodMode::nfm;
        r.frequency = 145'600'000;
        r.presetID = QStringLiteral("ham2m");
        r.title = title;
        r.starred = n % 2 == 0;
        r.fileName = QStringLiteral("clip %1.wav").arg(n);
        r.started = now.addSecs(-3'600 * n);
        r.duration = 60.0;
        r.sampleRate = 48'000;
        QDir().mkpath(QFileInfo(r.url()).path());
        librarytest::clipAt(r.url(), 0.1, r.title);
        library.add(r);
        ++n;
    }
    Recording band;
    band.kind = Recording::Kind::band;
    band.title = QStringLiteral("Band around 104.9 MHz");
    band.frequency = 104'900'000;
    band.sampleRate = 12'000'000;
    band.iqFormat = IQFormat::ci16;
    band.fileName = QStringLiteral("band.sigmf-data");
    band.started = now;
    QFile data(band.url());
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    library.add(band);
    library.setSelection(library.items()[1].id);  // an audio clip: the detail's longest form
}

// Every row whose title is cut shows the whole title when the pointer rests on it.
void expectWholeTitlesOnHover(LibraryScreen& screen) {
    QListView* view = screen.listView();
    const RecordingRules::RowLayout l = RecordingRules::rowLayout(view->viewport()->width());
    int cut = 0;
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        const QModelIndex index = view->model()->index(row, 0);
        const QString title = index.data(Qt::DisplayRole).toString();
        const QRect rect = view->visualRect(index);
        if (title.isEmpty() || !view->viewport()->rect().intersects(rect)
            || rect.height() < RecordingRules::RowLayout::kRowHeight
            || QFontMetricsF(TypeScale::bodyStrong()).horizontalAdvance(title)
                   <= l.title.width() - 20) {
            continue;
        }
        ++cut;
        const QPoint at = rect.topLeft() + l.title.topLeft().toPoint() + QPoint(4, 4);
        QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &help);
        EXPECT_EQ(QToolTip::text(), title.toHtmlEscaped()) << title.toStdString();
        QToolTip::hideText();
    }
    EXPECT_GT(cut, 0);
}

}  // namespace

TEST(LibraryScreenAudit, NothingIsCutOrDrawnPastItsParent) {
    uiTestApp();
    ASSERT_TRUE(AuditTags::enabled());
    struct Size {
        const char* name;
        QSize size;  // the screen's share of the window
    };
    const Size sizes[] = {
        {"1100x720", QSize(880, 600)},
        {"860x600",  QSize(640, 500)},
    };
    for (bool full : {false, true}) {
        Library library(QString::fromStdString(kHome.path()) + QStringLiteral("/library.json"),
                        false);
        if (full) {
            fill(library);
        }
        for (const Size& size : sizes) {
            SCOPED_TRACE(std::string(size.name) + (full ? " full" : " empty"));
            LibraryScreen::Services services;
            services.library = &library;
            services.audio = std::make_unique<NullAudioBackend>();
            services.reveal = [](const QString&) {};
            services.openFolder = [](const QString&) {};
            LibraryScreen screen(std::move(services));
            auditFrame(&screen, QStringLiteral("screen"), QStringLiteral("library"));
            screen.resize(size.size);
            screen.show();
            ASSERT_TRUE(librarytest::waitUntil([&] { return library.missing().isEmpty(); }));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
            const QStringList problems = LayoutAuditScan::problems({&screen});
            EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
            if (full) {
                expectWholeTitlesOnHover(screen);
            }
        }
    }
}
