// FFmpeg is loaded on the first movie, not with the library: its decoders
// pull in a few dozen shared libraries (about 20 MiB resident) that a game
// without movies never needs. Calls go through the table below.
#pragma once
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

// FFMPEG_FN(library, function)
#define KUV_FFMPEG_FUNCTIONS(FFMPEG_FN)             \
  FFMPEG_FN(avutil, av_malloc)                      \
  FFMPEG_FN(avutil, av_free)                        \
  FFMPEG_FN(avutil, av_freep)                       \
  FFMPEG_FN(avutil, av_frame_alloc)                 \
  FFMPEG_FN(avutil, av_frame_free)                  \
  FFMPEG_FN(avutil, av_frame_unref)                 \
  FFMPEG_FN(avutil, av_rescale)                     \
  FFMPEG_FN(avutil, av_rescale_q)                   \
  FFMPEG_FN(avutil, av_channel_layout_default)      \
  FFMPEG_FN(avutil, av_log_set_level)               \
  FFMPEG_FN(avcodec, avcodec_find_decoder)          \
  FFMPEG_FN(avcodec, avcodec_alloc_context3)        \
  FFMPEG_FN(avcodec, avcodec_parameters_to_context) \
  FFMPEG_FN(avcodec, avcodec_open2)                 \
  FFMPEG_FN(avcodec, avcodec_free_context)          \
  FFMPEG_FN(avcodec, avcodec_flush_buffers)         \
  FFMPEG_FN(avcodec, avcodec_send_packet)           \
  FFMPEG_FN(avcodec, avcodec_receive_frame)         \
  FFMPEG_FN(avcodec, av_packet_alloc)               \
  FFMPEG_FN(avcodec, av_packet_free)                \
  FFMPEG_FN(avcodec, av_packet_unref)               \
  FFMPEG_FN(avcodec, av_packet_move_ref)            \
  FFMPEG_FN(avformat, avformat_alloc_context)       \
  FFMPEG_FN(avformat, avformat_open_input)          \
  FFMPEG_FN(avformat, avformat_find_stream_info)    \
  FFMPEG_FN(avformat, avformat_close_input)         \
  FFMPEG_FN(avformat, av_find_best_stream)          \
  FFMPEG_FN(avformat, av_read_frame)                \
  FFMPEG_FN(avformat, av_seek_frame)                \
  FFMPEG_FN(avformat, avio_alloc_context)           \
  FFMPEG_FN(avformat, avio_context_free)            \
  FFMPEG_FN(swscale, sws_getCachedContext)          \
  FFMPEG_FN(swscale, sws_scale)                     \
  FFMPEG_FN(swscale, sws_freeContext)               \
  FFMPEG_FN(swresample, swr_alloc_set_opts2)        \
  FFMPEG_FN(swresample, swr_init)                   \
  FFMPEG_FN(swresample, swr_free)                   \
  FFMPEG_FN(swresample, swr_get_out_samples)        \
  FFMPEG_FN(swresample, swr_convert)

namespace kuv::video {

struct FfmpegApi {
#define KUV_FFMPEG_FIELD(lib, fn) decltype(&::fn) fn;
  KUV_FFMPEG_FUNCTIONS(KUV_FFMPEG_FIELD)
#undef KUV_FFMPEG_FIELD
};

// Loads the libraries once (the later calls answer from the first); null
// with *error naming what is missing when they cannot be loaded.
const FfmpegApi* FfmpegLoad(std::string* error);
// The table after a successful FfmpegLoad.
const FfmpegApi& Ff();

}  // namespace kuv::video
