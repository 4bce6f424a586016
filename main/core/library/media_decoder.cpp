// SPDX-License-Identifier: MIT
#include "core/library/media_decoder.h"

#include <algorithm>
#include <string>

#include "core/library/ffmpeg_api.h"

namespace {

// The FFmpeg table; only used once open() has loaded it.
const FFmpegApi& ff() {
    return *FFmpegApi::load(nullptr);
}

QString avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    ff().av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// FFmpeg asks between the steps of every read, network waits included.
int interrupted(void* cancel) {
    // A nonzero return makes FFmpeg give up the blocking call with AVERROR_EXIT, which fail() does
    // not record as an error.
    return static_cast<const std::atomic<bool>*>(cancel)->load(std::memory_order_acquire) ? 1 : 0;
}

}  // namespace

// Builds the chain of demuxer, decoder and resampler step by step. Once the object exists, an
// early return destroys it half-built, and its destructor frees what was made so far. `cancel` is
// kept by address, so it must outlive the decoder.
std::unique_ptr<MediaDecoder> MediaDecoder::open(const QString& source,
                                                 const std::atomic<bool>& cancel, QString* error,
                                                 int timeoutMs) {
    const auto fail = [&](const QString& why) -> std::unique_ptr<MediaDecoder> {
        if (error) {
            *error = why;
        }
        return nullptr;
    };
    QString why;
    if (!FFmpegApi::load(&why)) {
        return fail(why);
    }
    std::unique_ptr<MediaDecoder> d(new MediaDecoder);
    d->m_cancel = &cancel;
    d->m_format = ff().avformat_alloc_context();
    if (!d->m_format) {
        return fail(avError(AVERROR(ENOMEM)));
    }
    d->m_format->interrupt_callback.callback = &interrupted;
    // FFmpeg only reads through the pointer; its type has no const.
    d->m_format->interrupt_callback.opaque = const_cast<std::atomic<bool>*>(&cancel);
    AVDictionary* options = nullptr;
    // rw_timeout is in microseconds: 5000 ms becomes "5000000". Widening first keeps the product
    // from overflowing int above about 2,147 seconds.
    const std::string timeoutUs = std::to_string(static_cast<long long>(timeoutMs) * 1000);
    ff().av_dict_set(&options, "rw_timeout", timeoutUs.c_str(), 0);
    int result =
        ff().avformat_open_input(&d->m_format, source.toUtf8().constData(), nullptr, &options);
    // FFmpeg leaves the options it did not use in the dictionary, so it is freed whether or not
    // the open worked.
    ff().av_dict_free(&options);
    if (result < 0) {
        // avformat_open_input frees the context it was given.
        d->m_format = nullptr;
        return fail(avError(result));
    }
    result = ff().avformat_find_stream_info(d->m_format, nullptr);
    if (result < 0) {
        return fail(avError(result));
    }
    const AVCodec* codec = nullptr;
    d->m_stream = ff().av_find_best_stream(d->m_format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (d->m_stream < 0 || !codec) {
        return fail(QStringLiteral("no sound in it"));
    }
    d->m_codec = ff().avcodec_alloc_context3(codec);
    if (!d->m_codec) {
        return fail(avError(AVERROR(ENOMEM)));
    }
    result =
        ff().avcodec_parameters_to_context(d->m_codec, d->m_format->streams[d->m_stream]->codecpar);
    if (result >= 0) {
        result = ff().avcodec_open2(d->m_codec, codec, nullptr);
    }
    if (result < 0) {
        return fail(avError(result));
    }
    // A stream without a channel layout (plain WAV) is taken in the default order of its count.
    AVChannelLayout inLayout{};
    if (d->m_codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        // Two channels without an order are taken as stereo; a count of 0 is raised to 1.
        ff().av_channel_layout_default(&inLayout, std::max(d->m_codec->ch_layout.nb_channels, 1));
    } else {
        ff().av_channel_layout_copy(&inLayout, &d->m_codec->ch_layout);
    }
    AVChannelLayout mono{};
    ff().av_channel_layout_default(&mono, 1);
    result =
        ff().swr_alloc_set_opts2(&d->m_resampler, &mono, AV_SAMPLE_FMT_FLT, kSampleRate, &inLayout,
                                 d->m_codec->sample_fmt, d->m_codec->sample_rate, 0, nullptr);
    // The resampler has its own copies, so both layouts can go before the result is checked.
    ff().av_channel_layout_uninit(&inLayout);
    ff().av_channel_layout_uninit(&mono);
    if (result >= 0) {
        result = ff().swr_init(d->m_resampler);
    }
    if (result < 0) {
        return fail(avError(result));
    }
    d->m_frame = ff().av_frame_alloc();
    d->m_packet = ff().av_packet_alloc();
    if (!d->m_frame || !d->m_packet) {
        return fail(avError(AVERROR(ENOMEM)));
    }
    return d;
}

MediaDecoder::~MediaDecoder() {
    if (m_packet) {
        ff().av_packet_free(&m_packet);
    }
    if (m_frame) {
        ff().av_frame_free(&m_frame);
    }
    if (m_resampler) {
        ff().swr_free(&m_resampler);
    }
    if (m_codec) {
        ff().avcodec_free_context(&m_codec);
    }
    if (m_format) {
        ff().avformat_close_input(&m_format);
    }
}

// Ends the stream for good. A cancelled read leaves m_error as it was, so a stop can be told from
// a failure.
bool MediaDecoder::fail(int code) {
    m_finished = true;
    if (code != AVERROR_EXIT) {
        m_error = avError(code);
    }
    return false;
}

// Appends to `out` and returns whether samples were added. False can also mean that the resampler
// kept the input back or, with m_finished set, that it failed. A null frame empties it.
bool MediaDecoder::convert(const AVFrame* frame, std::vector<float>& out) {
    const int inSamples = frame ? frame->nb_samples : 0;
    const int room = ff().swr_get_out_samples(m_resampler, inSamples);
    if (room <= 0) {
        return false;
    }
    const size_t before = out.size();
    out.resize(before + static_cast<size_t>(room));
    auto* target = reinterpret_cast<uint8_t*>(out.data() + before);
    const auto** input = frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr;
    const int made = ff().swr_convert(m_resampler, &target, room, input, inSamples);
    out.resize(before + static_cast<size_t>(std::max(made, 0)));
    if (made < 0) {
        fail(made);
    }
    return made > 0;
}

// Asks the decoder for a frame first and reads a packet only when it answers EAGAIN, since one
// packet can give several frames. A true return has added samples to `out`; false means the end, a
// cancel or an error.
bool MediaDecoder::next(std::vector<float>& out) {
    while (!m_finished && !m_cancel->load(std::memory_order_acquire)) {
        int result = ff().avcodec_receive_frame(m_codec, m_frame);
        if (result == 0) {
            const bool made = convert(m_frame, out);
            ff().av_frame_unref(m_frame);
            if (made) {
                return true;
            }
            // Either there are no samples yet, or fail() has set m_finished and the loop ends.
            continue;
        }
        if (result == AVERROR_EOF) {
            // What the resampler still holds ends the sound.
            m_finished = true;
            // The last samples still return true; the next call finds m_finished set and returns
            // false.
            return convert(nullptr, out);
        }
        if (result != AVERROR(EAGAIN)) {
            return fail(result);
        }
        if (m_draining) {
            m_finished = true;
            return false;
        }
        result = ff().av_read_frame(m_format, m_packet);
        if (result == AVERROR_EOF) {
            // The null packet makes the decoder release frames it has held back; the loop then
            // collects them until EOF.
            m_draining = true;
            result = ff().avcodec_send_packet(m_codec, nullptr);
        } else if (result >= 0) {
            // Packets of other streams, such as video, are skipped, but they hold data and so are
            // released below too.
            if (m_packet->stream_index == m_stream) {
                result = ff().avcodec_send_packet(m_codec, m_packet);
            }
            ff().av_packet_unref(m_packet);
        }
        // EAGAIN just goes round again, past the cancel check.
        if (result < 0 && result != AVERROR(EAGAIN)) {
            return fail(result);
        }
    }
    return false;
}
