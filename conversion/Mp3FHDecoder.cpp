/*
 * Buffers a pushed MP3 byte stream and decodes it frame by frame to 16-bit PCM with the decoder
 * kit. Write appends at m_nWrite, Decode hands the kit what lies from m_nRead on, and Skip
 * advances past what the kit used. The kit starts lazily: Decode and GetFormat both go through
 * Initialise, which fails until enough bytes are buffered, so callers write first and try again.
 * Reset empties the buffer but keeps the format already found.
 */
#include "conversion/Mp3FHDecoder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "conversion/detail/Pcm16.h"
#include "platform/fhmp3/FhMp3.h"

IMp3FHDecoder* CreateMp3FHDecoder() { return new (std::nothrow) CMp3FHDecoder(); }

CMp3FHDecoder::CMp3FHDecoder() : m_ring(kRingSize, 0) {}

CMp3FHDecoder::~CMp3FHDecoder() {
  if (m_pKit != nullptr) {
    if (!m_bPrimed) {
      const BYTE silence[256] = {};
      FhMp3DecPrime(m_pKit, silence, int(sizeof(silence)), 0, 0, 1);
    }
    FhMp3DecDestroy(m_pKit);
  }
}

DWORD CMp3FHDecoder::Write(const BYTE* data, DWORD bytes) {
  if (data == nullptr) return 0;
  // The buffer does not wrap: only the space behind m_nWrite counts. With m_nWrite at 16000, a
  // write of 1000 bytes takes 384.
  const DWORD n = std::min(bytes, kRingSize - m_nWrite);
  std::memcpy(m_ring.data() + m_nWrite, data, n);
  m_nWrite += n;
  return n;
}

void CMp3FHDecoder::Reset() {
  m_nRead = m_nWrite = 0;
  if (m_pKit != nullptr) FhMp3DecReset(m_pKit);
}

void CMp3FHDecoder::Skip(DWORD bytes) {
  m_nRead += std::min(bytes, GetFilled());
  // The rest moves to the front once the read pointer has passed half of
  // the ring, so that Write finds room again.
  if (m_nRead > kRingSize / 2) {
    std::memmove(m_ring.data(), m_ring.data() + m_nRead, GetFilled());
    // Needs the old m_nRead, so it must come before the zeroing. Read 8500 and write 12000 become
    // 0 and 3500.
    m_nWrite -= m_nRead;
    m_nRead = 0;
  }
}

bool CMp3FHDecoder::Initialise() {
  if (m_bInitialised) return true;
  if (GetFilled() <= kStartBytes) return false;
  if (m_pKit == nullptr && FhMp3DecCreate(&m_pKit) != FHMP3_OK) {
    m_pKit = nullptr;
    return false;
  }
  // Priming does not advance m_nRead, so Decode hands the same bytes to the kit again. After a
  // failure the kit is kept and the next call tries again.
  if (FhMp3DecPrime(m_pKit, m_ring.data() + m_nRead, int(GetFilled()), 0, 0, 1) != FHMP3_OK) {
    FhMp3DecReset(m_pKit);
    return false;
  }
  m_bPrimed = true;
  int bitRate = 0, channels = 0, rate = 0;
  if (FhMp3DecGetStreamInfo(m_pKit, &bitRate, &channels, &rate) != FHMP3_OK || channels <= 0 || rate <= 0) return false;
  m_format = WAVEFORMATEX{};
  m_format.wFormatTag = WAVE_FORMAT_PCM;
  m_format.nChannels = WORD(channels);
  m_format.nSamplesPerSec = DWORD(rate);
  m_format.wBitsPerSample = 16;
  // The byte rate of the MP3 stream, not of the PCM: the time-shift buffer
  // turns stream byte positions into time with it.
  m_format.nAvgBytesPerSec = DWORD(bitRate / 8);
  m_format.nBlockAlign = WORD(channels * 16);
  m_format.cbSize = 0;
  // Truncated: 128000 bit/s at 44100 Hz gives 417.
  m_nFrameLength = DWORD(double(bitRate) * 144.0 / rate);
  try {
    m_samples.assign(size_t(1152) * size_t(channels), 0.0f);
  } catch (const std::bad_alloc&) {
    return false;
  }
  m_bInitialised = true;
  return true;
}

BOOL CMp3FHDecoder::GetFormat(WAVEFORMATEX* out) {
  if (out == nullptr || !Initialise()) return FALSE;
  *out = m_format;
  return TRUE;
}

LONG CMp3FHDecoder::Decode(short* out, DWORD maxSamples, DWORD* outBytes) {
  if (outBytes != nullptr) *outBytes = 0;
  if (!Initialise()) return kMp3FHFailed;
  for (;;) {
    if (GetFilled() == 0) return kMp3FHNeedMore;
    int consumed = 0, samples = 0, unused = 0, auxSize = int(sizeof(m_aux));
    const int status = FhMp3DecDecode(m_pKit, m_ring.data() + m_nRead, int(GetFilled()), &consumed, m_samples.data(),
                                      int(m_samples.size()), &samples, &unused, 0, 0, m_aux, &auxSize);
    if (status != FHMP3_OK && status != FHMP3DEC_NEED_MORE) return kMp3FHFailed;
    if (consumed < 0) return kMp3FHFailed;
    if (samples > 0) {
      Skip(DWORD(consumed));
      // Samples beyond maxSamples are dropped, not kept for the next call. A null `out` discards
      // the whole frame and reports 0 bytes.
      const DWORD n = out != nullptr ? std::min(maxSamples, DWORD(samples)) : 0;
      for (DWORD i = 0; i < n; ++i) out[i] = conversion_detail::UnitFloatToPcm16(m_samples[i]);
      if (outBytes != nullptr) *outBytes = n * 2;
      m_nLastFrame = DWORD(consumed);
      return kMp3FHOk;
    }
    // Without samples or progress the same call would repeat for ever.
    if (consumed == 0) return kMp3FHFailed;
    Skip(DWORD(consumed));
  }
}
