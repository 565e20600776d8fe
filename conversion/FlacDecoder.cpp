/*
 * Decodes a FLAC file to interleaved 16-bit PCM and serves it by byte offset. Open lets libFLAC
 * read the metadata, whose callbacks fill the format and the content record, then probes with
 * seeks for the last sample that can be reached. GetBuffer seeks only when a read does not
 * continue the previous one, then steps the decoder until the byte ring holds enough. Decoded
 * frames reach the ring through write_callback, both while stepping and during a seek. While
 * m_bPositionKnown is set, m_ullPosition is the PCM offset of the ring's front, so whatever
 * empties or refills the ring must keep the two in step.
 */
#include "conversion/FlacDecoder.h"

#include <FLAC++/decoder.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "conversion/detail/ByteRing.h"
#include "media/FileInfo.h"
#include "media/detail/TagFileIo.h"
#include "platform/win32/base/Text.h"

namespace conversion_detail {

namespace {

constexpr unsigned kMaxChannels = 8;  // FLAC's own limit

// Linear dither with noise shaping from `sourceBits` (> 16) down to 16.
struct SDitherState {
  // The errors of the last samples, newest first; the two older ones were halved when they moved
  // down from slot 0.
  int32_t error[3] = {0, 0, 0};
  uint32_t random = 0;
};

// Needs sourceBits of at least 17, because the rounding term shifts by s - 1. With 24 bits s is 8
// and mask is 255: from a fresh state an input of 1000 gets 128 for rounding and 95 of dither,
// giving 1223, which is cut to 1024. The result is 4, and -24 stays as the error for the next
// sample.
int32_t DitherTo16(int32_t input, unsigned sourceBits, SDitherState& state) {
  const unsigned s = sourceBits - 16;
  const int64_t minimum = -(int64_t(1) << (sourceBits - 1));
  const int64_t maximum = (int64_t(1) << (sourceBits - 1)) - 1;
  const int64_t mask = (int64_t(1) << s) - 1;
  // Summed in 64 bits, since a 32-bit sample plus the fed-back errors can exceed int32_t.
  int64_t sample = int64_t(input) + state.error[0] - state.error[1] + state.error[2];
  // The history moves down before error[0] gets its new value at the end.
  state.error[2] = state.error[1];
  state.error[1] = state.error[0] / 2;
  int64_t output = sample + (int64_t(1) << (s - 1));
  const uint32_t r = state.random * 1664525u + 1013904223u;
  // The dither is the difference of two successive random values, so it lies between -mask and
  // mask and each value added once is subtracted for the next sample.
  output += int64_t(r & uint32_t(mask)) - int64_t(state.random & uint32_t(mask));
  state.random = r;
  // When the output is clipped the sample is clipped as well, so the overshoot does not enter the
  // error and disturb the samples after a peak.
  if (output > maximum) {
    output = maximum;
    if (sample > maximum) sample = maximum;
  } else if (output < minimum) {
    output = minimum;
    if (sample < minimum) sample = minimum;
  }
  // Clearing the low bits first makes the error include what the final shift drops.
  output &= ~mask;
  state.error[0] = int32_t(sample - output);
  return int32_t(output >> s);
}

bool NameIs(const char* entry, size_t nameLength, const char* name) {
  // The name in an entry ends at '=' and not at a zero, so the lengths are compared first; this
  // also keeps "titles" from matching "title".
  return std::strlen(name) == nameLength && strncasecmp(entry, name, nameLength) == 0;
}

}  // namespace

// libFLAC's stream decoder over a file of the program's file layer; its
// callbacks pack the decoded frames into the owner's ring.
class CFlacStream : public FLAC::Decoder::Stream {
 public:
  explicit CFlacStream(CFlacDecoder& owner) : m_Owner(owner) {}

  media_detail::CTagFile file;
  CByteRing ring;
  // Scratch space for one packed frame, reused so that decoding does not allocate for each frame.
  std::vector<BYTE> packing;
  // One state per channel, as the error feedback of one channel must not leak into another; it
  // carries on from frame to frame.
  SDitherState dither[kMaxChannels];
  WAVEFORMATEX format{};
  // Set by the first usable STREAMINFO; until then frames are dropped, and Open fails without it.
  bool haveFormat = false;
  unsigned maxBlockSize = 0;

  bool Busy() const {
    const FLAC__StreamDecoderState state = get_state();
    return state != FLAC__STREAM_DECODER_UNINITIALIZED;
  }
  // Seeks to the sample; a failed seek is flushed so decoding can go on.
  bool SeekTo(ULONGLONG sample) {
    FLAC__StreamDecoderState state = get_state();
    // An aborted decoder is given up, while a seek error left by an earlier attempt can be flushed
    // away. FindRealEnd relies on this, since its probes are expected to fail and be followed by
    // others.
    if (state == FLAC__STREAM_DECODER_ABORTED) return false;
    if (state == FLAC__STREAM_DECODER_SEEK_ERROR && !flush()) return false;
    if (seek_absolute(sample)) return true;
    if (get_state() == FLAC__STREAM_DECODER_SEEK_ERROR) flush();
    return false;
  }

 protected:
  FLAC__StreamDecoderReadStatus read_callback(FLAC__byte buffer[], size_t* bytes) override {
    if (*bytes == 0) return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    // The cap keeps the count within a DWORD; libFLAC accepts fewer bytes than it asked for and
    // calls again.
    const DWORD want = DWORD(std::min<size_t>(*bytes, 0x40000000));
    const DWORD got = file.Read(buffer, want);
    *bytes = got;
    return got == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
  }
  FLAC__StreamDecoderSeekStatus seek_callback(FLAC__uint64 offset) override {
    // A larger offset would turn negative in the cast to LONGLONG.
    if (offset > FLAC__uint64(0x7FFFFFFFFFFFFFFFll)) return FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    return file.Seek(LONGLONG(offset)) ? FLAC__STREAM_DECODER_SEEK_STATUS_OK : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
  }
  FLAC__StreamDecoderTellStatus tell_callback(FLAC__uint64* offset) override {
    const LONGLONG at = file.Tell();
    if (at < 0) return FLAC__STREAM_DECODER_TELL_STATUS_ERROR;
    *offset = FLAC__uint64(at);
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
  }
  FLAC__StreamDecoderLengthStatus length_callback(FLAC__uint64* length) override {
    const LONGLONG size = file.Size();
    if (size < 0) return FLAC__STREAM_DECODER_LENGTH_STATUS_ERROR;
    *length = FLAC__uint64(size);
    return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
  }
  bool eof_callback() override {
    const LONGLONG at = file.Tell(), size = file.Size();
    // A position or size that cannot be told counts as the end.
    return at < 0 || size < 0 || at >= size;
  }

  // Turns one decoded frame, held as one array per channel, into interleaved little-endian
  // samples. Shallow samples are shifted up: at 8 bits, 100 becomes 25600 and -1 becomes -256.
  // Deep samples go through the dither of their channel.
  FLAC__StreamDecoderWriteStatus write_callback(const FLAC__Frame* frame, const FLAC__int32* const buffer[]) override {
    if (!haveFormat) return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    const unsigned channels = format.nChannels;
    const unsigned blockSize = frame->header.blocksize;
    const unsigned bits = frame->header.bits_per_sample;
    const size_t bytes = size_t(blockSize) * channels * 2;
    // STREAMINFO sizes the buffer; a frame that claims more is still
    // packed whole.
    if (packing.size() < bytes) packing.resize(bytes);
    BYTE* out = packing.data();
    // A frame whose channels do not match the stream's keeps the PCM
    // positions and gives silence.
    const bool usable = frame->header.channels == channels && bits >= 4 && bits <= 32;
    for (unsigned i = 0; i < blockSize; ++i) {
      for (unsigned c = 0; c < channels; ++c) {
        int32_t value = 0;
        if (usable) {
          const int32_t sample = buffer[c][i];
          if (bits == 16)
            value = sample;
          else if (bits < 16)
            value = int32_t(uint32_t(sample) << (16 - bits));
          else
            value = DitherTo16(sample, bits, dither[c]);
          // Holds a sample that lies outside its declared width to the 16-bit range, instead of
          // letting the byte split wrap it around.
          value = std::clamp<int32_t>(value, -32768, 32767);
        }
        *out++ = BYTE(value & 0xFF);
        *out++ = BYTE((value >> 8) & 0xFF);
      }
    }
    ring.Append(packing.data(), bytes);
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
  }

  void metadata_callback(const FLAC__StreamMetadata* metadata) override {
    if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO) {
      if (haveFormat) return;
      const FLAC__StreamMetadata_StreamInfo& info = metadata->data.stream_info;
      // Leaving haveFormat unset here is how an unusable header reaches Open, which then returns
      // 2.
      if (info.channels == 0 || info.channels > kMaxChannels || info.sample_rate == 0) return;
      format.wFormatTag = WAVE_FORMAT_PCM;
      format.nChannels = WORD(info.channels);
      format.nSamplesPerSec = info.sample_rate;
      format.wBitsPerSample = 16;
      // The output is 16-bit whatever the source depth: 6 channels at 48000 Hz give 12 bytes per
      // block and 576000 bytes per second.
      format.nBlockAlign = WORD(info.channels * 2);
      format.nAvgBytesPerSec = DWORD(format.nBlockAlign) * info.sample_rate;
      format.cbSize = 0;
      maxBlockSize = info.max_blocksize;
      m_Owner.m_nSourceBits = info.bits_per_sample;
      haveFormat = true;
    } else if (metadata->type == FLAC__METADATA_TYPE_VORBIS_COMMENT) {
      const FLAC__StreamMetadata_VorbisComment& comments = metadata->data.vorbis_comment;
      for (FLAC__uint32 i = 0; i < comments.num_comments; ++i) {
        const FLAC__StreamMetadata_VorbisComment_Entry& entry = comments.comments[i];
        if (entry.entry != nullptr) ApplyComment(reinterpret_cast<const char*>(entry.entry), entry.length);
      }
    }
  }

  void error_callback(FLAC__StreamDecoderErrorStatus) override {}

 private:
  // The longer-text rule: a value replaces what the record has only when
  // the record has nothing or something shorter.
  static bool Longer(const OvOSAL::OvString& have, bool present, const std::wstring& value) {
    // A tie keeps the earlier text: "Rock" stays when "Jazz" follows, but gives way to "Hard
    // Rock".
    return !present || size_t(have.GetLength()) < value.size();
  }

  // Splits at the first '=', so a value may hold more of them: "TITLE=a=b" has 9 bytes, a name of
  // 5 and the value "a=b". The entry is handled by its length throughout, and one without '=' or
  // without a value is ignored.
  void ApplyComment(const char* entry, size_t length) {
    const char* equals = static_cast<const char*>(std::memchr(entry, '=', length));
    if (equals == nullptr) return;
    const size_t nameLength = size_t(equals - entry);
    const std::string_view raw(equals + 1, length - nameLength - 1);
    if (raw.empty()) return;
    const std::wstring value = sonvera::win32::Utf8ToWide(raw);
    if (value.empty()) return;
    CContentInfo& c = m_Owner.m_Content;
    if (NameIs(entry, nameLength, "date")) {
      // The longer-text rule is not applied to the date; each date entry is handed on as it comes.
      c.SetYearFromText(value.c_str());
    } else if (NameIs(entry, nameLength, "genre")) {
      if (Longer(c.GetGenre(), c.HasGenre(), value)) c.SetGenre(value.c_str());
    } else if (NameIs(entry, nameLength, "album")) {
      if (Longer(c.GetAlbum(), c.HasAlbum(), value)) c.SetAlbum(value.c_str());
    } else if (NameIs(entry, nameLength, "title")) {
      if (Longer(c.GetTitle(), c.HasTitle(), value)) c.SetTitle(value.c_str());
    } else if (NameIs(entry, nameLength, "artist")) {
      if (Longer(c.GetArtist(), c.HasArtist(), value)) c.SetArtist(value.c_str());
    } else if (NameIs(entry, nameLength, "tracknumber")) {
      // wcstol stops at the first character that is no digit, so "3/12" gives 3. Text without a
      // leading number gives 0, which the range test drops, leaving an earlier number in place.
      const long number = std::wcstol(value.c_str(), nullptr, 10);
      if (number >= 1 && number <= 255) c.SetTrackNumber(SHORT(number));
    } else if (NameIs(entry, nameLength, "description")) {
      if (Longer(c.GetComment(), c.HasComment(), value)) c.SetComment(value.c_str());
    }
  }

  CFlacDecoder& m_Owner;
};

}  // namespace conversion_detail

using conversion_detail::CFlacStream;

namespace {
constexpr size_t kRingBytes = 0x10000;
}  // namespace

CFlacDecoder::CFlacDecoder(const OvOSAL::OvString& path) : CFMFile(path) {}

CFlacDecoder::~CFlacDecoder() { Close(); }

// Returns 0 only with the stream, the format and the buffers in place; each failure goes through
// Close, so no half-open state remains.
int CFlacDecoder::Open(int, BOOL, DWORD) {
  Close();
  m_Content = CContentInfo();
  m_pStream.reset(new (std::nothrow) CFlacStream(*this));
  if (!m_pStream) return 2;
  CFlacStream& s = *m_pStream;
  const wchar_t* path = m_strPath;
  if (path == nullptr || *path == 0 || !s.file.Open(path, media_detail::CTagFile::eRead) || !s.is_valid()) {
    Close();
    return 2;
  }
  // Has to come before init. By default libFLAC reports STREAMINFO alone, and the tags would stay
  // empty.
  s.set_metadata_respond_all();
  if (s.init() != FLAC__STREAM_DECODER_INIT_STATUS_OK || !s.process_until_end_of_metadata() || !s.haveFormat) {
    Close();
    return 2;
  }
  // Allocated with calloc because Close releases it with free. The other methods take a non-null
  // m_pFormat as the sign of an open file.
  m_pFormat = static_cast<WAVEFORMATEX*>(std::calloc(1, sizeof(WAVEFORMATEX)));
  if (m_pFormat == nullptr) {
    Close();
    return 2;
  }
  *m_pFormat = s.format;
  s.ring.Reset(kRingBytes);
  // A STREAMINFO without a largest block size gets the format's maximum of 65535. For stereo and
  // 4096 samples the buffer takes 16384 bytes.
  const size_t block = s.maxBlockSize != 0 ? s.maxBlockSize : 65535;
  s.packing.assign(block * s.format.nChannels * 2, 0);
  // Successful probes put PCM into the ring, hence the Clear that follows. The result is not
  // checked: a stream whose first sample cannot be reached still opens, with a size of 0.
  FindRealEnd();
  s.ring.Clear();
  // The probes left the decoder somewhere: the first read seeks.
  m_bPositionKnown = false;
  m_ullPosition = 0;
  m_nSeeks = 0;
  return 0;
}

// The samples the file holds: STREAMINFO's count when its last sample
// decodes; otherwise the last sample that a seek can reach, found by
// bisection (a seek succeeds exactly when the frame holding the target is
// complete).
bool CFlacDecoder::FindRealEnd() {
  CFlacStream& s = *m_pStream;
  const ULONGLONG claimed = s.get_total_samples();
  m_ullClaimedSamples = claimed;
  m_ullTotalSamples = 0;
  // The zero test comes first, as claimed - 1 would wrap around for an unknown count.
  if (claimed > 0 && s.SeekTo(claimed - 1)) {
    m_ullTotalSamples = claimed;
    return true;
  }
  if (!s.SeekTo(0)) return false;
  ULONGLONG reachable = 0, unreachable = claimed;
  if (unreachable == 0) {
    // No count: double until a seek fails (the stream has at most 2^36
    // samples).
    ULONGLONG probe = 4096;
    // For a stream of 10000 samples without a count, 4096 and 8192 are reached and 16384 fails, so
    // the bisection starts between 8192 and 16384.
    while (probe < (ULONGLONG(1) << 36) && s.SeekTo(probe)) {
      reachable = probe;
      probe *= 2;
    }
    unreachable = probe;
  }
  // Sample `reachable` has been reached by a seek, and `unreachable` is a failed target or the
  // upper bound. They close in until they are neighbours, 9999 and 10000 in the example, and the
  // count is the last reachable index plus one.
  while (unreachable - reachable > 1) {
    const ULONGLONG middle = reachable + (unreachable - reachable) / 2;
    if (s.SeekTo(middle))
      reachable = middle;
    else
      unreachable = middle;
  }
  m_ullTotalSamples = reachable + 1;
  return true;
}

// Runs from the destructor, at the start of Open and on its failures, so each part is tested
// before it is released. The content record is kept until the next Open.
void CFlacDecoder::Close() {
  if (m_pStream) {
    if (m_pStream->Busy()) m_pStream->finish();
    m_pStream->file.Close();
    m_pStream.reset();
  }
  if (m_pFormat != nullptr) {
    std::free(m_pFormat);
    m_pFormat = nullptr;
  }
  m_ullPosition = 0;
  m_ullTotalSamples = 0;
  m_ullClaimedSamples = 0;
  m_bPositionKnown = false;
}

ULONGLONG CFlacDecoder::GetSize() {
  if (m_pFormat == nullptr) return 0;
  return m_ullTotalSamples * m_pFormat->nBlockAlign;
}

ULONGLONG CFlacDecoder::GetAnnouncedLength() const {
  // If 100000 stereo samples are counted and 60000 are held, this gives 400000 while GetSize gives
  // 240000.
  if (m_pFormat == nullptr || m_ullClaimedSamples <= m_ullTotalSamples) return 0;
  return m_ullClaimedSamples * m_pFormat->nBlockAlign;
}

double CFlacDecoder::GetBitRate() {
  if (m_pFormat == nullptr) return kDefaultBitRate;
  // The rate of the delivered PCM, not of the compressed file: 1411200 for 44100 Hz stereo.
  return double(m_pFormat->nAvgBytesPerSec) * 8.0;
}

DWORD CFlacDecoder::GetBuffer(ULONGLONG offset, DWORD count, BYTE* destination) {
  if (!m_pStream || m_pFormat == nullptr || destination == nullptr || count == 0) return 0;
  CFlacStream& s = *m_pStream;
  const ULONGLONG length = GetSize();
  if (offset >= length) return 0;
  // Compared in 64 bits; the remainder is cast to DWORD only once it is known to be smaller than
  // count.
  if (ULONGLONG(count) > length - offset) count = DWORD(length - offset);
  const DWORD align = m_pFormat->nBlockAlign;

  if (!m_bPositionKnown || offset != m_ullPosition) {
    // Emptied before the seek: the frame the seek decodes arrives from the
    // target sample on and is kept.
    s.ring.Clear();
    // A seek lands on whole samples, so an offset inside one is reached by discarding. Offset 10
    // with 4-byte blocks seeks to sample 2, byte 8, and takes 2 bytes off the ring without a
    // destination. If fewer come out, the position is marked unknown and the next read seeks
    // again.
    const ULONGLONG sample = offset / align;
    ++m_nSeeks;
    if (!s.SeekTo(sample)) {
      s.ring.Clear();
      m_bPositionKnown = false;
      return 0;
    }
    m_ullPosition = sample * align;
    m_bPositionKnown = true;
    m_ullPosition += s.ring.Take(nullptr, size_t(offset - m_ullPosition));
    if (m_ullPosition != offset) {
      m_bPositionKnown = false;
      return 0;
    }
  }

  while (s.ring.Size() < count) {
    // process_single also reports success at the end of the stream, so without this test a short
    // stream would keep the loop running.
    const FLAC__StreamDecoderState state = s.get_state();
    if (state == FLAC__STREAM_DECODER_END_OF_STREAM || state == FLAC__STREAM_DECODER_ABORTED ||
        state == FLAC__STREAM_DECODER_SEEK_ERROR)
      break;
    if (!s.process_single()) break;
  }
  const size_t delivered = s.ring.Take(destination, count);
  // Advances by what was delivered, not by what was asked for, so a read that follows on matches
  // the position and needs no seek.
  m_ullPosition += delivered;
  return DWORD(delivered);
}

bool CFlacDecoder::ReadTags(CContentInfo* content) const {
  if (content == nullptr || !m_pStream) return false;
  content->CopyFrom(m_Content);
  return true;
}

// The reader comes back unopened, or null when memory runs out.
CFMFile* CreateFlacReader(const OvOSAL::OvString& path) { return new (std::nothrow) CFlacDecoder(path); }
