// The dynamics path of the multiband core: the look-ahead rings, the block
// driver around the dynamics processor and the key transfer.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/Multiband.h"
#include "dsp/SampleUtils.h"

// Clears one channel's positions and frame counts but leaves the old samples in the buffer, so new
// audio has to be written before the ring is read again.
void ResetChannelRing(ChannelRing* rings, int channel) {
  ChannelRing& r = rings[channel];
  r.writePos = r.readPos = r.readPosCopy = 0;
  r.written = r.readCount = r.readCountCopy = 0;
}

// count and offset are in frames while ring positions are in samples, so both are multiplied by
// spc. The offset stores behind the write position without moving that position back. A null
// source still advances the position, leaving the old samples in place and `written` unchanged.
void WriteChannelRing(int count, const float* source, int offset, int reset, int mono, ChannelRing* rings,
                      int channel, int ringLength) {
  ChannelRing& r = rings[channel];
  if (reset == 1) {
    r.writePos = 0;
    r.written = 0;
  }
  if (!r.base || ringLength <= 0)
    return;
  const int spc = mono ? 1 : 2;
  const int samples = count * spc;
  const int off = offset * spc;
  int stored = 0;
  for (int i = 0; i < samples; ++i) {
    if (!DspContinueFlag.load(std::memory_order_relaxed))
      break;
    if (source) {
      // The remainder of a negative number is negative in C++, hence the correction below:
      // position 0, offset 4 and length 10 give -4, then slot 6.
      int at = (r.writePos - off) % ringLength;
      if (at < 0)
        at += ringLength;
      r.base[at] = source[i];
      ++stored;
    }
    if (++r.writePos >= ringLength)
      r.writePos = 0;
  }
  r.written += stored / spc;
}

// Does not compare the read position with what was written, so the caller must have stored enough
// frames first. A null destination skips samples but still counts them as read.
void ReadChannelRing(int count, float* destination, int reset, int mono, ChannelRing* rings, int channel,
                     int ringLength) {
  ChannelRing& r = rings[channel];
  if (reset == 1) {
    r.readPos = r.readPosCopy = 0;
    r.readCount = r.readCountCopy = 0;
  }
  // Keeps the position and count from before this read, so the start of the block can still be
  // found once the loop has moved on.
  r.readCountCopy = r.readCount;
  r.readPosCopy = r.readPos;
  if (!r.base || ringLength <= 0)
    return;
  const int spc = mono ? 1 : 2;
  const int samples = count * spc;
  int copied = 0;
  for (int i = 0; i < samples; ++i) {
    if (!DspContinueFlag.load(std::memory_order_relaxed))
      break;
    if (destination)
      destination[i] = r.base[r.readPos];
    ++copied;
    if (++r.readPos >= ringLength)
      r.readPos = 0;
  }
  r.readCount += copied / spc;
}

// The work samples are on the 16-bit scale: 16384 becomes 0.5 in float output, which is not
// limited. Integer output drops the fraction toward zero and stays within 32767 either way, so
// -32768 comes out as -32767.
void WriteChannelOutput(MBFXCore* core, const float* work, int frames, int floatOutput, int mono, int channel) {
  const int samples = frames * (mono ? 1 : 2);
  if (!core || !work || samples <= 0 || channel < 0 || channel >= kMultibandMaxChannels)
    return;
  if (floatOutput) {
    float* out = core->channels.floatOut[channel];
    if (!out)
      return;
    for (int i = 0; i < samples; ++i)
      out[i] = work[i] * (1.0f / 32768.0f);
  } else {
    int16_t* out = core->channels.shortOut[channel];
    if (!out)
      return;
    for (int i = 0; i < samples; ++i) {
      const float t = std::trunc(work[i]);
      out[i] = static_cast<int16_t>(std::clamp(t, -32767.0f, 32767.0f));
    }
  }
}

// Splits the first n + l frames into reads of at most n, with the odd remainder first. For n = 100
// and l = 240, k is 3 and g is 140; since g exceeds n it becomes 40 and k becomes 4, giving 40,
// 100, 100, 100, together 340.
int RestartReadPieces(int n, int l, int* pieces, int maxPieces) {
  int count = 0;
  auto add = [&](int v) {
    if (v > 0 && count < maxPieces)
      pieces[count++] = v;
  };
  if (n <= 0)
    return 0;
  if (n >= l) {
    add(n);
    add(l);
    return count;
  }
  int k = static_cast<short>(static_cast<int>(static_cast<float>(n + l) / static_cast<float>(n) + 0.5f));
  int g = l + (2 - k) * n;
  if (g > n) {
    g -= n;
    ++k;
  }
  if (k <= 0)
    return 0;
  add(g);
  for (int i = 0; i < k - 1; ++i)
    add(n);
  return count;
}

// Keeps the ring's writer `look` frames ahead of its reader. A restart takes in frames + look,
// later calls just frames: with 512 frames and a look-ahead of 128, the first call stores 640,
// outputs 512 and leaves 128 in the ring.
void RunDynamicsBlock(MBFXCore* core, int floatOutput, int restart, int frames) {
  if (!core || !core->dynamics || frames <= 0)
    return;
  MultibandDynamicsGroup& d = *core->dynamics;
  const int channels = std::min(core->channelCount, kMultibandMaxChannels);
  const int mono = core->mono;
  const int spc = mono ? 1 : 2;
  const int look = std::max(core->channels.lookAhead, 0);
  for (int c = 0; c < channels; ++c)
    if (!d.work[c][0] || !d.rings[c].base)
      return;
  // A block that does not fit beside the look-ahead would overwrite the
  // samples still to be read.
  if ((look + frames) * spc > d.ringLength || frames * spc > d.workLength[0] ||
      std::max(frames, look) * spc > d.workLength[0])
    return;

  // 1. Input, read the look-ahead ahead of the output.
  if (restart) {
    for (int c = 0; c < channels; ++c)
      ResetChannelRing(d.rings, c);
    int pieces[64];
    const int n = RestartReadPieces(frames, look, pieces, 64);
    // The pieces share the same work buffers, so each goes into the rings before the next is read.
    // Only the first carries the reset; a later one would put the write position back to 0 and
    // overwrite what came before.
    for (int p = 0; p < n; ++p) {
      ReadEffectInput(core, core->source, pieces[p], floatOutput, p == 0 ? 1 : 0);
      for (int c = 0; c < channels; ++c)
        WriteChannelRing(pieces[p], d.work[c][0], 0, p == 0 ? 1 : 0, mono, d.rings, c, d.ringLength);
    }
  } else {
    ReadEffectInput(core, core->source, frames, floatOutput, 0);
    for (int c = 0; c < channels; ++c)
      WriteChannelRing(frames, d.work[c][0], 0, 0, mono, d.rings, c, d.ringLength);
  }

  // 2. The delayed block; the ring still holds what follows it.
  DynamicsRing ring;
  std::memset(&ring, 0, sizeof ring);
  for (int c = 0; c < channels; ++c) {
    // ring.position has to be taken before ReadChannelRing advances readPos, so that it marks the
    // first sample of the block now in work. That call's own reset comes too late for this, hence
    // the zeroing here.
    if (restart)
      d.rings[c].readPos = 0;
    ring.start[c] = d.rings[c].base;
    ring.position[c] = d.rings[c].base + d.rings[c].readPos;
    ring.consumed[c] = d.rings[c].readCount;
    ReadChannelRing(frames, d.work[c][0], restart, mono, d.rings, c, d.ringLength);
  }
  ring.length = d.ringLength;
  ring.capacity = look * spc;

  // 3. Dynamics.
  EffectParamAdapter* a = core->adapter;
  // With bypass on, or without an adapter, the block still leaves delayed by the look-ahead, so
  // switching bypass does not shift the audio in time.
  if (a && a->GetParamByName("bypass") == 0.0f) {
    const int timeMode = static_cast<int>(a->GetParamByName("time_mode"));
    // Time modes 4, 5 and 6 run with a previous length of 0, whatever PrevLen holds.
    const int prevLen = (timeMode >= 4 && timeMode < 7) ? 0 : static_cast<int>(a->GetParamByName("PrevLen"));
    float* work[kMultibandMaxChannels] = {};
    for (int c = 0; c < channels; ++c)
      work[c] = d.work[c][0];
    DynamicsOwner owner;
    std::memset(&owner, 0, sizeof owner);
    for (int c = 0; c < channels; ++c)
      owner.limiterDelay[c] = d.limiterDelay[c];
    owner.snapshot = &d.snapshot;
    // The processor's count is the samples of each buffer: all of an
    // interleaved pair's, so that both channels of the block are gained.
    ProcessDynamicsBlock(&d.state, work, frames * spc, channels, 1.0f, 0, prevLen, 1, mono, &ring, &owner);
  }

  // 4. Output.
  for (int c = 0; c < channels; ++c)
    WriteChannelOutput(core, d.work[c][0], frames, floatOutput, mono, c);
}

// Loads the keys into the state, runs SetupDynamics on it and writes the state's values back, so
// the adapter shows what is in use afterwards. volband is read but not written back. Integer keys
// lose their fraction.
void TransferDynamicsParams(MBFXCore* core) {
  if (!core || !core->dynamics || !core->adapter)
    return;
  EffectParamAdapter& a = *core->adapter;
  DynamicsState& s = core->dynamics->state;
  s.center = a.GetParamByName("center");
  s.ratio = a.GetParamByName("ratio");
  s.attack = a.GetParamByName("attack");
  s.release = a.GetParamByName("release");
  s.threshold = a.GetParamByName("threshold");
  s.typ = static_cast<int32_t>(a.GetParamByName("typ"));
  s.volband = a.GetParamByName("volband");
  s.soft = a.GetParamByName("soft");
  s.comp_mode = static_cast<int32_t>(a.GetParamByName("comp_mode"));
  s.limit_thres = a.GetParamByName("limit_thres");
  s.comp_gain = a.GetParamByName("comp_gain");
  s.expan_thres = a.GetParamByName("expan_thres");
  s.expan_ratio = a.GetParamByName("expan_ratio");
  s.time_mode = static_cast<int16_t>(a.GetParamByName("time_mode"));
  SetupDynamics(&s, core->mono ? core->channelCount : 0);
  a.SetParamByName("center", s.center);
  a.SetParamByName("ratio", s.ratio);
  a.SetParamByName("attack", s.attack);
  a.SetParamByName("release", s.release);
  a.SetParamByName("threshold", s.threshold);
  a.SetParamByName("typ", static_cast<float>(s.typ));
  a.SetParamByName("soft", s.soft);
  a.SetParamByName("comp_mode", static_cast<float>(s.comp_mode));
  a.SetParamByName("limit_thres", s.limit_thres);
  a.SetParamByName("comp_gain", s.comp_gain);
  a.SetParamByName("expan_thres", s.expan_thres);
  a.SetParamByName("expan_ratio", s.expan_ratio);
  a.SetParamByName("time_mode", static_cast<float>(s.time_mode));
}
