/*
 * Finds the audio of an MP3 file between its tags and derives format, bit rate, length and seek
 * positions from the frame headers. OpenFile resets the object, may load the whole file into
 * memory, cuts off the trailing tags and then scans for the first run of frames; the later queries
 * calculate from the fields this leaves behind. File data is read through ReadFileAt, which hides
 * whether it comes from the handle or from memory. Audio offsets count from m_nAudioStart, and
 * m_nAudioEnd bounds the audio.
 */
#include "conversion/MP3Decoder.h"

#include <cmath>
#include <cstring>
#include <new>

#include "media/FileInfo.h"
#include "media/TagRecord.h"
#include "platform/win32/base/AccessRights.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileApi.h"

using conversion_detail::Id3v2TagSize;
using conversion_detail::Mp3Run;

namespace {

constexpr DWORD kScanBlock = 16384;
// Five frames of the longest kind (Layer II at 384 kbit/s and 32 kHz) fit
// into this: a candidate this close to a block's end is tested again at
// the start of the next block.
constexpr DWORD kScanOverlap = 9000;
// A VBR stream without a frame count: one that ends within this many bytes
// behind the first run is scanned on to its end.
constexpr DWORD kSecondScanReach = 32768;
// The program's trailer counts samples at 44.1 kHz.
constexpr double kTrailerRate = 44100.0;

// Each byte is widened to DWORD before its shift, so a top byte of 128 or more does not run into a
// sign bit.
DWORD Le32(const BYTE* b) { return DWORD(b[0]) | DWORD(b[1]) << 8 | DWORD(b[2]) << 16 | DWORD(b[3]) << 24; }

}  // namespace

CMP3Decoder::CMP3Decoder(const OvOSAL::OvString& path) : CFMFile(path) {}

CMP3Decoder::~CMP3Decoder() { CMP3Decoder::Close(); }

// Drops the file and its tags but leaves the stream's format fields, which OpenFile resets.
// OpenFile also uses it to clean up after a failure.
void CMP3Decoder::Close() {
  if (m_hFile != INVALID_HANDLE_VALUE) CloseHandle(m_hFile);
  m_hFile = INVALID_HANDLE_VALUE;
  std::vector<BYTE>().swap(m_memory);
  m_bMemoryMode = false;
  m_nFileSize = m_nAudioStart = m_nAudioEnd = 0;
  m_bHasId3v1 = false;
  std::memset(m_id3v1, 0, sizeof(m_id3v1));
  std::memset(m_trailer, 0, sizeof(m_trailer));
}

// Zero when no trailer was found, since m_trailer is then all zero; the other methods use that as
// the test for a trailer.
DWORD CMP3Decoder::GetTrailerLength() const { return Le32(m_trailer + 28); }
DWORD CMP3Decoder::GetTrailerLeadingSamples() const { return Le32(m_trailer + 32); }

// Returns the number of bytes read: fewer than asked at the end of the data, 0 on failure. Callers
// compare it with what they need.
DWORD CMP3Decoder::ReadFileAt(ULONGLONG offset, void* destination, DWORD count) {
  if (m_bMemoryMode) {
    if (offset >= m_memory.size()) return 0;
    const ULONGLONG n = std::min<ULONGLONG>(count, m_memory.size() - offset);
    std::memcpy(destination, m_memory.data() + offset, size_t(n));
    return DWORD(n);
  }
  if (m_hFile == INVALID_HANDLE_VALUE) return 0;
  LARGE_INTEGER at;
  at.QuadPart = LONGLONG(offset);
  if (!SetFilePointerEx(m_hFile, at, nullptr, FILE_BEGIN)) return 0;
  DWORD done = 0, total = 0;
  BYTE* out = static_cast<BYTE*>(destination);
  while (total < count) {
    // ReadFile may deliver less than asked, so it is repeated; success with zero bytes means the
    // end of the file.
    if (!ReadFile(m_hFile, out + total, count - total, &done, nullptr) || done == 0) break;
    total += done;
  }
  return total;
}

// The offset counts from the start of the audio, and the count is cut at its end so that trailing
// tags are not handed out as audio.
DWORD CMP3Decoder::ReadAudio(ULONGLONG offset, void* destination, DWORD count) {
  const ULONGLONG bytes = AudioBytes();
  if (offset >= bytes) return 0;
  const DWORD n = DWORD(std::min<ULONGLONG>(count, bytes - offset));
  return ReadFileAt(m_nAudioStart + offset, destination, n);
}

// Returns eOk also when no MP3 frame is found; m_nLayer then stays -1 and the sample rate 0.
int CMP3Decoder::OpenFile(int /*mode*/, BOOL loadIntoMemory) {
  Close();
  // Reset before the file is opened, so that a failed open does not leave the last stream's
  // format.
  m_nSampleRate = m_nSamplesPerFrame = m_nVersion = m_nBitRate = m_nFirstFrameLength = 0;
  m_nLayer = -1;
  m_bVbr = m_bMono = m_bRounded = false;
  m_fFrameSize = m_fAverageBitRate = 0.0;
  m_xing = conversion_detail::XingHeader();
  m_nGaplessSkip = 0;
  m_nGaplessSamples = 0;
  m_nAnnouncedSamples = 0;

  m_hFile = CreateFileW(m_strPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                        nullptr);
  if (m_hFile == INVALID_HANDLE_VALUE) return eErrOpen;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(m_hFile, &size) || size.QuadPart < 0) {
    Close();
    return eErrOpen;
  }
  m_nFileSize = ULONGLONG(size.QuadPart);
  m_nAudioStart = 0;
  m_nAudioEnd = m_nFileSize;
  if (loadIntoMemory) {
    // ReadFileAt takes a 32-bit count, so a file of 4 GiB or more cannot be loaded in one call.
    if (m_nFileSize >= (ULONGLONG(1) << 32)) {
      Close();
      return eErrRead;
    }
    try {
      m_memory.resize(size_t(m_nFileSize));
    } catch (const std::bad_alloc&) {
      Close();
      return eErrMemory;
    }
    // m_bMemoryMode is still false here, so this reads from the handle. Set earlier, it would copy
    // the empty buffer onto itself.
    if (ReadFileAt(0, m_memory.data(), DWORD(m_nFileSize)) != m_nFileSize) {
      Close();
      return eErrRead;
    }
    CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
    m_bMemoryMode = true;
  }
  // The tags go first: the scan relies on the final m_nAudioEnd, and the gapless values depend on
  // whether there is a trailer.
  FindTrailingTags();
  ScanStreamHeader();
  return eOk;
}

// Looks for a 128-byte trailer and a 128-byte ID3v1 tag at the end and moves m_nAudioEnd in front
// of what it finds. With both present, the trailer lies before the tag and the audio ends 256
// bytes before the end of the file.
void CMP3Decoder::FindTrailingTags() {
  std::memset(m_trailer, 0, sizeof(m_trailer));
  if (m_nAudioEnd < 256) {
    // Too short for a trailer; an ID3v1 tag alone may still be there.
    if (m_nAudioEnd >= 128) {
      BYTE last[128];
      if (ReadFileAt(m_nAudioEnd - 128, last, 128) == 128 && std::memcmp(last, "TAG", 3) == 0) {
        std::memcpy(m_id3v1, last, 128);
        m_bHasId3v1 = true;
        m_nAudioEnd -= 128;
      }
    }
    return;
  }
  BYTE tail[256];
  if (ReadFileAt(m_nAudioEnd - 256, tail, 256) != 256) return;
  if (std::memcmp(tail, "ORVL", 4) == 0) {
    m_nAudioEnd -= 128;
    std::memcpy(m_trailer, tail, 128);
  } else if (std::memcmp(tail + 128, "ORVL", 4) == 0) {
    m_nAudioEnd -= 128;
    std::memcpy(m_trailer, tail + 128, 128);
  }
  // Tested apart from the trailer, as a tag may stand alone or behind one. If the last 128 bytes
  // were the trailer, this cannot match.
  if (std::memcmp(tail + 128, "TAG", 3) == 0) {
    std::memcpy(m_id3v1, tail + 128, 128);
    m_bHasId3v1 = true;
    m_nAudioEnd -= 128;
  }
}

// A size of 0 means that no tag starts here and also ends the loop. The result may lie behind
// m_nAudioEnd when a tag claims more than the file holds; ScanStreamHeader checks for that.
ULONGLONG CMP3Decoder::SkipId3v2Tags() {
  // ID3v2 tags in front, one after another.
  ULONGLONG pos = 0;
  for (;;) {
    BYTE head[10];
    if (pos + 10 > m_nAudioEnd || ReadFileAt(pos, head, 10) != 10) break;
    const uint64_t tag = Id3v2TagSize(head);
    if (tag == 0) break;
    pos += tag;
  }
  return pos;
}

// On success block, blockAt and got still describe the block that holds the run, so the caller can
// go on parsing there; run.first counts from the start of that block.
bool CMP3Decoder::FindFirstRun(ULONGLONG from, std::vector<BYTE>& block, Mp3Run& run, ULONGLONG& blockAt,
                               DWORD& got) {
  block.assign(kScanBlock, 0);
  blockAt = from;
  got = 0;
  while (blockAt < m_nAudioEnd) {
    const DWORD want = DWORD(std::min<ULONGLONG>(kScanBlock, m_nAudioEnd - blockAt));
    got = ReadFileAt(blockAt, block.data(), want);
    if (got == 0) return false;
    const bool last = blockAt + got >= m_nAudioEnd;
    // In a full block of 16384 bytes, candidates are tried up to 7384, and the next block starts
    // there, so the last 9000 bytes are seen again. The last block, or one no longer than the
    // overlap, is tried to its end.
    const size_t lastCandidate = last || got <= kScanOverlap ? got : got - kScanOverlap;
    if (conversion_detail::FindMp3Run(block.data(), got, 0, lastCandidate, run)) return true;
    if (last) return false;
    blockAt += lastCandidate;
  }
  return false;
}

void CMP3Decoder::ScanStreamHeader() {
  const ULONGLONG pos = SkipId3v2Tags();
  if (pos >= m_nAudioEnd) return;
  std::vector<BYTE> block;
  Mp3Run run;
  ULONGLONG blockAt = 0;
  DWORD got = 0;
  if (!FindFirstRun(pos, block, run, blockAt, got)) return;

  const ULONGLONG firstFrame = blockAt + run.first;
  m_nAudioStart = firstFrame;
  const conversion_detail::Mp3Header& h = run.header;
  m_nVersion = h.version;
  m_nLayer = h.layer;
  m_nSampleRate = h.sampleRate;
  m_nSamplesPerFrame = h.samplesPerFrame;
  m_bMono = h.mono;
  // Variable is judged by the bit rates met in the run, not by a Xing header.
  m_bVbr = run.bitRateDiffers;
  m_nFirstFrameLength = h.length;

  conversion_detail::XingHeader xing;
  if (conversion_detail::ParseXingHeader(block.data() + run.first, got - run.first, h, xing))
    TakeXingHeader(xing, h, firstFrame);
  // Runs after the Xing header is taken, because the estimate uses its frame count and the audio
  // start it has moved.
  if (m_bVbr)
    EstimateAverageBitRate(run, blockAt, block);
  else
    TakeConstantBitRate(run);
}

void CMP3Decoder::TakeXingHeader(const conversion_detail::XingHeader& xing, const conversion_detail::Mp3Header& h,
                                 ULONGLONG firstFrame) {
  // A Xing (or Info) frame describes the stream and holds no audio: the
  // audio starts behind it, and its frame count gives the length.
  m_xing = xing;
  m_nAudioStart = firstFrame + ULONGLONG(h.length);
  // A file cut short of the size its header announces: its frame count
  // would promise audio that is not there, so the frames are counted.
  const bool cut = m_xing.HasBytes() && ULONGLONG(m_xing.bytes) > m_nAudioEnd - firstFrame;
  if (cut) {
    if (m_xing.HasFrames() && m_xing.frames > 0) {
      // For 1000 frames of 1152 samples with a delay of 576 and padding of 1000, this gives
      // 1152000 - 1576 = 1150424 samples.
      LONGLONG announced = LONGLONG(m_xing.frames) * m_nSamplesPerFrame;
      if (h.layer == 3 && m_xing.hasEncoderDelay)
        announced -= LONGLONG(m_xing.encoderDelay) + LONGLONG(m_xing.encoderPadding);
      if (announced > 0) m_nAnnouncedSamples = ULONGLONG(announced);
    }
    // m_nAudioStart already lies behind the Xing frame, so that frame is not counted. Flag 1 then
    // marks the frame count as present, also where the header had none.
    m_xing.frames = CountFrames();
    m_xing.flags |= 1;
  }
  // LAME's tag: the decoders pass over the encoder's delay and the
  // decoder's own delay of 529 samples, and end before the padding (of a
  // cut file only the front is known to be the encoder's).
  if (h.layer == 3 && m_xing.hasEncoderDelay && m_xing.HasFrames() && GetTrailerLength() == 0) {
    constexpr LONGLONG kDecoderDelay = 529;
    const LONGLONG decoded = LONGLONG(m_xing.frames) * m_nSamplesPerFrame;
    const LONGLONG skip = LONGLONG(m_xing.encoderDelay) + kDecoderDelay;
    LONGLONG own =
        cut ? decoded - skip : decoded - LONGLONG(m_xing.encoderDelay) - LONGLONG(m_xing.encoderPadding);
    // After the skip, no more than decoded - skip samples are left. With 1152000 decoded, a delay
    // of 576 and padding of 400, own would be 1151024, but skipping 1105 leaves only 1150895.
    if (own > decoded - skip) own = decoded - skip;
    if (own > 0) {
      m_nGaplessSkip = skip;
      m_nGaplessSamples = ULONGLONG(own);
    }
  }
}

// Takes the most exact source at hand: the Xing frame count, then the trailer's length, and only
// then bit rates sampled from frame headers.
void CMP3Decoder::EstimateAverageBitRate(const Mp3Run& run, ULONGLONG blockAt, std::vector<BYTE>& block) {
  if (m_xing.present && m_xing.HasFrames() && m_xing.frames > 0) {
    const double seconds = double(m_xing.frames) * m_nSamplesPerFrame / m_nSampleRate;
    m_fAverageBitRate = double(AudioBytes()) * 8.0 / seconds;
    return;
  }
  if (GetTrailerLength() != 0) {
    m_fAverageBitRate = double(AudioBytes()) * 8.0 / (double(GetTrailerLength()) / kTrailerRate);
    return;
  }
  // Estimate from a second scan: a short stream is scanned on to its end,
  // a longer one in a block from its middle.
  Mp3Run counted = run;
  const ULONGLONG runEnd = blockAt + run.end;
  if (m_nAudioEnd <= runEnd + kSecondScanReach) {
    const DWORD want = DWORD(std::min<ULONGLONG>(m_nAudioEnd - runEnd, kSecondScanReach + kScanBlock));
    std::vector<BYTE> rest(want);
    const DWORD n = ReadFileAt(runEnd, rest.data(), want);
    Mp3Run tail;
    if (conversion_detail::FindMp3Run(rest.data(), n, 0, n, tail)) {
      // The tail continues the first run, so the two are added up; the run from the middle below
      // replaces it instead.
      counted.frames += tail.frames;
      counted.bitRateSum += tail.bitRateSum;
    }
  } else {
    const ULONGLONG middle = m_nAudioStart + AudioBytes() / 2;
    const DWORD n = ReadFileAt(middle, block.data(), kScanBlock);
    // The middle usually falls inside a frame, so a run has to be searched for again. If none
    // turns up, the first run still counts.
    Mp3Run mid;
    if (conversion_detail::FindMp3Run(block.data(), n, 0, n, mid)) counted = mid;
  }
  if (counted.frames > 0) m_fAverageBitRate = double(counted.bitRateSum) / counted.frames;
}

// At 128 kbit/s and 44.1 kHz a frame averages 1152 * 128000 / (44100 * 8) = 417.96 bytes. Without
// padded frames each is really 417 long, with all of them padded 418; a mixture keeps the
// fraction, so that positions stay right over many frames.
void CMP3Decoder::TakeConstantBitRate(const Mp3Run& run) {
  const conversion_detail::Mp3Header& h = run.header;
  m_nBitRate = h.bitrate;
  m_fFrameSize = double(m_nSamplesPerFrame) * m_nBitRate / (double(m_nSampleRate) * 8.0);
  if (run.saw44100or22050) {
    if (!run.somePadded) {
      m_fFrameSize = std::floor(m_fFrameSize);
      m_bRounded = true;
    } else if (run.allPadded) {
      m_fFrameSize = std::ceil(m_fFrameSize);
      m_bRounded = true;
    }
  }
}

// Steps from header to header and stops at the first position that holds none. A last frame
// reaching past the audio's end is not counted.
DWORD CMP3Decoder::CountFrames() {
  std::vector<BYTE> buffer(65536);
  ULONGLONG pos = m_nAudioStart, bufferAt = 0;
  DWORD valid = 0, frames = 0;
  for (;;) {
    if (pos + 4 > m_nAudioEnd) break;
    // Only the four header bytes must lie in the buffer; a frame's body may reach past it, and the
    // next header then causes a new read.
    if (pos < bufferAt || pos + 4 > bufferAt + valid) {
      bufferAt = pos;
      valid = ReadFileAt(pos, buffer.data(), DWORD(std::min<ULONGLONG>(buffer.size(), m_nAudioEnd - pos)));
      if (valid < 4) break;
    }
    conversion_detail::Mp3Header h;
    if (!conversion_detail::ParseMp3Header(buffer.data() + (pos - bufferAt), h)) break;
    if (pos + ULONGLONG(h.length) > m_nAudioEnd) break;
    ++frames;
    pos += ULONGLONG(h.length);
  }
  return frames;
}

double CMP3Decoder::AverageFrameSize() const {
  if (m_nSampleRate <= 0) return 0.0;
  // 144 and 72 are 1152 and 576 samples per frame divided by 8 bits per byte.
  return m_fAverageBitRate * (m_nVersion == 0 ? 144.0 : 72.0) / m_nSampleRate;
}

// Non-zero only for a file cut short whose Xing header promised more than GetLength finds; both
// are in bytes of 16-bit output.
ULONGLONG CMP3Decoder::GetAnnouncedLength() const {
  const int channels = OutputChannels();
  if (!IsOpen() || channels <= 0 || m_nAnnouncedSamples == 0 || GetTrailerLength() != 0) return 0;
  const ULONGLONG announced = m_nAnnouncedSamples * ULONGLONG(channels) * 2;
  return announced > GetLength() ? announced : 0;
}

// The length in bytes of 16-bit output. The sources are tried in order of trust: trailer, gapless
// count, Xing frames, then an estimate from the size of the audio.
ULONGLONG CMP3Decoder::GetLength() const {
  const int channels = OutputChannels();
  if (!IsOpen() || channels <= 0 || m_nSampleRate <= 0 || m_nSamplesPerFrame <= 0) return 0;
  const ULONGLONG frameBytes = ULONGLONG(channels) * 2;
  ULONGLONG samples = 0;
  if (GetTrailerLength() != 0) {
    samples = GetTrailerLength();
    // 441000 trailer samples are 10 seconds, so a 48 kHz stream gives 480000.
    if (m_nSampleRate != 44100) samples = ULONGLONG(double(samples) * m_nSampleRate / 44100.0);
  } else if (m_nGaplessSamples > 0) {
    samples = m_nGaplessSamples;
  } else if (m_xing.present && m_xing.HasFrames() && m_xing.frames > 0) {
    samples = ULONGLONG(m_xing.frames) * ULONGLONG(m_nSamplesPerFrame);
  } else if (m_bVbr) {
    if (m_fAverageBitRate <= 0.0) return 0;
    // 1000000 bytes at an average of 160000 bit/s last 50 seconds, which at 44.1 kHz is 2205000
    // samples.
    samples = ULONGLONG(double(AudioBytes()) * 8.0 * m_nSampleRate / m_fAverageBitRate);
  } else {
    if (m_fFrameSize <= 0.0) return 0;
    // Rounded to whole frames: 1000000 bytes at 417.96 each are 2392.58, taken as 2393 frames.
    samples = ULONGLONG(std::llround(double(AudioBytes()) / m_fFrameSize)) * ULONGLONG(m_nSamplesPerFrame);
  }
  const ULONGLONG leading = GetTrailerLeadingSamples();
  // The comparison keeps the unsigned subtraction from wrapping when the leading samples cover
  // everything.
  return samples > leading ? (samples - leading) * frameBytes : 0;
}

DWORD CMP3Decoder::GetBlockAlign() {
  if (!IsOpen() || OutputChannels() <= 0) return 0;
  // The output of one whole MP3 frame: 2 channels * 1152 samples * 2 bytes = 4608.
  return DWORD(OutputChannels()) * DWORD(m_nSamplesPerFrame) * 2;
}

double CMP3Decoder::GetBitRate() { return m_bVbr ? m_fAverageBitRate : double(m_nBitRate); }

// The result counts from the start of the audio, as ReadAudio expects, and is no larger than the
// audio's size. Except after a walk through the last percent, it is an estimate that may fall
// inside a frame.
ULONGLONG CMP3Decoder::GetBytePosition(LONGLONG frameIndex) {
  const ULONGLONG bytes = AudioBytes();
  if (bytes == 0 || frameIndex <= 0) return 0;
  ULONGLONG position = 0;
  if (!m_bVbr) {
    position = ULONGLONG(double(frameIndex) * m_fFrameSize);
  } else {
    double total = 0.0;
    if (m_xing.present && m_xing.HasFrames() && m_xing.frames > 0) {
      total = m_xing.frames;
    } else {
      const double average = AverageFrameSize();
      total = average > 0.0 ? std::round(double(bytes) / average) : 0.0;
    }
    if (total <= 0.0) return 0;
    if (m_xing.present && m_xing.HasToc()) {
      // The table has one entry per percent, each in 256ths of the audio: frame 500 of 1000 reads
      // entry 50, and a value of 128 there means the middle. The limit of 99 keeps an index at or
      // past the end inside the table.
      int percent = int(double(frameIndex) * 100.0 / total);
      if (percent > 99) percent = 99;
      position = ULONGLONG(double(m_xing.toc[percent]) * double(bytes) / 256.0);
      if (percent == 99 && position < bytes) position = WalkLastPercent(position, frameIndex, total);
    } else {
      position = ULONGLONG(double(bytes) * double(frameIndex) / total);
    }
  }
  return position < bytes ? position : bytes;
}

bool CMP3Decoder::ReadTags(CFileInfo* record) {
  // Refuses a record made for another file; case is ignored, as Windows does in file names.
  if (record == nullptr || m_strPath.CompareNoCase(static_cast<const wchar_t*>(record->GetPath())) != 0) return false;
  return ReadMp3Tags(record);
}

ULONGLONG CMP3Decoder::WalkLastPercent(ULONGLONG position, LONGLONG frameIndex, double total) {
  // The table's last entry covers a hundredth of the stream: from the
  // first frame behind it, whole frames are walked on to the one that
  // holds the frame index.
  const ULONGLONG bytes = AudioBytes();
  std::vector<BYTE> tail;
  try {
    // The caller has checked that position lies before the end, so this difference is positive.
    tail.resize(size_t(bytes - position));
  } catch (const std::bad_alloc&) {
    return 0;
  }
  if (ReadAudio(position, tail.data(), DWORD(tail.size())) != tail.size()) return 0;
  // The first header that another one follows (or that ends the audio).
  size_t at = 0;
  for (;; ++at) {
    if (at + 4 > tail.size()) return position;
    conversion_detail::Mp3Header h, n;
    // Four bytes of audio data can look like a header by chance, which is why another header, or
    // the exact end of the audio, must follow.
    if (!conversion_detail::ParseMp3Header(tail.data() + at, h)) continue;
    const size_t next = at + size_t(h.length);
    if (next == tail.size() || (next + 4 <= tail.size() && conversion_detail::ParseMp3Header(tail.data() + next, n)))
      break;
  }
  // That frame is the first behind the 99 percent point.
  LONGLONG walk = frameIndex - LONGLONG(std::ceil(total * 99.0 / 100.0));
  while (walk > 0) {
    conversion_detail::Mp3Header h;
    if (!conversion_detail::ParseMp3Header(tail.data() + at, h)) return position;
    const size_t next = at + size_t(h.length);
    // Where the chain breaks or the index lies past the last frame, the table's own position is
    // returned.
    if (next + 4 > tail.size() || !conversion_detail::ParseMp3Header(tail.data() + next, h)) return position;
    at = next;
    --walk;
  }
  return position + at;
}
