/*
 * Reads and writes RIFF WAVE files. The reader's Open finds the format, the optional sample count
 * and the data chunk, in that order, and GetBuffer then serves the data by byte offset. 32-bit
 * float files are presented as 16-bit PCM, so lengths, offsets and positions count delivered
 * bytes, half of those in the file. The encoder opens the RIFF form and its data chunk, appends
 * bytes within the 32-bit size limit, and closes both chunks in Close.
 */
#include "media/WaveFile.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

using media_detail::CRiffFile;
using media_detail::MakeFourCC;
using media_detail::RiffChunkInfo;

namespace {
// What a reader's Open answers.
constexpr int kOpenDone = 0;
constexpr int kOpenFailed = 2;
constexpr WORD kFormatPcm = 1;
constexpr WORD kFormatIeeeFloat = 3;
constexpr DWORD kFloatBlock = 4096;  // samples converted per step
// The largest size a chunk header holds; the RIFF form's counts every
// byte of the file behind its 8-byte header.
constexpr ULONGLONG kMaxChunkSize = 0xFFFFFFFFull;

// Scales and cuts toward zero: 0.5 gives 16384, and 1.0 gives 32768, which is limited to 32767.
// The range is checked before the cast because converting an out-of-range double to SHORT is
// undefined.
SHORT FloatToPcm16(float value) {
  double scaled = std::trunc(double(value) * 32768.0);
  if (!(scaled == scaled)) return 0;  // NaN
  if (scaled > 32767.0) return 32767;
  if (scaled < -32768.0) return -32768;
  return SHORT(scaled);
}
}  // namespace

CWaveFile::CWaveFile(const OvOSAL::OvString& path) : CFMFile(path) {}

CWaveFile::~CWaveFile() { Close(); }

// Close leaves m_nError alone, so the caller can still read the reason after the file and format
// are gone.
int CWaveFile::Fail(int error) {
  m_nError = error;
  Close();
  return kOpenFailed;
}

int CWaveFile::Open(int, BOOL, DWORD) {
  // Makes the object reusable: an earlier file, its format and its position are dropped before the
  // new one is opened.
  Close();
  m_nError = eErrorNone;
  m_pMmio.reset(new (std::nothrow) CRiffFile);
  if (!m_pMmio) return Fail(eErrorMemory);
  const wchar_t* path = m_strPath;
  if (path == nullptr || !m_pMmio->OpenRead(path)) return Fail(eErrorOpen);

  RiffChunkInfo riff;
  if (m_pMmio->Descend(riff, nullptr, 0) != CRiffFile::kOk || riff.ckid != media_detail::kFourCCRiff ||
      riff.fccType != MakeFourCC('W', 'A', 'V', 'E'))
    return Fail(eErrorFormat);
  // The format must come first: FactLength and TakeDataChunk both read m_pFormat and the float
  // mode.
  if (const int error = ReadFormat(riff); error != eErrorNone) return Fail(error);
  const ULONGLONG length = FactLength(riff);
  if (!TakeDataChunk(riff, length)) return Fail(eErrorRead);
  m_nPosition = 0;
  return kOpenDone;
}

int CWaveFile::ReadFormat(const RiffChunkInfo& riff) {
  RiffChunkInfo fmt;
  fmt.ckid = MakeFourCC('f', 'm', 't', ' ');
  if (m_pMmio->Descend(fmt, &riff, CRiffFile::kFindChunk) != CRiffFile::kOk || fmt.cksize < 16) return eErrorFormat;
  // Just the 16 bytes common to all formats are read here; the extra-size field is missing from
  // the shortest chunks.
  WAVEFORMATEX header{};
  if (m_pMmio->Read(&header, 16) != 16) return eErrorFormat;
  // PCM and float headers keep 0 here, so extra bytes in their chunk are ignored. Other formats
  // must supply the field.
  header.cbSize = 0;
  if (header.wFormatTag == kFormatPcm || header.wFormatTag == kFormatIeeeFloat) {
    // Some writers put a mono block alignment into stereo 16-bit headers.
    if (header.nChannels == 2 && header.wBitsPerSample == 16 && header.nBlockAlign == 2) header.nBlockAlign = 4;
  } else {
    WORD extra = 0;
    if (fmt.cksize < 18 || m_pMmio->Read(&extra, 2) != 2) return eErrorRead;
    header.cbSize = extra;
  }

  // Room for the header plus its extra bytes. Close releases it with std::free, so it must come
  // from the C allocator; a failure further down also frees it, through Fail.
  m_pFormat = static_cast<WAVEFORMATEX*>(std::calloc(1, sizeof(WAVEFORMATEX) + header.cbSize));
  if (m_pFormat == nullptr) return eErrorMemory;
  if (header.wFormatTag == kFormatIeeeFloat && header.wBitsPerSample == 32) {
    // 32-bit float is delivered as 16-bit PCM.
    m_bFloatMode = TRUE;
    header.wFormatTag = kFormatPcm;
    header.wBitsPerSample = 16;
    // The remaining fields must agree with 16-bit samples: stereo float at 44100 Hz goes from 8 to
    // 4 bytes per frame and from 352800 to 176400 bytes per second.
    header.nBlockAlign = WORD(header.nChannels * 2);
    header.nAvgBytesPerSec = DWORD(header.nBlockAlign) * header.nSamplesPerSec;
    header.cbSize = 0;
    *m_pFormat = header;
    return eErrorNone;
  }
  *m_pFormat = header;
  if (header.cbSize != 0) {
    // The extra bytes start after 18 bytes of the chunk, so 22 extra bytes need a chunk of at
    // least 40. A shorter chunk or a short read is an error.
    if (LONG(fmt.cksize) < 18 + LONG(header.cbSize) ||
        m_pMmio->Read(reinterpret_cast<BYTE*>(m_pFormat) + sizeof(WAVEFORMATEX), header.cbSize) != header.cbSize)
      return eErrorRead;
  }
  return eErrorNone;
}

ULONGLONG CWaveFile::FactLength(const RiffChunkInfo& riff) {
  // The "fact" chunk's sample count gives the length of compressed data.
  ULONGLONG length = 0;
  // Back to the first chunk, behind the 4-byte form type, so "fact" is found wherever it stands in
  // the form.
  m_pMmio->Seek(LONG(riff.dwDataOffset + 4), 0);
  RiffChunkInfo fact;
  fact.ckid = MakeFourCC('f', 'a', 'c', 't');
  if (m_pMmio->Descend(fact, &riff, CRiffFile::kFindChunk) == CRiffFile::kOk && fact.cksize >= 4) {
    DWORD samples = 0;
    // Turns samples into bytes by way of the average rate: 88200 samples at 44100 Hz and 16000
    // bytes per second give 32000. A zero sample rate leaves the length at 0, which means unknown.
    if (m_pMmio->Read(&samples, 4) == 4 && m_pFormat->nSamplesPerSec != 0)
      length = ULONGLONG(double(m_pFormat->nAvgBytesPerSec) * double(samples) / double(m_pFormat->nSamplesPerSec));
  }
  return length;
}

bool CWaveFile::TakeDataChunk(const RiffChunkInfo& riff, ULONGLONG length) {
  m_pMmio->Seek(LONG(riff.dwDataOffset + 4), 0);
  RiffChunkInfo data;
  data.ckid = MakeFourCC('d', 'a', 't', 'a');
  if (m_pMmio->Descend(data, &riff, CRiffFile::kFindChunk) != CRiffFile::kOk) return false;
  ULONGLONG chunkBytes = data.cksize;
  // A chunk written to a pipe (size 0xFFFFFFFF) or cut short claims more
  // than the file holds: the data ends with the file, at a whole frame.
  // A cut file keeps what its chunk announced, so that a conversion can
  // say it ended early.
  m_nAnnouncedLength = 0;
  const LONGLONG fileSize = m_pMmio->Size();
  // Example: a chunk of 1000 bytes at offset 44 in a file of 503 bytes has 459 bytes left, which
  // 4-byte frames cut to 456, while 1000 is kept as the announced length.
  if (fileSize >= LONGLONG(data.dwDataOffset) && ULONGLONG(fileSize) - data.dwDataOffset < chunkBytes) {
    if (data.cksize != 0xFFFFFFFFu) m_nAnnouncedLength = m_bFloatMode ? ULONGLONG(data.cksize) / 2 : data.cksize;
    chunkBytes = ULONGLONG(fileSize) - data.dwDataOffset;
    // In float mode nBlockAlign already describes the 16-bit output, so a frame in the file is
    // twice as large.
    const ULONGLONG frame = ULONGLONG(m_pFormat->nBlockAlign) * (m_bFloatMode ? 2 : 1);
    if (frame != 0) chunkBytes -= chunkBytes % frame;
  }
  if (m_bFloatMode) chunkBytes /= 2;
  // The "fact" length may shorten the data but never extend it beyond the chunk; 0 means the whole
  // chunk.
  if (length == 0 || length > chunkBytes) length = chunkBytes;
  m_nDataLength = length;
  m_dwFirstSample = data.dwDataOffset;
  return true;
}

// May be called repeatedly or on an object that was never opened.
void CWaveFile::Close() {
  if (m_pMmio) {
    m_pMmio->Close();
    m_pMmio.reset();
  }
  if (m_pFormat != nullptr) {
    std::free(m_pFormat);
    m_pFormat = nullptr;
  }
  m_bFloatMode = FALSE;
  m_nDataLength = 0;
  m_nAnnouncedLength = 0;
  m_nPosition = 0;
}

// Returns the bytes delivered, and 0 for a bad call, the end of the data or a read error; of
// these, just the read error sets m_nError.
DWORD CWaveFile::GetBuffer(ULONGLONG offset, DWORD count, BYTE* destination) {
  if (!m_pMmio || destination == nullptr || m_pFormat == nullptr) return 0;
  if (offset >= m_nDataLength) return 0;
  ULONGLONG left = m_nDataLength - offset;
  DWORD cut = left < count ? DWORD(left) : count;
  // Reading on from the last position needs no seek.
  if (offset != m_nPosition) {
    // Offsets count 16-bit output, so byte 1000 lies 2000 bytes into float data.
    ULONGLONG at = m_dwFirstSample + (m_bFloatMode ? offset * 2 : offset);
    // Seek takes a LONG, so a position above 0x7FFFFFFF is refused instead of being cut.
    if (at > 0x7FFFFFFF || m_pMmio->Seek(LONG(at), 0) < 0) {
      m_nError = eErrorRead;
      return 0;
    }
  }
  DWORD delivered = 0;
  if (!m_bFloatMode) {
    LONG got = m_pMmio->Read(destination, LONG(cut));
    delivered = got > 0 ? DWORD(got) : 0;
  } else {
    // Float samples become 16-bit PCM: every 4 bytes read give 2 bytes.
    float block[kFloatBlock];
    DWORD samples = cut / 2;
    SHORT* out = reinterpret_cast<SHORT*>(destination);
    while (samples > 0) {
      DWORD step = samples < kFloatBlock ? samples : kFloatBlock;
      LONG got = m_pMmio->Read(block, LONG(step * 4));
      DWORD whole = got > 0 ? DWORD(got) / 4 : 0;
      for (DWORD i = 0; i < whole; ++i) {
        SHORT value = FloatToPcm16(block[i]);
        std::memcpy(out + i, &value, 2);
      }
      out += whole;
      delivered += whole * 2;
      // Fewer samples than asked for means the file ended or failed; the check after the loop
      // reports it.
      if (whole != step) break;
      samples -= step;
    }
  }
  m_nPosition = offset + delivered;
  // Float output comes in whole 2-byte samples, so a request for 5 bytes expects 4.
  DWORD expected = m_bFloatMode ? cut / 2 * 2 : cut;
  if (delivered < expected) {
    m_nError = eErrorRead;
    return 0;
  }
  // Near the end the rest of the caller's buffer is zeroed: with 1000 bytes left and 4096 asked
  // for, 1000 is returned and 3096 bytes are cleared.
  if (delivered < count) std::memset(destination + delivered, 0, count - delivered);
  return delivered;
}

CWaveEncoder::~CWaveEncoder() {
  if (m_pMmio) Close();
}

BOOL CWaveEncoder::Open(LPCWSTR fileName, CContentInfo*, const BYTE*, const WAVEFORMATEX* format) {
  if (m_pMmio) Close();
  if (fileName == nullptr || format == nullptr) return FALSE;
  // Held locally until all headers are written. If a step fails, m_pMmio stays null and Encode and
  // Close return FALSE.
  auto mmio = std::make_unique<CRiffFile>();
  if (!mmio->OpenCreate(fileName)) return FALSE;
  m_ckRiff = RiffChunkInfo();
  m_ckRiff.fccType = MakeFourCC('W', 'A', 'V', 'E');
  if (mmio->CreateChunk(m_ckRiff, CRiffFile::kCreateRiff) != CRiffFile::kOk) return FALSE;
  RiffChunkInfo fmt;
  fmt.ckid = MakeFourCC('f', 'm', 't', ' ');
  // The whole WAVEFORMATEX with its extra-size field: 18 bytes for PCM.
  LONG formatBytes = LONG(sizeof(WAVEFORMATEX)) + format->cbSize;
  fmt.cksize = DWORD(formatBytes);
  if (mmio->CreateChunk(fmt, 0) != CRiffFile::kOk || mmio->Write(format, formatBytes) != formatBytes ||
      mmio->Ascend(fmt) != CRiffFile::kOk)
    return FALSE;
  m_ckData = RiffChunkInfo();
  m_ckData.ckid = MakeFourCC('d', 'a', 't', 'a');
  if (mmio->CreateChunk(m_ckData, 0) != CRiffFile::kOk) return FALSE;
  m_pMmio = std::move(mmio);
  m_nDataBytes = 0;
  // Used as a divisor in DataRoom and Encode, so it must not be 0.
  m_nBlockAlign = format->nBlockAlign != 0 ? format->nBlockAlign : 1;
  return TRUE;
}

ULONGLONG CWaveEncoder::DataRoom() const {
  // The form's size (the file behind its header) with the data and its pad
  // byte must fit the chunk header's 32 bits.
  const ULONGLONG formStart = ULONGLONG(m_ckRiff.dwDataOffset);
  const ULONGLONG dataStart = ULONGLONG(m_ckData.dwDataOffset);
  if (dataStart < formStart || dataStart - formStart > kMaxChunkSize) return 0;
  // Rounded down to even for the pad byte, then to whole frames. If 38 bytes of the form precede
  // the data and a frame has 4 bytes, the limit is 4294967256.
  ULONGLONG limit = (kMaxChunkSize - (dataStart - formStart)) & ~1ull;
  limit -= limit % m_nBlockAlign;
  return limit > m_nDataBytes ? limit - m_nDataBytes : 0;
}

BOOL CWaveEncoder::Encode(const BYTE* bytes, DWORD count) {
  if (!m_pMmio || (bytes == nullptr && count != 0)) return FALSE;
  if (count == 0) return TRUE;
  const ULONGLONG room = DataRoom();
  if (room < count) {
    // When the room runs out, the whole frames that still fit are written and counted, but the
    // call returns FALSE so the caller learns that data was left out.
    const DWORD fits = DWORD(room - room % m_nBlockAlign);
    if (fits != 0 && m_pMmio->Write(bytes, LONG(fits)) == LONG(fits)) m_nDataBytes += fits;
    return FALSE;
  }
  if (m_pMmio->Write(bytes, LONG(count)) != LONG(count)) return FALSE;
  m_nDataBytes += count;
  return TRUE;
}

// Grows the data without writing all of it. With data starting at 46 and none written yet,
// skipping 1000 bytes writes a single byte at 1045.
bool CWaveEncoder::SkipDataForTesting(ULONGLONG bytes) {
  if (!m_pMmio || bytes > DataRoom()) return false;
  if (bytes == 0) return true;
  // The last skipped byte is written, so the file ends where the data does.
  const BYTE silence = 0;
  if (!m_pMmio->SetPosition(LONGLONG(m_ckData.dwDataOffset + m_nDataBytes + bytes - 1)) ||
      m_pMmio->Write(&silence, 1) != 1)
    return false;
  m_nDataBytes += bytes;
  return true;
}

BOOL CWaveEncoder::Close() {
  if (!m_pMmio) return FALSE;
  m_ckData.dwFlags |= CRiffFile::kDirty;
  m_ckRiff.dwFlags |= CRiffFile::kDirty;
  // The data chunk lies inside the RIFF form, so it is closed first. The form is closed even if
  // that fails, and either failure makes the result FALSE.
  bool ok = m_pMmio->Ascend(m_ckData) == CRiffFile::kOk;
  ok = m_pMmio->Ascend(m_ckRiff) == CRiffFile::kOk && ok;
  m_pMmio->Close();
  m_pMmio.reset();
  return ok ? TRUE : FALSE;
}
