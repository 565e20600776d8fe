#include "effects/BrillianceEnhancer.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "dsp/Brilliance.h"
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
  m_engine.reset();
  m_primed = false;
  return 0;
}
int CBrillianceEnhancer::OnLocalPlayStart() { return OnGlobalPlayStart(); }
int CBrillianceEnhancer::OnGlobalPlayStop() {
  m_engine.reset();
  m_primed = false;
  return 0;
}
int CBrillianceEnhancer::OnLocalPlayStop() { return OnGlobalPlayStop(); }

int CBrillianceEnhancer::OnParamChanged(int) { return m_engine ? 1 : 0; }

void CBrillianceEnhancer::ReadSettings(BrillianceSettings& settings) {
  settings.lowestFrequency = GetParamValueById(kMinFreq);
  settings.threshold = GetParamValueById(kThreshold);
  settings.strength = GetParamValueById(kStrength);
  settings.bypass = static_cast<int>(GetParamValueById(kBypassEnhance));
  settings.coherentPhase = static_cast<int>(GetParamValueById(kOriginalPhase));
  settings.enhancedOnly = static_cast<int>(GetParamValueById(kEnhancedOnly));
}

SpectralFrameEngine* CBrillianceEnhancer::Engine(int channels) {
  const int mode = static_cast<int>(GetParamValueById(kModeFftFilter) + 0.5f);
  const int resolution = static_cast<int>(GetParamValueById(kInternResolution) + 0.5f);
  if (!m_engine || m_engineMode != mode || m_engineResolution != resolution || m_engine->channels != channels) {
    // A new geometry changes the latency: the stream starts over.
    auto engine = std::make_unique<SpectralFrameEngine>();
    if (!PrepareSpectralEngine(*engine, mode, resolution, channels, GetOwnLatency())) return nullptr;
    m_engine = std::move(engine);
    m_engineMode = mode;
    m_engineResolution = resolution;
  }
  return m_engine.get();
}

int CBrillianceEnhancer::Run(void* buffer, int bytes) {
  int channels = 0, width = 0;
  GetInfo(2, &channels);
  GetInfo(3, &width);
  if (width != 1 && width != kFloatFormat) return -2;
  if (channels != 1 && channels != 2) channels = 2;
  SpectralFrameEngine* engine = Engine(channels);
  if (engine == nullptr) return -4;
  BrillianceSettings settings;
  ReadSettings(settings);
  if (width == kFloatFormat) {
    // The engine works at 16-bit scale.
    auto* samples = static_cast<float*>(buffer);
    const int count = bytes / 4;
    for (int i = 0; i < count; ++i) samples[i] *= 32767.0f;
    ProcessSpectralBlock(*engine, samples, count / channels, settings);
    for (int i = 0; i < count; ++i) samples[i] /= 32767.0f;
  } else {
    auto* samples = static_cast<int16_t*>(buffer);
    const int count = bytes / 2;
    std::vector<float> work(samples, samples + count);
    ProcessSpectralBlock(*engine, work.data(), count / channels, settings);
    for (int i = 0; i < count; ++i)
      samples[i] = static_cast<int16_t>(std::lround(std::fmax(-32768.0f, std::fmin(32767.0f, work[i]))));
  }
  return 0;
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
  // engine, itself that latency late, takes the input from its newest end.
  // The first block after a start takes everything held, so that the
  // stream's start passes through the frames too.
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
    if (Run(work.data(), all) != 0) return -2;
    std::memcpy(buffer, work.data() + (all - bytes), static_cast<size_t>(bytes));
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
