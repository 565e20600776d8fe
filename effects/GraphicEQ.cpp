/*
 * Runs audio through a cascade of ten equaliser sections whose gains come from the effect's
 * parameters. A parameter change recomputes band gains and redesigns the sections concerned, and
 * DoCalc filters each block with them. Both hold m_section, so a block never runs on half-written
 * coefficients.
 */
#include "effects/GraphicEQ.h"

#include <cstdio>
#include <cstring>

#include "effects/EqBandDesign.h"

namespace {

// Indexed by band, and the band number is also its parameter id, so the order must match the
// preset values.
constexpr float kBandFrequencies[CGraphicEQ::kBands] = {60, 170, 310, 600, 800, 1000, 3000, 6000, 12000, 16000};

struct EqPreset {
  const wchar_t* name;
  // Ten band gains in dB, then the scale, in parameter id order.
  float values[11];
};

const EqPreset kPresets[] = {
    {L"None", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
    {L"Pop", {0, 2, 1.5f, 1, 0.5f, 0, 1, 2.1f, 2.3f, 3, 1}},
    {L"Rock", {0, 2, 2, 1, 1, 1, 0, 2, 3, 3.5f, 1}},
    {L"Dance and Electronic", {3, 2, 0, -1, -1, -1, 1, 3, 5, 5, 1}},
    {L"Jazz", {0, 2, 2.5f, 2, 2, 1, 1.5f, 2, 4, 5, 1}},
    {L"Klassik", {5, 2.5f, 1.5f, 0, 0, 0, 1, 2, 3, 4, 1}},
    {L"R and B", {3, 2, 1, 0, -0.5f, -1, 1, 3, 4, 5, 1}},
    {L"Hiphop", {3, 2, 1, 0, 2, 2, 0, 3, 4, 5, 1}},
    {L"Alternative", {3, 2, 1.5f, 1, 1, 0.5f, 1, 2, 3, 3.5f, 1}},
    {L"Metal", {2, 0, 0, 0, 0, 0, 2, 2.5f, 3, 3.5f, 1}},
    {L"World Music", {2, 0, 1, 1.8f, 2, 2, 2.2f, 3, 4, 4, 1}},
    {L"Comedian", {-8, 1, 2, 2, 2, 1, -2, 0, -8, -10, 1}},
    {L"Folk", {3, 1.5f, 0, 0, 0, 0, 0, 1.2f, 2, 3, 1}},
};

constexpr int kScaleId = 10;

}  // namespace

CGraphicEQ::CGraphicEQ() : CAudioEffect(kSwitchOff, 3) {
  InitializeCriticalSection(&m_section);
  m_presetTolerance = 0.1f;
  // The design step writes coefficients only, so the filter histories must start at zero here.
  std::memset(m_sections, 0, sizeof m_sections);
  for (int i = 0; i < kBands; ++i) {
    // The first band is a low shelf, the last a high shelf and those between are peaks.
    m_bands[i] = {0.0f, kBandFrequencies[i], 1.0f, i == 0 ? 1 : (i == kBands - 1 ? 2 : 0)};
    wchar_t name[32];
    std::swprintf(name, 32, L"eq band %d", i);
    AddParameter(i, name, -12.5f, 12.5f, 0.0f, 0);
  }
  AddParameter(kScaleId, L"dbScale", 0.4f, 1.6f, 1.0f, 0);
  Design(0, kBands);
  float minimum, maximum, defaultValue;
  if (GetParamRangeById(0, &minimum, &maximum, &defaultValue))
    for (const EqPreset& p : kPresets)
      AddPresetAllParams(p.name, p.values, 11);
  Reset();
}

CGraphicEQ::~CGraphicEQ() { DeleteCriticalSection(&m_section); }

void CGraphicEQ::Design(int first, int count) {
  ComputeBandFilters(m_bands + first, m_sections + first, count);
  for (int i = first; i < first + count; ++i)
    ++m_designs[i];
}

bool CGraphicEQ::IsActive() {
  if (TestSwitchBits(kSwitchBypass | kSwitchOff))
    return false;
  // With all gains at 0 the equaliser reports itself inactive even when switched on.
  return AnyBandActive(m_bands, kBands);
}

int CGraphicEQ::OnLocalPlayStart() {
  ResetEqStates(m_sections, kBands, 3);
  return 0;
}

// An id of -1 stands for all parameters. The scale multiplies each band's gain, so changing it
// redesigns all ten, while a band change redesigns one. A slider at 5 dB with scale 0.4 gives 2
// dB; the extreme is 12.5 x 1.6 = 20 dB.
int CGraphicEQ::OnParamChanged(int id) {
  EnterCriticalSection(&m_section);
  const float scale = CAudioEffect::GetParamValueById(kScaleId);
  if (id == -1 || id == kScaleId) {
    for (int i = 0; i < kBands; ++i)
      m_bands[i].gain = CAudioEffect::GetParamValueById(i) * scale;
    Design(0, kBands);
  } else if (id >= 0 && id < kBands) {
    m_bands[id].gain = CAudioEffect::GetParamValueById(id) * scale;
    Design(id, 1);
  }
  LeaveCriticalSection(&m_section);
  return 1;
}

int CGraphicEQ::DoCalc(void* buffer, int bytes, AudioChannelSet* channels) {
  const int check = CheckBlockArgs(buffer, bytes, channels);
  if (check < 0)
    return check;
  EnterCriticalSection(&m_section);
  int width = 1;
  GetInfo(3, &width);
  // Samples are stereo: a float frame takes 8 bytes and a 16-bit frame 4, so 4096 bytes are 512 or
  // 1024 frames.
  if (width == 2)
    RunEqCascadeFloat(m_sections, m_bands, kBands, static_cast<float*>(buffer), bytes / 8, 2, 2);
  else
    RunEqCascade16(m_sections, m_bands, kBands, static_cast<int16_t*>(buffer), bytes / 4, 2);
  LeaveCriticalSection(&m_section);
  return 0;
}
