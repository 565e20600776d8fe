#pragma once
// Output devices of the layer: PortAudio's outputs, a clocked null device
// that consumes the mix in real time and discards it, and a file device
// that writes the mix to a WAV file. SONVERA_AUDIO picks the default:
// "null", "file:PATH" (a host path), otherwise PortAudio's default output,
// otherwise the null device.
//
// A device pulls its sound from a RenderSource on its own thread (PortAudio's
// callback thread, or a thread of the device paced by the monotonic clock).
// While a TestClock exists, devices started afterwards run no thread: each
// TestClock::Advance pulls the given number of frames through them instead.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/base/Types.h"

namespace sonvera::audio {

struct OutputFormat {
  uint32_t rate = 44100;
  uint16_t channels = 2;  // 1 or 2
  uint16_t bits = 16;     // 8 (unsigned) or 16 (signed, little endian)
  uint32_t BlockAlign() const { return uint32_t(channels) * (bits / 8); }
  bool operator==(const OutputFormat&) const = default;
};

// Called on the device's thread. Must fill `frames` whole frames of the
// started format; it must not block on a caller's lock, allocate or print.
class RenderSource {
 public:
  virtual void Render(void* out, uint32_t frames) = 0;

 protected:
  ~RenderSource() = default;
};

enum class DeviceKind { PortAudio, Null, File };

struct DeviceInfo {
  DeviceKind kind = DeviceKind::Null;
  std::wstring name;    // shown by DirectSoundEnumerateW
  std::wstring module;  // its module string: the host API, "null", the file path
  GUID guid{};          // derived from kind and name
  int portAudioIndex = -1;
  int channels = 2;  // the most channels the device takes
  std::string path;  // File: the host path written
  // File: the most data bytes written; a RIFF size is 32 bits, so the
  // default stops the file below 4 GiB.
  uint64_t maxDataBytes = 0;
};

// The largest data chunk a WAV file holds: the RIFF size (data + 36 header
// bytes) must fit into 32 bits.
constexpr uint64_t kMaxWavDataBytes = 0xFFFFFFFFull - 36;

// Sets what the sound systems' first probe needs in the process
// environment (no JACK server started by probing). The probe does this
// itself; a caller that starts the probe on another thread calls it first,
// so the environment is not changed while other threads read it.
void PrepareHostEnvironment();

// PortAudio's outputs, then the null device, then the file device when
// SONVERA_AUDIO names a file, then a second file device ("WAV File Output 2")
// when SONVERA_AUDIO2 is "file:PATH". PortAudio's probing (ALSA, JACK) is silenced.
std::vector<DeviceInfo> EnumerateOutputDevices();
DeviceInfo DefaultOutputDevice();
// The capture devices: PortAudio's inputs (kind PortAudio) in PortAudio's
// order, then the silent input (kind Null, "Silent Input"), then the file
// input (kind File, "WAV File Input") when SONVERA_AUDIO_IN is "file:PATH";
// and the index of the default one in that list. SONVERA_AUDIO_IN=null or
// file:PATH picks the default; otherwise PortAudio's default input,
// otherwise the silent input.
std::vector<DeviceInfo> EnumerateInputDevices(int* defaultIndex = nullptr);
DeviceInfo DefaultInputDevice();
bool FindInputDevice(const GUID& guid, DeviceInfo* out);
DeviceInfo SilentInputInfo();
DeviceInfo FileInputInfo(const std::string& path);
// A device from its GUID (false for an unknown one).
bool FindOutputDevice(const GUID& guid, DeviceInfo* out);
// The null and file devices by their own constructors (for tests and the
// SONVERA_AUDIO setting).
DeviceInfo NullDeviceInfo();
DeviceInfo FileDeviceInfo(const std::string& path);

class Device {
 public:
  static std::unique_ptr<Device> Open(const DeviceInfo& info);
  virtual ~Device();

  // Starts pulling from `source` in `format`; the frames pulled per pass
  // never exceed PeriodFrames(). False if the device cannot play the format.
  bool Start(const OutputFormat& format, RenderSource* source);
  // Stops pulling; returns once no pass is running.
  void Stop();
  bool Started() const { return started_; }
  // True once the device stopped on an error of its own (a file write that
  // failed or would pass the size limit); it pulls nothing more.
  bool Failed() const { return failed_.load(std::memory_order_acquire); }
  uint32_t PeriodFrames() const { return periodFrames_; }
  const OutputFormat& Format() const { return format_; }
  const DeviceInfo& Info() const { return info_; }

  // One pass of up to `frames` frames from the source into the device's
  // output; used by the device's own thread and by TestClock.
  void Pump(uint32_t frames);

 protected:
  explicit Device(const DeviceInfo& info) : info_(info) {}
  // The device's own part: prepare for the format (open a stream or a
  // file), start its thread, and take the pulled frames.
  virtual bool OpenOutput(const OutputFormat& format) = 0;
  virtual bool StartThread() = 0;
  virtual void StopThread() = 0;
  virtual void CloseOutput() {}
  virtual bool Deliver(const void* data, uint32_t frames) = 0;

  void MarkFailed();
  RenderSource* source_ = nullptr;
  std::vector<uint8_t> scratch_;  // one period, made before the thread starts
  OutputFormat format_;
  uint32_t periodFrames_ = 0;

 private:
  friend class TestClock;
  DeviceInfo info_;
  bool started_ = false;
  bool clocked_ = false;
  std::atomic<bool> failed_{false};
};

// Takes what a capture device delivers, on the device's thread (the same
// rules as RenderSource: no caller's lock, no allocation, no printing).
class CaptureSink {
 public:
  virtual void Captured(const void* data, uint32_t frames) = 0;

 protected:
  ~CaptureSink() = default;
};

// A capture device: PortAudio's input stream, the silent input (silence in
// real time) or the file input (a WAV file's PCM in a loop, in real time,
// converted to the started format when it was made in another). Under a
// TestClock it delivers only as the clock advances; PortAudio's input then
// delivers silence.
class InputDevice {
 public:
  static std::unique_ptr<InputDevice> Open(const DeviceInfo& info);
  ~InputDevice();
  // False if the format is not PCM of 8/16 bits, mono or stereo, or the
  // device cannot be opened (a file input whose file is missing, is no PCM
  // WAV file or holds no whole frame).
  bool Start(const OutputFormat& format, CaptureSink* sink);
  // Returns once no delivery is running.
  void Stop();
  bool Started() const;
  uint32_t PeriodFrames() const;
  const DeviceInfo& Info() const;

 private:
  struct Impl;
  explicit InputDevice(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// PCM of a WAV file converted to `format` (linear interpolation between
// rates, channels mixed or doubled, 8/16 bits). False for anything but a
// readable PCM WAV file of 8 or 16 bits, one or two channels and at least one
// whole frame; the chunk walk stays inside the file.
bool ReadWavAs(const std::string& path, const OutputFormat& format, std::vector<uint8_t>* pcm);

class TestClock {
 public:
  TestClock();
  ~TestClock();
  TestClock(const TestClock&) = delete;
  TestClock& operator=(const TestClock&) = delete;
  // Pulls `frames` frames through every device started under this clock,
  // in passes of at most each device's period.
  void Advance(uint32_t frames);
  // The clock that devices started now attach to (null: real time).
  static TestClock* Current();

 private:
  friend class Device;
  void Attach(Device* device);
  void Detach(Device* device);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sonvera::audio
