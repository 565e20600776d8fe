#pragma once
// The codec libraries (FAAD2, FFTW3, mpg123, LAME, Ogg, Vorbis and its
// encoder and file reader), opened
// on first use instead of at every start of the program (platform/dynlib):
// one function table per library family, filled once, all or nothing. The
// codecs' own headers give the types and the declarations the tables take
// their types from; nothing links the libraries.
//
// Each Load* answers the table, or nullptr when a library or one of its
// functions is missing (reported once on the standard error). The short
// accessors (Faad(), Fftw(), ...) are for code that only runs once its
// Load* answered a table: an object the library made exists only then.

#include <fftw3.h>
#include <lame/lame.h>
#include <mpg123.h>
#include <neaacdec.h>
#include <ogg/ogg.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>
#ifndef OV_EXCLUDE_STATIC_CALLBACKS
#define OV_EXCLUDE_STATIC_CALLBACKS
#endif
#include <vorbis/vorbisfile.h>

namespace sonvera::codecs {

#define SONVERA_FAAD_FUNCTIONS(X)                                                                              \
  X(NeAACDecAudioSpecificConfig) X(NeAACDecClose) X(NeAACDecDecode) X(NeAACDecGetCurrentConfiguration)        \
  X(NeAACDecInit2) X(NeAACDecOpen) X(NeAACDecPostSeekReset) X(NeAACDecSetConfiguration)

#define SONVERA_FFTW_FUNCTIONS(X)                                                                              \
  X(fftwf_alignment_of) X(fftwf_alloc_real) X(fftwf_execute_dft_c2r) X(fftwf_execute_dft_r2c) X(fftwf_free)   \
  X(fftwf_plan_dft_c2r_1d) X(fftwf_plan_dft_r2c_1d) X(fftwf_set_timelimit)

#define SONVERA_MPG123_FUNCTIONS(X)                                                                            \
  X(mpg123_decode_frame) X(mpg123_delete) X(mpg123_feed) X(mpg123_format) X(mpg123_format_none)                \
  X(mpg123_getformat) X(mpg123_init) X(mpg123_new) X(mpg123_open_feed) X(mpg123_param) X(mpg123_read)

#define SONVERA_LAME_FUNCTIONS(X)                                                                              \
  X(get_lame_url) X(get_lame_version_numerical) X(lame_close) X(lame_encode_buffer)                            \
  X(lame_encode_buffer_float) X(lame_encode_buffer_ieee_float) X(lame_encode_buffer_interleaved)               \
  X(lame_encode_buffer_interleaved_ieee_float) X(lame_encode_flush) X(lame_get_brate)                          \
  X(lame_get_encoder_delay) X(lame_get_framesize) X(lame_get_lametag_frame) X(lame_get_out_samplerate)         \
  X(lame_get_version) X(lame_init)                                                                             \
  X(lame_init_params) X(lame_mp3_tags_fid) X(lame_set_VBR) X(lame_set_VBR_hard_min)                            \
  X(lame_set_VBR_max_bitrate_kbps) X(lame_set_VBR_mean_bitrate_kbps) X(lame_set_VBR_min_bitrate_kbps)          \
  X(lame_set_VBR_q) X(lame_set_bWriteVbrTag) X(lame_set_brate) X(lame_set_copyright) X(lame_set_debugf)        \
  X(lame_set_disable_reservoir) X(lame_set_emphasis) X(lame_set_error_protection) X(lame_set_errorf)           \
  X(lame_set_extension) X(lame_set_in_samplerate) X(lame_set_mode) X(lame_set_msgf) X(lame_set_num_channels)   \
  X(lame_set_original) X(lame_set_out_samplerate) X(lame_set_quality) X(lame_set_strict_ISO)

#define SONVERA_OGG_FUNCTIONS(X)                                                                               \
  X(ogg_page_bos) X(ogg_page_eos) X(ogg_page_serialno) X(ogg_stream_clear) X(ogg_stream_flush)                 \
  X(ogg_stream_init) X(ogg_stream_packetin) X(ogg_stream_packetout) X(ogg_stream_pagein) X(ogg_stream_pageout) \
  X(ogg_sync_buffer) X(ogg_sync_clear) X(ogg_sync_init) X(ogg_sync_pageout) X(ogg_sync_wrote)                 \
  X(oggpack_bytes) X(oggpack_get_buffer) X(oggpack_write) X(oggpack_writeclear) X(oggpack_writeinit)

#define SONVERA_VORBIS_FUNCTIONS(X)                                                                            \
  X(vorbis_analysis) X(vorbis_analysis_blockout) X(vorbis_analysis_buffer) X(vorbis_analysis_headerout)        \
  X(vorbis_analysis_init) X(vorbis_analysis_wrote) X(vorbis_bitrate_addblock) X(vorbis_bitrate_flushpacket)    \
  X(vorbis_block_clear) X(vorbis_block_init) X(vorbis_comment_add_tag) X(vorbis_comment_clear)                 \
  X(vorbis_comment_init) X(vorbis_dsp_clear) X(vorbis_info_clear) X(vorbis_info_init)                          \
  X(vorbis_packet_blocksize) X(vorbis_synthesis_headerin) X(vorbis_synthesis_idheader)

#define SONVERA_VORBISENC_FUNCTIONS(X) X(vorbis_encode_init) X(vorbis_encode_init_vbr)

#define SONVERA_VORBISFILE_FUNCTIONS(X)                                                                        \
  X(ov_bitrate) X(ov_clear) X(ov_comment) X(ov_info) X(ov_open_callbacks) X(ov_pcm_seek) X(ov_pcm_total) X(ov_read)

#define SONVERA_CODEC_MEMBER(name) decltype(&::name) name = nullptr;

struct FaadApi {
  SONVERA_FAAD_FUNCTIONS(SONVERA_CODEC_MEMBER)
};
struct FftwApi {
  SONVERA_FFTW_FUNCTIONS(SONVERA_CODEC_MEMBER)
};
struct Mpg123Api {
  SONVERA_MPG123_FUNCTIONS(SONVERA_CODEC_MEMBER)
};
struct LameApi {
  SONVERA_LAME_FUNCTIONS(SONVERA_CODEC_MEMBER)
};
// libogg and libvorbis together: every Vorbis user reads or writes Ogg.
struct OggVorbisApi {
  SONVERA_OGG_FUNCTIONS(SONVERA_CODEC_MEMBER)
  SONVERA_VORBIS_FUNCTIONS(SONVERA_CODEC_MEMBER)
};
// libvorbisenc over libogg and libvorbis.
struct VorbisEncApi {
  SONVERA_VORBISENC_FUNCTIONS(SONVERA_CODEC_MEMBER)
};
// libvorbisfile over libogg and libvorbis.
struct VorbisFileApi {
  SONVERA_VORBISFILE_FUNCTIONS(SONVERA_CODEC_MEMBER)
};

#undef SONVERA_CODEC_MEMBER

const FaadApi* LoadFaad();
const FftwApi* LoadFftw();
const Mpg123Api* LoadMpg123();
// mpg123's table with the library initialised, once for the process: false
// when the table is missing or the initialisation failed.
bool InitMpg123();
const LameApi* LoadLame();
const OggVorbisApi* LoadOggVorbis();
const VorbisEncApi* LoadVorbisEnc();
const VorbisFileApi* LoadVorbisFile();

inline const FaadApi& Faad() { return *LoadFaad(); }
inline const FftwApi& Fftw() { return *LoadFftw(); }
inline const Mpg123Api& Mpg123() { return *LoadMpg123(); }
inline const LameApi& Lame() { return *LoadLame(); }
inline const OggVorbisApi& OggVorbis() { return *LoadOggVorbis(); }
inline const VorbisEncApi& VorbisEnc() { return *LoadVorbisEnc(); }
inline const VorbisFileApi& VorbisFile() { return *LoadVorbisFile(); }

// The sonames opened (Debian 12's), for the tests that check what a process
// has loaded.
inline constexpr const char* kFaadLibrary = "libfaad.so.2";
inline constexpr const char* kFftwLibrary = "libfftw3f.so.3";
inline constexpr const char* kMpg123Library = "libmpg123.so.0";
inline constexpr const char* kLameLibrary = "libmp3lame.so.0";
inline constexpr const char* kOggLibrary = "libogg.so.0";
inline constexpr const char* kVorbisLibrary = "libvorbis.so.0";
inline constexpr const char* kVorbisEncLibrary = "libvorbisenc.so.2";
inline constexpr const char* kVorbisFileLibrary = "libvorbisfile.so.3";

}  // namespace sonvera::codecs
