/*
 * Turns 16-bit stereo PCM into an Ogg Vorbis file. Open creates the file, sets up the library
 * objects one after another and writes the header packets; Encode feeds samples in, WriteOut
 * drains finished blocks into packets, and WritePages puts the resulting pages on disk. Close
 * marks the end of the stream, drains what is left and tears everything down; it also cleans up
 * after an Open that failed halfway, guided by the ready flags in State. The static functions work
 * on the parameter block alone and need no encoder object.
 */
#include "conversion/OggVorbisEncoder.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <string>

#include "conversion/CoverCarry.h"
#include "media/EasyPicViewer.h"
#include "media/FileInfo.h"
#include "conversion/EncsSetProc.h"
#include "conversion/detail/SettingsBytes.h"
#include "media/ContentInfo.h"
#include "platform/codecs/Codecs.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/FileApi.h"

namespace codecs = sonvera::codecs;

namespace {

using conversion_detail::Get;
using conversion_detail::Put;

// GetBitrateCount returns a literal 8, so a change in the number of entries must be made there as
// well.
constexpr int kRates[] = {64000, 80000, 96000, 128000, 160000, 192000, 256000, 360000};
constexpr int kStepFrames = 1024;
// The stream as it is declared: 16-bit stereo at 44.1 kHz.
constexpr int kChannels = 2;
constexpr long kSampleRate = 44100;

// A null text becomes an empty string.
std::string Utf8(const wchar_t* text) { return sonvera::win32::WideToUtf8(text ? text : L""); }

}  // namespace

// The library objects of one output file. Each ready flag is set right after its object is
// initialised, so Close clears exactly those that exist. The serial is not reset by Close, which
// lets GetSerialNumber answer afterwards.
struct COggVorbisEncoder::State {
  HANDLE file = INVALID_HANDLE_VALUE;
  ogg_stream_state stream{};
  ogg_page page{};
  ogg_packet packet{};
  vorbis_info info{};
  vorbis_comment comment{};
  vorbis_dsp_state dsp{};
  vorbis_block block{};
  bool infoReady = false, commentReady = false, dspReady = false, blockReady = false, streamReady = false;
  int serial = 0;
};

COggVorbisEncoder::COggVorbisEncoder() : m_state(std::make_unique<State>()) {}

COggVorbisEncoder::~COggVorbisEncoder() {
  Close();
}

int COggVorbisEncoder::GetSerialNumber() const { return m_state->serial; }

bool COggVorbisEncoder::WritePages(bool flush) {
  State& s = *m_state;
  bool ok = true;
  // Pageout hands over a page only when enough data has gathered; flush forces out the remainder
  // as well. The page points into memory of the stream, so header and body are written before
  // libogg is called again.
  while (ok && (flush ? codecs::OggVorbis().ogg_stream_flush(&s.stream, &s.page)
                      : codecs::OggVorbis().ogg_stream_pageout(&s.stream, &s.page)) != 0) {
    DWORD written = 0;
    // A short write counts as a failure, even when WriteFile itself reports success.
    ok = WriteFile(s.file, s.page.header, DWORD(s.page.header_len), &written, nullptr) &&
         written == DWORD(s.page.header_len);
    if (ok)
      ok = WriteFile(s.file, s.page.body, DWORD(s.page.body_len), &written, nullptr) &&
           written == DWORD(s.page.body_len);
  }
  return ok;
}

bool COggVorbisEncoder::WriteOut() {
  State& s = *m_state;
  bool ok = true;
  // Each block the analysis can complete goes through the bitrate management, which may hold
  // packets back. That is why vorbis_analysis gets no packet and the inner loop collects them from
  // vorbis_bitrate_flushpacket instead.
  while (ok && codecs::OggVorbis().vorbis_analysis_blockout(&s.dsp, &s.block) == 1) {
    codecs::OggVorbis().vorbis_analysis(&s.block, nullptr);
    codecs::OggVorbis().vorbis_bitrate_addblock(&s.block);
    while (ok && codecs::OggVorbis().vorbis_bitrate_flushpacket(&s.dsp, &s.packet) == 1) {
      codecs::OggVorbis().ogg_stream_packetin(&s.stream, &s.packet);
      ok = WritePages(false);
    }
  }
  return ok;
}

void COggVorbisEncoder::AddComments(CContentInfo& tags) {
  State& s = *m_state;
  auto add = [&](const char* name, const std::string& value) {
    codecs::OggVorbis().vorbis_comment_add_tag(&s.comment, name, value.c_str());
  };
  // Room for any 32-bit number: the longest, -2147483648, takes 11 characters and the terminator.
  char number[16];
  if (tags.HasArtist()) add("ARTIST", Utf8(tags.GetArtist()));
  if (tags.HasTitle()) add("TITLE", Utf8(tags.GetTitle()));
  if (tags.HasAlbum()) add("ALBUM", Utf8(tags.GetAlbum()));
  // The year also when only the year is known: it would be lost otherwise.
  if (tags.HasDate()) {
    std::snprintf(number, sizeof number, "%d", int(tags.GetYear()));
    add("DATE", number);
  }
  if (tags.HasComment()) add("DESCRIPTION", Utf8(tags.GetComment()));
  if (tags.HasGenre()) add("GENRE", Utf8(tags.GetGenre()));
  if (tags.HasTrackNumber()) {
    std::snprintf(number, sizeof number, "%i", int(tags.GetTrackNumber()));
    add("TRACKNUMBER", number);
  }
  // The source's cover, when the tags are a record of the source; the tag
  // writer keeps the comment afterwards.
  if (const auto* record = dynamic_cast<const CFileInfo*>(&tags)) {
    CEasyPicViewer cover;
    if (conversion::ReadSourceCover(*record, cover)) {
      const std::string picture = conversion::OggCoverComment(cover);
      if (!picture.empty()) add("METADATA_BLOCK_PICTURE", picture);
    }
  }
}

BOOL COggVorbisEncoder::Open(LPCWSTR fileName, CContentInfo* tags, const BYTE* params, const WAVEFORMATEX* format) {
  // An encoder still in use finishes its previous file first. The checks that follow come before
  // CreateFileW, so refused input or an absent library does not truncate an existing file of that
  // name.
  if (m_state->file != INVALID_HANDLE_VALUE) Close();
  if (fileName == nullptr || params == nullptr) return FALSE;
  // The stream is declared as 16-bit stereo at 44.1 kHz; other input would
  // come out at the wrong speed or with its channels mixed up.
  if (format != nullptr &&
      (format->nChannels != kChannels || format->nSamplesPerSec != DWORD(kSampleRate) ||
       format->wBitsPerSample != 16)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (codecs::LoadOggVorbis() == nullptr || codecs::LoadVorbisEnc() == nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  State& s = *m_state;
  s.file = CreateFileW(fileName, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
  if (s.file == INVALID_HANDLE_VALUE) return FALSE;

  codecs::OggVorbis().vorbis_info_init(&s.info);
  s.infoReady = true;
  int result;
  // With the flag set, only the quality counts, a float stored in the block's bytes. Otherwise the
  // three bit rates are used, which the library takes in the order maximum, nominal, minimum.
  if (params[ogg_block::kVbrFlag] != 0) {
    float quality;
    std::memcpy(&quality, params + ogg_block::kQuality, 4);
    result = codecs::VorbisEnc().vorbis_encode_init_vbr(&s.info, kChannels, kSampleRate, quality);
  } else {
    result = codecs::VorbisEnc().vorbis_encode_init(&s.info, kChannels, kSampleRate, Get(params, ogg_block::kMaxBitRate),
                                                    Get(params, ogg_block::kNominalBitRate),
                                                    Get(params, ogg_block::kMinBitRate));
  }
  if (result != 0) {
    // At this point only the file and the info are set up. Since blockReady is still false, Close
    // writes no end of stream and merely clears these two.
    Close();
    return FALSE;
  }

  codecs::OggVorbis().vorbis_comment_init(&s.comment);
  s.commentReady = true;
  if (tags != nullptr) AddComments(*tags);

  if (codecs::OggVorbis().vorbis_analysis_init(&s.dsp, &s.info) != 0) {
    Close();
    return FALSE;
  }
  s.dspReady = true;
  if (codecs::OggVorbis().vorbis_block_init(&s.dsp, &s.block) != 0) {
    Close();
    return FALSE;
  }
  s.blockReady = true;

  // The serial comes from the clock: streams opened within the same second
  // share it, which does no harm in files of their own.
  std::minstd_rand generator(static_cast<unsigned>(std::time(nullptr)));
  // The mask keeps the serial within the non-negative int range.
  s.serial = int(generator() & 0x7FFFFFFF);
  codecs::OggVorbis().ogg_stream_init(&s.stream, s.serial);
  s.streamReady = true;

  // Identification, comments and codebooks, in the order a decoder expects them. The flush ends
  // their last page, so that audio data begins on a page of its own.
  ogg_packet header, commentHeader, codeHeader;
  codecs::OggVorbis().vorbis_analysis_headerout(&s.dsp, &s.comment, &header, &commentHeader, &codeHeader);
  codecs::OggVorbis().ogg_stream_packetin(&s.stream, &header);
  codecs::OggVorbis().ogg_stream_packetin(&s.stream, &commentHeader);
  codecs::OggVorbis().ogg_stream_packetin(&s.stream, &codeHeader);
  if (!WritePages(true)) {
    Close();
    return FALSE;
  }
  return TRUE;
}

BOOL COggVorbisEncoder::Encode(const BYTE* samples, DWORD bytes) {
  State& s = *m_state;
  if (!s.blockReady || s.file == INVALID_HANDLE_VALUE) return FALSE;
  // Must return before the library is reached: vorbis_analysis_wrote with a count of 0 means the
  // end of the stream.
  if (bytes == 0) return TRUE;
  if (samples == nullptr) return FALSE;
  const int16_t* in = reinterpret_cast<const int16_t*>(samples);
  // A frame is two 16-bit samples, thus 4 bytes. 10000 bytes are 2500 frames, passed on in steps
  // of 1024, 1024 and 452.
  DWORD frames = bytes / 4;
  bool ok = true;
  while (ok && frames > 0) {
    const int step = frames > DWORD(kStepFrames) ? kStepFrames : int(frames);
    // Fetched anew for each step, as the library may move its buffer. Room for a full step is
    // requested, and vorbis_analysis_wrote then tells how much of it was filled.
    float** buffer = codecs::OggVorbis().vorbis_analysis_buffer(&s.dsp, kStepFrames);
    for (int i = 0; i < step; ++i) {
      // Interleaved samples are split by channel and scaled: -32768 becomes -1.0 and 16384 becomes
      // 0.5.
      buffer[0][i] = float(in[2 * i]) / 32768.f;
      buffer[1][i] = float(in[2 * i + 1]) / 32768.f;
    }
    ok = codecs::OggVorbis().vorbis_analysis_wrote(&s.dsp, step) == 0 && WriteOut();
    in += 2 * step;
    frames -= DWORD(step);
  }
  return ok ? TRUE : FALSE;
}

BOOL COggVorbisEncoder::Close() {
  State& s = *m_state;
  bool ok = true;
  // Only a fully opened stream has an end to write; after a failed Open this part is skipped.
  if (s.blockReady && s.streamReady && s.file != INVALID_HANDLE_VALUE) {
    // The count of 0 ends the input, which lets WriteOut fetch the blocks the analysis was still
    // holding back.
    ok = codecs::OggVorbis().vorbis_analysis_wrote(&s.dsp, 0) == 0;
    // The call stands to the left of ok so that it runs even after an earlier failure.
    ok = WriteOut() && ok;
    // Whatever the last packet left in the stream.
    ok = WritePages(true) && ok;
  }
  // Cleared in the reverse order of their creation: the block depends on the analysis state, and
  // that on the info.
  if (s.streamReady) codecs::OggVorbis().ogg_stream_clear(&s.stream);
  if (s.blockReady) codecs::OggVorbis().vorbis_block_clear(&s.block);
  if (s.dspReady) codecs::OggVorbis().vorbis_dsp_clear(&s.dsp);
  if (s.commentReady) codecs::OggVorbis().vorbis_comment_clear(&s.comment);
  if (s.infoReady) codecs::OggVorbis().vorbis_info_clear(&s.info);
  // With the flags down and the handle reset, a second Close, such as the destructor's, finds
  // nothing to do and returns TRUE.
  s.streamReady = s.blockReady = s.dspReady = s.commentReady = s.infoReady = false;
  if (s.file != INVALID_HANDLE_VALUE) {
    if (!CloseHandle(s.file)) ok = false;
    s.file = INVALID_HANDLE_VALUE;
  }
  return ok ? TRUE : FALSE;
}

void COggVorbisEncoder::InitDefaults(BYTE* params) {
  if (params == nullptr) return;
  // When Load succeeds the block stays as it was loaded. Otherwise the nominal rate becomes 128000
  // with both limits at -1, meaning none.
  if (CEncsSetProc::Load(eEncOggVorbis, params)) return;
  Put(params, ogg_block::kMinBitRate, -1);
  Put(params, ogg_block::kMaxBitRate, -1);
  Put(params, ogg_block::kNominalBitRate, 128000);
  CEncsSetProc::MarkToSave(eEncOggVorbis);
}

int COggVorbisEncoder::GetBitrateAt(int index) {
  // Index 3 gives 128000; anything outside 0 to 7 gives 0.
  return index >= 0 && index < GetBitrateCount() ? kRates[index] : 0;
}

int COggVorbisEncoder::SetBitrate(int bitRate, BYTE* params) {
  if (params == nullptr) return 0;
  Put(params, ogg_block::kNominalBitRate, bitRate);
  // A limit that contradicts the new rate is dropped, not moved. With limits of 96000 and 160000,
  // setting 192000 removes the maximum and setting 64000 removes the minimum.
  if (Get(params, ogg_block::kMinBitRate) > bitRate) Put(params, ogg_block::kMinBitRate, -1);
  // The maximum needs the test for -1, because -1 lies below every real rate; a minimum of -1
  // can't exceed one.
  if (Get(params, ogg_block::kMaxBitRate) != -1 && Get(params, ogg_block::kMaxBitRate) < bitRate)
    Put(params, ogg_block::kMaxBitRate, -1);
  return 1;
}
