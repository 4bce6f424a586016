// SPDX-License-Identifier: MIT
// Renders the recordings screen to PNG for looking at: an empty library, 40 mixed recordings
// (one playing, one being transcribed, one with a transcript, one whose file is gone, a band
// entry selected) and a search that matches nothing; at the screen's share of a 1100 x 720
// window and of the smallest window, in the appearance SONDRELIX_DEBUG_APPEARANCE names, at 1x
// and 2x. Usage: library_shots <folder>
#include <cstdio>
#include <thread>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QThread>

#include "../library_fixture.h"
#include "core/library/speech_recognizer.h"
#include "core/library/transcriber.h"
#include "core/library/wav_writer.h"
#include "core/platform/null_audio_backend.h"
#include "ui/design/design_system.h"
#include "ui/design/theme.h"
#include "ui/library/library_screen.h"
#include "ui/library/player.h"

namespace {

// Never gets past loading, so its clip stays "Transcribing…" while the pictures are taken.
class SlowRecognizer : public SpeechRecognizer {
public:
    bool load() override {
        std::this_thread::sleep_for(std::chrono::seconds(3));
        return false;
    }
    bool begin() override { return false; }
    bool feed(std::span<const std::int16_t>) override { return false; }
    std::optional<QString> finish() override { return std::nullopt; }
};

void settle() {
    for (int i = 0; i < 30; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

bool save(QWidget* widget, double dpr, const QString& path) {
    QImage image(widget->size() * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Theme::current().ink);
    widget->render(&image);
    if (!image.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

void shoot(QWidget* screen, const QString& folder, const QString& name) {
    // The screen's part of the window: the window less the sidebar (about 220 wide).
    const QSize sizes[] = {QSize(880, 720), QSize(640, 600)};
    const bool dark = Theme::current().isDark;
    for (const QSize& size : sizes) {
        screen->resize(size);
        settle();
        for (double dpr : {1.0, 2.0}) {
            save(screen, dpr,
                 QStringLiteral("%1/%2-%3-%4x%5@%6x.png")
                     .arg(folder, name, dark ? QStringLiteral("dark") : QStringLiteral("light"))
                     .arg(size.width())
                     .arg(size.height())
                     .arg(static_cast<int>(dpr)));
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: library_shots <folder>\n");
        return 2;
    }
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installDesignSystem(app);
    applyAppearance(qgetenv("SONDRELIX_DEBUG_APPEARANCE") == "dark");
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);

    Library library(home.filePath(QStringLiteral("library.json")), false);
    auto makeScreen = [&](Transcriber* transcriber) {
        LibraryScreen::Services services;
        services.library = &library;
        services.transcriber = transcriber;
        services.audio = std::make_unique<NullAudioBackend>();
        services.reveal = [](const QString&) {};
        services.openFolder = [](const QString&) {};
        auto screen = std::make_unique<LibraryScreen>(std::move(services));
        screen->show();
        return screen;
    };

    {
        auto screen = makeScreen(nullptr);
        shoot(screen.get(), folder, QStringLiteral("empty"));
    }

    std::vector<Recording> made = libraryfixture::fill(library, 40);
    // Real files for the clip that plays and the clip being transcribed; the rest are listed
    // only, and one of them has its file marked missing by the check below.
    auto writeClip = [&](const Recording& r) {
        QDir().mkpath(QFileInfo(r.url()).path());
        auto writer = WAVWriter::create(r.url(), 48'000);
        std::vector<float> samples(static_cast<std::size_t>(r.duration * 48'000), 0.1f);
        writer->write(samples);
        writer->close();
    };
    const Recording& playing = library.items()[1];
    const Recording& transcribing = library.items()[3];
    writeClip(playing);
    writeClip(transcribing);
    for (const Recording& r : library.items()) {
        if (r.id != playing.id && r.id != transcribing.id
            && r.title.startsWith(QStringLiteral("Marine"))) {
            continue;  // one band's clips are left without files: "File not found"
        }
        if (!QFileInfo::exists(r.url()) && r.id != playing.id && r.id != transcribing.id) {
            QDir().mkpath(QFileInfo(r.url()).path());
            QFile file(r.url());
            if (!file.open(QIODevice::WriteOnly)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(r.url()));
            }
        }
    }
    library.checkFiles();
    for (int i = 0; i < 200 && library.missing().isEmpty(); ++i) {
        settle();
    }

    Transcriber::Options options;
    options.makeRecognizer = [] { return std::make_unique<SlowRecognizer>(); };
    Transcriber transcriber(options);
    transcriber.setLibrary(&library);
    transcriber.enqueue(transcribing);
    for (const Recording& r : library.items()) {
        if (r.kind == Recording::Kind::band) {
            library.setSelection(r.id);
            break;
        }
    }
    {
        auto screen = makeScreen(&transcriber);
        screen->player()->toggle(playing);
        shoot(screen.get(), folder, QStringLiteral("mixed"));
        // The playing clip's own pane, with its playhead.
        library.setSelection(playing.id);
        shoot(screen.get(), folder, QStringLiteral("playing"));
        screen->setQuery(QStringLiteral("nothing like this"));
        shoot(screen.get(), folder, QStringLiteral("nothing-matches"));
    }
    return 0;
}
