/*
 * Turns a source of whatever format its reader delivers into 16-bit stereo frames at 44100 Hz,
 * addressed by frame number. Open builds a chain of a reader, an optional codec stage and an
 * optional rate and channel converter; ReadFrames then pulls through it, with ReadConverted on top
 * of ReadDecoded, which calls DecodeBlocks, which calls the reader. Positions between those stages
 * count decoded bytes, while the outermost count is output frames. One cached decoded block and
 * the converter's running position carry over between calls, so reads that follow one another are
 * cheap and a jump costs a restart. Close also writes tags that were edited while the file was
 * open.
 */
#include "conversion/ACMFile.h"

#include "conversion/DSFile.h"
#include "conversion/FlacDecoder.h"
#include "conversion/MP3Decoder.h"
#include "conversion/WebStreamFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "conversion/SourceReaders.h"
#include "foundation/TextCase.h"
#include "media/FileInfo.h"
#include "conversion/detail/SampleConv.h"
#include "foundation/FMFile.h"
#include "media/FileInfoEx.h"
#include "media/WaveFile.h"
#include "media/WriteContentInfo.h"

namespace {

// Samples of one Windows Media audio frame.
constexpr ULONGLONG kWmaFrameSamples = 2048;

constexpr DWORD kWorkStep = 128 * 1024;
constexpr DWORD kGroupedBlock = 8192;
// Output frames decoded and dropped before the place a converted read
// jumps to, so that the converter's filter runs full there.
constexpr ULONGLONG kConverterPreroll = 512;

// Makes the buffer at least `bytes` long and never shrinks it. Sizes go up to the next multiple of
// 131072, so 131073 bytes give 262144, which keeps slowly rising requests from reallocating each
// time. Growth may move the storage, so a pointer from data() must be taken after the call. False
// means memory ran out.
bool Grow(std::vector<BYTE>& buffer, size_t bytes) {
  if (buffer.size() >= bytes) return true;
  try {
    buffer.resize((bytes + kWorkStep - 1) / kWorkStep * kWorkStep);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// CDecompression

CDecompression::CDecompression() = default;

CDecompression::~CDecompression() {
  if (m_hStream != nullptr) acmStreamClose(m_hStream, 0);
}

// Prepares the conversion from `source` to 16-bit PCM and may be called again, as it closes the
// earlier stream first. After false the object must not be used for compressed data: without a
// stream the other methods pass bytes through unchanged.
bool CDecompression::Init(const WAVEFORMATEX* source) {
  if (source == nullptr) return false;
  if (m_hStream != nullptr) acmStreamClose(m_hStream, 0);
  m_hStream = nullptr;
  m_ratio = 1.0;
  const bool pcm16 = source->wFormatTag == WAVE_FORMAT_PCM && source->wBitsPerSample == 16;
  // For plain PCM the cbSize field carries no meaning, so it is not used as a length here and is
  // zeroed in the copy below.
  const size_t extra = source->wFormatTag == WAVE_FORMAT_PCM ? 0 : source->cbSize;
  try {
    m_source.assign(reinterpret_cast<const BYTE*>(source), reinterpret_cast<const BYTE*>(source) + 18 + extra);
  } catch (const std::bad_alloc&) {
    return false;
  }
  auto* copy = reinterpret_cast<WAVEFORMATEX*>(m_source.data());
  if (copy->wFormatTag == WAVE_FORMAT_PCM) copy->cbSize = 0;
  // The first 16 bytes run up to and include wBitsPerSample. Of these the channel count and rate
  // are kept, and the rest is rewritten to describe 16-bit PCM: 2 channels at 48000 Hz give a
  // block of 4 bytes and 192000 bytes a second.
  std::memcpy(&m_destination, source, 16);
  m_destination.wFormatTag = WAVE_FORMAT_PCM;
  m_destination.wBitsPerSample = 16;
  m_destination.cbSize = 0;
  m_destination.nBlockAlign = WORD(m_destination.nChannels * 2);
  m_destination.nAvgBytesPerSec = DWORD(m_destination.nBlockAlign) * m_destination.nSamplesPerSec;
  // 16-bit PCM needs no codec: the stream stays null and the ratio 1.0.
  if (pcm16) return true;
  // The first attempt keeps the source's rate and channel count. Only if no codec offers that is
  // 44100 Hz stereo requested, so a caller has to read the result from GetDestinationFormat and
  // not assume the source's values.
  if (acmStreamOpen(&m_hStream, nullptr, copy, &m_destination, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME) !=
      MMSYSERR_NOERROR) {
    m_hStream = nullptr;
    m_destination.nChannels = 2;
    m_destination.nSamplesPerSec = 44100;
    m_destination.nBlockAlign = 4;
    m_destination.nAvgBytesPerSec = 176400;
    if (acmStreamOpen(&m_hStream, nullptr, copy, &m_destination, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME) !=
        MMSYSERR_NOERROR) {
      m_hStream = nullptr;
      return false;
    }
  }
  DWORD out = 0;
  constexpr DWORD kProbe = 85899345;
  // The ratio of decoded to source bytes comes from one size query. The amount asked about is
  // large so that the codec's rounding to whole blocks hardly shows in the quotient.
  if (acmStreamSize(m_hStream, kProbe, &out, ACM_STREAMSIZEF_SOURCE) != MMSYSERR_NOERROR || out == 0) {
    acmStreamClose(m_hStream, 0);
    m_hStream = nullptr;
    return false;
  }
  m_ratio = double(out) / double(kProbe);
  return Grow(m_work, kWorkStep);
}

ULONGLONG CDecompression::SourceToDecoded(ULONGLONG bytes) const {
  if (m_hStream == nullptr) return bytes;
  // Rounds to the nearest byte, then clears the two low bits so the result is a multiple of 4. At
  // a ratio of 1.5, 1001 bytes give 1502 and then 1500.
  const ULONGLONG decoded = ULONGLONG(double(bytes) * m_ratio + 0.5);
  return decoded & ~ULONGLONG(3);
}

ULONGLONG CDecompression::DecodedToSource(ULONGLONG bytes) const {
  if (m_hStream == nullptr) return bytes;
  // The inverse is an estimate rounded to a byte; it is not aligned to a block of the source
  // format.
  return ULONGLONG(double(bytes) / m_ratio + 0.5);
}

DWORD CDecompression::Convert(const BYTE* source, DWORD sourceBytes, BYTE* destination, DWORD capacity) {
  if (source == nullptr || destination == nullptr) return 0;
  if (m_hStream == nullptr) {
    const DWORD n = std::min(sourceBytes, capacity);
    // memmove, because source and destination may be the same or overlapping memory.
    std::memmove(destination, source, n);
    return n;
  }
  DWORD size = 0;
  // The codec states the largest output for this input, and the work buffer is grown to that
  // before its address goes into the header.
  if (acmStreamSize(m_hStream, sourceBytes, &size, ACM_STREAMSIZEF_SOURCE) != MMSYSERR_NOERROR || size == 0) return 0;
  if (!Grow(m_work, size)) return 0;
  // The output goes to the work buffer first, so the source may be the
  // destination itself.
  ACMSTREAMHEADER header{};
  header.cbStruct = sizeof(header);
  header.pbSrc = const_cast<BYTE*>(source);
  header.cbSrcLength = sourceBytes;
  header.pbDst = m_work.data();
  header.cbDstLength = DWORD(m_work.size());
  if (acmStreamPrepareHeader(m_hStream, &header, 0) != MMSYSERR_NOERROR) return 0;
  const MMRESULT converted = acmStreamConvert(m_hStream, &header, ACM_STREAMCONVERTF_END);
  // The header is released before the result is looked at, so a failed conversion does not leave
  // it prepared.
  acmStreamUnprepareHeader(m_hStream, &header, 0);
  if (converted != MMSYSERR_NOERROR || header.cbDstLengthUsed == 0) return 0;
  // Output beyond the caller's capacity is dropped, not kept for the next call.
  const DWORD n = std::min(header.cbDstLengthUsed, capacity);
  std::memcpy(destination, m_work.data(), n);
  return n;
}

// ---------------------------------------------------------------------------
// CACMFile

CACMFile::CACMFile() = default;

CACMFile::~CACMFile() { Close(); }

// Returns the object to its unopened state. It may be called repeatedly, and Open and the
// destructor both rely on it.
void CACMFile::Close() {
  if (m_pReader) m_pReader->Close();
  m_pReader.reset();
  if (m_pPending) {
    // Written once the reader has let go of the file: the writers may
    // replace it by a rewritten copy.
    std::unique_ptr<CFileInfoEx> pending = std::move(m_pPending);
    switch (pending->GetFileType()) {
      case CFileInfo::eTypeMp3:
      case CFileInfo::eTypeOgg:
      case CFileInfo::eTypeWma:
      case CFileInfo::eTypeFlac:
      case CFileInfo::eTypeAac:
        CWriteContentInfo::WriteByType(*pending);
        break;
      // Edits to a file of any other type are discarded here.
      default:
        break;
    }
  }
  m_strPath = L"";
  // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
  std::vector<BYTE>().swap(m_work);
  std::vector<BYTE>().swap(m_sourceWork);
  std::vector<BYTE>().swap(m_cache);
  m_pConverter.reset();
  m_pDecompression.reset();
  m_nLength = 0;
  m_nConverterPosition = 0;
  m_nSourcePosition = 0;
  m_nBlockSize = m_nDecodedBlockSize = m_nFrameBytes = 0;
  m_nDecodedEnd = 0;
  m_nEndSlack = 0;
  m_nHeldEnd = 0;
  m_nAnnouncedEnd = 0;
  // Block starts are zero or more, so -1 matches none and forces the next partial read to decode.
  m_nCachePosition = -1;
  m_nStartFrame = 0;
}

// Chooses and creates the reader without opening it. `path` must not be null. On an error status
// no reader is left behind, which is why Open can return at once.
int CACMFile::MakeReader(LPCWSTR path, const void* cdInfo, const CFileInfo* record, int& type) {
  // A station of the library is read from its stream address: a station
  // record through the station reader, another stream record with a
  // station through the stream reader. An "http://" address is a web
  // stream as well.
  const CRadioDef* station = record != nullptr ? record->GetStation() : nullptr;
  bool web = false;
  if (station != nullptr && record->GetFileType() == CFileInfo::eTypeRadio) {
    m_pReader = std::make_unique<CRadioFile>(OvOSAL::OvString(path), *station);
    web = true;
  } else if (station != nullptr && record->IsStreamType()) {
    m_pReader = std::make_unique<CWebStreamFile>(OvOSAL::OvString(path), *station);
    web = true;
  } else if (std::wcslen(path) >= 7) {
    web = sonvera::text::StartsWithNoCase(path, L"http://");
    if (web) m_pReader = std::make_unique<CWebStreamFile>(OvOSAL::OvString(path));
  }
  type = web ? 0 : conversion::ReaderFileTypeOfPath(path);
  if (type == conversion::eReaderCdTrack && cdInfo == nullptr) return eErrCdInfo;
  if (type == conversion::eReaderPicture) return eErrNoReader;
  if (!web) m_pReader.reset(conversion::CreateReader(type, OvOSAL::OvString(path)));
  // Every other file goes through DirectShow (an audio-CD track needs its
  // own reader).
  if (!m_pReader && type != conversion::eReaderCdTrack) m_pReader = std::make_unique<CDSFile>(OvOSAL::OvString(path));
  return m_pReader ? eOk : eErrNoReader;
}

void CACMFile::TakeMp3InWav(LPCWSTR path, int mode, BOOL loadIntoMemory, DWORD readerArgument) {
  if (m_pReader->GetFormat() == nullptr || m_pReader->GetFormat()->wFormatTag != WAVE_FORMAT_MPEGLAYER3) return;
  // An MPEG Layer-3 stream in a WAV file: converted block by block as
  // complete streams, every block would lose the frames that cross its
  // edges. The MP3 reader finds the frames behind the RIFF header itself.
  std::unique_ptr<CFMFile> mp3(conversion::CreateReader(conversion::eReaderMp3, OvOSAL::OvString(path)));
  // The WAV reader is given up only once the MP3 reader has opened the file. If that fails, the
  // WAV reader stays in place and the codec stage decodes its blocks.
  if (mp3 && mp3->Open(mode, loadIntoMemory, readerArgument) == 0) {
    m_pReader->Close();
    m_pReader = std::move(mp3);
  }
}

int CACMFile::SetUpDecoding() {
  DWORD block = m_pReader->GetBlockAlign();
  if (block == 0) return eErrBlockSize;
  // Small blocks are grouped into the largest whole number that fits 8192 bytes: a block of 1152
  // becomes 7 × 1152 = 8064. Larger blocks stay as they are. Reading always starts on a real block
  // edge this way.
  if (block < kGroupedBlock) block = kGroupedBlock / block * block;
  m_nBlockSize = block;
  const WAVEFORMATEX* format = m_pReader->GetFormat();
  if (format == nullptr || format->nChannels == 0 || format->nSamplesPerSec == 0) return eErrConversion;
  if (format->wFormatTag == WAVE_FORMAT_PCM && format->wBitsPerSample == 16) {
    m_nDecodedBlockSize = m_nBlockSize;
  } else {
    m_pDecompression = std::make_unique<CDecompression>();
    if (!m_pDecompression->Init(format)) return eErrConversion;
    // The decoded counterpart of one grouped block, and the unit of all later position arithmetic.
    // 24-bit stereo has 6-byte frames, so 8190 source bytes at a ratio of about 2/3 become 5460
    // decoded bytes.
    m_nDecodedBlockSize = DWORD(m_pDecompression->SourceToDecoded(m_nBlockSize));
    if (m_nDecodedBlockSize == 0) return eErrConversion;
  }
  const WAVEFORMATEX& decoded = m_pDecompression ? m_pDecompression->GetDestinationFormat() : *format;
  // Decoded samples are 16 bits wide in either case, so a frame is two bytes per channel: 2 for
  // mono, 4 for stereo.
  m_nFrameBytes = DWORD(decoded.nChannels) * 2;
  // The converter exists only when rate or channel count differs. Without it a decoded frame is
  // already an output frame of 4 bytes, which ReadFrames depends on.
  if (!(decoded.nSamplesPerSec == kOutputRate && decoded.nChannels == 2)) {
    m_pConverter = std::make_unique<conversion_detail::CSampleConv>();
    if (!m_pConverter->SetFormat(int(decoded.nSamplesPerSec), decoded.nChannels)) return eErrConversion;
    if (!Grow(m_work, kWorkStep)) return eErrNoReader;
  }
  try {
    m_cache.resize(std::max(m_nBlockSize, m_nDecodedBlockSize));
  } catch (const std::bad_alloc&) {
    return eErrNoReader;
  }
  m_nCachePosition = -1;
  return eOk;
}

void CACMFile::TakeLengths(int type) {
  ULONGLONG size = m_pReader->GetSize();
  if (m_pDecompression) size = m_pDecompression->SourceToDecoded(size);
  // Whole frames only. The divisor cannot be zero, as SetUpDecoding refuses a format with no
  // channels.
  size -= size % m_nFrameBytes;
  m_nDecodedEnd = size;
  m_nHeldEnd = size;
  m_nAnnouncedEnd = 0;
  // The readers that find a cut file's real end themselves say what its
  // header announced.
  ULONGLONG announced = 0;
  // The MP3 and FLAC figures are taken as decoded bytes, whereas the WAV figure counts bytes of
  // the file's own format and is scaled when a codec is in use.
  if (auto* mp3 = dynamic_cast<CMP3Decoder*>(m_pReader.get())) announced = mp3->GetAnnouncedLength();
  if (auto* flac = dynamic_cast<CFlacDecoder*>(m_pReader.get())) announced = flac->GetAnnouncedLength();
  if (auto* wave = dynamic_cast<CWaveFile*>(m_pReader.get())) {
    announced = wave->GetAnnouncedLength();
    if (m_pDecompression && announced != 0) announced = m_pDecompression->SourceToDecoded(announced);
  }
  // Stays 0 unless the header promised more than the reader can give, so a non-zero value by
  // itself marks a cut file.
  if (announced > size) m_nAnnouncedEnd = announced - announced % m_nFrameBytes;
  m_nEndSlack = type == conversion::eReaderWma ? ULONGLONG(kWmaFrameSamples) * m_nFrameBytes : 0;
  // The length is in output bytes. With a converter it comes from the converted frame count,
  // otherwise the decoded size already is the output size.
  m_nLength = m_pConverter ? m_pConverter->OutputLength(size / m_nFrameBytes) * kFrameBytes : size;
}

int CACMFile::Open(int /*drive*/, LPCWSTR path, int mode, const WAVEFORMATEX* /*outputFormat*/, const void* cdInfo,
                   int openKind, LONGLONG startFrame, DWORD readerArgument, CFileInfo* record) {
  // Closing first also writes the pending tags of the previous file, even if the new one then
  // fails to open.
  Close();
  if (openKind == kOpenNever || path == nullptr) return eErrNoReader;
  int type = 0;
  int status = MakeReader(path, cdInfo, record, type);
  if (status != eOk) return status;
  m_strPath = path;
  const BOOL loadIntoMemory = openKind == kOpenIntoMemory ? TRUE : FALSE;
  status = m_pReader->Open(mode, loadIntoMemory, readerArgument);
  if (status == 0) {
    if (type == conversion::eReaderWav) TakeMp3InWav(path, mode, loadIntoMemory, readerArgument);
    status = SetUpDecoding();
  }
  // Close clears the path and any half-built stages, so a failed Open leaves nothing usable.
  if (status != eOk) {
    Close();
    return status;
  }
  TakeLengths(type);
  // Counted in output frames, since ReadFrames adds it to the requested frame; a negative start
  // counts as 0.
  m_nStartFrame = startFrame > 0 ? startFrame : 0;
  m_nConverterPosition = 0;
  m_nSourcePosition = 0;
  return eOk;
}

DWORD CACMFile::DecodeBlocks(ULONGLONG pos, DWORD bytes, BYTE* dst) {
  if (!m_pDecompression) {
    const DWORD got = m_pReader->GetBuffer(pos, bytes, dst);
    if (got != 0 || m_nFrameBytes == 0 || bytes / m_nFrameBytes < 2) return got;
    // The WAV reader refuses a read that runs past what the file holds (a
    // cut file) and gives nothing at all: the frames it does hold are
    // found by halving the read.
    if (dynamic_cast<CWaveFile*>(m_pReader.get()) == nullptr) return 0;
    // A read of `held` frames is known to succeed and one of `refused` frames to fail. With 10
    // asked and 6 present the tries are 5 (held), 7 (refused) and 6 (held), and the search ends as
    // the two are adjacent.
    DWORD held = 0, refused = bytes / m_nFrameBytes;
    while (refused - held > 1) {
      const DWORD middle = held + (refused - held) / 2;
      if (m_pReader->GetBuffer(pos, middle * m_nFrameBytes, dst) == middle * m_nFrameBytes)
        held = middle;
      else
        refused = middle;
    }
    // Read once more, because the last try may have been a refused one.
    return held != 0 ? m_pReader->GetBuffer(pos, held * m_nFrameBytes, dst) : 0;
  }
  // With a codec, `pos` and `bytes` must be multiples of the decoded block size; ReadDecoded keeps
  // to that. The block number gives the place in the source, as both block sizes describe the same
  // stretch of sound.
  const ULONGLONG blocks = bytes / m_nDecodedBlockSize;
  const ULONGLONG sourceBytes = blocks * m_nBlockSize;
  const ULONGLONG sourceOffset = pos / m_nDecodedBlockSize * m_nBlockSize;
  // The compressed bytes go to a buffer of their own: a format that
  // shrinks when decoded (24-bit PCM) needs more room than the output.
  if (!Grow(m_sourceWork, size_t(sourceBytes))) return 0;
  const DWORD got = m_pReader->GetBuffer(sourceOffset, DWORD(sourceBytes), m_sourceWork.data());
  if (got == 0) return 0;
  // Every reader block converts as a complete stream.
  DWORD made = 0;
  for (ULONGLONG b = 0; b < blocks && b * m_nBlockSize < got; ++b) {
    const DWORD in = DWORD(std::min<ULONGLONG>(m_nBlockSize, got - b * m_nBlockSize));
    const DWORD n = m_pDecompression->Convert(m_sourceWork.data() + b * m_nBlockSize, in,
                                              dst + b * m_nDecodedBlockSize, m_nDecodedBlockSize);
    // A block that decodes short is filled with silence so that the next one still lands at its
    // fixed place.
    if (n < m_nDecodedBlockSize) std::memset(dst + b * m_nDecodedBlockSize + n, 0, m_nDecodedBlockSize - n);
    // Counts up to the real end of the last block converted. Three blocks of 5460 of which the
    // last gives 1000 bytes make 11920.
    made = DWORD(b * m_nDecodedBlockSize) + n;
  }
  return made;
}

// Fills all `n` bytes and returns 0, 1 when `pos` is at or past the end, or 2 when the source
// turned out to be cut. With blocks of 8192, reading 20000 bytes at 10000 takes 6384 from the
// cached block, 8192 straight into the destination and 5424 from the next cached block.
int CACMFile::ReadDecoded(ULONGLONG pos, DWORD n, BYTE* dst) {
  const ULONGLONG end = m_nDecodedEnd;
  if (pos >= end) {
    std::memset(dst, 0, n);
    return 1;
  }
  const DWORD valid = DWORD(std::min<ULONGLONG>(n, end - pos));
  if (valid < n) std::memset(dst + valid, 0, n - valid);
  const ULONGLONG d = m_nDecodedBlockSize;
  DWORD done = 0;
  bool cut = false;
  // Whether a decode that reached `from + got` of `want` bytes shows a cut
  // source. A codec leaves a partial last block silent: a compressed
  // source may end up to one block early.
  auto isCut = [&](ULONGLONG from, DWORD got, ULONGLONG want) {
    const ULONGLONG reached = from + got;
    if (got >= want) return false;
    // With blocks of 5460 and an end at 100000, stopping at 95000 is accepted, while stopping at
    // 94000 counts as cut.
    if (m_pDecompression && reached + d >= end) return false;
    if (m_nEndSlack != 0 && reached + m_nEndSlack >= end) return false;
    // Only ever lowered, so it keeps the earliest end met by any read; EndedEarly compares it with
    // the stated end.
    if (reached < m_nHeldEnd) m_nHeldEnd = reached;
    return true;
  };
  while (done < valid) {
    const ULONGLONG at = pos + done;
    const ULONGLONG blockStart = at / d * d;
    const DWORD inBlock = DWORD(at - blockStart);
    const DWORD left = valid - done;
    if (inBlock == 0 && left >= d) {
      // The run of whole blocks goes straight into the destination.
      const DWORD run = DWORD(left / d * d);
      const DWORD got = DecodeBlocks(at, run, dst + done);
      if (got < run) std::memset(dst + done + got, 0, run - got);
      if (isCut(at, got, run)) cut = true;
      // The position moves by the full run even if less was decoded, since the rest was zeroed;
      // the loop therefore always finishes.
      done += run;
      continue;
    }
    // The cached block outlives the call, so a series of small reads within one block decodes it
    // once.
    if (m_nCachePosition != LONGLONG(blockStart)) {
      const DWORD got = DecodeBlocks(blockStart, DWORD(d), m_cache.data());
      if (got < d) std::memset(m_cache.data() + got, 0, size_t(d - got));
      // Only the bytes before the end count: the last block may be short.
      if (isCut(blockStart, got, std::min<ULONGLONG>(d, end - blockStart))) cut = true;
      m_nCachePosition = LONGLONG(blockStart);
    }
    const DWORD take = DWORD(std::min<ULONGLONG>(left, d - inBlock));
    std::memcpy(dst + done, m_cache.data() + inBlock, take);
    done += take;
  }
  // A source that holds less than it announced (a cut file): the missing
  // bytes are silence, and the caller is told.
  return cut ? 2 : 0;
}

// Needs a converter. The converter holds filter state, so m_nConverterPosition names the output
// frame it will give next and m_nSourcePosition the decoded byte it will be fed next; the two must
// move together.
int CACMFile::ReadConverted(ULONGLONG first, DWORD count, BYTE* destination) {
  conversion_detail::CSampleConv& conv = *m_pConverter;
  bool cut = false;
  auto produce = [&](DWORD frames, BYTE* out) -> int {
    DWORD made = 0;
    int idle = 0;
    while (made < frames) {
      const ULONGLONG need = conv.SourceFramesFor(frames - made);
      const size_t bytes = size_t(need) * m_nFrameBytes;
      if (!Grow(m_work, bytes)) return 5;
      // Only a cut is noted. Reading past the end gives silence, which pushes the last real
      // samples out of the filter.
      if (ReadDecoded(m_nSourcePosition, DWORD(bytes), m_work.data()) == 2) cut = true;
      const int got = conv.Convert(reinterpret_cast<const int16_t*>(m_work.data()), int(need),
                                   reinterpret_cast<int16_t*>(out + size_t(made) * kFrameBytes), int(frames - made));
      m_nSourcePosition += bytes;
      made += DWORD(got);
      // Rounds without output are tolerated up to eight times in one call; the ninth fills the
      // remainder with silence, so the loop cannot run forever.
      if (got == 0 && ++idle > 8) {
        std::memset(out + size_t(made) * kFrameBytes, 0, size_t(frames - made) * kFrameBytes);
        break;
      }
    }
    return 0;
  };
  if (first != m_nConverterPosition) {
    // A jump: a fresh stream from a place where output and source frames
    // start together, a little before the frame asked for; what comes
    // before that frame is dropped.
    conv.Reset();
    const ULONGLONG step = conv.AlignedStep();
    // Suppose the aligned step is 147 and frame 10000 is wanted: 10000 - 512 = 9488, rounded down
    // to 9408, so 592 frames are produced and dropped. Near the beginning the start is simply 0.
    ULONGLONG start = first > kConverterPreroll ? first - kConverterPreroll : 0;
    start = start / step * step;
    m_nSourcePosition = conv.SourceFrameOf(start) * m_nFrameBytes;
    ULONGLONG skip = first - start;
    std::vector<BYTE> scratch;
    while (skip > 0) {
      // At most 4096 frames a turn keep the scratch buffer to 16 KB, however large the step is.
      const DWORD n = DWORD(std::min<ULONGLONG>(skip, 4096));
      try {
        scratch.resize(size_t(n) * kFrameBytes);
      } catch (const std::bad_alloc&) {
        return 5;
      }
      if (produce(n, scratch.data()) != 0) return 5;
      skip -= n;
    }
  }
  const int status = produce(count, destination);
  m_nConverterPosition = first + count;
  return status != 0 ? status : (cut ? 1 : 0);
}

// Turns decoded bytes into frames as a ReadFrames caller counts them, after conversion and less
// the skipped start. A place inside the skipped part gives 0.
ULONGLONG CACMFile::OutputFramesOf(ULONGLONG decodedBytes) const {
  if (m_nFrameBytes == 0) return 0;
  const ULONGLONG frames = decodedBytes / m_nFrameBytes;
  const ULONGLONG output = m_pConverter ? m_pConverter->OutputLength(frames) : frames;
  const ULONGLONG start = ULONGLONG(m_nStartFrame);
  return output > start ? output - start : 0;
}

bool CACMFile::EndedEarly() const {
  // The first test becomes true only after a read has met the early end; the second can hold right
  // after Open.
  return m_pReader && (m_nHeldEnd < m_nDecodedEnd || m_nAnnouncedEnd > m_nDecodedEnd);
}

ULONGLONG CACMFile::GetHeldLengthInFrames() const { return m_pReader ? OutputFramesOf(m_nHeldEnd) : 0; }

ULONGLONG CACMFile::GetAnnouncedLengthInFrames() const {
  if (!m_pReader) return 0;
  // The announced end is 0 when the header promised nothing extra, so the stated end serves as the
  // lower bound.
  return OutputFramesOf(std::max(m_nAnnouncedEnd, m_nDecodedEnd));
}

int CACMFile::ReadFrames(ULONGLONG first, DWORD count, BYTE* destination) {
  if (destination == nullptr) return 1;
  if (!m_pReader) {
    std::memset(destination, 0, size_t(count) * kFrameBytes);
    return 1;
  }
  first += ULONGLONG(m_nStartFrame);
  if (first >= GetLengthInFrames()) {
    if (!m_pConverter) std::memset(destination, 0, size_t(count) * kFrameBytes);
    return 1;
  }
  if (!m_pConverter) {
    // The end of the source is handled below this call: bytes past it are zeroed without changing
    // the status, and only a cut source gives 1.
    return ReadDecoded(first * kFrameBytes, count * kFrameBytes, destination) == 2 ? 1 : 0;
  }
  // The converter is asked only for frames inside the length. At length 1000, a read of 300 frames
  // from 900 converts 100 and zeroes 200.
  const ULONGLONG valid = std::min<ULONGLONG>(count, GetLengthInFrames() - first);
  const int status = ReadConverted(first, DWORD(valid), destination);
  if (valid < count) std::memset(destination + valid * kFrameBytes, 0, size_t(count - valid) * kFrameBytes);
  return status;
}

namespace {
// Compares paths without regard to case. An empty open path or a null record matches nothing, so
// callers may use the record once this is true.
bool SamePath(const OvOSAL::OvString& open, const CFileInfo* record) {
  return record != nullptr && open.GetLength() > 0 &&
         open.CompareNoCase(static_cast<const wchar_t*>(record->GetPath())) == 0;
}
}  // namespace

BOOL CACMFile::SetPendingTags(const CFileInfo* record) {
  if (!m_pReader || !SamePath(m_strPath, record)) return FALSE;
  std::unique_ptr<CFileInfoEx> copy(CFileInfoEx::CreateExtended(record));
  // If no copy can be made, an earlier one stays in force and the call still reports success for
  // it.
  if (!copy) return m_pPending ? TRUE : FALSE;
  // An edit without a picture takes over the picture of the earlier pending edit. This has to come
  // before the assignment below, which destroys that earlier record.
  if (!copy->GetPicture().HasPicture() && m_pPending && m_pPending->GetPicture().HasPicture())
    copy->SetPicture(&m_pPending->GetPicture());
  m_pPending = std::move(copy);
  return TRUE;
}

BOOL CACMFile::GetPendingTags(CFileInfo* record) {
  if (!m_pPending || !SamePath(m_strPath, record)) return FALSE;
  // An extended record takes everything that is kept, a plain one what CopyFrom transfers. The
  // pending copy itself stays until Close.
  if (auto* extended = dynamic_cast<CFileInfoEx*>(record))
    *extended = *m_pPending;
  else
    record->CopyFrom(m_pPending.get());
  return TRUE;
}
