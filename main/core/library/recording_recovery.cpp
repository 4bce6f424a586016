// SPDX-License-Identifier: MIT
#include "core/library/recording_recovery.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/common/atomic_file.h"
#include "core/common/formatters.h"
#include "core/common/json_coding.h"
#include "core/library/audio_recorder.h"
#include "core/library/iq_import.h"
#include "core/library/sigmf_writer.h"
#include "core/library/wav_writer.h"
#include "core/radio/presets.h"

namespace RecordingRecovery {

namespace {

// What the band recorder writes into its metadata, besides the numbers.
constexpr const char* kBandDatatype = "ci16_le";
constexpr const char* kBandDescription = "Sondrelix band recording";

// An open file of the folder, closed on destruction.
class OpenFile {
public:
    OpenFile(const QString& path, int flags)
        : m_fd(::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC | O_NOFOLLOW)) {}
    ~OpenFile() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    int fd() const { return m_fd; }

    // A regular file, last changed before `before` and not held by a recorder. Holding the lock
    // from here on keeps a recorder of another process from taking the file meanwhile.
    bool isLeftOver(const QDateTime& before, struct stat* info) const {
        if (m_fd < 0 || ::fstat(m_fd, info) != 0 || !S_ISREG(info->st_mode)) {
            return false;
        }
        const qint64 changedMs =
            qint64{info->st_mtim.tv_sec} * 1000 + info->st_mtim.tv_nsec / 1'000'000;
        if (changedMs >= before.toMSecsSinceEpoch()) {
            return false;
        }
        return ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
    }

private:
    int m_fd;
};

bool readExactly(int fd, void* buffer, std::size_t bytes, off_t offset) {
    auto* out = static_cast<char*>(buffer);
    while (bytes > 0) {
        const ssize_t got = ::pread(fd, out, bytes, offset);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        out += got;
        bytes -= static_cast<std::size_t>(got);
        offset += got;
    }
    return true;
}

// The clip writer's header, whatever sizes it tells.
bool isClipHeader(const std::uint8_t* h) {
    const auto expected = WAVWriter::header(0, AudioRecorder::kRate);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const bool size = (i >= 4 && i < 8) || i >= 40;
        if (!size && h[i] != expected[i]) {
            return false;
        }
    }
    return true;
}

DemodMode modeFor(const TitleFrequency& frequency) {
    // The engine writes one decimal in wide FM and three in every other mode.
    if (frequency.decimals == 1) {
        return DemodMode::wfm;
    }
    const ListenPreset* band = Presets::preset(frequency.hz);
    return band != nullptr && band->mode != DemodMode::wfm ? band->mode : DemodMode(DemodMode::nfm);
}

std::optional<QString> presetFor(double hz) {
    if (const ListenPreset* band = Presets::preset(hz)) {
        return band->id;
    }
    return std::nullopt;
}

// The file's last change, in local time, for a file whose name carries no stamp.
QDateTime changedAt(const struct stat& info) {
    return QDateTime::fromMSecsSinceEpoch(qint64{info.st_mtim.tv_sec} * 1000
                                          + info.st_mtim.tv_nsec / 1'000'000);
}

// An audio clip in the clip writer's header, whatever its name. None when the file is no such
// clip, or is a recording under way.
std::optional<Recording> recoverClip(const QString& folder, const QString& name,
                                     const std::optional<OwnName>& own, const QDateTime& before,
                                     QStringList& removed) {
    const QString path = QDir(folder).filePath(name);
    const OpenFile file(path, O_RDWR);
    struct stat info {};
    std::uint8_t h[WAVWriter::kHeaderBytes];
    if (!file.isLeftOver(before, &info) || info.st_size < WAVWriter::kHeaderBytes
        || !readExactly(file.fd(), h, sizeof h, 0) || !isClipHeader(h)) {
        return std::nullopt;
    }
    // The samples actually in the file: the header may lag behind them by up to a second.
    const std::uint64_t frames = std::min<std::uint64_t>(
        static_cast<std::uint64_t>(info.st_size - WAVWriter::kHeaderBytes) / 2,
        WAVWriter::kMaxFrames);
    if (frames == 0) {
        // A clip cut off before its first sample holds nothing; a file of any other name is
        // not the recorders' to remove.
        if (own && ::unlink(QFile::encodeName(path).constData()) == 0) {
            removed << name;
        }
        return std::nullopt;
    }
    const auto header = WAVWriter::header(static_cast<std::uint32_t>(frames), AudioRecorder::kRate);
    const off_t length = static_cast<off_t>(WAVWriter::kHeaderBytes + frames * 2);
    if (std::memcmp(h, header.data(), header.size()) != 0 || info.st_size != length) {
        // Repaired in place, for every program that reads it; a failure leaves the file as the
        // crash left it, which this program reads all the same.
        if (info.st_size != length) {
            [[maybe_unused]] const int cut = ::ftruncate(file.fd(), length);
        }
        if (::pwrite(file.fd(), header.data(), header.size(), 0)
            == static_cast<ssize_t>(header.size())) {
            ::fdatasync(file.fd());
        }
    }
    Recording r;
    r.kind = Recording::Kind::audio;
    r.trigger =
        own && own->transmission ? Recording::Trigger::transmission : Recording::Trigger::manual;
    r.fileName = name;
    r.title = own ? own->title : QFileInfo(name).completeBaseName();
    // The engine ends its titles in the frequency; a title the person gave the file may still
    // name one. A clip that names none keeps 0 Hz: the file itself does not say.
    if (const std::optional<TitleFrequency> frequency = frequencyInTitle(r.title)) {
        r.frequency = frequency->hz;
        r.mode = modeFor(*frequency);
        r.presetID = presetFor(frequency->hz);
    } else if (const std::optional<double> hz = IQImport::frequencyInName(r.title)) {
        r.frequency = *hz;
        r.mode = modeFor(TitleFrequency{*hz, 3});
        r.presetID = presetFor(*hz);
    }
    r.started = own ? own->started : changedAt(info);
    r.duration = static_cast<double>(frames) / AudioRecorder::kRate;
    r.bytes = length;
    r.sampleRate = AudioRecorder::kRate;
    r.notes = QString::fromLatin1(own ? kNote : kFoundNote);
    return r;
}

struct BandMeta {
    double sampleRate = 0.0;
    double centerHz = 0.0;
    std::optional<QDateTime> started;
};

// The band recorder's own metadata, or none.
std::optional<BandMeta> readBandMeta(const QString& path) {
    const std::optional<QByteArray> bytes = readWholeFile(path);
    const auto json = bytes ? json_coding::parse(*bytes) : std::nullopt;
    if (!json || !json->is_object()) {
        return std::nullopt;
    }
    const auto& global = json->value("global", json_coding::Json::object());
    const auto& captures = json->value("captures", json_coding::Json::array());
    if (!global.is_object() || !captures.is_array() || captures.empty()
        || !captures[0].is_object()) {
        return std::nullopt;
    }
    const auto text = [](const json_coding::Json& object, const char* key) {
        const auto it = object.find(key);
        return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    const auto number = [](const json_coding::Json& object, const char* key) {
        const auto it = object.find(key);
        return it != object.end() && it->is_number() ? it->get<double>() : std::nan("");
    };
    if (text(global, "core:datatype") != kBandDatatype
        || text(global, "core:description") != kBandDescription) {
        return std::nullopt;
    }
    BandMeta meta;
    meta.sampleRate = number(global, "core:sample_rate");
    meta.centerHz = number(captures[0], "core:frequency");
    if (!std::isfinite(meta.sampleRate) || meta.sampleRate <= 0.0
        || !std::isfinite(meta.centerHz)) {
        return std::nullopt;
    }
    const QDateTime started = QDateTime::fromString(
        QString::fromStdString(text(captures[0], "core:datetime")), Qt::ISODateWithMs);
    if (started.isValid()) {
        meta.started = started;
    }
    return meta;
}

std::optional<Recording> recoverBand(const QString& folder, const QString& name, const OwnName& own,
                                     const QDateTime& before, QStringList& removed) {
    const QString path = QDir(folder).filePath(name);
    const QString metaPath = SigMF::metaPath(path);
    const OpenFile file(path, O_RDONLY);
    struct stat info {};
    if (!file.isLeftOver(before, &info)) {
        return std::nullopt;
    }
    const QByteArray encoded = QFile::encodeName(path);
    struct stat metaInfo {};
    if (::lstat(QFile::encodeName(metaPath).constData(), &metaInfo) != 0) {
        // Killed between creating the data file and writing its metadata: nothing was recorded.
        if (info.st_size == 0 && ::unlink(encoded.constData()) == 0) {
            removed << name;
        }
        return std::nullopt;
    }
    const std::optional<BandMeta> meta = readBandMeta(metaPath);
    if (!meta) {
        return std::nullopt;
    }
    const std::int64_t pairs = static_cast<std::int64_t>(info.st_size) / 4;
    if (pairs == 0) {
        if (::unlink(encoded.constData()) == 0) {
            removed << name;
            QFile::remove(metaPath);
        }
        return std::nullopt;
    }
    Recording r;
    r.kind = Recording::Kind::band;
    r.trigger = Recording::Trigger::manual;
    r.fileName = name;
    r.title = QStringLiteral("Band around ") + formatMHz(meta->centerHz, 1);
    r.frequency = meta->centerHz;
    const ListenPreset* band = Presets::preset(meta->centerHz);
    r.mode = band != nullptr ? band->mode : DemodMode(DemodMode::nfm);
    r.presetID = presetFor(meta->centerHz);
    r.started = meta->started.value_or(own.started);
    r.duration = static_cast<double>(pairs) / meta->sampleRate;
    r.bytes = static_cast<std::int64_t>(info.st_size);
    r.sampleRate = meta->sampleRate;
    r.iqFormat = IQFormat::ci16;
    r.notes = QString::fromLatin1(kNote);
    return r;
}

// Any I/Q file this program opens (SigMF, I/Q WAV, raw samples with their description beside
// them), described by what the file says. None when it is none of these, holds no pairs, or is
// a recording under way.
std::optional<Recording> relistIQ(const QString& folder, const QString& name,
                                  const std::optional<OwnName>& own, const QDateTime& before) {
    const QString path = QDir(folder).filePath(name);
    const OpenFile file(path, O_RDONLY);
    struct stat info {};
    if (!file.isLeftOver(before, &info)) {
        return std::nullopt;
    }
    IQSource source;
    try {
        source = IQImport::open(path);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (source.pairs() == 0 || !std::isfinite(source.sampleRate) || source.sampleRate <= 0.0) {
        return std::nullopt;
    }
    Recording r;
    r.kind = Recording::Kind::band;
    r.trigger = Recording::Trigger::manual;
    r.fileName = name;
    r.title = own ? own->title : QFileInfo(name).completeBaseName();
    r.frequency = source.center;
    const ListenPreset* band = Presets::preset(source.center);
    r.mode = band != nullptr ? band->mode : DemodMode(DemodMode::nfm);
    r.presetID = presetFor(source.center);
    r.started = own ? own->started : changedAt(info);
    r.duration = source.duration();
    r.bytes = static_cast<std::int64_t>(info.st_size);
    r.sampleRate = source.sampleRate;
    r.iqFormat = source.format;
    if (source.dataOffset != 0) {
        r.dataOffset = source.dataOffset;
    }
    if (!source.frequencyKnown) {
        r.frequencyKnown = false;
    }
    r.notes = QString::fromLatin1(kFoundNote);
    return r;
}

}  // namespace

std::optional<OwnName> parseName(const QString& fileName) {
    static const QRegularExpression kPattern(QStringLiteral(
        "^(\\d{4}-\\d{2}-\\d{2} \\d{2}\\.\\d{2}\\.\\d{2}) (.+?)( #\\d+)?( \\(\\d+\\))?"
        "\\.(wav|sigmf-data)$"));
    const QRegularExpressionMatch match = kPattern.match(fileName);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    OwnName own;
    own.started = QDateTime::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd HH.mm.ss"));
    if (!own.started.isValid()) {
        return std::nullopt;
    }
    own.title = match.captured(2);
    own.transmission = match.hasCaptured(3);
    own.kind =
        match.captured(5) == QLatin1String("wav") ? Recording::Kind::audio : Recording::Kind::band;
    if (own.transmission && own.kind == Recording::Kind::band) {
        return std::nullopt;  // band recordings are never numbered
    }
    return own;
}

std::optional<TitleFrequency> frequencyInTitle(const QString& title) {
    static const QRegularExpression kPattern(QStringLiteral("(?:^| )(\\d{1,6})\\.(\\d{1,9}) MHz$"));
    const QRegularExpressionMatch match = kPattern.match(title);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const QString digits = match.captured(1) + QLatin1Char('.') + match.captured(2);
    bool ok = false;
    const double mhz = QLocale::c().toDouble(digits, &ok);
    if (!ok) {
        return std::nullopt;
    }
    TitleFrequency frequency;
    frequency.hz = std::round(mhz * 1e6);
    frequency.decimals = static_cast<int>(match.capturedLength(2));
    return frequency;
}

Outcome scan(const QString& folder, const QSet<QString>& listed, const QDateTime& before) {
    Outcome outcome;
    const QDir dir(folder);
    // A metadata file whose write was cut off, beside the data file it describes (a band
    // recording's or a station I/Q recording's); first, so the data file is still there to tell.
    const QStringList temporaries = removeStaleTemporaryFiles(
        folder,
        [&dir](const QString& name) {
            if (!name.endsWith(QLatin1String(".sigmf-meta"))) {
                return false;
            }
            const QString data = name.chopped(4) + QStringLiteral("data");  // "meta" -> "data"
            return QFileInfo(dir.filePath(data)).isFile();
        },
        before);
    for (const QString& path : temporaries) {
        outcome.removed << QFileInfo(path).fileName();
    }
    QSet<QString> known;
    for (const QString& path : listed) {
        known.insert(QDir::cleanPath(path));
    }
    QStringList patterns;
    for (const char* extension : IQImport::fileExtensions) {
        // A SigMF recording is listed by its data file; its metadata is a companion.
        if (QLatin1String(extension) != QLatin1String("sigmf-meta")) {
            patterns << QStringLiteral("*.") + QLatin1String(extension);
        }
    }
    const QStringList names = dir.entryList(patterns, QDir::Files | QDir::System, QDir::Name);
    for (const QString& name : names) {
        if (known.contains(QDir::cleanPath(dir.filePath(name)))) {
            continue;
        }
        const std::optional<OwnName> own = parseName(name);
        const QString suffix = QFileInfo(name).suffix().toLower();
        std::optional<Recording> found;
        if (suffix == QLatin1String("wav")) {
            found = recoverClip(folder, name, own, before, outcome.removed);
        } else if (own && suffix == QLatin1String("sigmf-data")) {
            found = recoverBand(folder, name, *own, before, outcome.removed);
        }
        // Anything else the program opens as I/Q: another writer's SigMF, an I/Q WAV, raw
        // samples with their description.
        if (!found && !outcome.removed.contains(name)) {
            found = relistIQ(folder, name, own, before);
        }
        if (found) {
            outcome.recovered.push_back(std::move(*found));
        }
    }
    std::stable_sort(outcome.recovered.begin(), outcome.recovered.end(),
                     [](const Recording& a, const Recording& b) { return a.started > b.started; });
    return outcome;
}

}  // namespace RecordingRecovery
