// The multiband core: groups by kind, defaults, the parameter adapter, the
// input reader, the dynamics buffers and the dynamics object.

#include "dsp/Multiband.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "dsp/ConvolutionSetup.h"
#include "dsp/Engine.h"

namespace {

// Maps a key's text to the parameter number shared by the effect link and the adapter's stored
// values.
struct KeyEntry {
  const char* key;
  int number;
};

// Numbers must stay below 32: the by-name methods index m_stored with them without a range check,
// and 31 is already its last slot.
const KeyEntry kDynamicsKeys[] = {
    {"center", 0},        {"ratio", 1},       {"threshold", 2},   {"thresgain", 3},   {"attack", 4},
    {"release", 5},       {"typ", 6},         {"volband", 7},     {"soft", 9},        {"limit_thres", 10},
    {"comp_gain", 11},    {"expan_thres", 12}, {"expan_ratio", 13}, {"time_mode", 14}, {"comp_mode", 15},
    {"DisPrevFlag", 16},  {"PrevLen", 30},    {"Version", 31},
};

// Ids that answer the effect's bypass state.
bool IsBypassId(int id) { return id == 1000 || id == 1100 || id == 1300; }

// The trailing parentheses zero the array, so new work buffers and rings start as silence. A count
// of 0 or less gives null.
float* NewFloats(int count) { return count > 0 ? new float[static_cast<size_t>(count)]() : nullptr; }

// Takes the pointer by reference to null it, because AllocDynamicsBuffers allocates only where it
// finds null.
void FreeFloats(float*& p) {
  delete[] p;
  p = nullptr;
}

}  // namespace

// ---- parameter adapter ----

int EffectParamAdapter::KeyNumber(const char* key) {
  if (!key)
    return -1;
  for (const KeyEntry& e : kDynamicsKeys)
    if (std::strcmp(e.key, key) == 0)
      return e.number;
  return -1;
}

float EffectParamAdapter::GetParamByName(const char* key) {
  // Bypass is answered before the table lookup since it has no number there; SetParamByName
  // therefore ignores that key.
  if (key && std::strcmp(key, "bypass") == 0)
    return m_source && m_source->LinkIsBypassed() ? 1.0f : 0.0f;
  const int n = KeyNumber(key);
  if (n < 0)
    return 0.0f;
  if (!m_source)
    return 0.0f;
  float v = 0.0f;
  // The effect's own value wins; the stored one serves only parameters the effect says it does not
  // have.
  if (m_source->LinkGetParam(n, &v))
    return v;
  return m_stored[n];
}

void EffectParamAdapter::SetParamByName(const char* key, float value) {
  const int n = KeyNumber(key);
  if (n < 0)
    return;
  // Stored before forwarding and whatever the effect answers, so a value it refuses can still be
  // read back through the adapter.
  m_stored[n] = value;
  if (m_source)
    m_source->LinkSetParam(n, value);
}

float EffectParamAdapter::GetParamById(int id) {
  if (!m_source)
    return 0.0f;
  // These ids lie outside m_stored, so they are answered from the link's bypass state and never
  // reach the lookup below.
  if (IsBypassId(id))
    return m_source->LinkIsBypassed() ? 1.0f : 0.0f;
  float v = 0.0f;
  if (m_source->LinkGetParam(id, &v))
    return v;
  return id >= 0 && id < 32 ? m_stored[id] : 0.0f;
}

void EffectParamAdapter::SetParamById(int id, float value) {
  // Ids outside 0..31 are not kept here but still go on to the effect.
  if (id >= 0 && id < 32)
    m_stored[id] = value;
  if (m_source)
    m_source->LinkSetParam(id, value);
}

// ---- core ----

MBFXCore::MBFXCore() = default;

MBFXCore::~MBFXCore() { Release(); }

// Releases what an earlier Init built, so a core can be initialised again. The source link is
// cleared with it and has to be attached anew.
void MBFXCore::Init(int kindValue, int channelsValue, int monoValue, int fftLength) {
  Release();
  kind = kindValue;
  channelCount = channelsValue;
  mono = monoValue;
  settings = MultibandSettings{};
  channels = MultibandChannelTable{};
  lookAhead = MultibandLookAhead{};
  if (kind == kMultibandDynamics) {
    dynamics = new MultibandDynamicsGroup;
    // Plain new leaves the struct's pointers undefined; zeroing makes them null, which both the
    // allocation and the release of the buffers depend on.
    std::memset(dynamics, 0, sizeof *dynamics);
  }
  if (kind == kMultibandRoom || kind == kMultibandHeadphone) convolution = new ConvolutionState;
  adapter = new EffectParamAdapter(this);
  InitDisplayDefaults(this);
  InitSpectralDefaults(this, fftLength);
  InitNoiseDefaults(this);
  InitStreamDefaults(this);
  if (convolution) {
    InitConvolutionDefaults(this);
    // The first block derives the lengths and sizes the buffers.
    convolution->restart = 1;
  }
  // Start values: a first block restarts the dynamics.
  settings.dynamicsRestart = 1;
}

void MBFXCore::Release() {
  // The buffers hang off the dynamics group and are reached through core->dynamics, so they go
  // before the group is deleted. Every pointer is nulled afterwards, which makes a repeated
  // Release harmless.
  if (dynamics) {
    ReleaseDynamicsBuffers(this);
    delete dynamics;
    dynamics = nullptr;
  }
  if (convolution) {
    ReleaseConvolutionBuffers(this, 1);
    FreeImpulseScratch();
    delete convolution;
    convolution = nullptr;
  }
  delete adapter;
  adapter = nullptr;
  // The link is only borrowed: it is forgotten, not deleted.
  source = nullptr;
}

bool MBFXCore::GatherChannels(float** floatOut, int16_t** shortOut, int count, int floatFlag, void* interleaved,
                              void* const* channelSet, int setCount) {
  if (!floatOut || !shortOut || count != channelCount)
    return false;
  // A set shorter than count yields null for the remaining channels, which the final check turns
  // into false. The lists may already be partly written by then.
  if (channelSet) {
    for (int c = 0; c < count; ++c) {
      void* p = c < setCount ? channelSet[c] : nullptr;
      if (floatFlag)
        floatOut[c] = static_cast<float*>(p);
      else
        shortOut[c] = static_cast<int16_t*>(p);
    }
  } else if (floatFlag) {
    // An interleaved buffer fills only entry 0, since it counts as one channel however many
    // samples a frame has.
    floatOut[0] = static_cast<float*>(interleaved);
  } else {
    shortOut[0] = static_cast<int16_t*>(interleaved);
  }
  for (int c = 0; c < count; ++c)
    if (!(floatFlag ? static_cast<void*>(floatOut[c]) : static_cast<void*>(shortOut[c])))
      return false;
  return true;
}

// ---- defaults ----

void InitDisplayDefaults(MBFXCore* core) {
  MultibandSettings& s = core->settings;
  // Only part of the settings is written here; Init has zeroed the whole record beforehand.
  s.restartRequested = 1;
  s.framesRunning = 0;
  s.dynamicsRestart = 1;
  std::fill(std::begin(s.displaySwitches), std::end(s.displaySwitches), uint8_t(1));
  s.displayOn = 0;
  std::fill(std::begin(s.counters), std::end(s.counters), 0);
}

void InitSpectralDefaults(MBFXCore* core, int fftLength) {
  core->settings.fftLength = fftLength;
  core->settings.frameMode = 3;
  core->settings.displayLength = fftLength;
  core->settings.displayFactor = 1.0f;
}

void InitNoiseDefaults(MBFXCore* core) { core->settings.noiseMarker = -1000.0f; }

void InitStreamDefaults(MBFXCore*) {}

// ---- dynamics buffers ----

void AllocDynamicsBuffers(MBFXCore* core) {
  MultibandDynamicsGroup* d = core ? core->dynamics : nullptr;
  if (!d)
    return;
  // Samples per frame: without the mono flag each channel buffer holds two interleaved samples per
  // frame.
  const int spc = core->mono ? 1 : 2;
  // The rings hold the largest look-ahead the buffers allow besides a
  // block, so that a new look-ahead up to that bound needs no new rings.
  d->ringLength = spc * (std::max(core->lookAhead.ringFrames, core->lookAhead.lookAhead) +
                         std::max(core->lookAhead.maximumBlock, 1));
  // Positions wrap at ringLength, and the allocation has four floats beyond it. With 12000 ring
  // frames, a maximum block of 4102 and two samples per frame, that is 2 * 16102 = 32204,
  // allocated as 32208.
  d->ringAllocLength = d->ringLength + 4;
  d->workLength[0] = core->channels.outputLength[0];
  d->workLength[1] = core->channels.outputLength[1];
  const int n = std::min(core->channelCount, kMultibandMaxChannels);
  for (int c = 0; c < n; ++c) {
    // Existing buffers are kept at their old size although the recorded lengths have just changed,
    // so a caller that changes sizes must release first.
    for (int k = 0; k < 2; ++k)
      if (!d->work[c][k])
        d->work[c][k] = NewFloats(d->workLength[k]);
    if (!d->rings[c].base)
      d->rings[c].base = NewFloats(d->ringAllocLength);
    if (!d->limiterDelay[c])
      d->limiterDelay[c] = NewFloats(256);
    ResetChannelRing(d->rings, c);
  }
  for (float*& p : d->shared)
    if (!p)
      p = NewFloats(1024);
}

void ReleaseDynamicsBuffers(MBFXCore* core) {
  MultibandDynamicsGroup* d = core ? core->dynamics : nullptr;
  if (!d)
    return;
  // Goes over the full table rather than channelCount, so buffers are freed even if the count has
  // changed since they were allocated.
  for (int c = 0; c < kMultibandMaxChannels; ++c) {
    FreeFloats(d->work[c][0]);
    FreeFloats(d->work[c][1]);
    FreeFloats(d->rings[c].base);
    FreeFloats(d->limiterDelay[c]);
    ResetChannelRing(d->rings, c);
  }
  for (float*& p : d->shared)
    FreeFloats(p);
}

// ---- input ----

void ReadEffectInput(MBFXCore* core, IMultibandEffectLink* source, int frames, int floatFlag, int resetFlag) {
  if (!core || !source || !core->dynamics || frames <= 0)
    return;
  const int samples = frames * (core->mono ? 1 : 2);
  // Bytes per channel buffer: 512 stereo float frames are 1024 samples, or 4096 bytes. The work
  // buffers must be long enough for the samples; their length is not checked here.
  const int bytes = samples * (floatFlag ? 4 : 2);
  void* in[kMultibandMaxChannels] = {};
  const int got = source->LinkPullInput(bytes, resetFlag != 0, in, kMultibandMaxChannels);
  const int n = std::min(core->channelCount, kMultibandMaxChannels);
  for (int c = 0; c < n; ++c) {
    float* dst = core->dynamics->work[c][0];
    if (!dst)
      continue;
    // If the link delivers a different number of channels than the core has, every channel gets
    // silence, not just the missing ones.
    const void* src = got == core->channelCount ? in[c] : nullptr;
    if (!src) {
      // No input there: the ring gets silence, not the last block again.
      std::fill(dst, dst + samples, 0.0f);
    } else if (floatFlag) {
      // Floats are brought to the 16-bit range, so 0.5 and the integer 16384 both become 16384.0.
      const float* f = static_cast<const float*>(src);
      for (int i = 0; i < samples; ++i)
        dst[i] = f[i] * 32768.0f;
    } else {
      const int16_t* s = static_cast<const int16_t*>(src);
      for (int i = 0; i < samples; ++i)
        dst[i] = s[i];
    }
  }
}

// ---- small routines ----

void MakeWindow(float* values, int n, int, int) {
  // Divides by n, not n - 1, so the window repeats seamlessly: n = 4 gives 0, 0.5, 1, 0.5. The
  // last two arguments have no effect.
  if (!values || n <= 0)
    return;
  for (int i = 0; i < n; ++i)
    values[i] = 0.5f * (1.0f - std::cos(2.0f * 3.14159265358979f * float(i) / float(n)));
}

float MeanGainDb(const float (*table)[5]) {
  if (!table)
    return 0.0f;
  return MeanLevelChange(table);
}

// ---- the dynamics object ----

bool MBFXObject::CreateForDynamics() {
  // An existing core is kept as it is. The channel count and layout set here are provisional,
  // because ProcessDynamics replaces them when a block arrives in another layout.
  if (m_core)
    return true;
  m_core = new MBFXCore;
  m_core->Init(kMultibandDynamics, 1, 0, 2048);
  return true;
}

void MBFXObject::AttachDynamics(IMultibandEffectLink* effect) {
  if (!m_core || !effect)
    return;
  // Core and adapter each hold the link and must point to the same effect. Neither owns it, so the
  // effect has to outlive its use here.
  m_core->source = effect;
  m_core->adapter->SetSource(effect);
}

void MBFXObject::StartDynamics() {
  if (!m_core)
    return;
  // Only marks the restart; the next ProcessDynamics carries it out. The buffers are given up in
  // the meantime unless the look-ahead ring is to be held.
  m_core->settings.dynamicsRestart = 1;
  if (!m_core->settings.holdsLookAheadRing)
    ReleaseDynamicsBuffers(m_core);
}

void MBFXObject::ResetDynamicsBuffers() {
  // ProcessDynamics notices the null buffers and restarts, so no flag is needed here.
  if (m_core)
    ReleaseDynamicsBuffers(m_core);
}

int MBFXObject::DynamicsParamsChanged() {
  if (!m_core)
    return 0;
  // Returns 1 whenever a core exists, whether or not a value differed.
  TransferDynamicsParams(m_core);
  return 1;
}

void MBFXObject::RequestLookAheadUpdate() {
  // Deferred to the next block, where ProcessDynamics decides between taking the new length into
  // the existing rings and a full restart.
  if (m_core)
    m_core->settings.lookAheadUpdate = 1;
}

// Derives the buffer lengths and then allocates. Existing buffers have to be released beforehand,
// as they would otherwise keep their old size.
void MBFXObject::SizeLookAhead() {
  if (!m_core)
    return;
  MultibandLookAhead& la = m_core->lookAhead;
  int look = 12000, ring = 12000;
  if (m_core->source)
    m_core->source->LinkLookAheadLengths(&look, &ring);
  la.lookAhead = look;
  la.blockSamples = 2 * GetEngineBlockSize();
  la.fixedA = 4102;
  la.fixedB = 4106;
  // At least 4102, so with small engine blocks the output lengths are 44198 and 44202 and the
  // input lengths 42198 and 42202.
  la.maximumBlock = std::max(la.blockSamples, 4102);
  la.ringFrames = 12000;
  MultibandChannelTable& t = m_core->channels;
  t.outputLength[0] = la.maximumBlock + 40096;
  t.outputLength[1] = t.outputLength[0] + 4;
  t.inputLength[0] = la.maximumBlock + 38096;
  t.inputLength[1] = t.inputLength[0] + 4;
  t.lookAhead = look;
  AllocDynamicsBuffers(m_core);
}

int MBFXObject::ProcessDynamics(void* buffer, int bytes, IMultibandEffectLink* effect, int, int flags,
                                void* const* channelSet, int setCount) {
  if (!m_core || !m_core->dynamics)
    return 1;
  MBFXCore& core = *m_core;
  const int count = channelSet ? setCount : (buffer ? 1 : 0);
  if (effect) {
    // Runs before the core's flags are read, so a restart or look-ahead request raised during this
    // call already counts for this block.
    effect->LinkApplyPendingChanges();
    if (effect != core.source)
      AttachDynamics(effect);
  }
  bool lookAheadChanged = false;
  // Skipped when a restart is pending, since SizeLookAhead then asks for the lengths itself.
  if (core.settings.lookAheadUpdate && !core.settings.dynamicsRestart && core.source) {
    // inputLength[1] is maximumBlock + 38100, so this comes to (38100 - 14100) / 2 = 12000 frames
    // whatever the block size. A ring of up to 12000 fits the present buffers; a longer one forces
    // a restart.
    const int capacity = (core.channels.inputLength[1] - core.lookAhead.maximumBlock - 14100) / 2;
    int look = 0, ring = 0;
    core.source->LinkLookAheadLengths(&look, &ring);
    if (capacity < ring) {
      core.settings.dynamicsRestart = 1;
    } else {
      core.lookAhead.lookAhead = look;
      core.channels.lookAhead = look;
      lookAheadChanged = true;
    }
  }
  const int mono = (flags & 2) ? 0 : 1;
  // A changed layout invalidates the buffer sizes and the gathered pointers, so both are dropped
  // before the new count and mono flag are stored.
  if (count != core.channelCount || mono != core.mono) {
    ReleaseDynamicsBuffers(&core);
    std::memset(core.channels.floatOut, 0, sizeof core.channels.floatOut);
    std::memset(core.channels.shortOut, 0, sizeof core.channels.shortOut);
    core.channelCount = count;
    core.mono = mono;
    core.settings.dynamicsRestart = 1;
  }
  const int floatFlag = flags & 1;
  // 4096 bytes of stereo floats become 2048 per side, then 512 frames.
  int frames = bytes;
  if (!mono)
    frames /= 2;
  frames /= floatFlag ? 4 : 2;
  // A block longer than the buffers were sized for sizes them again.
  const int spc = mono ? 1 : 2;
  if (frames * spc > core.lookAhead.maximumBlock && !core.settings.dynamicsRestart)
    core.settings.dynamicsRestart = 1;
  // Nothing can be processed, but a pending restart stays set and is carried out with the next
  // usable block.
  if (count <= 0 || count > kMultibandMaxChannels || frames <= 0) {
    core.settings.lookAheadUpdate = 0;
    return 1;
  }
  // Buffers released by a play stop are sized anew before the next block
  // runs, instead of the block passing unprocessed.
  if (!core.dynamics->work[0][0] || !core.dynamics->rings[0].base)
    core.settings.dynamicsRestart = 1;
  // Remembered here because RunDynamicsBlock also has to know of the restart; a changed look-ahead
  // is passed to it the same way.
  const bool restart = core.settings.dynamicsRestart != 0;
  if (restart) {
    std::memset(core.channels.floatOut, 0, sizeof core.channels.floatOut);
    std::memset(core.channels.shortOut, 0, sizeof core.channels.shortOut);
    ReleaseDynamicsBuffers(&core);
    SizeLookAhead();
    // SizeLookAhead sizes for the engine's block. A longer one needs a second round, and the
    // release must come first or the shorter buffers would be kept.
    if (frames * spc > core.lookAhead.maximumBlock) {
      ReleaseDynamicsBuffers(&core);
      core.lookAhead.maximumBlock = frames * spc;
      core.channels.outputLength[0] = core.lookAhead.maximumBlock + 40096;
      core.channels.outputLength[1] = core.channels.outputLength[0] + 4;
      core.channels.inputLength[0] = core.lookAhead.maximumBlock + 38096;
      core.channels.inputLength[1] = core.channels.inputLength[0] + 4;
      AllocDynamicsBuffers(&core);
    }
    TransferDynamicsParams(&core);
    ResetDynamics(&core.dynamics->state);
  }
  // The gathered pointers are the caller's own buffers, so the output replaces the input in place.
  // If a channel has no pointer, the block is left as it was.
  if (core.GatherChannels(core.channels.floatOut, core.channels.shortOut, count, floatFlag, buffer, channelSet,
                          setCount))
    RunDynamicsBlock(&core, floatFlag, (restart || lookAheadChanged) ? 1 : 0, frames);
  core.settings.dynamicsRestart = 0;
  core.settings.lookAheadUpdate = 0;
  return 1;
}

void MBFXObject::DestroyForDynamics() {
  if (!m_core)
    return;
  // Release and the core's destructor repeat this cleanup but find only null pointers. Nulling
  // m_core lets the destructor of this object call the method again without effect.
  ReleaseDynamicsBuffers(m_core);
  m_core->Release();
  delete m_core;
  m_core = nullptr;
}
