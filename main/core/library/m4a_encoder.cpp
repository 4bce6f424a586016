// SPDX-License-Identifier: MIT
#include "core/library/m4a_encoder.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <QFile>

#include "core/library/clip_reader.h"
#include "core/library/ffmpeg_api.h"

namespace M4AEncoder {

namespace {

// The FFmpeg table; only used once Session::run has loaded it.
const FFmpegApi& ff() {
    return *FFmpegApi::load(nullptr);
}

constexpr int kRate = 48'000;
constexpr std::int64_t kBitRate = 128'000;
constexpr size_t kReadFrames = 16'384;

QString avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    ff().av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// The output must be closed before the context that points to it is freed. pb is null when open()
// failed before avio_open.
struct FormatDeleter {
    void operator()(AVFormatContext* f) const {
        if (f->pb) {
            ff().avio_closep(&f->pb);
        }
        ff().avformat_free_context(f);
    }
};
struct CodecDeleter {
    void operator()(AVCodecContext* c) const { ff().avcodec_free_context(&c); }
};
struct SwrDeleter {
    void operator()(SwrContext* s) const { ff().swr_free(&s); }
};
struct FrameDeleter {
    void operator()(AVFrame* f) const { ff().av_frame_free(&f); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { ff().av_packet_free(&p); }
};

// One encoding from start to end: clip samples go through resample() into m_pending, encodeFull()
// cuts that into encoder frames, and send() writes the packets out. The first failure puts its
// text in m_outcome and the run stops there. If FFmpeg does not load, the smart pointers are all
// still null, so no deleter calls ff().
class Session {
public:
    Outcome run(const QString& input, const QString& output,
                const std::function<void(double)>& progress, const std::atomic<bool>& cancel) {
        QString why;
        if (!FFmpegApi::load(&why)) {
            return fail(why);
        }
        auto reader = ClipReader::open(input, &why);
        if (!reader) {
            return fail(why);
        }
        if (!open(output, reader->sampleRate())) {
            return m_outcome;
        }
        std::vector<float> in(kReadFrames);
        const std::uint64_t total = reader->frames();
        std::uint64_t done = 0;
        while (done < total) {
            if (cancel.load(std::memory_order_relaxed)) {
                m_outcome.cancelled = true;
                return m_outcome;
            }
            const size_t got = reader->read(done, kReadFrames, in.data());
            if (got == 0) {
                break;  // the file shrank: export what was there
            }
            done += got;
            if (!resample(in.data(), static_cast<int>(got)) || !encodeFull()) {
                return m_outcome;
            }
            // With 40,000 frames and full reads this reports 0.41, 0.82 and 1.0; the last comes
            // before the tail is encoded and the trailer written.
            if (progress) {
                progress(static_cast<double>(done) / static_cast<double>(total));
            }
        }
        // The order matters: the resampler gives up its last samples, whole frames go first, then
        // the short one, and only then does the null frame end the encoder, which takes no more
        // input after it.
        if (!resample(nullptr, 0) || !encodeFull() || !encodeRest() || !send(nullptr)) {
            return m_outcome;
        }
        // The trailer completes the index of an MPEG-4 file, so a file left without it, as after a
        // cancel, cannot normally be played.
        if (const int rc = ff().av_write_trailer(m_format.get()); rc < 0) {
            return fail(QStringLiteral("Can't finish the M4A file: ") + avError(rc));
        }
        return m_outcome;
    }

private:
    Outcome fail(const QString& message) {
        m_outcome.error = message;
        return m_outcome;
    }

    bool failed(const QString& what, int rc) {
        m_outcome.error = what + QStringLiteral(": ") + avError(rc);
        return false;
    }

    bool open(const QString& output, double inputRate) {
        // Written as a negated range so that NaN is refused as well; the upper bound keeps the
        // later cast to int in range.
        if (!(inputRate >= 1.0 && inputRate <= 1e9)) {
            return failed(QStringLiteral("Can't resample the audio"), AVERROR(EINVAL));
        }
        const AVCodec* codec = ff().avcodec_find_encoder_by_name("aac");
        if (!codec) {
            return failed(QStringLiteral("Can't find the AAC encoder"), AVERROR_ENCODER_NOT_FOUND);
        }
        const QByteArray path = QFile::encodeName(output);
        AVFormatContext* format = nullptr;
        // The muxer is named outright, so the extension of the output path does not decide the
        // format. "ipod" is FFmpeg's name for its M4A variant of MP4.
        int rc = ff().avformat_alloc_output_context2(
            &format, ff().av_guess_format("ipod", nullptr, nullptr), nullptr, path.constData());
        if (rc < 0 || !format) {
            return failed(QStringLiteral("Can't set up the M4A file"),
                          rc < 0 ? rc : AVERROR(ENOMEM));
        }
        m_format.reset(format);

        m_codec.reset(ff().avcodec_alloc_context3(codec));
        if (!m_codec) {
            return failed(QStringLiteral("Can't set up the AAC encoder"), AVERROR(ENOMEM));
        }
        // FFmpeg's AAC encoder takes planar floats; with one channel that is a single plain array.
        m_codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
        m_codec->sample_rate = kRate;
        ff().av_channel_layout_default(&m_codec->ch_layout, 1);
        m_codec->bit_rate = kBitRate;
        m_codec->time_base = AVRational{1, kRate};
        // MPEG-4 keeps the codec setup in the file header, not in the packets. The flag must be
        // set before avcodec_open2, which prepares that setup for avcodec_parameters_from_context
        // to copy.
        if (m_format->oformat->flags & AVFMT_GLOBALHEADER) {
            m_codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        if ((rc = ff().avcodec_open2(m_codec.get(), codec, nullptr)) < 0) {
            return failed(QStringLiteral("Can't start the AAC encoder"), rc);
        }
        m_stream = ff().avformat_new_stream(m_format.get(), nullptr);
        if (!m_stream) {
            return failed(QStringLiteral("Can't add the audio stream"), AVERROR(ENOMEM));
        }
        // Only a wish: avformat_write_header may choose another time base, which is why send()
        // rescales.
        m_stream->time_base = m_codec->time_base;
        if ((rc = ff().avcodec_parameters_from_context(m_stream->codecpar, m_codec.get())) < 0) {
            return failed(QStringLiteral("Can't add the audio stream"), rc);
        }

        SwrContext* swr = nullptr;
        AVChannelLayout mono;
        ff().av_channel_layout_default(&mono, 1);
        rc = ff().swr_alloc_set_opts2(&swr, &mono, AV_SAMPLE_FMT_FLTP, kRate, &mono,
                                      AV_SAMPLE_FMT_FLT, static_cast<int>(inputRate), 0, nullptr);
        // Taken over before the result is checked, so a resampler that fails to initialise is
        // freed too.
        m_swr.reset(swr);
        if (rc < 0 || (rc = ff().swr_init(m_swr.get())) < 0) {
            return failed(QStringLiteral("Can't set up the resampler"), rc);
        }

        // The file is created only now, so a failure in setting up the encoder or resampler leaves
        // an existing output untouched.
        if ((rc = ff().avio_open(&m_format->pb, path.constData(), AVIO_FLAG_WRITE)) < 0) {
            return failed(QStringLiteral("Can't create the M4A file"), rc);
        }
        if ((rc = ff().avformat_write_header(m_format.get(), nullptr)) < 0) {
            return failed(QStringLiteral("Can't write the M4A header"), rc);
        }
        m_frame.reset(ff().av_frame_alloc());
        m_packet.reset(ff().av_packet_alloc());
        if (!m_frame || !m_packet) {
            return failed(QStringLiteral("Can't set up the AAC encoder"), AVERROR(ENOMEM));
        }
        return true;
    }

    // Appends the input (or, with none, what the resampler still holds) at 48 kHz to m_pending.
    bool resample(const float* in, int frames) {
        // An upper bound that counts samples the resampler already holds. At 44.1 kHz, 16,384
        // frames come to about 17,833 at 48 kHz; m_pending grows by the bound and is cut back to
        // what was made.
        const int room = ff().swr_get_out_samples(m_swr.get(), frames);
        if (room < 0) {
            return failed(QStringLiteral("Can't resample the audio"), room);
        }
        const size_t base = m_pending.size();
        m_pending.resize(base + static_cast<size_t>(room));
        auto* out = reinterpret_cast<std::uint8_t*>(m_pending.data() + base);
        const auto* src = reinterpret_cast<const std::uint8_t*>(in);
        const int made = ff().swr_convert(m_swr.get(), &out, room, in ? &src : nullptr, frames);
        if (made < 0) {
            m_pending.resize(base);
            return failed(QStringLiteral("Can't resample the audio"), made);
        }
        m_pending.resize(base + static_cast<size_t>(made));
        return true;
    }

    // Encodes every whole frame of m_pending.
    bool encodeFull() {
        const auto frameSize = static_cast<size_t>(m_codec->frame_size);
        size_t at = 0;
        // With 1024-sample frames, 17,800 pending samples give 17 frames, and 392 stay for the
        // next call.
        while (m_pending.size() - at >= frameSize) {
            if (!encodeFrame(m_pending.data() + at, static_cast<int>(frameSize))) {
                return false;
            }
            at += frameSize;
        }
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(at));
        return true;
    }

    // The short last frame, which the encoder accepts as the end.
    bool encodeRest() {
        if (m_pending.empty()) {
            return true;
        }
        const bool ok = encodeFrame(m_pending.data(), static_cast<int>(m_pending.size()));
        m_pending.clear();
        return ok;
    }

    bool encodeFrame(const float* samples, int count) {
        AVFrame* frame = m_frame.get();
        // The one frame is reused. Unref drops its buffer and resets its fields, so format, count
        // and layout are set again each time, and before av_frame_get_buffer, which sizes the
        // buffer from them.
        ff().av_frame_unref(frame);
        frame->nb_samples = count;
        frame->format = AV_SAMPLE_FMT_FLTP;
        frame->sample_rate = kRate;
        if (int rc = ff().av_channel_layout_copy(&frame->ch_layout, &m_codec->ch_layout); rc < 0) {
            return failed(QStringLiteral("Can't encode the audio"), rc);
        }
        if (int rc = ff().av_frame_get_buffer(frame, 0); rc < 0) {
            return failed(QStringLiteral("Can't encode the audio"), rc);
        }
        std::copy(samples, samples + count, reinterpret_cast<float*>(frame->data[0]));
        // In units of 1/48,000 s a timestamp is a sample count: 1024-sample frames get 0, 1024,
        // 2048.
        frame->pts = m_samplesSent;
        m_samplesSent += count;
        return send(frame);
    }

    // Takes out every packet that is ready after each frame, so the encoder's output does not pile
    // up and block the next send. A null frame starts the drain of what it holds back.
    bool send(AVFrame* frame) {
        int rc = ff().avcodec_send_frame(m_codec.get(), frame);
        if (rc < 0) {
            return failed(QStringLiteral("Can't encode the audio"), rc);
        }
        while ((rc = ff().avcodec_receive_packet(m_codec.get(), m_packet.get())) == 0) {
            ff().av_packet_rescale_ts(m_packet.get(), m_codec->time_base, m_stream->time_base);
            m_packet->stream_index = m_stream->index;
            // This call takes over the packet's data and leaves the packet blank, ready for the
            // next receive.
            if ((rc = ff().av_interleaved_write_frame(m_format.get(), m_packet.get())) < 0) {
                return failed(QStringLiteral("Can't write the M4A file"), rc);
            }
        }
        // EAGAIN means the encoder wants more input, EOF that it is fully drained; both end the
        // loop normally.
        if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF) {
            return failed(QStringLiteral("Can't encode the audio"), rc);
        }
        return true;
    }

    Outcome m_outcome;
    std::unique_ptr<AVFormatContext, FormatDeleter> m_format;
    std::unique_ptr<AVCodecContext, CodecDeleter> m_codec;
    std::unique_ptr<SwrContext, SwrDeleter> m_swr;
    std::unique_ptr<AVFrame, FrameDeleter> m_frame;
    std::unique_ptr<AVPacket, PacketDeleter> m_packet;
    AVStream* m_stream = nullptr;
    std::vector<float> m_pending;  // 48 kHz samples not yet encoded
    std::int64_t m_samplesSent = 0;
};

}  // namespace

Outcome encode(const QString& input, const QString& output,
               const std::function<void(double)>& progress, const std::atomic<bool>& cancel) {
    Session session;
    // Returning destroys the session, which closes the output, so the caller can delete the file
    // at once.
    return session.run(input, output, progress, cancel);
}

}  // namespace M4AEncoder
