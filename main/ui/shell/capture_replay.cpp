// SPDX-License-Identifier: MIT
#include "ui/shell/capture_replay.h"

#include <optional>

#include <QFileInfo>

#include "core/library/iq_import.h"

namespace CaptureReplay {

// Fills the record with the route's numbers first, then lets what the file says about itself
// replace them. The text alternative is the message for a file that should describe itself but
// cannot be opened.
std::variant<Recording, QString> recording(const CaptureRules::Replay& replay,
                                           const QString& recordingsFolder, const QDateTime& now) {
    const bool absolute = replay.file.startsWith(QLatin1Char('/'));
    const QString path = absolute ? replay.file : recordingsFolder + QLatin1Char('/') + replay.file;

    Recording record;
    record.kind = Recording::Kind::band;
    record.trigger = Recording::Trigger::manual;
    record.fileName = replay.file;
    record.title = absolute ? QStringLiteral("FM band") : QStringLiteral("Test band");
    record.frequency = replay.frequency;
    record.mode = DemodMode::wfm;
    record.presetID = QStringLiteral("fm");
    record.started = now;
    record.sampleRate = replay.sampleRate;

    // Lower case, so that "BAND.WAV" counts as a described format too.
    const QString extension = QFileInfo(path).suffix().toLower();
    const bool described = extension == QLatin1String("sigmf-meta")
                           || extension == QLatin1String("sigmf-data")
                           || extension == QLatin1String("wav");
    std::optional<IQSource> source;
    try {
        source = IQImport::open(path);
    } catch (const IQImport::Failure& failure) {
        // A raw file has only its sidecar to describe it; without one the route's numbers do.
        if (described) {
            return failure.message;
        }
    }
    if (source) {
        // The data of a SigMF recording lies beside its metadata, in the same folder.
        const QString data = QFileInfo(source->url).fileName();
        if (!absolute) {
            // A route that names the .sigmf-meta file thus ends up with the name of its data file,
            // which holds the samples.
            record.fileName = data;
        }
        record.iqFormat = source->format;
        record.dataOffset = source->dataOffset;
        record.sampleRate = source->sampleRate;
        // A file may give its format and rate but no centre frequency; the route's number then
        // stands.
        if (source->frequencyKnown) {
            record.frequency = source->center;
        }
    }
    if (absolute) {
        record.externalPath = source ? QFileInfo(source->url).absoluteFilePath() : path;
        // Comes last, because the duration is worked out from the record itself, with its path,
        // format and sample rate already set.
        record.duration = record.iqSource().duration();
    }
    return record;
}

}  // namespace CaptureReplay
