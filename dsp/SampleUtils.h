#pragma once
// Small free operations of the audio path: in-place sample-format
// conversions, the analysis window, the equaliser's band-activity test,
// and the progress relay and run flag of offline processing.
//
// Locks: none. The run flag is atomic; the relay's values are plain
// process-wide fields for the one thread that would run an offline job
// (nothing in this program starts one).

#include <atomic>
#include <cstdint>

// 1 while offline processing may run; cleared when a job is cancelled.
// Every sample-copy loop of the convolution kernels stops when it reads 0.
extern std::atomic<int> DspContinueFlag;

// destination[i] = source[i] x 2^-15, from the last sample to the first, so
// the floats may overlay the 16-bit samples (in-place widening).
void ShortToFloat(float* destination, const int16_t* source, int count);
// In place: count values at the start become count (left, right) pairs; the
// buffer holds 2 x count values.
void MonoToStereo32(int32_t* buffer, int count);
void MonoToStereo16(int16_t* buffer, int count);
// 2 x count + 1 floats around centre: centre 1, the i-th neighbours
// 0.54 + 0.46 cos(pi i / count).
void FillHammingWindow(float* centre, int count);
// Bands of 16 bytes (gain float first, type int32 fourth): 1 when a gain is
// not 0 or a type is 4 or 5.
int HasActiveBand(const void* bands, int count);

// The offline progress relay.
struct IOfflineProgress {
  virtual void SetPercent(int percent) = 0;
  virtual bool IsCancelled() = 0;

 protected:
  ~IOfflineProgress() = default;
};
void ReportOfflineProgress(double position);
void ResetOfflineProgress();
// What the relay reports against: the range, the flags (1 report, 0x20
// second half of two passes, 0x40 a single pass over 100 %), the interface
// and the active counter. Nothing in this program raises the counter.
void SetOfflineProgress(double rangeStart, double rangeEnd, int flags, IOfflineProgress* sink, int active);
