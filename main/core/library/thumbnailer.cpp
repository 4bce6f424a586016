// SPDX-License-Identifier: MIT
#include "core/library/thumbnailer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>

#include <QBuffer>
#include <QFile>

#include "core/common/atomic_file.h"
#include "core/library/clip_reader.h"
#include "core/library/complex_dft.h"
#include "core/platform/app_paths.h"
#include "core/signal/waterfall_buffer.h"

namespace Thumbnailer {

namespace {

constexpr int kPngQuality = 80;

// Audio rows show bins 0..169 squeezed into 150 rows: DC to 7,875 Hz at 48 kHz.
constexpr int kAudioBins = 170;

// One windowed transform per column, sharing its plan and window.
class ColumnTransform {
public:
    ColumnTransform() : m_dft(kBlock, ComplexDft::Direction::forward) {
        for (int k = 0; k < kBlock; ++k) {
            m_window[static_cast<size_t>(k)] =
                0.5f - 0.5f * static_cast<float>(std::cos(2.0 * std::numbers::pi * k / kBlock));
        }
    }

    // Real samples (imaginary part 0); levels of every bin in bin order (DC first).
    void transformReal(const float* re, float* levels) {
        std::complex<float>* in = m_dft.input();
        for (int k = 0; k < kBlock; ++k) {
            in[k] = {re[k] * m_window[static_cast<size_t>(k)], 0.0f};
        }
        finish(levels);
    }

    // Interleaved I/Q pairs; levels reordered so the most negative frequency comes first and
    // DC sits at kBlock / 2.
    void transformPairs(const float* iq, float* levels) {
        std::complex<float>* in = m_dft.input();
        for (int k = 0; k < kBlock; ++k) {
            const float w = m_window[static_cast<size_t>(k)];
            in[k] = {iq[2 * k] * w, iq[2 * k + 1] * w};
        }
        std::array<float, kBlock> bins;
        finish(bins.data());
        constexpr int half = kBlock / 2;
        std::copy(bins.begin() + half, bins.end(), levels);
        std::copy(bins.begin(), bins.begin() + half, levels + half);
    }

private:
    void finish(float* levels) {
        m_dft.execute();
        const std::complex<float>* out = m_dft.output();
        for (int k = 0; k < kBlock; ++k) {
            const float x = out[k].real();
            const float y = out[k].imag();
            levels[k] = 10.0f * std::log10(x * x + y * y + 1e-12f);
        }
    }

    ComplexDft m_dft;
    std::array<float, kBlock> m_window;
};

void audioColumn(const float* levels, float* column) {
    for (int r = 0; r < kHeight; ++r) {
        column[r] = levels[std::min(r * kAudioBins / kHeight, kAudioBins - 1)];
    }
}

void bandColumn(const float* shifted, float* column) {
    for (int r = 0; r < kHeight; ++r) {
        const int a = kBlock * r / kHeight;
        const int b = std::max(a + 1, kBlock * (r + 1) / kHeight);
        column[r] = *std::max_element(shifted + a, shifted + b);
    }
}

// The level at rank `index` of the finite levels after non-finite ones were lowered.
float rankAt(std::vector<float>& levels, size_t index) {
    std::nth_element(levels.begin(), levels.begin() + static_cast<std::ptrdiff_t>(index),
                     levels.end());
    return levels[index];
}

}  // namespace

Layout layout(std::uint64_t frames) {
    Layout l;
    if (frames <= static_cast<std::uint64_t>(kBlock)) {
        return l;
    }
    l.hop = std::max<std::uint64_t>(1, (frames - kBlock) / kWidth);
    const std::uint64_t fitting = (frames - kBlock) / l.hop + 1;
    l.columns = static_cast<int>(std::min<std::uint64_t>(fitting, kWidth));
    return l;
}

Columns audioColumns(const QString& path) {
    Columns out;
    auto reader = ClipReader::open(path);
    if (!reader) {
        return out;
    }
    const Layout l = layout(reader->frames());
    if (l.columns == 0) {
        return out;
    }
    ColumnTransform transform;
    std::array<float, kBlock> samples;
    std::array<float, kBlock> levels;
    out.levels.resize(static_cast<size_t>(l.columns) * kHeight);
    for (int c = 0; c < l.columns; ++c) {
        if (reader->read(static_cast<std::uint64_t>(c) * l.hop, kBlock, samples.data())
            < static_cast<size_t>(kBlock)) {
            break;  // the file shrank: keep what was drawn
        }
        transform.transformReal(samples.data(), levels.data());
        audioColumn(levels.data(), out.levels.data() + static_cast<size_t>(c) * kHeight);
        out.count = c + 1;
    }
    out.levels.resize(static_cast<size_t>(out.count) * kHeight);
    return out;
}

Columns bandColumns(const IQSource& source) {
    return bandColumns(source, source.pairs());
}

Columns bandColumns(const IQSource& source, std::uint64_t pairs) {
    Columns out;
    QFile file(source.url);
    if (!file.open(QIODevice::ReadOnly)) {
        return out;
    }
    const Layout l = layout(pairs);
    if (l.columns == 0) {
        return out;
    }
    const int bytesPerPair = iqFormatBytesPerPair(source.format);
    const qint64 blockBytes = static_cast<qint64>(kBlock) * bytesPerPair;
    auto raw = std::make_unique<char[]>(static_cast<size_t>(blockBytes));
    std::array<float, 2 * kBlock> iq;
    std::array<float, kBlock> shifted;
    ColumnTransform transform;
    out.levels.resize(static_cast<size_t>(l.columns) * kHeight);
    for (int c = 0; c < l.columns; ++c) {
        const std::uint64_t at =
            source.dataOffset + static_cast<std::uint64_t>(c) * l.hop * bytesPerPair;
        if (!file.seek(static_cast<qint64>(at)) || file.read(raw.get(), blockBytes) != blockBytes) {
            break;  // the file shrank: keep what was drawn
        }
        iqFormatDecode(source.format, raw.get(), kBlock, iq.data());
        transform.transformPairs(iq.data(), shifted.data());
        bandColumn(shifted.data(), out.levels.data() + static_cast<size_t>(c) * kHeight);
        out.count = c + 1;
    }
    out.levels.resize(static_cast<size_t>(out.count) * kHeight);
    return out;
}

QImage image(const Columns& columns) {
    if (columns.count <= 0) {
        return {};
    }
    const int width = columns.count;
    std::vector<float> levels = columns.levels;
    // NaN has no place in an ordering (sorting it is undefined behaviour) and an infinity
    // would flatten every other level: both count as the quietest level present.
    float lowest = std::numeric_limits<float>::infinity();
    for (float v : levels) {
        if (std::isfinite(v)) {
            lowest = std::min(lowest, v);
        }
    }
    if (!std::isfinite(lowest)) {
        lowest = 0.0f;
    }
    for (float& v : levels) {
        if (!std::isfinite(v)) {
            v = lowest;
        }
    }
    std::vector<float> ranked = levels;
    const size_t n = ranked.size();
    const float hi = rankAt(ranked, n * 998 / 1000);
    const float lo = rankAt(ranked, n / 5);
    const float span = hi - lo;

    const WaterfallBuffer::Palette& palette = WaterfallBuffer::palette();
    QImage picture(width, kHeight, QImage::Format_ARGB32);
    if (picture.isNull()) {
        return {};
    }
    for (int x = 0; x < width; ++x) {
        const float* column = levels.data() + static_cast<size_t>(x) * kHeight;
        for (int j = 0; j < kHeight; ++j) {
            float t = column[j] - lo;
            if (span > 1.0f) {
                t /= span;  // a flat picture is not blown up
            }
            const int index = t <= 0.0f ? 0 : static_cast<int>(std::min(t, 1.0f) * 255.0f);
            auto* row = reinterpret_cast<std::uint32_t*>(picture.scanLine(kHeight - 1 - j));
            row[x] = palette[static_cast<size_t>(index)];
        }
    }
    return picture;
}

bool render(const Recording& recording) {
    const Columns columns = recording.kind == Recording::Kind::band
                                ? bandColumns(recording.iqSource())
                                : audioColumns(recording.url());
    const QImage picture = image(columns);
    if (picture.isNull()) {
        return false;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Qt's default zlib level takes 50 ms for a 480 x 150 spectrogram; this one 10 ms, for a
    // file 4 % larger.
    if (!picture.save(&buffer, "PNG", kPngQuality)) {
        return false;
    }
    // Whole or not at all: the list never shows half a picture.
    return writeFileAtomically(recording.thumbnailURL(), png);
}

QStringList removeLeftovers(const QString& folder, const QDateTime& before) {
    // Only a picture's own name: "<UUID>.png", the UUID in the 8-4-4-4-12 form with upper-case
    // digits that thumbnailURL() gives.
    const auto isPicture = [](const QString& name) {
        constexpr qsizetype kUuidLength = 36;
        if (name.size() != kUuidLength + 4 || !name.endsWith(QLatin1String(".png"))) {
            return false;
        }
        for (qsizetype i = 0; i < kUuidLength; ++i) {
            const char16_t c = name.at(i).unicode();
            const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
            const bool hex = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');
            if (dash ? c != u'-' : !hex) {
                return false;
            }
        }
        return true;
    };
    return removeStaleTemporaryFiles(folder.isEmpty() ? AppPaths::thumbnails() : folder, isPicture,
                                     before);
}

}  // namespace Thumbnailer
