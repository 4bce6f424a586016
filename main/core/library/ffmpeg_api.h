// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

// The FFmpeg functions the M4A export and the media decoder use, loaded when the first of them
// runs. Linking FFmpeg into the program pulled in about 90 more shared libraries at every launch
// (its codecs' and network protocols' dependencies), which cost 0.3–0.4 s of CPU before the first
// window; the libraries of the major versions the program was built against are opened instead.
#define SONDRELIX_FFMPEG_FUNCTIONS(X)  \
    X(av_strerror)                     \
    X(av_channel_layout_default)       \
    X(av_channel_layout_copy)          \
    X(av_channel_layout_uninit)        \
    X(av_dict_free)                    \
    X(av_dict_set)                     \
    X(av_find_best_stream)             \
    X(av_frame_alloc)                  \
    X(av_frame_free)                   \
    X(av_frame_get_buffer)             \
    X(av_frame_unref)                  \
    X(av_packet_alloc)                 \
    X(av_packet_free)                  \
    X(av_packet_rescale_ts)            \
    X(av_packet_unref)                 \
    X(av_read_frame)                   \
    X(avcodec_alloc_context3)          \
    X(avcodec_find_encoder_by_name)    \
    X(avcodec_free_context)            \
    X(avcodec_open2)                   \
    X(avcodec_parameters_from_context) \
    X(avcodec_parameters_to_context)   \
    X(avcodec_receive_frame)           \
    X(avcodec_receive_packet)          \
    X(avcodec_send_frame)              \
    X(avcodec_send_packet)             \
    X(av_guess_format)                 \
    X(av_interleaved_write_frame)      \
    X(av_write_trailer)                \
    X(avformat_alloc_context)          \
    X(avformat_alloc_output_context2)  \
    X(avformat_close_input)            \
    X(avformat_find_stream_info)       \
    X(avformat_free_context)           \
    X(avformat_new_stream)             \
    X(avformat_open_input)             \
    X(avformat_write_header)           \
    X(avio_closep)                     \
    X(avio_open)                       \
    X(swr_alloc_set_opts2)             \
    X(swr_convert)                     \
    X(swr_free)                        \
    X(swr_get_out_samples)             \
    X(swr_init)

struct FFmpegApi {
#define SONDRELIX_FFMPEG_POINTER(name) decltype(&::name) name = nullptr;
    SONDRELIX_FFMPEG_FUNCTIONS(SONDRELIX_FFMPEG_POINTER)
#undef SONDRELIX_FFMPEG_POINTER

    // The table, loaded on the first call (any thread; the libraries stay loaded); null when a
    // library or a function is missing, with `why` saying which.
    static const FFmpegApi* load(QString* why);
};
