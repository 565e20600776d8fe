#pragma once
// CVideoAudioAnalyzer: the sound of the visuals. Each video frame it takes
// the window of 1764 stereo frames (one 25 fps frame at 44.1 kHz) that the
// play engine's unit 0 is sending out, and offers, lazily and at most once
// per frame each, the window as 16-bit and 8-bit waveforms, 8-bit peak
// lines, 50 logarithmically spaced band levels per channel (over the
// signal library's FFT) and a beat decision. It owns the nine video
// palettes ("Palette\VidPal1.bmp" .. "VidPal9.bmp"); a beat brings up the
// next. Only the engine thread uses it.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/win32/base/Types.h"

class CEffPal;

// What the analyser needs of the play engine; the application installs it.
class IVideoAudioSource {
 public:
  virtual ~IVideoAudioSource() = default;
  // The play engine exists, its output is not blocked and it has unit 0.
  virtual bool IsAvailable() = 0;
  // Unit 0's output ring (interleaved 16-bit stereo), its length in frames
  // and the frame its next write goes to; false when the unit has no ring.
  virtual bool GetOutputRing(const int16_t** frames, int* ringFrames, int* writePosition) = 0;
  // Frames queued ahead of the audible position.
  virtual int GetOutputDelay() = 0;
  // The engine's output sample counter.
  virtual int64_t GetSamplePosition() = 0;
};
// Installs the source (null: none, no window is ever valid); answers the
// previous one.
IVideoAudioSource* SetVideoAudioSource(IVideoAudioSource* source);
IVideoAudioSource* GetVideoAudioSource();

class CVideoAudioAnalyzer {
 public:
  static constexpr int kWindowFrames = 1764;
  static constexpr int kOrder = 10;
  static constexpr int kTransformSize = 1 << kOrder;
  static constexpr int kBands = 50;
  static constexpr int kBeatBands = 4;
  static constexpr int kPalettes = 9;

  // `paletteFolder` replaces "Palette\" of the program's folder (tests);
  // it ends in a separator.
  explicit CVideoAudioAnalyzer(const wchar_t* paletteFolder = nullptr);
  ~CVideoAudioAnalyzer();
  CVideoAudioAnalyzer(const CVideoAudioAnalyzer&) = delete;
  CVideoAudioAnalyzer& operator=(const CVideoAudioAnalyzer&) = delete;

  // Once per frame, before any effect or visualiser runs. `sizeOverride`
  // is the engine's size override (no delay correction with one).
  void BeginFrame(int sizeOverride = 0);

  int GetWave16Left(const int16_t** samples, int* count, int flag);
  int GetWave16Right(const int16_t** samples, int* count, int flag);
  // Mode 0: the 8-bit waveform (128 silence); mode 1: the peak line of
  // `groups` entries (7 frames a group below 2).
  int GetWave8Left(const uint8_t** data, int* count, int mode, int groups);
  int GetWave8Right(const uint8_t** data, int* count, int mode, int groups);
  // Mode 0: the 50 band levels (0..255, lowest first); mode 1: resampled
  // into `groups`.
  int GetBandsLeft(const uint8_t** data, int* count, int mode, int groups);
  int GetBandsRight(const uint8_t** data, int* count, int mode, int groups);
  int GetPeakSample();
  CEffPal* GetCurrentPalette();
  void ShiftPalette(int step);
  bool IsBeatAbove(float level);
  int DetectBeat();
  void SetAreaRect(const RECT& rect) { m_area = rect; }
  void ClearAreaRect() { m_area = RECT{}; }
  const RECT& GetAreaRect() const { return m_area; }

  // For tests and the visualisers' readers.
  int IsWindowValid() const { return m_valid; }
  int GetAvailableFrames() const { return m_available; }
  int64_t GetPlayPosition() const { return m_playPosition; }
  int GetPaletteIndex() const { return m_paletteIndex; }
  float GetBeatThreshold() const { return m_threshold; }
  int GetHoldOff() const { return m_holdOff; }
  float GetBeatValue() const { return m_beatValue; }
  // The upper frequency of each band.
  const float* GetBandLimits() const { return m_limits; }
  // Transforms run since construction (each channel's counts once).
  int GetTransformCount() const { return m_transforms; }

 private:
  struct BeatBand {
    float longSum = 0, longDev = 0, shortSum = 0, shortDev = 0;
    float lastSum = 0, lastDev = 0;
    int shortCount = 0, longCount = 0;
    int endBand = 0;
  };

  void InitBands();
  void InitBeatBands();
  void FetchAudioWindow();
  void ConvertWaveform();
  void ComputePeakLines(int groups);
  // The spectrum of one channel, once a frame and only with a valid window.
  void ComputeSpectrumLeft() { ComputeSpectrum(0); }
  void ComputeSpectrumRight() { ComputeSpectrum(1); }
  void ComputeSpectrum(int channel);
  // The band levels in the frame's number of groups (the first caller
  // fixes it), once a frame a channel. The two channels close their groups
  // by different rules (left: k m >= (g + 1) 50; right: k m a multiple of
  // 50), so uneven group counts split them differently; kept as stored
  // setups and visuals expect it.
  void ResampleBandsLeft(int groups) { ResampleBands(0, groups); }
  void ResampleBandsRight(int groups) { ResampleBands(1, groups); }
  // The arrays of the constructor: the window and the waveforms, the
  // transform's, and the resampled levels'.
  void AllocWaveBuffers();
  void AllocTransformBuffers();
  void AllocResampleBuffers();
  void ApplyFadeWindow(float* data);
  void ComputeBandLevels(const float* magnitudes, uint8_t* levels);
  void ResampleBands(int channel, int groups);
  void UpdateBeatStatistics();
  float ComputeBeatValue() const;

  int m_liveInput = 0;
  int m_sizeOverride = 0;
  int m_waveDone = 0, m_peakDone = 0, m_spectrumDone[2] = {}, m_resampleDone[2] = {};
  int m_beatDone = 0, m_statisticsDone = 0;
  int m_beat = 0;
  std::vector<int16_t> m_block;  // the window, interleaved
  int m_available = 0;
  int m_valid = 0;
  std::vector<int16_t> m_wave16[2];
  std::vector<uint8_t> m_wave8[2];
  int m_peak = 0;
  std::vector<uint8_t> m_peakLine[2];
  int m_peakCount = 0;
  std::vector<float> m_real[2];
  std::vector<float> m_imag;
  float m_limits[kBands] = {};
  float m_weights[kBands] = {};
  uint8_t m_levels[2][kBands] = {};
  uint8_t m_resampled[2][kBands] = {};
  int m_resampleGroups = 0;
  int m_resampleCount = 0;
  int64_t m_playPosition = 0;
  RECT m_area{};
  BeatBand m_beatBands[kBeatBands];
  float m_threshold = 2.0f;
  int m_holdOff = 30;
  float m_beatValue = 0.0f;
  std::unique_ptr<CEffPal> m_palettes[kPalettes];
  int m_paletteIndex = 0;
  int m_transforms = 0;
};
