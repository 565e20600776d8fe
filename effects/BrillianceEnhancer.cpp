#include "effects/BrillianceEnhancer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "dsp/Brilliance.h"
#include "dsp/Engine.h"
#include "dsp/SpectralFrames.h"
#include "effects/EffectBlockBuffer.h"

namespace {

struct BrilliancePreset {
  const wchar_t* name;
  float values[5];  // minfreq, threshold, strength, modefftfilter, originalphaseflag
};

const BrilliancePreset kPresets[] = {
    {L"Reset", {8500, 15, 0, 4, 0}},
    {L"Refresh MPEGSs (128 k) Pop", {8500, 15, 8, 4, 0}},
    {L"Refresh MPEGSs (128 k) Songs/ Instrumental", {8500, 15, 7, 4, 1}},
    {L"Refresh MPEGSs (128 K) Pop High Quality", {8500, 15, 9, 8, 0}},
    {L"Refresh MPEGSs (128 K) Songs/ Instrumental HQ", {8500, 15, 8, 8, 1}},
    {L"Refresh Tape Recordings", {8500, 15, 6, 8, 1}},
    {L"Excite Techno Songs", {8500, 15, 9, 4, 0}},
};
const int kPresetIds[5] = {CBrillianceEnhancer::kMinFreq, CBrillianceEnhancer::kThreshold,
                           CBrillianceEnhancer::kStrength, CBrillianceEnhancer::kModeFftFilter,
                           CBrillianceEnhancer::kOriginalPhase};
// A preset value that stands for the parameter's current value.
constexpr double kCurrentValue = 4294967296.0;

constexpr int kFloatFormat = 2;

}  // namespace

CBrillianceEnhancer::CBrillianceEnhancer() : CAudioEffect(kSwitchOff, 5) {
  SetInfo(1, 44100);
  AddParameter(kMinFreq, L"minfreq", 0, 16000, 8500, 0);
  AddParameter(kThreshold, L"threshold", 0, 30, 15, 0);
  AddParameter(kStrength, L"strength", 0, 10, 0, 0);
  AddParameter(kModeFftFilter, L"modefftfilter", 1, 10, 4, 0);
  AddParameter(kInternResolution, L"internsolution", 1, 3, 1, 0);
  AddParameter(kHisto, L"histo", 1, 2, 1, 0);
  AddParameter(kScaleX, L"scalex", 1, 2, 1, 0);
  AddParameter(kScaleY, L"scaley", 1, 2, 2, 0);
  AddParameter(kBypassEnhance, L"bypenhanceflag", 0, 1, 0, 0);
  AddParameter(kEnhancedOnly, L"enhancedonlyflag", 0, 1, 0, 0);
  AddParameter(kOriginalPhase, L"originalphaseflag", 0, 1, 1, 0);
  AddParameter(kCorrecture, L"correctureflag", 0, 1, 0, 0);
  AddFloatBuffer(kAnalyseBuffer, L"buffer_analyse_temp", 2048, nullptr, 1);
  AddFloatBuffer(kDrawBuffer, L"buffer_draw_temp", 2048, nullptr, 1);
  for (const BrilliancePreset& preset : kPresets) {
    float values[5];
    for (int i = 0; i < 5; ++i)
      values[i] = preset.values[i] == kCurrentValue ? GetParamValueById(kPresetIds[i]) : preset.values[i];
    AddPreset(preset.name, values, kPresetIds, 5);
  }
  Reset();
}

// The frame engine with its stream and the queue it pulls from. The queue
// starts at the input frame that the next output frame shows; the engine
// reads ahead of it by its own delay and its ring's fill.
struct BrillianceFrames : ISpectralInput {
  SpectralFrameEngine engine;
  SpectralStream stream;
  int n = 2048;       // as the core is built
  int frameMode = 3;
  int w = 0;
  int floatSamples = -1;
  bool restart = true;
  std::vector<uint8_t> queue;
  size_t readAt = 0;  // bytes of the queue the engine has pulled

  const void* PullSpectralInput(int bytes, bool) override {
    if (bytes <= 0 || readAt + static_cast<size_t>(bytes) > queue.size()) return nullptr;
    const void* p = queue.data() + readAt;
    readAt += static_cast<size_t>(bytes);
    return p;
  }
  void Forget() {
    queue.clear();
    readAt = 0;
    restart = true;
  }
};

CBrillianceEnhancer::~CBrillianceEnhancer() = default;

int CBrillianceEnhancer::LatencyOfMode(float mode) {
  const int m = static_cast<int>(mode + 0.5f);
  return m == 4 ? 3051 : m == 8 ? 12026 : 0;
}

bool CBrillianceEnhancer::IsAudible(int) {
  return GetParamValueById(kStrength) > 0.0001f || (m_options & 0x4000) != 0;
}

int CBrillianceEnhancer::GetOwnLatency() { return LatencyOfMode(GetParamValueById(kModeFftFilter)); }

int CBrillianceEnhancer::OnGlobalPlayStart() {
  // A new stream: the frames, phases and the analysis start from nothing.
  if (m_frames) {
    m_frames->Forget();
    if (void* analysis = GetBufferData(kAnalyseBuffer, 2048)) std::memset(analysis, 0, 2048 * sizeof(float));
  }
  m_primed = false;
  return 0;
}
int CBrillianceEnhancer::OnLocalPlayStart() { return OnGlobalPlayStart(); }
int CBrillianceEnhancer::OnGlobalPlayStop() {
  if (m_frames) {
    ReleaseSpectralBuffers(m_frames->engine);
    m_frames->Forget();
  }
  m_primed = false;
  return 0;
}
int CBrillianceEnhancer::OnLocalPlayStop() { return OnGlobalPlayStop(); }

int CBrillianceEnhancer::OnParamChanged(int) { return m_frames ? 1 : 0; }

void CBrillianceEnhancer::ReadSettings(BrillianceSettings& settings) {
  settings.lowestFrequency = GetParamValueById(kMinFreq);
  settings.threshold = GetParamValueById(kThreshold);
  settings.strength = GetParamValueById(kStrength);
  settings.bypass = static_cast<int>(GetParamValueById(kBypassEnhance));
  settings.coherentPhase = static_cast<int>(GetParamValueById(kOriginalPhase));
  settings.enhancedOnly = static_cast<int>(GetParamValueById(kEnhancedOnly));
}

int CBrillianceEnhancer::Run(void* buffer, int bytes, int extraBytes) {
  int channels = 0, width = 0;
  GetInfo(2, &channels);
  GetInfo(3, &width);
  if (width != 1 && width != kFloatFormat) return -2;
  if (channels != 1 && channels != 2) channels = 2;
  if (!m_frames) m_frames = std::make_unique<BrillianceFrames>();
  BrillianceFrames& f = *m_frames;
  const int w = channels;
  const int isFloat = width == kFloatFormat ? 1 : 0;
  const int frameBytes = w * (isFloat ? 4 : 2);
  const int frames = bytes / frameBytes;
  if (frames <= 0) return 0;
  if (f.w != w || f.floatSamples != isFloat) {
    f.w = w;
    f.floatSamples = isFloat;
    f.Forget();
  }
  BrillianceSettings settings;
  ReadSettings(settings);
  int mode = f.frameMode;
  if (SetFrameModeFromParam(static_cast<int>(GetParamValueById(kModeFftFilter) + 0.5f), &mode)) f.restart = true;
  int n = 512;
  SetFftLengthFromParam(static_cast<int>(GetParamValueById(kInternResolution) + 0.5f), &n);
  // A new FFT length restarts with a pre-roll too, so that the stream
  // keeps its alignment.
  if (n != f.n) f.restart = true;
  // The output ring holds the engine's largest fill beside a block.
  const int ringLength = SpectralRingLength(w, std::max(GetEngineBlockSize(), frames));
  if (f.stream.ringLength < ringLength) {
    f.stream.ringLength = ringLength;
    f.stream.ring.assign(static_cast<size_t>(ringLength), 0.0f);
    f.restart = true;
  }
  f.stream.floatSamples = isFloat;
  const auto* in = static_cast<const uint8_t*>(buffer);
  f.queue.insert(f.queue.end(), in, in + extraBytes + frames * frameBytes);
  if (f.restart) {
    f.n = n;
    f.frameMode = mode;
    SpectralGeometry g;
    if (!SpectralGeometryOf(mode, n, 0, &g)) return -2;
    const int preRoll = GetPreRollLength(mode, n);
    // The queue holds the latency ahead of the block put out. Where the
    // engine reads further ahead than that (its delay and its ring's
    // fill), the stream is delayed by the difference.
    const int latency = GetOwnLatency();
    const int needed = preRoll + 2000 / w + 3 * g.hopIn;
    const int lead = latency + std::max(0, needed - latency);
    const int held = static_cast<int>(f.queue.size()) / frameBytes - frames;
    if (held < lead)
      f.queue.insert(f.queue.begin(), static_cast<size_t>(lead - held) * static_cast<size_t>(frameBytes), 0);
    else
      f.queue.erase(f.queue.begin(), f.queue.begin() + static_cast<ptrdiff_t>(held - lead) * frameBytes);
    f.readAt = 0;
    // The pre-roll: the engine's own delay, its output dropped.
    f.stream.blockSamples = w * preRoll;
    f.stream.floatOut = nullptr;
    f.stream.shortOut = nullptr;
    ProcessSpectralBlock(f.engine, f.stream, n, mode, 1, w, &f, &settings);
    f.restart = false;
  }
  f.stream.blockSamples = w * frames;
  f.stream.floatOut = isFloat ? static_cast<float*>(buffer) : nullptr;
  f.stream.shortOut = isFloat ? nullptr : static_cast<int16_t*>(buffer);
  const int done = ProcessSpectralBlock(f.engine, f.stream, n, mode, 0, w, &f, &settings);
  // The block's input frames have been put out: the queue moves on.
  const size_t used = std::min(f.queue.size(), static_cast<size_t>(frames) * static_cast<size_t>(frameBytes));
  f.queue.erase(f.queue.begin(), f.queue.begin() + static_cast<ptrdiff_t>(used));
  f.readAt = f.readAt > used ? f.readAt - used : 0;
  return done == 1 ? 0 : -2;
}

int CBrillianceEnhancer::DoCalc(void* buffer, int bytes, AudioChannelSet*) {
  if (buffer == nullptr || bytes == 0) return -3;
  return Run(buffer, bytes) == 0 ? 0 : -2;
}

int CBrillianceEnhancer::ProcessBlock(void* buffer, int bytes, const EffectRateRecord& rate,
                                      AudioChannelSet* channels) {
  const int checked = CheckBlockArgs(buffer, bytes, channels);
  if (checked < 0) return checked;
  if (channels != nullptr || GetBlockBuffer() == nullptr) return CAudioEffect::ProcessBlock(buffer, bytes, rate, channels);
  // The block buffer holds the latency ahead of the block put out: the
  // first block after a start hands everything held to the engine's queue
  // (so that the stream's start passes through the frames too), later
  // blocks the newest block.
  EffectBlockBuffer* held = GetBlockBuffer();
  if (!m_primed) {
    held->ResetRead();
    const int all = held->Available();
    if (all < bytes) {
      std::memset(buffer, 0, static_cast<size_t>(bytes));
      return -2;
    }
    std::vector<uint8_t> work(static_cast<size_t>(all));
    std::memcpy(work.data(), held->Read(all), work.size());
    if (Run(work.data(), bytes, all - bytes) != 0) return -2;
    std::memcpy(buffer, work.data(), static_cast<size_t>(bytes));
    m_primed = true;
    return 0;
  }
  void* source = PullBlock(bytes, false, nullptr);
  if (source == nullptr) {
    std::memset(buffer, 0, static_cast<size_t>(bytes));
    return -2;
  }
  std::memcpy(buffer, source, static_cast<size_t>(bytes));
  return Run(buffer, bytes) == 0 ? 0 : -2;
}
