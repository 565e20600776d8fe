/*
 * Turns the sound now playing into waveforms, band levels, a beat signal and a palette choice for
 * the visuals. BeginFrame copies one window of stereo samples from the registered source and
 * clears the done flags. The getters then compute on demand, and those flags keep each step to one
 * run per frame. Band levels come from a Fourier transform of the window, and the beat detection
 * compares short and long running averages of the left channel's levels. Levels, averages,
 * threshold and palette index carry over from frame to frame, so results depend on BeginFrame
 * being called once for each frame.
 */
#include "video/VideoAudioAnalyzer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/ProgramPath.h"
#include "dsp/Fft.h"
#include "visuals/effects/EffPal.h"

namespace {

// Borrowed, not owned: whoever registers a source keeps it alive while a frame may still be using
// it. SetVideoAudioSource hands back the one it replaces.
std::atomic<IVideoAudioSource*> g_source{nullptr};

// Tuning values, by the names the tuning lookup knows them by; the lookup
// always answers the default, so these are the working values.
constexpr int kFadeLength = 100;          // "FadeLänge"
constexpr int kSampleCount = 7;           // "SampleCount"
// Caps the sample count of a running average. At a cap of 4 a new value weighs 1/5, at 100 it
// weighs 1/101, so the short average follows the music quickly and the long one slowly.
constexpr int kBeatDetectShort = 4;       // "BeatDetect_Short" (2 for the last band)
constexpr int kBeatDetectShortLast = 2;
constexpr int kBeatDetectLong = 100;      // "BeatDetect_Long"
constexpr float kBeatThreshLow = 0.06f;   // "BeatDetect_ThreshLow"
// A level falls by at most a tenth per transform, apart from rounding down: 200, 180, 162.
constexpr float kDamping = 0.9f;          // "Dämpfung"
constexpr float kMaxDb = 40.0f;           // "MaxDb"
constexpr int kFixedPalette = 0;          // "FixedPalette"
constexpr int kLiveInput = 0;             // "VP_LifeInput"

constexpr float kLowestFrequency = 30.0f;
constexpr float kHighestFrequency = 14000.0f;
constexpr float kSampleRate = 44100.0f;
// Counted in frames on which DetectBeat runs, not in milliseconds.
constexpr int kHoldOffAfterBeat = 250;
constexpr float kStartThreshold = 2.0f;

}  // namespace

IVideoAudioSource* SetVideoAudioSource(IVideoAudioSource* source) { return g_source.exchange(source); }
IVideoAudioSource* GetVideoAudioSource() { return g_source.load(); }

CVideoAudioAnalyzer::CVideoAudioAnalyzer(const wchar_t* paletteFolder) {
  for (int i = 0; i < kPalettes; ++i) {
    // The files are numbered from 1, the array from 0. A given folder is joined without a
    // separator, so it must end in one.
    const std::wstring name = L"VidPal" + std::to_wstring(i + 1) + L".bmp";
    if (paletteFolder != nullptr) {
      m_palettes[i] = std::make_unique<CEffPal>(std::wstring(paletteFolder) + name, 1);
    } else {
      m_palettes[i] = std::make_unique<CEffPal>(L"Palette\\" + name, 0);
    }
  }
  AllocWaveBuffers();
  AllocTransformBuffers();
  AllocResampleBuffers();
  InitBands();
  InitBeatBands();
}

void CVideoAudioAnalyzer::AllocWaveBuffers() {
  // Left and right samples alternate, so frame i sits at 2 * i and 2 * i + 1.
  m_block.assign(2 * kWindowFrames, 0);
  for (int c = 0; c < 2; ++c) {
    m_wave16[c].assign(kWindowFrames, 0);
    // 128 is silence in the unsigned 8-bit form.
    m_wave8[c].assign(kWindowFrames, 128);
    m_peakLine[c].assign(kWindowFrames, 0);
  }
}

void CVideoAudioAnalyzer::AllocTransformBuffers() {
  for (int c = 0; c < 2; ++c) m_real[c].assign(kTransformSize, 0.0f);
  m_imag.assign(kTransformSize, 0.0f);
}

void CVideoAudioAnalyzer::AllocResampleBuffers() {
  // Fixed arrays of the object: zero-filled, so a channel asked before its
  // first transform reads silence.
  std::memset(m_levels, 0, sizeof m_levels);
  std::memset(m_resampled, 0, sizeof m_resampled);
  m_resampleGroups = 0;
  m_resampleCount = 0;
}

CVideoAudioAnalyzer::~CVideoAudioAnalyzer() = default;

// Spaces the upper limits evenly on a logarithmic scale in three ranges: a tenth of the bands up
// to 250 Hz, seven tenths up to 2000 Hz and the rest up to 14000 Hz. The limits rise with the band
// number, which ComputeBandLevels relies on.
void CVideoAudioAnalyzer::InitBands() {
  const int low = kBands / 10;
  const int middle = kBands * 7 / 10;
  auto fill = [this](int first, int count, float top, float ratio, float weight) {
    // The count-th root of the range's ratio: five bands from 30 to 250 Hz give about 1.53, so the
    // limits run 250, 164, 107 and so on downwards.
    const float step = std::pow(ratio, 1.0f / static_cast<float>(count));
    float limit = top;
    for (int b = first + count - 1; b >= first; --b) {
      m_limits[b] = limit;
      // The weight multiplies a decibel value that is at most 0, so a weight below 1 lifts a band
      // and one above 1 lowers it: -20 dB becomes -18 with 0.9 and -26 with 1.3.
      m_weights[b] = weight;
      limit /= step;
    }
  };
  fill(0, low, 250.0f, 250.0f / kLowestFrequency, 0.9f);
  fill(low, middle, 2000.0f, 8.0f, 0.8f);
  fill(low + middle, kBands - low - middle, kHighestFrequency, kHighestFrequency / 2000.0f, 1.3f);
}

void CVideoAudioAnalyzer::InitBeatBands() {
  const double x = kBands / 50.0;
  // Each end is exclusive. With 50 bands the groups are 0-3, 4-9, 10-19 and 20-49; the first end
  // stays 4 whatever the band count.
  const int ends[kBeatBands] = {4, static_cast<int>(10 * x), static_cast<int>(20 * x), static_cast<int>(50 * x)};
  for (int i = 0; i < kBeatBands; ++i) {
    m_beatBands[i] = BeatBand{};
    m_beatBands[i].endBand = ends[i];
  }
}

void CVideoAudioAnalyzer::BeginFrame(int sizeOverride) {
  m_waveDone = m_peakDone = 0;
  m_spectrumDone[0] = m_spectrumDone[1] = 0;
  m_resampleDone[0] = m_resampleDone[1] = 0;
  // Zero lets the first ResampleBands call of the frame choose the group count for both channels.
  m_resampleGroups = 0;
  m_beatDone = m_statisticsDone = 0;
  m_beat = 0;
  m_liveInput = kLiveInput;
  // Must be set, like m_liveInput, before FetchAudioWindow, which reads both to place the window.
  m_sizeOverride = sizeOverride;
  FetchAudioWindow();
  IVideoAudioSource* source = g_source.load();
  if (source != nullptr) m_playPosition = source->GetSamplePosition();
  m_area = RECT{};
}

void CVideoAudioAnalyzer::FetchAudioWindow() {
  IVideoAudioSource* source = g_source.load();
  if (static_cast<int>(m_block.size()) != 2 * kWindowFrames || source == nullptr || !source->IsAvailable()) {
    // While this is 0 the waveform, peak and spectrum steps do nothing, so their buffers keep the
    // values of an earlier frame.
    m_valid = 0;
    m_peak = 0;
    return;
  }
  const int16_t* ring = nullptr;
  int ringFrames = 0;
  int write = 0;
  if (!source->GetOutputRing(&ring, &ringFrames, &write) || ring == nullptr || ringFrames < kWindowFrames) {
    // A unit without a ring: the window keeps what it had.
    m_valid = 1;
    return;
  }
  int start = write - kWindowFrames;
  // Without live input the window ends where the sound is heard, not where
  // the engine last wrote.
  if (m_liveInput == 0 && m_sizeOverride == 0) start = write - std::max(0, source->GetOutputDelay());
  while (start < 0) start += ringFrames;
  start %= ringFrames;
  // The ring holds at least one window, so two pieces are enough: up to the ring's end, then the
  // remainder from its beginning.
  const int first = std::min(kWindowFrames, ringFrames - start);
  std::memcpy(m_block.data(), ring + 2 * static_cast<size_t>(start), sizeof(int16_t) * 2 * first);
  if (first < kWindowFrames) {
    std::memcpy(m_block.data() + 2 * first, ring, sizeof(int16_t) * 2 * (kWindowFrames - first));
  }
  m_available = kWindowFrames;
  m_valid = 1;
}

void CVideoAudioAnalyzer::ConvertWaveform() {
  if (m_waveDone != 0 || m_valid == 0) return;
  m_waveDone = 1;
  // The signed maximum, not the largest magnitude: samples of -20000 and 5000 give 5000, and a
  // window of negative samples gives a negative peak.
  int largest = -32768;
  const int n = std::min(m_available, kWindowFrames);
  for (int i = 0; i < n; ++i) {
    for (int c = 0; c < 2; ++c) {
      const int16_t v = m_block[2 * i + c];
      m_wave16[c][i] = v;
      // Keeps the high byte and flips its top bit, which moves the signed range to 0..255: -32768
      // becomes 0, 0 becomes 128 and 32767 becomes 255.
      m_wave8[c][i] = static_cast<uint8_t>((static_cast<uint16_t>(v) >> 8) ^ 0x80);
      largest = std::max(largest, static_cast<int>(v));
    }
  }
  m_peak = largest;
}

void CVideoAudioAnalyzer::ComputePeakLines(int groups) {
  if (m_peakDone != 0 || m_valid == 0) return;
  m_peakDone = 1;
  const int available = std::min(m_available, kWindowFrames);
  // A wanted count above the frames available still makes groups of one.
  const int g = std::max(1, groups >= 2 ? available / groups : kSampleCount);
  // The count can exceed the one asked for: 512 frames in 100 groups make groups of 5 and 102
  // entries, with the last 2 frames dropped. Callers have to use the count handed back. The first
  // call of a frame decides the grouping for both channels.
  m_peakCount = available / g;
  int frame = 0;
  for (int e = 0; e < m_peakCount; ++e) {
    int top[2] = {0, 0};
    for (int i = 0; i < g; ++i, ++frame) {
      for (int c = 0; c < 2; ++c) {
        const int high = static_cast<int8_t>(static_cast<uint16_t>(m_block[2 * frame + c]) >> 8);
        top[c] = std::max(top[c], high + 128);
      }
    }
    m_peakLine[0][e] = static_cast<uint8_t>(top[0]);
    m_peakLine[1][e] = static_cast<uint8_t>(top[1]);
  }
}

// Ramps both ends of the transform's input to zero, because a hard cut at the edges would spread
// false energy over the spectrum. Sample 0 is multiplied by 0, sample 50 by 0.5, and from sample
// 100 on the data is unchanged until the mirrored ramp at the end.
void CVideoAudioAnalyzer::ApplyFadeWindow(float* data) {
  const int n = kFadeLength;
  for (int i = 0; i < n; ++i) {
    const float f = static_cast<float>(i) / static_cast<float>(n);
    data[i] *= f;
    data[kTransformSize - 1 - i] *= f;
  }
}

void CVideoAudioAnalyzer::ComputeSpectrum(int channel) {
  if (m_spectrumDone[channel] != 0 || m_valid == 0) return;
  m_spectrumDone[channel] = 1;
  float* real = m_real[channel].data();
  for (int i = 0; i < kTransformSize; ++i) real[i] = static_cast<float>(m_block[2 * i + channel]);
  ApplyFadeWindow(real);
  // One imaginary buffer serves both channels and is handed to the transform for writing, so it is
  // cleared before each run.
  std::fill(m_imag.begin(), m_imag.end(), 0.0f);
  // Works in place: the samples in real are replaced by the magnitudes that ComputeBandLevels
  // reads next.
  ComputeFFTMagnitudes(real, m_imag.data(), kOrder, 3.14159265358979f);
  ++m_transforms;
  ComputeBandLevels(real, m_levels[channel]);
}

// Adds up magnitudes until a bin's upper edge passes the band's limit, then turns the sum into a
// level of 0 to 255. The levels array is input as well as output, since the old level sets how far
// the new one may fall.
void CVideoAudioAnalyzer::ComputeBandLevels(const float* magnitudes, uint8_t* levels) {
  int b = 0;
  float s = 0.0f;
  int p = 0;
  int j = 0;
  for (int i = 0; i <= kTransformSize / 2 && b < kBands; ++i) {
    s += magnitudes[i];
    const float f = static_cast<float>(i + 1) * kSampleRate / static_cast<float>(kTransformSize);
    // The bin that crosses the limit has already been added and counts for the band being closed.
    if (f <= m_limits[b]) continue;
    float l = 20.0f * std::log10(2.0f * s / 32768.0f) * m_weights[b];
    l = std::min(l, 0.0f);
    // Maps -40..0 dB to 0..255: -16 dB gives (-0.4 + 1) * 255 = 153. Anything quieter than -40 dB
    // turns negative and loses to the decayed level.
    const float v = (l / kMaxDb + 1.0f) * 255.0f;
    const float previous = static_cast<float>(levels[b]) * kDamping;
    // A band without energy (v = -inf) keeps the decayed level.
    const int level = static_cast<int>(v > previous ? v : previous);
    levels[b] = static_cast<uint8_t>(std::clamp(level, 0, 255));
    const int newLevel = levels[b];
    // Replaces the copies in the j skipped bands with a straight line between the last two
    // measured levels. With p = 100, a new level of 40 and j = 2, the bands read 100, 80, 60, 40.
    for (int k = 1; k <= j; ++k) {
      levels[b - k] = static_cast<uint8_t>(std::clamp(
          static_cast<int>(static_cast<float>(p - newLevel) * static_cast<float>(k) / static_cast<float>(j + 1) +
                           static_cast<float>(newLevel)),
          0, 255));
    }
    p = newLevel;
    j = 0;
    ++b;
    // Low bands can be narrower than one bin. Those whose limit this bin has already passed have
    // no bin of their own; they take the level just found until the next measured band allows the
    // interpolation above.
    while (b < kBands && m_limits[b] < f) {
      levels[b] = levels[b - 1];
      ++j;
      ++b;
    }
    s = 0.0f;
  }
}

void CVideoAudioAnalyzer::ResampleBands(int channel, int groups) {
  if (m_resampleDone[channel] != 0) return;
  m_resampleDone[channel] = 1;
  if (m_resampleGroups == 0) m_resampleGroups = std::clamp(groups, 1, kBands);
  const int m = m_resampleGroups;
  const uint8_t* levels = m_levels[channel];
  uint8_t* out = m_resampled[channel];
  int written = 0;
  int sum = levels[0];
  for (int k = 1; k < kBands; ++k) {
    sum += levels[k];
    const bool close = channel == 0 ? k * m >= (written + 1) * kBands : (k * m) % kBands == 0;
    if (close && written < kBands) {
      // Scales the sum by the nominal group size, kBands / m. A group can hold more bands than
      // that: with 50 bands in 10 groups the first takes bands 0 to 5, and six levels of 255 would
      // give 306, hence the cap.
      out[written++] = static_cast<uint8_t>(std::min(255, m * sum / kBands));
      sum = 0;
    }
  }
  if (written < kBands) out[written++] = static_cast<uint8_t>(std::min(255, m * sum / kBands));
  m_resampleCount = written;
}

int CVideoAudioAnalyzer::GetWave16Left(const int16_t** samples, int* count, int flag) {
  // A refused flag leaves the outputs untouched. Otherwise the answer is 1 even without sound, and
  // the pointer leads into the analyzer's own buffer, which later frames overwrite.
  if (flag != 0) return 0;
  ConvertWaveform();
  if (samples != nullptr) *samples = m_wave16[0].data();
  if (count != nullptr) *count = m_available;
  return 1;
}

int CVideoAudioAnalyzer::GetWave16Right(const int16_t** samples, int* count, int flag) {
  if (flag != 0) return 0;
  ConvertWaveform();
  if (samples != nullptr) *samples = m_wave16[1].data();
  if (count != nullptr) *count = m_available;
  return 1;
}

int CVideoAudioAnalyzer::GetWave8Left(const uint8_t** data, int* count, int mode, int groups) {
  if (mode == 0) {
    ConvertWaveform();
    if (data != nullptr) *data = m_wave8[0].data();
    if (count != nullptr) *count = m_available;
    return 1;
  }
  if (mode != 1) return 0;
  ComputePeakLines(groups);
  if (data != nullptr) *data = m_peakLine[0].data();
  if (count != nullptr) *count = m_peakCount;
  return 1;
}

int CVideoAudioAnalyzer::GetWave8Right(const uint8_t** data, int* count, int mode, int groups) {
  if (mode == 0) {
    ConvertWaveform();
    if (data != nullptr) *data = m_wave8[1].data();
    if (count != nullptr) *count = m_available;
    return 1;
  }
  if (mode != 1) return 0;
  ComputePeakLines(groups);
  if (data != nullptr) *data = m_peakLine[1].data();
  if (count != nullptr) *count = m_peakCount;
  return 1;
}

int CVideoAudioAnalyzer::GetBandsLeft(const uint8_t** data, int* count, int mode, int groups) {
  if (mode != 0 && mode != 1) {
    if (data != nullptr) *data = nullptr;
    if (count != nullptr) *count = 0;
    return 0;
  }
  // Has to come before the resampling, which reads the levels once per frame and would otherwise
  // use those of the frame before.
  ComputeSpectrumLeft();
  if (mode == 0) {
    if (data != nullptr) *data = m_levels[0];
    if (count != nullptr) *count = kBands;
    return 1;
  }
  ResampleBandsLeft(groups);
  if (data != nullptr) *data = m_resampled[0];
  if (count != nullptr) *count = m_resampleCount;
  return 1;
}

int CVideoAudioAnalyzer::GetBandsRight(const uint8_t** data, int* count, int mode, int groups) {
  if (mode != 0 && mode != 1) {
    if (data != nullptr) *data = nullptr;
    if (count != nullptr) *count = 0;
    return 0;
  }
  ComputeSpectrumRight();
  if (mode == 0) {
    if (data != nullptr) *data = m_levels[1];
    if (count != nullptr) *count = kBands;
    return 1;
  }
  ResampleBandsRight(groups);
  if (data != nullptr) *data = m_resampled[1];
  if (count != nullptr) *count = m_resampleCount;
  return 1;
}

int CVideoAudioAnalyzer::GetPeakSample() {
  ConvertWaveform();
  return m_peak;
}

// Sums the left levels per beat group and feeds each sum into the short and long averages. The
// done flag matters because DetectBeat and IsBeatAbove both call this, and a second run would
// count the same frame twice.
void CVideoAudioAnalyzer::UpdateBeatStatistics() {
  if (m_statisticsDone != 0) return;
  m_statisticsDone = 1;
  ComputeSpectrumLeft();
  const uint8_t* levels = m_levels[0];
  int r = 0;
  float sum = 0.0f;
  for (int k = 0; k < kBands; ++k) {
    // The last group is never closed inside the loop, as no band follows it; its sum is handled
    // after the loop.
    if (r >= kBeatBands - 1 || k < m_beatBands[r].endBand) {
      sum += levels[k];
      continue;
    }
    BeatBand& band = m_beatBands[r];
    const float s = sum;
    const float ns = static_cast<float>(band.shortCount);
    const float nl = static_cast<float>(band.longCount);
    // With a count of 4, an average of 100 and a new sum of 200 this gives (400 + 200) / 5 = 120.
    // The deviation below is taken from the updated average, so it is 80 and not 100.
    band.shortSum = (ns * band.shortSum + s) / (ns + 1.0f);
    band.longSum = (nl * band.longSum + s) / (nl + 1.0f);
    const float d = std::fabs(band.shortSum - s);
    band.shortDev = (ns * band.shortDev + d) / (ns + 1.0f);
    band.longDev = (nl * band.longDev + d) / (nl + 1.0f);
    if (band.shortCount < kBeatDetectShort) ++band.shortCount;
    if (band.longCount < kBeatDetectLong) ++band.longCount;
    band.lastDev = d;
    band.lastSum = s;
    ++r;
    sum = levels[k];
  }
  // The last group follows its deviations only.
  BeatBand& last = m_beatBands[kBeatBands - 1];
  const float s = sum;
  // Measured against the previous frame's sum, so lastSum may be overwritten only after this line.
  const float d = std::fabs(last.lastSum - s);
  const float ns = static_cast<float>(last.shortCount);
  const float nl = static_cast<float>(last.longCount);
  last.shortDev = (ns * last.shortDev + d) / (ns + 1.0f);
  last.longDev = (nl * last.longDev + d) / (nl + 1.0f);
  if (last.shortCount < kBeatDetectShortLast) ++last.shortCount;
  if (last.longCount < kBeatDetectLong) ++last.longCount;
  last.lastDev = d;
  last.lastSum = s;
}

float CVideoAudioAnalyzer::ComputeBeatValue() const {
  float value = 0.0f;
  int previousEnd = 0;
  for (const BeatBand& band : m_beatBands) {
    const int width = std::max(1, band.endBand - previousEnd);
    // The gap between the averages per band, as a fraction of 256: a gap of 768 over 6 bands gives
    // 0.5.
    const float term1 = std::fabs(band.longSum - band.shortSum) / static_cast<float>(width * 256);
    // Positive when the sums have lately varied less than over the long run: 30 against 10 gives
    // about 0.5. The 0.01 avoids dividing zero by zero, and negative results fail the test below.
    const float term2 = (band.longDev - band.shortDev) / (band.longDev + band.shortDev + 0.01f);
    if (term1 > kBeatThreshLow) value += term1;
    if (term2 > kBeatThreshLow) value += term2;
    previousEnd = band.endBand;
  }
  return value;
}

int CVideoAudioAnalyzer::DetectBeat() {
  if (m_beatDone != 0) return m_beat;
  m_beatDone = 1;
  UpdateBeatStatistics();
  m_beat = 0;
  // The statistics were updated above even during the hold-off, so the averages are already filled
  // when the search for a beat resumes.
  if (m_holdOff > 0) {
    --m_holdOff;
    return 0;
  }
  m_beatValue = ComputeBeatValue();
  if (m_beatValue > m_threshold) {
    m_beat = 1;
    m_holdOff = kHoldOffAfterBeat;
    m_threshold = kStartThreshold;
    // Forgets all averages after a beat and keeps just the group ends, which InitBeatBands sets
    // once.
    for (BeatBand& band : m_beatBands) {
      const int end = band.endBand;
      band = BeatBand{};
      band.endBand = end;
    }
    return 1;
  }
  // From 0 the counter runs on into negative numbers and so counts frames without a beat. Every
  // tenth one lowers the threshold by 1 percent; from 2.0 it takes 105 such steps, about 1050
  // frames, to fall below 0.7.
  --m_holdOff;
  if (m_holdOff % 10 == 0 && m_threshold > 0.7f) m_threshold *= 0.99f;
  return 0;
}

bool CVideoAudioAnalyzer::IsBeatAbove(float level) {
  // Once DetectBeat has run it may have reset the averages, so the stored value is used. During
  // the hold-off that is the value of the last evaluation.
  if (m_beatDone != 0) return level < m_beatValue;
  UpdateBeatStatistics();
  return level < ComputeBeatValue();
}

CEffPal* CVideoAudioAnalyzer::GetCurrentPalette() {
  if (kFixedPalette > 0) {
    m_paletteIndex = kFixedPalette - 1;
  } else if (DetectBeat() != 0) {
    // DetectBeat repeats its answer within a frame, so each call in a frame with a beat moves one
    // palette on.
    m_paletteIndex = m_paletteIndex >= kPalettes - 1 ? 0 : m_paletteIndex + 1;
  }
  // ShiftPalette can leave an index outside the array; the caller then gets null.
  return m_paletteIndex >= 0 && m_paletteIndex < kPalettes ? m_palettes[m_paletteIndex].get() : nullptr;
}

void CVideoAudioAnalyzer::ShiftPalette(int step) {
  int index = m_paletteIndex + step;
  if (index > kPalettes - 1) index %= kPalettes - 1;
  if (index < 0) index = -index;
  m_paletteIndex = index;
}
