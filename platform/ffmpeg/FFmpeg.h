#pragma once
// FFmpeg's libraries (libavutil, libswresample, libswscale, libavcodec,
// libavformat),
// loaded with dlopen on first use instead of linked: they and the codec
// libraries they pull in are a hundred shared objects that the program's
// start would otherwise map and relocate before main. The users keep
// FFmpeg's own headers for its types and call its functions through the
// table below.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <string>

namespace sonvera::ffmpeg {

// Every function the program calls, with the library that exports it.
// X(library, function); the library is an index into Libraries::names.
#define SONVERA_FFMPEG_FUNCTIONS(X)                                                                          \
  X(kAvUtil, av_calloc)                                                                                      \
  X(kAvUtil, av_channel_layout_copy)                                                                         \
  X(kAvUtil, av_channel_layout_default)                                                                      \
  X(kAvUtil, av_channel_layout_uninit)                                                                       \
  X(kAvUtil, av_dict_copy)                                                                                   \
  X(kAvUtil, av_dict_free)                                                                                   \
  X(kAvUtil, av_dict_get)                                                                                    \
  X(kAvUtil, av_dict_set)                                                                                    \
  X(kAvUtil, av_frame_alloc)                                                                                 \
  X(kAvUtil, av_frame_free)                                                                                  \
  X(kAvUtil, av_frame_get_buffer)                                                                            \
  X(kAvUtil, av_frame_unref)                                                                                 \
  X(kAvUtil, av_free)                                                                                        \
  X(kAvUtil, av_freep)                                                                                       \
  X(kAvUtil, av_log_set_level)                                                                               \
  X(kAvUtil, av_malloc)                                                                                      \
  X(kAvUtil, av_mallocz)                                                                                     \
  X(kAvUtil, av_opt_set)                                                                                     \
  X(kAvUtil, av_opt_set_int)                                                                                 \
  X(kAvUtil, av_opt_set_sample_fmt)                                                                          \
  X(kAvUtil, av_rescale_q)                                                                                   \
  X(kSwResample, swr_alloc_set_opts2)                                                                        \
  X(kSwResample, swr_convert)                                                                                \
  X(kSwResample, swr_free)                                                                                   \
  X(kSwResample, swr_get_out_samples)                                                                        \
  X(kSwResample, swr_init)                                                                                   \
  X(kSwResample, swr_set_matrix)                                                                             \
  X(kSwScale, sws_freeContext)                                                                               \
  X(kSwScale, sws_getContext)                                                                                \
  X(kSwScale, sws_scale)                                                                                     \
  X(kAvCodec, av_codec_is_encoder)                                                                           \
  X(kAvCodec, av_new_packet)                                                                                 \
  X(kAvCodec, av_packet_alloc)                                                                               \
  X(kAvCodec, av_packet_free)                                                                                \
  X(kAvCodec, av_packet_rescale_ts)                                                                          \
  X(kAvCodec, av_packet_unref)                                                                               \
  X(kAvCodec, avcodec_alloc_context3)                                                                        \
  X(kAvCodec, avcodec_find_decoder)                                                                          \
  X(kAvCodec, avcodec_find_encoder)                                                                          \
  X(kAvCodec, avcodec_find_encoder_by_name)                                                                  \
  X(kAvCodec, avcodec_flush_buffers)                                                                         \
  X(kAvCodec, avcodec_free_context)                                                                          \
  X(kAvCodec, avcodec_open2)                                                                                 \
  X(kAvCodec, avcodec_parameters_copy)                                                                       \
  X(kAvCodec, avcodec_parameters_from_context)                                                               \
  X(kAvCodec, avcodec_parameters_to_context)                                                                 \
  X(kAvCodec, avcodec_receive_frame)                                                                         \
  X(kAvCodec, avcodec_receive_packet)                                                                        \
  X(kAvCodec, avcodec_send_frame)                                                                            \
  X(kAvCodec, avcodec_send_packet)                                                                           \
  X(kAvFormat, av_guess_format)                                                                              \
  X(kAvFormat, av_interleaved_write_frame)                                                                   \
  X(kAvFormat, av_read_frame)                                                                                \
  X(kAvFormat, av_seek_frame)                                                                                \
  X(kAvFormat, av_write_trailer)                                                                             \
  X(kAvFormat, avformat_alloc_context)                                                                       \
  X(kAvFormat, avformat_alloc_output_context2)                                                               \
  X(kAvFormat, avformat_close_input)                                                                         \
  X(kAvFormat, avformat_find_stream_info)                                                                    \
  X(kAvFormat, avformat_free_context)                                                                        \
  X(kAvFormat, avformat_index_get_entries_count)                                                             \
  X(kAvFormat, avformat_index_get_entry)                                                                     \
  X(kAvFormat, avformat_new_stream)                                                                          \
  X(kAvFormat, avformat_open_input)                                                                          \
  X(kAvFormat, avformat_write_header)                                                                        \
  X(kAvFormat, avio_alloc_context)                                                                           \
  X(kAvFormat, avio_context_free)                                                                            \
  X(kAvFormat, avio_flush)

// The function table: one pointer per function, named as the function.
struct Api {
#define SONVERA_FFMPEG_MEMBER(library, name) decltype(&::name) name = nullptr;
  SONVERA_FFMPEG_FUNCTIONS(SONVERA_FFMPEG_MEMBER)
#undef SONVERA_FFMPEG_MEMBER
};

// The libraries in load order (each needs only those before it).
enum Library { kAvUtil, kSwResample, kSwScale, kAvCodec, kAvFormat, kLibraryCount };

struct Libraries {
  std::string names[kLibraryCount];
  // The sonames of the major versions the headers describe
  // ("libavformat.so.59", …), so the table always matches the types.
  static Libraries Default();
};

// The table, loaded once for the whole process on the first call (thread
// safe); nullptr when a library or one of its functions is missing, which
// is written once to the standard error. Callers answer as they do when a
// codec or format is not there.
const Api* Av();
// The reason the table is missing ("" once loaded, or before the first Av()).
std::string LoadError();

// Loads `libraries` into `api`; false with the missing library or function
// in `error`. Handles stay open for the life of the process.
bool Load(const Libraries& libraries, Api& api, std::string& error);

namespace testing {
// The libraries that the first Av() loads, in place of the default ones; to
// be called before anything in the process uses FFmpeg.
void SetLibraries(const Libraries& libraries);
}  // namespace testing

}  // namespace sonvera::ffmpeg
