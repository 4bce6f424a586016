// SPDX-License-Identifier: MIT
// The recordings screen on a real library in a temporary home, with the engine on the null sound
// output: deleting, selection under a filter, leaving the screen, band entries, opening I/Q files.
#include "ui/library/library_screen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QListView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "../../core/library/iq_test_files.h"
#include "core/common/formatters.h"
#include "core/engine/radio_engine.h"
#include "core/library/library.h"
#include "core/radio/presets.h"
#include "library_test_support.h"
#include "scoped_env.h"
#include "ui/design/buttons.h"
#include "ui/design/design_system.h"
#include "ui/design/empty_state.h"
#include "ui/design/floating_note.h"
#include "ui/design/labels.h"
#include "ui/design/search_field.h"
#include "ui/design/segmented_picker.h"
#include "ui/design/theme.h"
#include "ui/design/type_scale.h"
#include "ui/library/iq_open_panel.h"
#include "ui/library/player.h"
#include "ui/library/recording_detail.h"
#include "ui/library/recording_list_model.h"
#include "ui/library/recording_rules.h"
#include "ui/library/transcript_section.h"

using namespace librarytest;

namespace {

// Started through CTest or by hand, the tests write only into a home of their own: never into
// the user's Music, Downloads, Trash or settings.
const testsupport::ScopedHome kHome;

class LibraryScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        uiTestApp();
        ASSERT_TRUE(m_dir.isValid());
        m_library =
            std::make_unique<Library>(m_dir.filePath(QStringLiteral("library.json")), false);
        RadioEngine::Environment env;
        env.audioBackend = std::make_unique<NullAudioBackend>();
        env.startPlugMonitor = false;
        env.ringFloats = 1 << 20;
        m_radio = std::make_unique<RadioEngine>(std::move(env));
        m_radio->setLibrary(m_library.get());
    }

    // `audio`: the player's output; null: one that plays (silently).
    std::unique_ptr<LibraryScreen> makeScreen(std::unique_ptr<AudioBackend> audio = nullptr) {
        LibraryScreen::Services services;
        services.radio = m_radio.get();
        services.library = m_library.get();
        services.audio =
            audio ? std::move(audio) : std::make_unique<WatchedBackend>(m_outputRunning);
        services.reveal = [this](const QString& path) { m_revealed.append(path); };
        services.openFolder = [this](const QString& path) { m_revealed.append(path); };
        services.revealExport = [this](const QString& path, const std::function<void(bool)>& done) {
            m_revealed.append(path);
            done(true);
        };
        auto screen = std::make_unique<LibraryScreen>(std::move(services));
        screen->resize(1100, 720);
        screen->show();
        return screen;
    }

    Recording addClip(const QString& name, const QString& title) {
        Recording r = clipAt(m_dir.filePath(name), 1.0, title);
        r.externalPath.reset();  // the program's own file, in the recordings folder
        QDir().mkpath(QFileInfo(r.url()).path());
        QFile::remove(r.url());
        QFile::copy(m_dir.filePath(name), r.url());
        m_library->add(r);
        return r;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<Library> m_library;
    std::unique_ptr<RadioEngine> m_radio;
    std::shared_ptr<std::atomic<bool>> m_outputRunning = std::make_shared<std::atomic<bool>>(false);
    QStringList m_revealed;
};

TEST_F(LibraryScreenTest, EmptyLibrary) {
    auto screen = makeScreen();
    EXPECT_EQ(screen->summaryText(), QStringLiteral("Nothing saved yet"));
    EXPECT_EQ(screen->listEmptyTitle(), QStringLiteral("No recordings yet"));
    EXPECT_FALSE(screen->detailShown());
}

TEST_F(LibraryScreenTest, DeleteQuestionsForOwnAndOutsideFiles) {
    const Recording own = addClip(QStringLiteral("own.wav"), QStringLiteral("Own"));
    Recording outside =
        clipAt(m_dir.filePath(QStringLiteral("outside.wav")), 1.0, QStringLiteral("Outside"));
    m_library->add(outside);
    auto screen = makeScreen();

    struct Row {
        const Recording* recording;
        const char* title;
        const char* message;
        const char* confirm;
        bool fileStays;
    };
    const Row rows[] = {
        {&own,     "Move this recording to the Bin?",
         "You can restore it from the Bin in your file manager.", "Move to Bin", false},
        {&outside, "Remove this recording from the list?",
         "The file stays where it is on this computer.",          "Remove",      true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        QMessageBox* box = screen->confirmDelete(*row.recording);
        EXPECT_EQ(box->text(), QString::fromUtf8(row.title));
        EXPECT_EQ(box->informativeText(), QString::fromUtf8(row.message));
        QAbstractButton* cancel = nullptr;
        QAbstractButton* confirm = nullptr;
        for (QAbstractButton* b : box->buttons()) {
            (b->text() == QStringLiteral("Cancel") ? cancel : confirm) = b;
        }
        ASSERT_NE(cancel, nullptr);
        ASSERT_NE(confirm, nullptr);
        EXPECT_EQ(confirm->text(), QString::fromUtf8(row.confirm));
        cancel->click();
        EXPECT_EQ(m_library->items().size(), row.recording == &own ? 2u : 1u) << "cancel removed";

        box = screen->confirmDelete(*row.recording);
        for (QAbstractButton* b : box->buttons()) {
            if (b->text() == QString::fromUtf8(row.confirm)) {
                b->click();
            }
        }
        EXPECT_TRUE(std::none_of(m_library->items().begin(), m_library->items().end(),
                                 [&](const Recording& r) { return r.id == row.recording->id; }));
        EXPECT_EQ(QFileInfo::exists(row.recording->url()), row.fileStays);
    }
}

TEST_F(LibraryScreenTest, DeletingThePlayingClipStopsItFirst) {
    const Recording playing = addClip(QStringLiteral("a.wav"), QStringLiteral("Playing"));
    const Recording other = addClip(QStringLiteral("b.wav"), QStringLiteral("Other"));
    auto screen = makeScreen();
    screen->player()->toggle(playing);
    ASSERT_EQ(screen->player()->playing(), playing.id);

    // Deleting another recording leaves playback alone.
    for (QAbstractButton* b : screen->confirmDelete(other)->buttons()) {
        if (b->text() == QStringLiteral("Move to Bin")) {
            b->click();
        }
    }
    EXPECT_EQ(screen->player()->playing(), playing.id);

    for (QAbstractButton* b : screen->confirmDelete(playing)->buttons()) {
        if (b->text() == QStringLiteral("Move to Bin")) {
            b->click();
        }
    }
    EXPECT_FALSE(screen->player()->playing());
    EXPECT_FALSE(m_outputRunning->load());
    EXPECT_TRUE(m_library->items().empty());
}

TEST_F(LibraryScreenTest, SelectionStaysWhenFilteredOut) {
    const Recording a = addClip(QStringLiteral("a.wav"), QStringLiteral("Alpha"));
    addClip(QStringLiteral("b.wav"), QStringLiteral("Bravo"));
    auto screen = makeScreen();
    const int row = screen->model()->rowOf(a.id);
    ASSERT_GE(row, 0);
    screen->listView()->setCurrentIndex(screen->model()->index(row));
    EXPECT_EQ(m_library->selection(), a.id);
    ASSERT_TRUE(screen->detailShown());

    screen->setQuery(QStringLiteral("bravo"));
    EXPECT_EQ(screen->model()->recordingCount(), 1);
    EXPECT_EQ(m_library->selection(), a.id);
    EXPECT_TRUE(screen->detailShown());
    EXPECT_EQ(screen->detail()->recording().id, a.id);
    EXPECT_TRUE(screen->listView()->selectionModel()->selectedIndexes().isEmpty());

    screen->setQuery(QStringLiteral("nothing like it"));
    EXPECT_EQ(screen->listEmptyTitle(), QStringLiteral("Nothing matches"));
    EXPECT_TRUE(screen->summaryText().startsWith(QStringLiteral("2 saved \u00B7 ")));
    EXPECT_TRUE(screen->detailShown());
}

TEST_F(LibraryScreenTest, LeavingTheScreenStopsPlaybackAndForgetsTheSearch) {
    const Recording a = addClip(QStringLiteral("a.wav"), QStringLiteral("Alpha"));
    auto screen = makeScreen();
    screen->player()->toggle(a);
    ASSERT_TRUE(m_outputRunning->load());
    screen->setQuery(QStringLiteral("alp"));
    screen->setFilter(LibraryRules::Filter::starred);
    screen.reset();
    EXPECT_FALSE(m_outputRunning->load());

    auto again = makeScreen();
    EXPECT_TRUE(again->searchField()->text().isEmpty());
    EXPECT_EQ(again->filterMenu()->currentText(), QStringLiteral("All"));
    EXPECT_EQ(again->model()->recordingCount(), 1);
}

TEST_F(LibraryScreenTest, NotesAreSavedWhenTheScreenGoes) {
    const Recording a = addClip(QStringLiteral("a.wav"), QStringLiteral("Alpha"));
    m_library->setSelection(a.id);
    auto screen = makeScreen();
    screen->detail()->notesField()->setPlainText(QStringLiteral("heard on the second pass"));
    EXPECT_EQ(m_library->items().front().notes, QString()) << "written before the interval";
    screen.reset();
    EXPECT_EQ(m_library->items().front().notes, QStringLiteral("heard on the second pass"));
}

TEST_F(LibraryScreenTest, BandEntriesHaveNoExportAndNoTranscript) {
    Recording band;
    band.kind = Recording::Kind::band;
    band.title = QStringLiteral("Whole band");
    band.sampleRate = 2'400'000;
    band.fileName = QStringLiteral("band.sigmf-data");
    band.started = QDateTime::currentDateTime();
    m_library->add(band);
    const Recording clip = addClip(QStringLiteral("a.wav"), QStringLiteral("Clip"));
    m_library->setSelection(band.id);
    auto screen = makeScreen();
    RecordingDetail* detail = screen->detail();
    EXPECT_EQ(detail->action(QStringLiteral("Export M4A")), nullptr);
    EXPECT_TRUE(detail->transcriptSection()->isHidden());
    EXPECT_NE(detail->action(QStringLiteral("Listen live")), nullptr);

    m_library->setSelection(clip.id);
    EXPECT_NE(detail->action(QStringLiteral("Export M4A")), nullptr);
    EXPECT_FALSE(detail->transcriptSection()->isHidden());
}

// A transcript without words (an empty one, kept by an earlier version) says so in the detail
// rather than showing an empty box.
TEST_F(LibraryScreenTest, ATranscriptWithoutWordsSaysSo) {
    struct Row {
        const char* name;
        std::optional<QString> transcript;
        QString box;
    };
    const Row rows[] = {
        {"words",    QStringLiteral("roger that"), QStringLiteral("roger that")          },
        {"empty",    QString(),                    QStringLiteral("No words made out")   },
        {"blanks",   QStringLiteral(" \t "),       QStringLiteral("No words made out")   },
        {"not done", std::nullopt,                 QStringLiteral("Not transcribed yet.")},
    };
    auto screen = makeScreen();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Recording clip = addClip(QStringLiteral("%1.wav").arg(QLatin1String(row.name)),
                                 QString::fromLatin1(row.name));
        clip.transcript = row.transcript;
        clip.transcriptState = Recording::TranscriptState::done;
        m_library->update(clip);
        m_library->setSelection(clip.id);
        QApplication::processEvents();
        RecordingDetail* detail = screen->detail();
        ASSERT_NE(detail, nullptr);
        EXPECT_EQ(detail->transcriptSection()->boxText().toStdString(), row.box.toStdString());
    }
}

TEST_F(LibraryScreenTest, OpeningTheSameFileTwiceGivesOneEntryAndNoAlert) {
    const QString path = m_dir.filePath(QStringLiteral("band.wav"));
    QByteArray data(4096 * 4, '\0');
    for (int i = 0; i < data.size(); ++i) {
        data[i] = static_cast<char>((i * 37) & 0x7F);
    }
    iqtest::writeFile(
        path, iqtest::riff("RIFF", iqtest::chunk("fmt ", iqtest::fmtBody(1, 2, 2'400'000, 16))
                                       + iqtest::chunk("data", data)));
    QStringList alerts;
    const IQOpenPanel::Alert alert = [&](QWidget*, const QString& message) {
        alerts.append(message);
    };
    auto screen = makeScreen();
    EXPECT_FALSE(IQOpenPanel::open(screen.get(), m_radio.get(), path, alert));
    EXPECT_FALSE(IQOpenPanel::open(screen.get(), m_radio.get(), path, alert));
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_EQ(m_library->items().size(), 1u);
    EXPECT_EQ(screen->model()->recordingCount(), 1);
    m_radio->stop();

    const QString mono = m_dir.filePath(QStringLiteral("mono.wav"));
    iqtest::writeFile(mono,
                      iqtest::riff("RIFF", iqtest::chunk("fmt ", iqtest::fmtBody(1, 1, 48'000, 16))
                                               + iqtest::chunk("data", data)));
    const auto message = IQOpenPanel::open(screen.get(), m_radio.get(), mono, alert);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(message, alerts.front());
    EXPECT_TRUE(alerts.front().startsWith(QStringLiteral("This WAV file has 1 channel.")));
    EXPECT_EQ(m_library->items().size(), 1u);
}

TEST_F(LibraryScreenTest, MissingFileTurnsPlaybackOffButNotTheBin) {
    const Recording a = addClip(QStringLiteral("a.wav"), QStringLiteral("Alpha"));
    QFile::remove(a.url());
    m_library->setSelection(a.id);
    auto screen = makeScreen();
    ASSERT_TRUE(waitUntil([&] { return m_library->isMissing(a.id); }));
    const int row = screen->model()->rowOf(a.id);
    EXPECT_FALSE(screen->model()->flags(screen->model()->index(row)) & Qt::ItemIsDragEnabled);
    EXPECT_FALSE(screen->detail()->playButton()->isEnabled());
    EXPECT_TRUE(screen->detail()->action(QStringLiteral("Bin"))->isEnabled());
    EXPECT_FALSE(screen->detail()->action(QStringLiteral("Export M4A"))->isEnabled());
}

// Switching between light and dark while a recording is shown: the Bin's symbol takes the other
// theme's dim colour, as the text beside it does; it once kept the colour it was made with and
// all but vanished on the light card after a switch back from dark.
TEST_F(LibraryScreenTest, TheBinFollowsTheAppearance) {
    const Recording a = addClip(QStringLiteral("a.wav"), QStringLiteral("Alpha"));
    m_library->setSelection(a.id);
    auto screen = makeScreen();
    screen->resize(1100, 720);
    screen->show();
    auto* bin = qobject_cast<QAbstractButton*>(screen->detail()->action(QStringLiteral("Bin")));
    ASSERT_NE(bin, nullptr);
    // The colour of the symbol's most opaque pixel.
    const auto symbolColour = [&] {
        const QImage image = bin->icon().pixmap(QSize(24, 24)).toImage();
        QColor strongest(Qt::transparent);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.alpha() > strongest.alpha()) {
                    strongest = c;
                }
            }
        }
        return strongest;
    };
    applyAppearance(false);
    for (const bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "to dark" : "back to light");
        applyAppearance(dark);
        QApplication::processEvents();
        const QColor want = dark ? Theme::dark().textDim : Theme::light().textDim;
        const QColor got = symbolColour();
        ASSERT_GT(got.alpha(), 0);
        EXPECT_NEAR(got.red(), want.red(), 2);
        EXPECT_NEAR(got.green(), want.green(), 2);
        EXPECT_NEAR(got.blue(), want.blue(), 2);
    }
}

// A row's ▶ that cannot play says why beside it, where the person clicked, not only in the detail
// pane (which may show another recording); one that plays says nothing.
TEST_F(LibraryScreenTest, APlayButtonThatCannotPlaySaysWhyWhereItWasClicked) {
    struct Row {
        const char* name;
        std::function<void(const Recording&)> spoil;
        const char* outputRefusal;  // the output cannot start; empty: it can
        const char* said;
    };
    const Row rows[] = {
        {"plays",           [](const Recording&) {},                            "",                                     ""                                           },
        {"file missing",    [](const Recording& r) { QFile::remove(r.url()); }, "",
         "This recording's file is missing."                                                                                                                         },
        {"file unreadable",
         [](const Recording& r) {
             QFile file(r.url());
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
             file.write(QByteArray(64, 'x'));
         },                                                                     "",                                     "Sondrelix can't read this recording's file."},
        {"no sound output", [](const Recording&) {},                            "No audio output device is available.",
         "No audio output device is available."                                                                                                                      },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Recording clip = addClip(QStringLiteral("play.wav"), QStringLiteral("Harbour"));
        row.spoil(clip);
        const QString refusal = QString::fromUtf8(row.outputRefusal);
        auto screen =
            makeScreen(refusal.isEmpty() ? nullptr : std::make_unique<NullAudioBackend>(refusal));
        if (QString::fromUtf8(row.name) == QStringLiteral("file missing")) {
            ASSERT_TRUE(waitUntil([&] { return m_library->isMissing(clip.id); }));
        }
        QListView* list = screen->listView();
        const QRect rect =
            list->visualRect(screen->model()->index(screen->model()->rowOf(clip.id)));
        const RecordingRules::RowLayout layout = RecordingRules::rowLayout(rect.width());
        const QPoint button = rect.topLeft() + layout.play.center().toPoint();
        clickAt(list->viewport(), button);
        EXPECT_EQ(screen->playRefusal(), QString::fromUtf8(row.said));
        EXPECT_EQ(screen->player()->playing().has_value(), QString::fromUtf8(row.said).isEmpty());
        FloatingNote* note = screen->playNote();
        if (row.said[0] == '\0') {
            EXPECT_TRUE(note == nullptr || note->isHidden());
        } else {
            ASSERT_NE(note, nullptr);
            // Shown, with the reason, right under the button that was clicked.
            EXPECT_TRUE(note->isVisible());
            EXPECT_EQ(note->text(), QString::fromUtf8(row.said));
            const QPoint top = list->viewport()->mapFromGlobal(note->mapToGlobal(QPoint(0, 0)));
            EXPECT_GT(top.y(), rect.top() + static_cast<int>(layout.play.bottom()));
            EXPECT_LE(top.y(), rect.bottom() + 16);
        }
        screen.reset();
        m_library->remove(clip);
    }
}

// A playback whose sound output stops by itself (the sound server died or hangs) turns its ■ back
// to ▶: the reason shows under that button, nothing being selected, or at the top of the list
// when the row has been scrolled out of view.
TEST_F(LibraryScreenTest, APlaybackWhoseOutputStopsSaysWhyWhereItsButtonIs) {
    struct Row {
        const char* name;
        bool scrollAway;
        const char* why;
    };
    const Row rows[] = {
        {"server died, row in view",       false, "The audio output stopped working."  },
        {"server hangs, row scrolled off", true,  "The sound server stopped answering."},
    };
    std::vector<Recording> others;
    for (int i = 0; i < 30; ++i) {
        others.push_back(
            addClip(QStringLiteral("other-%1.wav").arg(i), QStringLiteral("Marine %1").arg(i)));
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The newest recording: the list's first row.
        const Recording clip = addClip(QStringLiteral("play.wav"), QStringLiteral("Harbour"));
        auto backend = std::make_unique<NullAudioBackend>();
        NullAudioBackend* output = backend.get();
        auto screen = makeScreen(std::move(backend));
        ASSERT_FALSE(screen->detailShown());
        QListView* list = screen->listView();
        const QRect rect =
            list->visualRect(screen->model()->index(screen->model()->rowOf(clip.id)));
        ASSERT_TRUE(list->viewport()->rect().contains(rect));
        const RecordingRules::RowLayout layout = RecordingRules::rowLayout(rect.width());
        clickAt(list->viewport(), rect.topLeft() + layout.play.center().toPoint());
        ASSERT_EQ(screen->player()->playing(), clip.id);
        if (row.scrollAway) {
            QApplication::processEvents();  // the screen's first scroll to the top
            list->scrollToBottom();
            ASSERT_FALSE(list->viewport()->rect().intersects(
                list->visualRect(screen->model()->index(screen->model()->rowOf(clip.id)))));
        }

        ASSERT_TRUE(output->fail(QString::fromUtf8(row.why)));
        ASSERT_TRUE(waitUntil([&] { return !screen->player()->playing().has_value(); }));
        FloatingNote* note = screen->playNote();
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->isVisible());
        EXPECT_EQ(note->text(), QString::fromUtf8(row.why));
        const QRect shown(list->viewport()->mapFromGlobal(note->mapToGlobal(QPoint(0, 0))),
                          note->size());
        EXPECT_TRUE(list->viewport()->rect().intersects(shown));
        if (!row.scrollAway) {
            EXPECT_GT(shown.top(), rect.top() + static_cast<int>(layout.play.bottom()));
            EXPECT_LE(shown.top(), rect.bottom() + 16);
        }
        screen.reset();
        m_library->remove(clip);
    }
}

// The result of an export appears below the action row, where the pane is usually cut off at
// 1100 x 720: the pane scrolls it into view, so the click visibly did something.
TEST_F(LibraryScreenTest, ExportResultIsBroughtIntoView) {
    const Recording clip = addClip(QStringLiteral("export.wav"), QStringLiteral("Tower"));
    m_library->setSelection(clip.id);
    auto screen = makeScreen();
    // Its share of a window of 1100 x 720: beside the sidebar, under the menus and above the
    // now-playing strip.
    screen->resize(880, 600);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    RecordingDetail* detail = screen->detail();
    auto* area = qobject_cast<QScrollArea*>(detail->parentWidget()->parentWidget());
    ASSERT_NE(area, nullptr);
    QWidget* viewport = area->viewport();
    const auto shown = [&] {
        const QWidget* line = detail->exportLine();
        const QRect inViewport(line->mapTo(viewport, QPoint(0, 0)), line->size());
        return line->isVisible() && viewport->rect().contains(inViewport);
    };
    ASSERT_LT(viewport->height(), detail->height()) << "the pane must be cut off to show this";
    ASSERT_FALSE(shown());

    QWidget* exportButton = detail->action(QStringLiteral("Export M4A"));
    ASSERT_NE(exportButton, nullptr);
    clickAt(exportButton, exportButton->rect().center());
    ASSERT_TRUE(waitUntil([&] {
        return detail->exportMessage().startsWith(QStringLiteral("Saved to Downloads as "));
    }));
    EXPECT_EQ(detail->exportMessage(), QStringLiteral("Saved to Downloads as Tower.m4a"));
    EXPECT_TRUE(waitUntil(shown));
}

// The scroll area nearest around a widget: the detail pane's own beside the list, the screen's
// when the two stack.
QScrollArea* scrollAround(QWidget* w) {
    for (QWidget* up = w->parentWidget(); up != nullptr; up = up->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(up)) {
            return area;
        }
    }
    return nullptr;
}

bool inView(QScrollArea* area, QWidget* w) {
    const QRect r(w->mapTo(area->viewport(), QPoint(0, 0)), w->size());
    return area->viewport()->rect().contains(r);
}

// Another recording's detail starts at its title: the pane kept the last one's scroll position,
// so in a short pane the new title was out of sight. Beside the list (1100 x 720) and under it,
// where the screen scrolls (860 x 600).
TEST_F(LibraryScreenTest, AnotherRecordingsDetailStartsAtItsTop) {
    const Recording a = addClip(QStringLiteral("a.wav"), QStringLiteral("Alpha"));
    const Recording b = addClip(QStringLiteral("b.wav"), QStringLiteral("Bravo"));
    for (const QSize size : {QSize(880, 600), QSize(640, 480)}) {
        SCOPED_TRACE(size.width());
        m_library->setSelection(a.id);
        auto screen = makeScreen();
        screen->resize(size);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        QScrollArea* area = scrollAround(screen->detail());
        ASSERT_NE(area, nullptr);
        QScrollBar* bar = area->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0) << "the pane must be cut off to show this";
        bar->setValue(bar->maximum());
        ASSERT_FALSE(inView(area, screen->detail()->titleField()));

        // The same recording changing (a note, a star) keeps the place.
        Recording starred = a;
        starred.starred = true;
        m_library->update(starred);
        QCoreApplication::processEvents();
        EXPECT_EQ(bar->value(), bar->maximum());

        screen->listView()->setCurrentIndex(screen->model()->index(screen->model()->rowOf(b.id)));
        QCoreApplication::processEvents();
        ASSERT_EQ(screen->detail()->recording().id, b.id);
        EXPECT_TRUE(inView(area, screen->detail()->titleField()));
        m_library->update(a);
    }
}

// In the smallest window the list stands above the detail, and the two were boxes of about 150
// points, each with a scroll bar: the detail showed its title and the top of its picture. Now
// the screen scrolls as one: the list shows several rows and the detail is whole under it.
TEST_F(LibraryScreenTest, AStackedScreenScrollsAsOneWithTheDetailWhole) {
    for (int i = 0; i < 12; ++i) {
        addClip(QStringLiteral("c%1.wav").arg(i), QStringLiteral("Clip %1").arg(i));
    }
    auto screen = makeScreen();
    screen->resize(639, 494);  // its place in the window at 860 x 600
    const auto settle = [] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    };
    settle();
    QListView* list = screen->listView();
    RecordingDetail* detail = screen->detail();
    screen->listView()->setCurrentIndex(screen->model()->index(1));
    settle();
    ASSERT_TRUE(screen->detailShown());
    ASSERT_GT(detail->mapTo(screen.get(), QPoint(0, 0)).y(),
              list->mapTo(screen.get(), QPoint(0, 0)).y())
        << "stacked";

    QScrollArea* area = scrollAround(detail);
    ASSERT_NE(area, nullptr);
    EXPECT_TRUE(area->widget()->isAncestorOf(list)) << "one scroll for the list and the detail";
    EXPECT_GE(detail->height(), detail->heightForWidth(detail->width()));
    EXPECT_GE(detail->height(), detail->minimumSizeHint().height());
    EXPECT_GT(detail->height(), list->height());
    EXPECT_GE(list->height(), 3 * list->sizeHintForRow(1));
    // The detail's title shows under the list before any scrolling; its end, and nothing of it
    // cut, at the end of the screen's scroll.
    EXPECT_TRUE(inView(area, detail->titleField()));
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    const QRect shown(detail->mapTo(area->viewport(), QPoint(0, 0)), detail->size());
    EXPECT_LE(shown.bottom(), area->viewport()->rect().bottom());

    // With nothing chosen "Choose a recording" shows whole under the list, unscrolled.
    m_library->setSelection(std::nullopt);
    settle();
    ASSERT_FALSE(screen->detailShown());
    EmptyState* choose = nullptr;
    for (EmptyState* state : screen->findChildren<EmptyState*>()) {
        if (state->titleLabel()->text() == QStringLiteral("Choose a recording")) {
            choose = state;
        }
    }
    ASSERT_NE(choose, nullptr);
    area->verticalScrollBar()->setValue(0);
    EXPECT_TRUE(waitUntil([&] { return inView(area, choose); }));
    EXPECT_GE(list->height(), 3 * list->sizeHintForRow(1));
}

// The screen opens with the keyboard in the list, so the arrows go through the recordings, in
// both forms of the screen.
TEST_F(LibraryScreenTest, TheListHasTheKeyboardWhenTheScreenOpens) {
    addClip(QStringLiteral("a.wav"), QStringLiteral("Alpha"));
    for (const QSize size : {QSize(880, 600), QSize(640, 480)}) {
        SCOPED_TRACE(size.width());
        auto screen = makeScreen();
        screen->resize(size);
        screen->show();
        screen->activateWindow();
        QApplication::setActiveWindow(screen.get());
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), screen->listView());
    }
}

// At 1100 x 720 the list stands beside the detail and a row shows every title the engine gives a
// recording, and every description line, whole; they were cut to about 15 characters.
TEST_F(LibraryScreenTest, RowsShowEngineTitlesAndDescriptionsWhole) {
    QStringList titles;
    for (const ListenPreset& band : Presets::all()) {
        for (const ClosedRange& range : band.bands) {
            for (double hz : {range.lower, range.upper}) {
                const int decimals = band.mode == DemodMode::wfm ? 1 : 3;
                titles << band.name + QLatin1Char(' ') + formatMHz(hz, decimals)
                       << QStringLiteral("Manual ") + formatMHz(hz, 3);
            }
        }
    }
    // Enough rows for the list to scroll, so its scroll bar takes its width too.
    for (int i = 0; i < 12; ++i) {
        addClip(QStringLiteral("clip %1.wav").arg(i), titles[i]);
    }
    auto screen = makeScreen();
    screen->resize(880, 600);  // the screen's share of a window of 1100 x 720
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    QListView* list = screen->listView();
    ASSERT_TRUE(list->verticalScrollBar()->isVisible());
    ASSERT_LT(list->mapTo(screen.get(), QPoint(list->width(), 0)).x(),
              screen->detail()->mapTo(screen.get(), QPoint(0, 0)).x())
        << "side by side";
    const RecordingRules::RowLayout row = RecordingRules::rowLayout(list->viewport()->width());

    const QFontMetricsF titleFont(TypeScale::bodyStrong());
    for (const QString& title : titles) {
        SCOPED_TRACE(title.toStdString());
        EXPECT_LE(titleFont.horizontalAdvance(title), row.title.width());
    }
    const QFontMetricsF captionFont(TypeScale::caption());
    Recording r;
    r.started = QDateTime(QDate(2025, 3, 1), QTime(23, 59, 59));
    for (Recording::Trigger trigger : {Recording::Trigger::manual, Recording::Trigger::transmission,
                                       Recording::Trigger::schedule}) {
        for (Recording::Kind kind : {Recording::Kind::audio, Recording::Kind::band}) {
            for (DemodMode mode : DemodMode::allCases()) {
                r.trigger = trigger;
                r.kind = kind;
                r.mode = mode;
                r.sampleRate = 12'000'000;
                const QString text = RecordingRules::subtitle(r, QLocale());
                SCOPED_TRACE(text.toStdString());
                EXPECT_LE(captionFont.horizontalAdvance(text), row.status.width());
            }
        }
    }
}

// The search field takes its full width before the space beside the filter grows, so its prompt
// shows whole in the smallest window too.
TEST_F(LibraryScreenTest, SearchFieldTakesItsWidthFirst) {
    auto screen = makeScreen();
    screen->resize(640, 600);  // the screen's share of a window of 860 x 600
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->searchField()->width(), 320);
}

TEST_F(LibraryScreenTest, SpeedSegmentsAndTheFileLine) {
    const Recording clip = addClip(QStringLiteral("a-rather-long-clip-name-heard-at-dawn.wav"),
                                   QStringLiteral("Clip"));
    m_library->setSelection(clip.id);
    auto screen = makeScreen();
    RecordingDetail* detail = screen->detail();
    SegmentedPicker* speed = detail->ratePicker();
    EXPECT_EQ(speed->current(), 0);
    // The keyboard moves the choice, and the player follows it; the player's rate shows back.
    const auto pressRight = [speed] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QCoreApplication::sendEvent(speed, &press);
    };
    EXPECT_EQ(speed->focusPolicy(), Qt::StrongFocus);
    pressRight();
    EXPECT_EQ(screen->player()->rate(), 1.5f);
    pressRight();
    EXPECT_EQ(screen->player()->rate(), 2.0f);
    screen->player()->setRate(1.0f);
    EXPECT_EQ(speed->current(), 0);

    // A narrow pane cuts the file line in the middle: the size and the name's end stay.
    ElidedLabel* line = detail->fileLine();
    line->resize(line->fontMetrics().horizontalAdvance(line->text()) / 2, line->height());
    const QString shown = line->displayedText();
    EXPECT_NE(shown, line->text());
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("dawn.wav"))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(line->text().left(4))) << shown.toStdString();
}

}  // namespace
