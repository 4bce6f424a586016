// SPDX-License-Identifier: MIT
// A library of many mixed recordings with thumbnails, for screenshots and benchmarks: audio
// clips of every band and trigger, band recordings, stars, notes and transcripts, spread over
// the last days, each with a spectrogram picture in the thumbnails folder.
#pragma once

#include <cmath>
#include <random>
#include <vector>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "core/library/library.h"
#include "core/library/thumbnailer.h"
#include "core/radio/presets.h"

namespace libraryfixture {

// A spectrogram-like picture: a noise floor, a few carriers, and bursts of speech.
inline QImage picture(std::uint32_t seed, int columns = 240) {
    std::mt19937 random(seed);
    std::normal_distribution<float> noise(0.0f, 3.0f);
    Thumbnailer::Columns c;
    c.count = columns;
    c.levels.resize(static_cast<std::size_t>(columns) * Thumbnailer::kHeight);
    const int carrier = 20 + static_cast<int>(random() % 100);
    for (int x = 0; x < columns; ++x) {
        const bool burst = ((x / 17) + seed) % 3 != 0;
        for (int y = 0; y < Thumbnailer::kHeight; ++y) {
            float level = -100.0f + noise(random);
            if (burst && std::abs(y - carrier) < 12) {
                level += 40.0f - 2.5f * std::abs(y - carrier);
            }
            if (y % 37 == 5) {
                level += 15.0f;
            }
            c.levels[static_cast<std::size_t>(x) * Thumbnailer::kHeight + y] = level;
        }
    }
    return Thumbnailer::image(c);
}

// `count` recordings added to the library, newest first, with pictures unless `pictures` is
// false. The files themselves are not written (the entries are only listed).
inline std::vector<Recording> fill(Library& library, int count, bool pictures = true) {
    const auto& presets = Presets::all();
    const QDateTime now = QDateTime::currentDateTime();
    static const char* kWords[] = {"tower",   "approach", "net control", "roger",    "channel",
                                   "harbour", "weather",  "ground",      "repeater", "contest"};
    std::vector<Recording> made;
    for (int i = count - 1; i >= 0; --i) {
        Recording r;
        const ListenPreset& preset = presets[static_cast<std::size_t>(i) % presets.size()];
        r.presetID = preset.id;
        r.mode = preset.mode;
        r.frequency = preset.bands.front().lower + 12'500.0 * (i % 40);
        r.kind = i % 9 == 4 ? Recording::Kind::band : Recording::Kind::audio;
        r.trigger = i % 3 == 0 ? Recording::Trigger::transmission : Recording::Trigger::manual;
        r.title = QStringLiteral("%1 %2 MHz")
                      .arg(preset.shortName())
                      .arg(r.frequency / 1e6, 0, 'f', r.mode == DemodMode::wfm ? 1 : 3);
        r.fileName = QStringLiteral("clip-%1.wav").arg(i);
        r.started = now.addSecs(-static_cast<qint64>(i) * 5'400);
        r.duration = 3.0 + (i * 7) % 95;
        r.sampleRate = r.kind == Recording::Kind::band ? 2'400'000.0 : 48'000.0;
        r.bytes = static_cast<std::int64_t>(r.duration * r.sampleRate * 2);
        r.starred = i % 7 == 0;
        if (i % 5 == 1 && r.kind == Recording::Kind::audio) {
            r.transcript = QStringLiteral("%1 %2, say again")
                               .arg(QString::fromLatin1(kWords[i % 10]))
                               .arg(QString::fromLatin1(kWords[(i + 3) % 10]));
            r.transcriptState = Recording::TranscriptState::done;
        }
        if (i % 11 == 2) {
            r.notes = QStringLiteral("Heard again on the %1 net")
                          .arg(QString::fromLatin1(kWords[i % 10]));
        }
        if (pictures) {
            picture(static_cast<std::uint32_t>(i)).save(r.thumbnailURL(), "PNG");
        }
        library.add(r);
        made.push_back(r);
    }
    return made;
}

}  // namespace libraryfixture
