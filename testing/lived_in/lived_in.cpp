// SPDX-License-Identifier: MIT
#include "lived_in.h"

#include <algorithm>
#include <array>

#include <QFile>
#include <QTemporaryDir>

#include "activity_fixture.h"
#include "core/common/atomic_file.h"
#include "core/common/file_name.h"
#include "core/platform/app_paths.h"

namespace livedin {

namespace {

// Names people give the radios they come to know, some longer than any row has room for.
const std::array<const char*, 8> kTransmitterNames = {
    "Tower, north mast (the loud one)",
    "Approach controller, second position at the regional centre",
    "Coastguard rescue coordination centre",
    "Fishing vessel Marianne II out of the harbour",
    "Repeater on the water tower",
    "Kids next door with their walkie-talkies",
    "Harbour control",
    "Ferry Saint Christopher",
};

// A sample that library() turns into several recordings. The frequency is in hertz, and mode must
// be a spelling that DemodMode::fromRawValue knows, because library() dereferences the result
// directly.
struct Clip {
    const char* title;
    double frequency;
    const char* mode;
    const char* preset;
    double seconds;
    const char* transcript;  // null: none
    const char* notes;
};

// What the library holds, newest first; repeated with older dates to make it long.
const std::array<Clip, 10> kClips = {
    {
     {"Approach 124.225 MHz", 124'225'000, "AM", "air", 14.5,
         "Approach, Speedbird five nine, descending flight level eight zero, information Kilo", ""},
     {"Saturday morning on the harbour: the lifeboat exercise off the breakwater with the "
         "coastguard helicopter",
         156'800'000, "NFM", "marine", 212.0, nullptr,
         "The helicopter winched a crew member from the deck twice. Good signal all the way."},
     {"SKYLARK", 104'900'000, "WFM", "fm", 1835.0, nullptr, ""},
     {"Tower 118.700 MHz", 118'700'000, "AM", "air", 6.2, nullptr, ""},
     {"PMR channel 3", 446'031'250, "NFM", "pmr", 3.1,
         "Are you at the gate yet? We are by the big tree next to the car park", ""},
     {"2 m repeater net, Sunday evening", 145'737'500, "NFM", "ham2m", 954.0, nullptr,
         "Weekly net. Seven check-ins."},
     {"Marine channel 16", 156'800'000, "NFM", "marine", 9.8, nullptr, ""},
     {"JAZZ 107 late night session with the quartet playing the whole second album", 107'300'000,
         "WFM", "fm", 3605.0, nullptr, ""},
     {"Approach 124.225 MHz", 124'225'000, "AM", "air", 22.0, "", ""},
     {"CITYBEAT", 95'800'000, "WFM", "fm", 61.0, nullptr, ""},
     }
};

}  // namespace

// Walks the ten clips six times, so recording 13 is clip 3 again with an older date. Everything
// derives from n and now, so the same now gives the same list. The size in bytes is not set here;
// sx-lived-in fills it in once it has the WAV data.
std::vector<Recording> library(const QDateTime& now) {
    std::vector<Recording> items;
    for (int n = 0; n < 60; ++n) {
        const Clip& clip = kClips[static_cast<size_t>(n) % kClips.size()];
        Recording r;
        r.kind = Recording::Kind::audio;
        // A clip with a transcript, even an empty one, counts as triggered by a transmission; the
        // others count as started by hand.
        r.trigger = clip.transcript != nullptr ? Recording::Trigger::transmission
                                               : Recording::Trigger::manual;
        r.title = QString::fromUtf8(clip.title);
        r.frequency = clip.frequency;
        r.mode = *DemodMode::fromRawValue(std::string_view(clip.mode));
        r.presetID = QString::fromLatin1(clip.preset);
        // Each step goes back 7 hours and 17 seconds, which keeps the list newest first without a
        // sort: n = 0 is 5 hours before now, n = 1 is 12 hours and 17 seconds, and n = 59 is about
        // 17 days.
        r.started = now.addSecs(-3600LL * (5 + 7 * n)).addSecs(-17 * n);
        r.duration = clip.seconds;
        r.sampleRate = 48'000;
        // Runs from -12.5 down to -18.5. The cycle of seven does not line up with the ten clips,
        // so successive repeats of a clip differ in level.
        r.peakDB = -12.5f - float(n % 7);
        r.notes = QString::fromUtf8(clip.notes);
        // Picks odd n, while the clips with a transcript sit at even places, so no starred
        // recording has a transcript.
        r.starred = n % 4 == 1;
        // Null leaves the transcript and its state at their defaults, whereas an empty string
        // stands for speech recognition that found nothing and becomes noSpeech.
        if (clip.transcript != nullptr) {
            r.transcript = QString::fromUtf8(clip.transcript);
            r.transcriptState = r.transcript->isEmpty() ? Recording::TranscriptState::noSpeech
                                                        : Recording::TranscriptState::done;
        }
        // The extension goes on after the title is sanitized. Callers may rely on the
        // four-character ending: sx-lived-in chops it off before making the name unique.
        r.fileName = sanitizeFileName(Recordings::stamp(r.started.toLocalTime()) + QLatin1Char(' ')
                                      + r.title)
                     + QStringLiteral(".wav");
        items.push_back(std::move(r));
    }
    return items;
}

// Builds the log in a scratch folder and copies the finished bytes to path, so a failure before
// the last step leaves an existing file there alone. error must not be null.
bool writeActivity(const QString& path, QString* error) {
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        *error = QStringLiteral("cannot make a scratch folder");
        return false;
    }
    activityfixture::Options options;
    options.scene = activityfixture::Scene::demo;
    options.from = addSeconds(systemNow(), -7 * 86400.0);
    const QString scratchLog = scratch.filePath(QStringLiteral("activity.json"));
    const auto fixture = activityfixture::feedActivityFixture(scratchLog, options);
    ActivityLog& log = *fixture->log;
    std::vector<Transmitter> learned;
    // Copied out first, so that the renaming below does not change the log while it is being
    // iterated.
    for (const auto& [id, t] : log.transmitters().all()) {
        learned.push_back(t);
    }
    // Ordering by channel and then tag decides who gets which name, independent of the order in
    // which the log holds them.
    std::sort(learned.begin(), learned.end(), [](const Transmitter& a, const Transmitter& b) {
        return a.channel != b.channel ? a.channel < b.channel : a.tag < b.tag;
    });
    // Stops at the shorter list: with five transmitters the last three names go unused, and with
    // twelve the last four transmitters are not renamed.
    for (size_t i = 0; i < learned.size() && i < kTransmitterNames.size(); ++i) {
        log.renameTransmitter(learned[i].id, QString::fromUtf8(kTransmitterNames[i]));
    }
    // The file is read back from disk below, so the renames must have reached it by now.
    if (log.hasUnsavedChanges()) {
        *error = QStringLiteral("the log was not saved");
        return false;
    }
    QFile logFile(scratchLog);
    if (!logFile.open(QIODevice::ReadOnly)) {
        *error = logFile.errorString();
        return false;
    }
    return writeFileAtomically(path, logFile.readAll(), error);
}

}  // namespace livedin
