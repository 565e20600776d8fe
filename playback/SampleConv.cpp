/*
 * Brings 16-bit audio to the engine's rate and to two channels. GetSourceBytes tells how much
 * source a block will take, then Convert renders it: resampling comes first, in the source's own
 * channel layout, and mono is doubled to stereo afterwards through the scratch memory. The
 * resampler state carries the position between blocks, until Reset clears it for a new start.
 */
#include "playback/SampleConv.h"

#include <cstring>

#include "foundation/GlobalMemory.h"
#include "playback/EngineFormat.h"
#include "playback/FastMem.h"

namespace {
constexpr int kMemType = 19;
constexpr uint32_t kScratchStep = 0x20000;
}  // namespace

int CSampleConv::Init(int sourceRate, int channels) {
  if (sourceRate != kEngineRate) {
    m_state = ResamplerState{};
    m_dRatio = sourceRate / double(kEngineRate);
  }
  if (channels != 2) {
    m_dChannelFactor = 0.5;
    m_pScratch = static_cast<uint8_t*>(MyAllocGlobalPtr(static_cast<int>(kScratchStep), kMemType));
    // A failed allocation is not fatal here: with size 0, Convert asks GrowScratch for memory
    // again.
    m_nScratchSize = m_pScratch != nullptr ? kScratchStep : 0;
  }
  return 1;
}

int CSampleConv::Reset() {
  m_state = ResamplerState{};
  return 1;
}

uint32_t CSampleConv::GetSourceBytes(int16_t* destination, int frames) {
  m_state.destination = destination;
  // Starting from null turns the final source address into the byte count. The fraction is
  // untouched, so a Convert of the same frame count passes the same amount.
  m_state.source = nullptr;
  if (m_dChannelFactor == 1.0)
    AdvanceStereo16(&m_state, frames * 2, Step());
  else
    AdvanceMono16(&m_state, frames, Step());
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_state.source));
}

int CSampleConv::Convert(const int16_t* source, uint32_t sourceBytes, int16_t* destination, int frames) {
  // With equal rates the length comes from the source bytes and the samples stay where they are;
  // otherwise both are replaced by the resampler's output.
  uint64_t bytes = sourceBytes;
  const int16_t* data = source;
  if (m_dRatio != 1.0) {
    m_state.source = source;
    m_state.destination = destination;
    // For 100 frames this gives 200 samples in stereo and 100 in mono.
    const int samples = static_cast<int>(frames * 4 * m_dChannelFactor) / 2;
    if (m_dChannelFactor == 1.0)
      ResampleStereo16(&m_state, samples, Step());
    else
      ResampleMono16(&m_state, samples, Step());
    bytes = static_cast<uint64_t>(reinterpret_cast<uint8_t*>(m_state.destination) -
                                  reinterpret_cast<uint8_t*>(destination));
    data = destination;
  }
  if (m_dChannelFactor != 1.0 && sourceBytes != 0 && bytes != 0) {
    // The mono samples go to the scratch first: the expansion writes over
    // the place they came from.
    if (GrowScratch(static_cast<uint32_t>(bytes))) {
      FastMemCopy(m_pScratch, data, size_t(bytes));
      const int16_t* mono = reinterpret_cast<const int16_t*>(m_pScratch);
      const size_t count = size_t(bytes) / 2;
      for (size_t i = 0; i < count; ++i) {
        // The destination needs room for twice the mono bytes.
        destination[2 * i] = mono[i];
        destination[2 * i + 1] = mono[i];
      }
      bytes *= 2;
    }
  }
  return static_cast<int>(bytes / 4);
}

int64_t CSampleConv::OutputFramesToSourceBytes(int64_t frames) const {
  int64_t bytes = frames * 4;
  // Example: at ratio 2, 100 frames are 400 bytes, scaled to 800, and halved to 400 for a mono
  // source.
  if (m_dRatio != 1.0) bytes = static_cast<int64_t>(double(bytes) * m_dRatio + 0.5);
  if (m_dChannelFactor != 1.0) bytes /= 2;
  return bytes;
}

int64_t CSampleConv::SourceBytesToOutputBytes(int64_t bytes) const {
  int64_t out = bytes;
  if (m_dRatio != 1.0) out = static_cast<int64_t>(double(bytes) / m_dRatio + 0.5);
  if (m_dChannelFactor != 1.0) out *= 2;
  // Cuts to whole stereo frames of 4 bytes: 402 becomes 400.
  return out & ~int64_t(3);
}

bool CSampleConv::GrowScratch(uint32_t needed) {
  if (m_nScratchSize >= needed) return true;
  const uint32_t missing = needed - m_nScratchSize;
  // Grows in whole steps: from 131072, a need of 150000 gives 262144.
  const uint64_t size = uint64_t(m_nScratchSize) + (uint64_t(missing) + kScratchStep - 1) / kScratchStep * kScratchStep;
  if (size > 0x7FFFFFFFull) return false;
  auto* block = static_cast<uint8_t*>(MyAllocGlobalPtr(static_cast<int>(size), kMemType));
  if (block == nullptr) return false;
  // The old block goes only once the new one exists, so a failure keeps it usable. Its contents
  // are not carried over, as Convert refills the scratch each time.
  if (m_pScratch != nullptr) MyFreeGlobalPtr(m_pScratch, static_cast<int>(m_nScratchSize), kMemType);
  m_pScratch = block;
  m_nScratchSize = static_cast<uint32_t>(size);
  return true;
}

void CSampleConv::FreeScratch() {
  if (m_pScratch != nullptr) MyFreeGlobalPtr(m_pScratch, static_cast<int>(m_nScratchSize), kMemType);
  // Clearing both makes a second call do nothing and lets GrowScratch start again from 0.
  m_pScratch = nullptr;
  m_nScratchSize = 0;
}
