// SPDX-License-Identifier: MIT
#include "core/library/iq_import.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <nlohmann/json.hpp>

#include "core/common/number_text.h"

namespace IQImport {
namespace {

using nlohmann::json;

// Metadata and sidecars are a few hundred bytes; anything past this is not one of them, and
// reading it whole could take the memory of the machine.
constexpr qint64 kMaxJsonBytes = qint64{16} * 1024 * 1024;

const QString kMetaUnreadable =
    QStringLiteral("The .sigmf-meta file next to it is missing or unreadable.");
const QString kDataMissing = QStringLiteral("The .sigmf-data file next to it is missing.");
const QString kNoSampleRate = QStringLiteral("The recording doesn't say its sample rate.");
const QString kCantOpen = QStringLiteral("Can't open the file.");
const QString kNotWav = QStringLiteral("This isn't a WAV file.");
const QString kNoAudioData = QStringLiteral("The WAV file has no audio data.");
const QString kTooManyChunks =
    QStringLiteral("The WAV file has too many chunks before its audio data. It may be damaged.");
const QString kRawNoSidecar = QStringLiteral(
    "A raw IQ file doesn't say its sample rate or frequency. Open a SigMF (.sigmf-meta) or WAV "
    "recording instead.");
const QString kSoundNotIQ = QStringLiteral(
    " It holds sound, which can't be re-tuned. Open a SigMF (.sigmf-meta) or IQ WAV recording "
    "instead.");

// The extensions the raw reader is meant for; any other reaches it only as a last resort.
bool isRawExtension(const QString& extension) {
    for (const char* raw : {"cs16", "cu8", "cf32", "ci8"}) {
        if (extension == QLatin1String(raw)) {
            return true;
        }
    }
    return false;
}

// What a file the raw reader cannot take is, when it is not meant for it: a sound file picked by
// mistake (the program's own M4A exports among them) told by its first bytes, or else its
// extension. Empty for a raw extension (whose samples may begin with any bytes) or none: the
// raw reader's own message says what is missing.
QString notIQ(const QString& path, const QString& extension) {
    if (extension.isEmpty() || isRawExtension(extension)) {
        return QString();
    }
    QFile file(path);
    QByteArray head;
    if (file.open(QIODevice::ReadOnly)) {
        head = file.read(12);
    }
    QString kind;
    if (head.size() >= 8 && head.mid(4, 4) == "ftyp") {
        kind = QStringLiteral("an MPEG-4 audio file (M4A)");
    } else if (head.startsWith("ID3")
               || (head.size() >= 2 && static_cast<unsigned char>(head[0]) == 0xFF
                   && (static_cast<unsigned char>(head[1]) & 0xE0) == 0xE0)) {
        kind = QStringLiteral("an MP3 audio file");
    } else if (head.startsWith("OggS")) {
        kind = QStringLiteral("an Ogg audio file");
    } else if (head.startsWith("fLaC")) {
        kind = QStringLiteral("a FLAC audio file");
    }
    if (!kind.isEmpty()) {
        return QStringLiteral("This is ") + kind + QStringLiteral(", not an IQ recording.")
               + kSoundNotIQ;
    }
    return QStringLiteral("Sondrelix doesn't open .") + extension
           + QStringLiteral(
               " files as IQ recordings. It opens SigMF (.sigmf-meta), IQ WAV, and raw .cs16, "
               ".cu8, .cf32 or .ci8 files with a .json description beside them.");
}

// The path with its last extension replaced by `extension` (or `extension` appended when the
// name has none), in the same folder.
QString withExtension(const QString& path, const QString& extension) {
    const QFileInfo info(path);
    QString base = info.completeBaseName();
    if (info.suffix().isEmpty() && !info.fileName().isEmpty()) {
        base = info.fileName();
    }
    return info.path() + QLatin1Char('/') + base + QLatin1Char('.') + extension;
}

// The whole file parsed as JSON, or a discarded value when it is missing, unreadable, too large
// or not JSON.
json readJsonFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return json(json::value_t::discarded);
    }
    if (file.size() > kMaxJsonBytes) {
        return json(json::value_t::discarded);
    }
    // Read in steps rather than asking for the limit at once (which allocates all of it), and
    // stop at the limit for files whose size says nothing (a pipe, a device).
    QByteArray bytes;
    char block[64 * 1024];
    for (;;) {
        const qint64 n = file.read(block, sizeof block);
        if (n < 0) {
            return json(json::value_t::discarded);
        }
        if (n == 0) {
            break;
        }
        bytes.append(block, n);
        if (bytes.size() > kMaxJsonBytes) {
            return json(json::value_t::discarded);
        }
    }
    return json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, /*allow_exceptions=*/false);
}

std::optional<double> numberMember(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number()) {
        return std::nullopt;
    }
    return it->get<double>();
}

IQSource readSigMF(const QString& path) {
    const QString metaPath = withExtension(path, QStringLiteral("sigmf-meta"));
    const QString dataPath = withExtension(path, QStringLiteral("sigmf-data"));

    const json meta = readJsonFile(metaPath);
    if (!meta.is_object()) {
        throw Failure(kMetaUnreadable);
    }
    const auto global = meta.find("global");
    if (global == meta.end() || !global->is_object()) {
        throw Failure(kMetaUnreadable);
    }
    if (!QFileInfo::exists(dataPath)) {
        throw Failure(kDataMissing);
    }

    QString datatype;
    if (const auto it = global->find("core:datatype"); it != global->end() && it->is_string()) {
        datatype = QString::fromStdString(it->get<std::string>()).toLower();
    }
    std::optional<IQFormat> format = iqFormatFromRawValue(datatype.toStdString());
    if (!format && datatype == QLatin1String("ci16")) {
        format = IQFormat::ci16;
    } else if (!format && datatype == QLatin1String("cf32")) {
        format = IQFormat::cf32;
    }
    if (!format) {
        const QString named = datatype.isEmpty() ? QStringLiteral("this") : datatype;
        throw Failure(QStringLiteral("Sondrelix can't read ") + named
                      + QStringLiteral(" samples yet. It reads ci16_le, cf32_le, cu8 and ci8."));
    }

    const std::optional<double> rate = numberMember(*global, "core:sample_rate");
    if (!rate) {
        throw Failure(kNoSampleRate);
    }

    IQSource source;
    source.url = dataPath;
    source.format = *format;
    source.dataOffset = 0;
    source.sampleRate = *rate;
    source.center = kDefaultCenterHz;
    source.frequencyKnown = false;

    // Only the first capture's frequency counts, and only when "captures" is an array whose
    // every element is an object.
    if (const auto captures = meta.find("captures");
        captures != meta.end() && captures->is_array() && !captures->empty()) {
        bool allObjects = true;
        for (const json& capture : *captures) {
            allObjects = allObjects && capture.is_object();
        }
        if (allObjects) {
            if (const auto center = numberMember(captures->front(), "core:frequency")) {
                source.center = *center;
                source.frequencyKnown = true;
            }
        }
    }
    return source;
}

std::uint16_t u16(const char* p) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(p[0])
                                      | static_cast<unsigned char>(p[1]) << 8);
}

std::uint32_t u32(const char* p) {
    return std::uint32_t(static_cast<unsigned char>(p[0]))
           | std::uint32_t(static_cast<unsigned char>(p[1])) << 8
           | std::uint32_t(static_cast<unsigned char>(p[2])) << 16
           | std::uint32_t(static_cast<unsigned char>(p[3])) << 24;
}

IQSource readWav(const QString& path) {
    QFile file(path);  // closed on every way out by its destructor
    if (!file.open(QIODevice::ReadOnly)) {
        throw Failure(kCantOpen);
    }
    char header[12];
    if (file.read(header, 12) != 12
        || (std::memcmp(header, "RIFF", 4) != 0 && std::memcmp(header, "RF64", 4) != 0)
        || std::memcmp(header + 8, "WAVE", 4) != 0) {
        throw Failure(kNotWav);
    }

    std::uint16_t formatTag = 0;
    std::uint16_t channels = 0;
    double sampleRate = 0;
    std::uint16_t bits = 0;
    std::uint32_t auxiHz = 0;
    std::uint64_t dataOffset = 0;

    // Each chunk moves the offset on by at least its 8-byte header, and a read past the end
    // stops the walk, so the walk ends on any file; the chunk cap bounds how long that takes.
    std::uint64_t offset = 12;
    for (int walked = 0;; ++walked) {
        if (offset > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) {
            throw Failure(kNoAudioData);
        }
        if (walked == kMaxWavChunks) {
            throw Failure(kTooManyChunks);
        }
        file.seek(static_cast<qint64>(offset));
        char chunk[8];
        if (file.read(chunk, 8) != 8) {
            throw Failure(kNoAudioData);
        }
        const std::uint32_t size = u32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            char fmt[16];
            if (file.read(fmt, 16) == 16) {
                formatTag = u16(fmt);
                channels = u16(fmt + 2);
                sampleRate = static_cast<double>(u32(fmt + 4));
                bits = u16(fmt + 14);
            }
        } else if (std::memcmp(chunk, "auxi", 4) == 0) {
            char auxi[36];
            if (file.read(auxi, 36) == 36) {
                if (const std::uint32_t hz = u32(auxi + 32); hz != 0) {
                    auxiHz = hz;
                }
            }
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            dataOffset = offset + 8;
            break;
        }
        offset += 8 + std::uint64_t(size) + (size & 1u);
    }

    if (channels != 2) {
        throw Failure(QStringLiteral("This WAV file has ") + QString::number(channels)
                      + QStringLiteral(" channel")
                      + (channels == 1 ? QString() : QStringLiteral("s"))
                      + QStringLiteral(". An IQ recording has two, I and Q. Ordinary audio "
                                       "recordings can't be re-tuned."));
    }

    constexpr std::uint16_t kPcm = 1;
    constexpr std::uint16_t kFloat = 3;
    constexpr std::uint16_t kExtensible = 0xFFFE;
    IQFormat format;
    if ((formatTag == kPcm || formatTag == kExtensible) && bits == 16) {
        format = IQFormat::ci16;
    } else if ((formatTag == kFloat || formatTag == kExtensible) && bits == 32) {
        format = IQFormat::cf32;
    } else if (formatTag == kPcm && bits == 8) {
        format = IQFormat::cu8;  // 8-bit PCM is unsigned
    } else {
        throw Failure(QStringLiteral("Sondrelix can't read ") + QString::number(bits)
                      + QStringLiteral("-bit WAV samples yet. It reads 8- and 16-bit and 32-bit "
                                       "float."));
    }

    IQSource source;
    source.url = path;
    source.format = format;
    source.dataOffset = dataOffset;
    source.sampleRate = sampleRate;
    if (auxiHz != 0) {
        source.center = auxiHz;
        source.frequencyKnown = true;
    } else if (const auto hz = frequencyInName(QFileInfo(path).fileName())) {
        source.center = *hz;
        source.frequencyKnown = true;
    } else {
        source.center = kDefaultCenterHz;
        source.frequencyKnown = false;
    }
    return source;
}

IQSource readRaw(const QString& path, const QString& extension) {
    IQFormat format = IQFormat::ci16;  // "cs16" and anything unknown
    if (extension == QLatin1String("cu8")) {
        format = IQFormat::cu8;
    } else if (extension == QLatin1String("cf32")) {
        format = IQFormat::cf32;
    } else if (extension == QLatin1String("ci8")) {
        format = IQFormat::ci8;
    }

    const json sidecar = readJsonFile(withExtension(path, QStringLiteral("json")));
    const std::optional<double> rate =
        sidecar.is_object() ? numberMember(sidecar, "sample_rate") : std::nullopt;
    if (!rate) {
        const QString what = notIQ(path, extension);
        throw Failure(what.isEmpty() ? kRawNoSidecar : what);
    }

    IQSource source;
    source.url = path;
    source.format = format;
    source.dataOffset = 0;
    source.sampleRate = *rate;
    if (const auto center = numberMember(sidecar, "center_frequency")) {
        source.center = *center;
        source.frequencyKnown = true;
    } else {
        source.center = kDefaultCenterHz;
        source.frequencyKnown = false;
    }
    return source;
}

// The text as a plain decimal number ("433.92"), nothing else around it; none when it does not
// read or is not finite.
std::optional<double> parseDecimal(const QString& text) {
    return parseNumber(text);
}

std::optional<double> finite(double hz) {
    return std::isfinite(hz) ? std::optional<double>(hz) : std::nullopt;
}

}  // namespace

IQSource open(const QString& path) {
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == QLatin1String("sigmf-meta") || extension == QLatin1String("sigmf-data")) {
        return readSigMF(path);
    }
    if (extension == QLatin1String("wav")) {
        return readWav(path);
    }
    return readRaw(path, extension);
}

std::optional<double> frequencyInName(const QString& name) {
    static const QRegularExpression hz(QStringLiteral("(\\d{4,11})\\s?Hz"));
    static const QRegularExpression mhz(QStringLiteral("(\\d+(\\.\\d+)?)\\s?MHz"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression khz(QStringLiteral("(\\d+(\\.\\d+)?)\\s?kHz"),
                                        QRegularExpression::CaseInsensitiveOption);

    if (const auto m = hz.match(name); m.hasMatch()) {
        QString digits;
        for (const QChar c : m.captured(0)) {
            if (c.isDigit()) {
                digits.append(c);
            }
        }
        return parseDecimal(digits);
    }
    const std::pair<const QRegularExpression*, double> scaled[] = {
        {&mhz, 1e6},
        {&khz, 1e3}
    };
    for (const auto& [pattern, scale] : scaled) {
        if (const auto m = pattern->match(name); m.hasMatch()) {
            QString text = m.captured(0);
            text.remove(scale == 1e6 ? QStringLiteral("mhz") : QStringLiteral("khz"),
                        Qt::CaseInsensitive);
            const auto value = parseDecimal(text.trimmed());
            return value ? finite(*value * scale) : std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace IQImport
