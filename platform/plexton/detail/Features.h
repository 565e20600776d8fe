#pragma once
// The engine's analysis: a feature vector from 44100 Hz audio, the distance
// of two vectors, and the mood scores of one vector.

#include <array>
#include <cstdint>
#include <vector>

namespace sonvera::plexton {

constexpr int kFeatureCount = 15;
using Features = std::array<float, kFeatureCount>;

// Feature slots.
enum : int {
  kLoudness = 0,   // mean frame level, dB below full scale
  kLoudnessSpread, // standard deviation of the frame level, dB
  kCentroid,       // mean spectral centroid, log2 Hz
  kRolloff,        // mean 85 % rolloff, log2 Hz
  kFlatness,       // mean spectral flatness, 0 .. 1
  kZeroCrossings,  // zero crossings per sample
  kOnsetRate,      // onsets per second
  kBands,          // 8 slots: share of the energy per octave band
};

// Streams mono samples (the mean of the two channels) through frames of
// 2048 with a hop of 1024.
class CFeatureAccumulator {
 public:
  CFeatureAccumulator();
  void AddStereo(const int16_t* samples, long frames);
  // Frames seen so far (sample frames, not analysis frames).
  uint64_t GetSampleFrames() const { return m_sampleFrames; }
  // The vector of everything added; false when not one analysis frame was
  // complete.
  bool Compute(Features& out) const;
  // The tempo of everything added in beats per minute (40 to 240), 0 when
  // no steady beat shows.
  float ComputeTempo() const;

 private:
  void AnalyseFrame();

  std::vector<float> m_pending;  // mono samples not yet framed
  std::vector<float> m_window;
  std::vector<float> m_previousBands;  // energy per octave band of the last frame
  uint64_t m_sampleFrames = 0;
  float m_lastSample = 0.0f;
  uint64_t m_crossings = 0;
  // Per analysis frame.
  std::vector<float> m_levels;
  std::vector<float> m_flux;
  // Sums over the frames with sound.
  double m_centroidSum = 0, m_rolloffSum = 0, m_flatnessSum = 0;
  int m_soundFrames = 0;
  std::array<double, 8> m_bandEnergy{};
  // Tempo: the rise of the level per hop of kTempoHop samples, in dB.
  void AddTempoHop();
  std::vector<float> m_onset;
  std::vector<float> m_hop;  // mono samples of the hop being filled
  double m_lastHopDb = 0, m_lastEdgeDb = 0;
  float m_lastHopSample = 0.0f;
};

// Samples per step of the onset envelope the tempo is taken from.
constexpr int kTempoHop = 512;

// The tempo in beats per minute of an onset envelope sampled `rate` times a
// second: the lag of the strongest peak of its autocorrelation between 40
// and 240 beats per minute, weighted towards 120 by one octave's spread,
// refined over its multiples; 0 for an envelope without a steady beat
// (shorter than 8 seconds, hardly varying, or too weakly periodic).
float EstimateTempo(const std::vector<float>& onset, double rate);

// 1 / (1 + d), d the scaled Euclidean distance; 1 for equal vectors.
float Similarity(const Features& a, const Features& b);

// The mood score 0 .. 100 of a parameter key; -1 for a key without a mood.
float MoodScore(const Features& f, int key);

// The value 0 .. 100 of an attribute axis (see IPlextonAttributeProvider);
// -1 for an id that names no axis.
float AxisValue(const Features& f, int axis);

}  // namespace sonvera::plexton
