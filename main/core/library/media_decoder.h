// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include <QString>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

// Decodes the sound of a media file or address (whatever FFmpeg opens: a path, an http URL) into
// mono 32-bit float samples at 48 kHz, a piece at a time, on the calling thread. The first audio
// stream is used, its channels mixed down. Any thread, one at a time.
class MediaDecoder {
public:
    static constexpr int kSampleRate = 48'000;

    // None when the source cannot be opened or holds no sound FFmpeg decodes, with FFmpeg's reason
    // in `error`. `cancel` is polled inside every read, so setting it (from any thread) also breaks
    // off a network read under way; it must outlive the decoder. A read that gets no data for
    // `timeoutMs` fails.
    static std::unique_ptr<MediaDecoder> open(const QString& source,
                                              const std::atomic<bool>& cancel, QString* error,
                                              int timeoutMs = 10'000);
    ~MediaDecoder();
    MediaDecoder(const MediaDecoder&) = delete;
    MediaDecoder& operator=(const MediaDecoder&) = delete;

    // Appends the next decoded samples to `out`. False, with nothing appended, at the end of the
    // sound, once cancelled, or after an error (error() then says which).
    bool next(std::vector<float>& out);
    // FFmpeg's reason for the error that ended decoding; empty after a clean end or a cancel.
    const QString& error() const { return m_error; }

private:
    MediaDecoder() = default;
    bool convert(const AVFrame* frame, std::vector<float>& out);
    bool fail(int code);

    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_codec = nullptr;
    SwrContext* m_resampler = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    const std::atomic<bool>* m_cancel = nullptr;
    int m_stream = -1;
    bool m_draining = false;  // the decoder was told the input ended
    bool m_finished = false;
    QString m_error;
};
