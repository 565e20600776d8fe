#include "conversion/MP3Fraunhofer2009Decoder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "conversion/detail/Pcm16.h"
#include "platform/fhmp3/FhMp3.h"

namespace {

constexpr size_t kInputSize = 16384;
constexpr DWORD kPrimeBytes = 8192;
// Frames decoded before the one a seek lands in: the kit starts a fresh
// stream there, and the first frames lack their bit reservoir (main data
// reaches up to 511 bytes back) and the transform's overlap. So many
// frames of the smallest size the stream may hold cover the reservoir, and
// four more the overlap, the kit's holding back of one frame and the frame
// the reservoir's first byte lies in (nine frames at 32 kbit/s).
constexpr double kReservoirBytes = 511.0;

LONGLONG SeekPreroll(bool vbr, double frameSize, int version, int sampleRate) {
  double smallest = frameSize;
  if (vbr || smallest <= 0.0) {
    // The lowest bit rate of the version: 32 kbit/s (MPEG-1), 8 kbit/s.
    smallest = version == 0 ? 144.0 * 32000 / sampleRate : 72.0 * 8000 / sampleRate;
  }
  const LONGLONG frames = LONGLONG(std::ceil(kReservoirBytes / std::max(smallest, 1.0))) + 4;
  return std::clamp<LONGLONG>(frames, 3, 26);
}

}  // namespace

CMP3Fraunhofer2009Decoder::CMP3Fraunhofer2009Decoder(const OvOSAL::OvString& path) : CMP3Decoder(path) {}

CMP3Fraunhofer2009Decoder::~CMP3Fraunhofer2009Decoder() { CMP3Fraunhofer2009Decoder::Close(); }

void CMP3Fraunhofer2009Decoder::DestroyKit() {
  if (m_pKit == nullptr) return;
  if (!m_bPrimed) {
    // An instance that never saw input is flushed before it goes.
    FhMp3DecPrime(m_pKit, m_input.empty() ? nullptr : m_input.data(), 0, 0, 0, 0);
  }
  FhMp3DecDestroy(m_pKit);
  m_pKit = nullptr;
  m_bPrimed = false;
}

void CMP3Fraunhofer2009Decoder::Close() {
  DestroyKit();
  std::vector<BYTE>().swap(m_input);
  std::vector<float>().swap(m_window);
  m_nReadPos = m_nUnread = 0;
  m_nBufferOffset = 0;
  m_bEndTold = m_bKitEnded = false;
  m_nNominalFrame = 0;
  m_nChunk = 0;
  m_nWindowValues = 0;
  m_nWindowStart = m_nNext = 0;
  if (m_pFormat != nullptr) {
    std::free(m_pFormat);
    m_pFormat = nullptr;
  }
  CMP3Decoder::Close();
}

int CMP3Fraunhofer2009Decoder::Open(int mode, BOOL loadIntoMemory, DWORD /*extra*/) {
  Close();
  int status = OpenFile(mode, loadIntoMemory);
  if (status != eOk) return status;
  auto fail = [this](int code) {
    Close();
    return code;
  };
  // Without an accepted frame there is nothing to decode: refuse rather
  // than open a reader that delivers nothing.
  if (m_nSampleRate <= 0 || m_nSamplesPerFrame <= 0) return fail(eErrOpen);
  if (FhMp3DecCreate(&m_pKit) != FHMP3_OK) return fail(eErrOpen);
  try {
    m_input.assign(kInputSize, 0);
  } catch (const std::bad_alloc&) {
    return fail(eErrMemory);
  }
  const DWORD got = ReadAudio(0, m_input.data(), kPrimeBytes);
  if (got < kPrimeBytes) return fail(eErrOpen);
  m_nBufferOffset = 0;
  m_nReadPos = 0;
  m_nUnread = got;
  LARGE_INTEGER size;
  size.QuadPart = LONGLONG(GetAudioEnd());
  if (FhMp3DecPrime(m_pKit, m_input.data(), int(got), size.QuadPart, 0, 1) != FHMP3_OK) return fail(eErrOpen);
  m_bPrimed = true;
  int kitBitRate = 0, channels = 0, rate = 0;
  if (FhMp3DecGetStreamInfo(m_pKit, &kitBitRate, &channels, &rate) != FHMP3_OK || channels <= 0 || rate <= 0)
    return fail(eErrOpen);
  m_pFormat = static_cast<WAVEFORMATEX*>(std::calloc(1, sizeof(WAVEFORMATEX)));
  if (m_pFormat == nullptr) return fail(eErrMemory);
  m_pFormat->wFormatTag = WAVE_FORMAT_PCM;
  m_pFormat->nChannels = WORD(channels);
  m_pFormat->nSamplesPerSec = DWORD(rate);
  m_pFormat->wBitsPerSample = 16;
  m_pFormat->nBlockAlign = WORD(channels * 2);
  m_pFormat->nAvgBytesPerSec = DWORD(m_pFormat->nBlockAlign) * DWORD(rate);
  m_pFormat->cbSize = 0;
  try {
    m_window.assign(std::max<size_t>(size_t(m_nSamplesPerFrame) * size_t(channels), 2304), 0.0f);
  } catch (const std::bad_alloc&) {
    return fail(eErrMemory);
  }
  m_nNext = 0;
  m_nWindowStart = 0;
  m_nWindowValues = 0;
  if (m_bVbr)
    m_nNominalFrame = int(m_fAverageBitRate * (m_nVersion == 0 ? 144.0 : 72.0) / m_nSampleRate);
  else
    m_nNominalFrame = int(m_fFrameSize);
  // A header whose counts do not fit the file (a frame count far too
  // large) must not shrink the input chunks to nothing.
  if (m_bVbr && m_nNominalFrame < m_nFirstFrameLength) m_nNominalFrame = m_nFirstFrameLength;
  if (m_nNominalFrame <= 0) return fail(eErrOpen);
  m_nChunk = DWORD(kInputSize / size_t(m_nNominalFrame) * size_t(m_nNominalFrame));
  if (m_nChunk == 0) m_nChunk = DWORD(kInputSize);
  if (!DecodeNextFrame()) return fail(eErrOpen);
  return eOk;
}

bool CMP3Fraunhofer2009Decoder::Refill() {
  if (m_nUnread >= size_t(m_nNominalFrame)) return true;
  const ULONGLONG from = m_nBufferOffset + m_nReadPos;
  const DWORD got = ReadAudio(from, m_input.data(), std::min<DWORD>(m_nChunk, DWORD(m_input.size())));
  m_nBufferOffset = from;
  m_nReadPos = 0;
  m_nUnread = got;
  if (got < DWORD(m_nNominalFrame) && !m_bEndTold) {
    FhMp3DecSetEndOfStream(m_pKit);
    m_bEndTold = true;
  }
  return !m_bKitEnded;
}

bool CMP3Fraunhofer2009Decoder::DecodeNextFrame() {
  if (m_pKit == nullptr) return false;
  const int channels = OutputChannels();
  for (;;) {
    if (!Refill()) return false;
    int consumed = 0, samples = 0, unused = 0, auxSize = int(sizeof(m_aux));
    const int status = FhMp3DecDecode(m_pKit, m_input.data() + m_nReadPos, int(m_nUnread), &consumed, m_window.data(),
                                      int(m_window.size()), &samples, &unused, 0, 0, m_aux, &auxSize);
    if (status == FHMP3DEC_END) {
      m_bKitEnded = true;
      return false;
    }
    if (status != FHMP3_OK && status != FHMP3DEC_NEED_MORE) return false;
    if (consumed < 0 || size_t(consumed) > m_nUnread) return false;
    m_nReadPos += size_t(consumed);
    m_nUnread -= size_t(consumed);
    if (samples > 0) {
      m_nWindowStart = m_nNext;
      m_nWindowValues = size_t(samples);
      m_nNext += samples / channels;
      if (m_bVbr && consumed > m_nNominalFrame) {
        m_nNominalFrame = consumed;
        m_nChunk = DWORD(kInputSize / size_t(m_nNominalFrame) * size_t(m_nNominalFrame));
      }
      return true;
    }
    if (consumed > 0) continue;
    // Nothing taken and nothing given: once the end is told the kit gets
    // one more call without input to hand out what it holds.
    if (m_bEndTold && m_nUnread > 0) {
      m_nReadPos += m_nUnread;
      m_nUnread = 0;
      continue;
    }
    if (m_bEndTold && m_nUnread == 0) {
      // The kit answers END on the next call or hands out a held frame.
      int c = 0, s = 0, u = 0, a = int(sizeof(m_aux));
      const int last = FhMp3DecDecode(m_pKit, m_input.data(), 0, &c, m_window.data(), int(m_window.size()), &s, &u, 0, 0,
                                      m_aux, &a);
      if (last == FHMP3_OK && s > 0) {
        m_nWindowStart = m_nNext;
        m_nWindowValues = size_t(s);
        m_nNext += s / channels;
        return true;
      }
      m_bKitEnded = true;
    }
    return false;
  }
}

bool CMP3Fraunhofer2009Decoder::Seek(LONGLONG sample) {
  if (m_nSamplesPerFrame <= 0 || sample < 0) return false;
  const LONGLONG frame = sample / m_nSamplesPerFrame;
  const LONGLONG first =
      std::max<LONGLONG>(0, frame - SeekPreroll(m_bVbr, m_fFrameSize, m_nVersion, m_nSampleRate));
  const ULONGLONG position = GetBytePosition(first);
  // The computed position may miss the frame start by a few bytes: start
  // at the frame header nearest to it (one that another header follows).
  const ULONGLONG from = position >= 8 ? position - 8 : 0;
  const DWORD got = ReadAudio(from, m_input.data(), std::min<DWORD>(m_nChunk, DWORD(m_input.size())));
  if (got == 0) return false;
  ++m_nSeeks;
  const size_t expected = size_t(position - from);
  size_t start = expected < got ? expected : 0;
  auto isFrame = [&](size_t at) {
    conversion_detail::Mp3Header h, n;
    if (at + 4 > got || !conversion_detail::ParseMp3Header(m_input.data() + at, h)) return false;
    const size_t next = at + size_t(h.length);
    return next + 4 > got || conversion_detail::ParseMp3Header(m_input.data() + next, n);
  };
  for (size_t d = 0; d < 2048; ++d) {
    if (expected >= d && isFrame(expected - d)) {
      start = expected - d;
      break;
    }
    if (isFrame(expected + d)) {
      start = expected + d;
      break;
    }
  }
  FhMp3DecReset(m_pKit);
  m_bEndTold = m_bKitEnded = false;
  m_nBufferOffset = from;
  m_nReadPos = start;
  m_nUnread = got - start;
  m_nNext = first * m_nSamplesPerFrame;
  m_nWindowStart = m_nNext;
  m_nWindowValues = 0;
  return true;
}

DWORD CMP3Fraunhofer2009Decoder::Read(ULONGLONG position, DWORD count, BYTE* buffer) {
  const int channels = OutputChannels();
  if (m_pKit == nullptr || buffer == nullptr || channels <= 0) return 0;
  const ULONGLONG frameBytes = ULONGLONG(channels) * 2;
  LONGLONG sample = LONGLONG(position / frameBytes);
  LONGLONG frames = LONGLONG(count / frameBytes);
  // Positions are those of the stream's own samples: the decoder's output
  // is read behind the delays and up to the padding.
  if (m_nGaplessSamples > 0) {
    if (sample >= LONGLONG(m_nGaplessSamples)) return 0;
    frames = std::min<LONGLONG>(frames, LONGLONG(m_nGaplessSamples) - sample);
    sample += m_nGaplessSkip;
  }
  const LONGLONG capacity = LONGLONG(m_window.size()) / channels;
  LONGLONG windowEnd = m_nWindowStart + LONGLONG(m_nWindowValues) / channels;
  if (sample != m_nNext && (sample < m_nWindowStart || sample > windowEnd + capacity)) {
    if (!Seek(sample)) return 0;
  }
  short* out = reinterpret_cast<short*>(buffer);
  DWORD delivered = 0;
  while (frames > 0) {
    windowEnd = m_nWindowStart + LONGLONG(m_nWindowValues) / channels;
    if (sample >= m_nWindowStart && sample < windowEnd) {
      const LONGLONG n = std::min(frames, windowEnd - sample);
      const float* from = m_window.data() + size_t(sample - m_nWindowStart) * size_t(channels);
      const size_t values = size_t(n) * size_t(channels);
      for (size_t i = 0; i < values; ++i) *out++ = conversion_detail::UnitFloatToPcm16(from[i]);
      sample += n;
      frames -= n;
      delivered += DWORD(values * 2);
    } else if (sample >= windowEnd) {
      if (!DecodeNextFrame()) break;
    } else {
      return 0;
    }
  }
  return delivered;
}

ULONGLONG CMP3Fraunhofer2009Decoder::GetBytePositionOfSample(ULONGLONG position) {
  if (m_nSamplesPerFrame <= 0) return 0;
  double frame = double(position) / m_nSamplesPerFrame;
  if (m_nSampleRate != 44100) frame = frame * m_nSampleRate / 44100.0;
  return GetBytePosition(LONGLONG(frame));
}
