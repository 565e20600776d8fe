/*
 * Decodes Ogg Vorbis into 16-bit PCM that can be read from any byte offset. Open ties
 * libvorbisfile to the program's file object through callbacks and derives format and length.
 * GetBuffer decodes straight into the caller's memory while whole frames fit, and goes through the
 * one-frame buffer in SOggSource when a read begins or ends inside a frame. m_ullPosition is the
 * byte the decoder stands at for the caller, so reads that follow on from each other need no seek.
 * ReadTags works only between Open and Close.
 */
#include "conversion/OggVorbisFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "media/ContentInfo.h"
#include "media/detail/TagFileIo.h"
#include "platform/codecs/Codecs.h"
#include "platform/win32/base/Text.h"

namespace codecs = sonvera::codecs;

namespace conversion_detail {

// File and decoder state together. The callbacks receive the address of this object, so it lives
// on the heap and must not move while vf is open.
struct SOggSource {
  media_detail::CTagFile file;
  OggVorbis_File vf{};
  bool open = false;
  int channels = 0;
  long rate = 0;
  // One decoded frame of which only a part has been handed out.
  BYTE pending[512];
  // The bytes from pendingStart up to pendingSize are still to be handed out; when both are equal
  // nothing is pending.
  size_t pendingStart = 0;
  size_t pendingSize = 0;
  // Holes passed over in a row before a read gives up.
  static constexpr int kMaxHoles = 64;

  // A chained stream that changes its layout ends the PCM there.
  bool SameLayout(int bitstream) {
    const vorbis_info* info = codecs::VorbisFile().ov_info(&vf, bitstream);
    return info != nullptr && info->channels == channels && info->rate == rate;
  }
  // Decodes the next frame into `pending`; false at the end or on an error.
  bool DecodeFrame(ULONGLONG frame, bool* relink = nullptr) {
    // Emptied first, so a failed decode leaves no stale bytes to hand out.
    pendingStart = pendingSize = 0;
    int bitstream = 0;
    // The request is exactly one frame long, in little-endian, 2-byte, signed samples. Anything
    // but a full frame in return is treated as the end.
    long got = codecs::VorbisFile().ov_read(&vf, reinterpret_cast<char*>(pending), int(frame), 0, 2, 1, &bitstream);
    // A hole (damaged or lost pages) is passed over: the stream goes on
    // behind it.
    for (int holes = 0; got == OV_HOLE && holes < kMaxHoles; ++holes)
      got = codecs::VorbisFile().ov_read(&vf, reinterpret_cast<char*>(pending), int(frame), 0, 2, 1, &bitstream);
    if (got != long(frame)) return false;
    if (!SameLayout(bitstream)) {
      if (relink != nullptr) *relink = true;
      return false;
    }
    pendingSize = size_t(got);
    return true;
  }
};

namespace {

size_t ReadCallback(void* buffer, size_t size, size_t count, void* source) {
  // Also keeps the division at the end away from a zero size.
  if (size == 0 || count == 0) return 0;
  auto* s = static_cast<SOggSource*>(source);
  // Capped at 1 GB so that the byte count fits a DWORD; the library gets the number of whole items
  // read.
  const size_t bytes = size * count > 0x40000000 ? 0x40000000 : size * count;
  const DWORD got = s->file.Read(buffer, DWORD(bytes));
  return got / size;
}

int SeekCallback(void* source, ogg_int64_t offset, int whence) {
  auto* s = static_cast<SOggSource*>(source);
  LONGLONG target = offset;
  // The offset is turned into an absolute position, since that is what the file's Seek is given. 0
  // reports success and -1 failure.
  if (whence == SEEK_CUR) {
    target += s->file.Tell();
  } else if (whence == SEEK_END) {
    const LONGLONG size = s->file.Size();
    if (size < 0) return -1;
    target += size;
  } else if (whence != SEEK_SET) {
    return -1;
  }
  if (target < 0) return -1;
  return s->file.Seek(target) ? 0 : -1;
}

long TellCallback(void* source) { return long(static_cast<SOggSource*>(source)->file.Tell()); }

// A decimal number at the start of the text (after blanks); false when
// there is none.
bool LeadingNumber(const std::wstring& text, long& number) {
  size_t i = 0;
  while (i < text.size() && (text[i] == L' ' || text[i] == L'\t')) ++i;
  const size_t start = i;
  // Nine digits at most: 999999999 still fits a 32-bit long. "5/12" gives 5, while "Rock" gives
  // false and leaves 0.
  number = 0;
  while (i < text.size() && text[i] >= L'0' && text[i] <= L'9' && i - start < 9) number = number * 10 + (text[i++] - L'0');
  return i > start;
}

}  // namespace
}  // namespace conversion_detail

using conversion_detail::SOggSource;

COggVorbisFile::COggVorbisFile(const OvOSAL::OvString& path) : CFMFile(path) {}

COggVorbisFile::~COggVorbisFile() { Close(); }

int COggVorbisFile::Open(int, BOOL, DWORD) {
  // Makes a repeated Open start afresh. The new source stays local until all checks have passed,
  // so a failure leaves the reader closed.
  Close();
  std::unique_ptr<SOggSource> source(new (std::nothrow) SOggSource);
  if (!source) return 2;
  const wchar_t* path = m_strPath;
  if (path == nullptr || *path == 0 || !source->file.Open(path, media_detail::CTagFile::eRead)) return 2;
  // Without libvorbisfile the file cannot be decoded.
  if (codecs::LoadVorbisFile() == nullptr) return 2;
  // A file that cannot be sought is not taken.
  const LONGLONG size = source->file.Size();
  // Tried out in advance, because length and random access depend on seeking; the second seek puts
  // the file back at its start for the decoder.
  if (size < 0 || !source->file.Seek(size) || !source->file.Seek(0)) return 2;
  // No close callback: the file belongs to SOggSource, and ov_clear leaves it open.
  const ov_callbacks callbacks = {conversion_detail::ReadCallback, conversion_detail::SeekCallback, nullptr,
                                  conversion_detail::TellCallback};
  if (codecs::VorbisFile().ov_open_callbacks(source.get(), &source->vf, nullptr, 0, callbacks) != 0) return 2;
  source->open = true;
  const vorbis_info* info = codecs::VorbisFile().ov_info(&source->vf, -1);
  // 255 channels make a frame of 510 bytes, which just fits the 512 bytes of pending. Raising the
  // limit would need a larger buffer.
  if (info == nullptr || info->channels <= 0 || info->channels > 255 || info->rate <= 0) {
    // Called by hand, as destroying SOggSource does not clear the decoder.
    codecs::VorbisFile().ov_clear(&source->vf);
    return 2;
  }
  source->channels = info->channels;
  source->rate = info->rate;
  // Only the pointer changes hands; the object keeps the address that was given to the callbacks.
  m_pSource = std::move(source);
  m_ullPosition = 0;
  m_nSeeks = 0;
  m_pFormat = static_cast<WAVEFORMATEX*>(std::calloc(1, sizeof(WAVEFORMATEX)));
  if (m_pFormat != nullptr) {
    m_pFormat->wFormatTag = WAVE_FORMAT_PCM;
    m_pFormat->nChannels = WORD(m_pSource->channels);
    m_pFormat->nSamplesPerSec = DWORD(m_pSource->rate);
    m_pFormat->wBitsPerSample = 16;
    m_pFormat->nBlockAlign = WORD(m_pSource->channels * 2);
    m_pFormat->nAvgBytesPerSec = DWORD(m_pFormat->nBlockAlign) * m_pFormat->nSamplesPerSec;
    m_pFormat->cbSize = 0;
    const ogg_int64_t samples = codecs::VorbisFile().ov_pcm_total(&m_pSource->vf, -1);
    // The total counts samples per channel: 44100 of them in stereo make 176400 bytes. An unknown
    // total arrives as a negative number and becomes 0.
    m_ullLength = samples > 0 ? ULONGLONG(samples) * ULONGLONG(m_pSource->channels) * 2 : 0;
  }
  return 0;
}

void COggVorbisFile::Close() {
  if (m_pSource) {
    // The decoder is cleared while its file object still exists.
    if (m_pSource->open) codecs::VorbisFile().ov_clear(&m_pSource->vf);
    m_pSource->file.Close();
    m_pSource.reset();
  }
  if (m_pFormat != nullptr) {
    std::free(m_pFormat);
    m_pFormat = nullptr;
  }
  m_ullPosition = 0;
  m_ullLength = 0;
}

double COggVorbisFile::GetBitRate() {
  if (!m_pSource) return 0.0;
  // Errors come back as negative values and are reported as 0.
  const long rate = codecs::VorbisFile().ov_bitrate(&m_pSource->vf, -1);
  return rate > 0 ? double(rate) : 0.0;
}

DWORD COggVorbisFile::GetBuffer(ULONGLONG offset, DWORD count, BYTE* destination) {
  if (!m_pSource || destination == nullptr || count == 0) return 0;
  SOggSource& s = *m_pSource;
  const ULONGLONG frame = ULONGLONG(s.channels) * 2;
  DWORD delivered = 0;
  // Only a jump costs a seek. Whatever was pending belongs to the old position and is dropped.
  if (offset != m_ullPosition) {
    ++m_nSeeks;
    s.pendingSize = s.pendingStart = 0;
    // The decoder seeks by sample, not by byte. In stereo, offset 10 gives sample 2 at byte 8;
    // that frame is decoded into pending and delivery starts 2 bytes into it.
    const ULONGLONG sample = offset / frame;
    if (sample > ULONGLONG(0x7FFFFFFFFFFFFFFFll) || codecs::VorbisFile().ov_pcm_seek(&s.vf, ogg_int64_t(sample)) != 0)
      return 0;
    m_ullPosition = sample * frame;
    if (m_ullPosition < offset) {
      // A target inside a sample frame: that frame from the target byte on.
      if (!s.DecodeFrame(frame)) return 0;
      s.pendingStart = size_t(offset - m_ullPosition);
    }
    m_ullPosition = offset;
  }
  bool relink = false;
  while (delivered < count && !relink) {
    // The rest of a frame handed out in part.
    if (s.pendingStart < s.pendingSize) {
      const size_t n = std::min<size_t>(s.pendingSize - s.pendingStart, count - delivered);
      std::memcpy(destination + delivered, s.pending + s.pendingStart, n);
      s.pendingStart += n;
      delivered += DWORD(n);
      continue;
    }
    const DWORD left = count - delivered;
    // With 2 bytes left of a 4-byte frame, the frame is decoded into pending and the next round
    // copies its first half. The second half stays for a read that continues there.
    if (left < frame) {
      // ov_read hands out whole frames only.
      if (!s.DecodeFrame(frame, &relink)) break;
      continue;
    }
    int bitstream = 0;
    // Whole frames only, at most 64 KB at a time. For 6 channels a frame has 12 bytes, so the cap
    // becomes 65532.
    const DWORD want = DWORD(std::min<ULONGLONG>(left - left % frame, 0x10000 - 0x10000 % frame));
    long got = 0;
    // Damaged or lost pages end in a hole, behind which the stream goes on:
    // what decodes is delivered, the hole's samples are missing (the source
    // then holds less than its length and the conversion says so).
    for (int holes = 0; holes <= SOggSource::kMaxHoles; ++holes) {
      got = codecs::VorbisFile().ov_read(&s.vf, reinterpret_cast<char*>(destination + delivered), int(want), 0, 2, 1,
                                         &bitstream);
      if (got != OV_HOLE) break;
    }
    // 0 is the end of the stream and a negative value an error; either way the bytes delivered so
    // far are returned.
    if (got <= 0) break;
    // These bytes are already in the destination but have another channel count or rate, so they
    // are left out of the count.
    if (!s.SameLayout(bitstream)) {
      relink = true;
      break;
    }
    // The library often returns less than was asked for; the loop carries on until the request is
    // met.
    delivered += DWORD(got);
  }
  m_ullPosition += delivered;
  // The decoder went past what was delivered: the next read seeks.
  if (relink) m_ullPosition = ~ULONGLONG(0);
  return delivered;
}

bool COggVorbisFile::ReadTags(CContentInfo* content) const {
  if (content == nullptr) return false;
  content->SetGenre(L"");
  if (!m_pSource) return false;
  const vorbis_comment* comments = codecs::VorbisFile().ov_comment(&m_pSource->vf, -1);
  if (comments == nullptr || comments->comments <= 0) return false;
  bool tagged = false;
  for (int i = 0; i < comments->comments; ++i) {
    const char* entry = comments->user_comments[i];
    if (entry == nullptr) continue;
    // The stored length is preferred, since an entry need not end at its first zero byte.
    const size_t length = comments->comment_lengths != nullptr ? size_t(comments->comment_lengths[i]) : std::strlen(entry);
    // An entry is split at its first equals sign, so the value may contain others; one without any
    // is skipped.
    const char* equals = static_cast<const char*>(std::memchr(entry, '=', length));
    if (equals == nullptr) continue;
    const std::string name(entry, size_t(equals - entry));
    // For "TITLE=Abc" this is 9 - 5 - 1, hence 3 bytes of UTF-8.
    const std::wstring value = sonvera::win32::Utf8ToWide(std::string_view(equals + 1, length - name.size() - 1));
    // Field names are compared without regard to case.
    auto is = [&](const char* field) { return strcasecmp(name.c_str(), field) == 0; };
    long number = 0;
    if (is("TITLE")) {
      if (!value.empty()) content->SetTitle(value.c_str()), tagged = true;
    } else if (is("ARTIST")) {
      if (!value.empty()) content->SetArtist(value.c_str()), tagged = true;
    } else if (is("ALBUM")) {
      if (!value.empty()) content->SetAlbum(value.c_str()), tagged = true;
    } else if (is("DATE")) {
      if (!value.empty()) content->SetYearFromText(value.c_str());
    } else if (is("DESCRIPTION")) {
      if (!value.empty()) content->SetComment(value.c_str());
    } else if (is("GENRE")) {
      // "17" is set by number; "200" lies above 126 and is kept as text.
      if (conversion_detail::LeadingNumber(value, number) && number <= 126) {
        content->SetGenreByNumber(UINT(number));
        tagged = true;
      } else if (!value.empty()) {
        content->SetGenre(value.c_str());
        tagged = true;
      }
    } else if (is("TRACKNUMBER")) {
      // "5/12" gives track 5. Text without a leading number, or a number too large for a SHORT,
      // gives 0.
      if (!conversion_detail::LeadingNumber(value, number) || number > 0x7FFF) number = 0;
      content->SetTrackNumber(SHORT(number));
    }
  }
  if (tagged) content->SetMetaDataSource(2);
  return true;
}

// Null when memory runs out; the caller owns the reader and has to open it.
CFMFile* CreateOggVorbisReader(const OvOSAL::OvString& path) { return new (std::nothrow) COggVorbisFile(path); }
