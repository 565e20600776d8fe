#include "platform/dsound/AudioDevice.h"
#include "platform/dsound/detail/WavInput.h"

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <jack/jack.h>
#include <portaudio.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/dynlib/Library.h"
#include "platform/win32/base/Text.h"

namespace sonvera::audio {
namespace {

// ---- Quiet PortAudio ------------------------------------------------------

void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}
void QuietJack(const char*) {}

// PortAudio, ALSA and JACK are loaded when the sound host is first used
// (on the start-up's probe thread), not by the dynamic loader before main:
// together they are a good part of the program's load time.
struct PortAudioLibrary {
#define SONVERA_PA_FUNCTIONS(X)                                                                                     \
  X(Pa_Initialize)                                                                                                \
  X(Pa_GetDeviceCount)                                                                                            \
  X(Pa_GetDeviceInfo)                                                                                             \
  X(Pa_GetHostApiInfo)                                                                                            \
  X(Pa_GetDefaultOutputDevice)                                                                                    \
  X(Pa_GetDefaultInputDevice)                                                                                     \
  X(Pa_OpenStream)                                                                                                \
  X(Pa_StartStream)                                                                                               \
  X(Pa_StopStream)                                                                                                \
  X(Pa_CloseStream)
#define SONVERA_PA_MEMBER(name) decltype(&::name) name = nullptr;
  SONVERA_PA_FUNCTIONS(SONVERA_PA_MEMBER)
#undef SONVERA_PA_MEMBER
  bool ok = false;  // false: PortAudio is missing (reported once on the standard error)
};

// ALSA reports every missing card and plugin while PortAudio probes, and
// the JACK client library every failed connection; neither is an error of
// ours. Nor should probing start a JACK server. PortAudio has loaded both
// libraries already; what cannot be found stays as it is.
void QuietHostLibraries() {
  dynlib::Resolver alsa;
  decltype(&::snd_lib_error_set_handler) setAlsa = nullptr;
  if (alsa.Open("libasound.so.2") && alsa.Optional(setAlsa, "snd_lib_error_set_handler")) setAlsa(&QuietAlsa);
  dynlib::Resolver jack;
  if (jack.Open("libjack.so.0")) {
    decltype(&::jack_set_error_function) setError = nullptr;
    if (jack.Optional(setError, "jack_set_error_function")) setError(&QuietJack);
    decltype(&::jack_set_info_function) setInfo = nullptr;
    if (jack.Optional(setInfo, "jack_set_info_function")) setInfo(&QuietJack);
  }
}

const PortAudioLibrary& Pa() {
  static dynlib::Table<PortAudioLibrary> table("the sound host (PortAudio)", "only the file and null devices can play");
  static const PortAudioLibrary missing;
  const PortAudioLibrary* library = table.Get([](dynlib::Resolver& resolve, PortAudioLibrary& pa) {
    if (!resolve.Open("libportaudio.so.2")) return;
#define SONVERA_PA_LOAD(name) resolve(pa.name, #name);
    SONVERA_PA_FUNCTIONS(SONVERA_PA_LOAD)
#undef SONVERA_PA_LOAD
    if (!resolve.Ok()) return;
    QuietHostLibraries();
    pa.ok = true;
  });
  return library != nullptr ? *library : missing;
}
#undef SONVERA_PA_FUNCTIONS

struct PortAudioHost {
  bool ok = false;
  PortAudioHost() {
    if (!Pa().ok) return;
    PrepareHostEnvironment();
    ok = Pa().Pa_Initialize() == paNoError;
  }
  // Not terminated at exit: device threads of static objects may still run.
};

PortAudioHost& Host() {
  static PortAudioHost host;
  return host;
}

// ---- Name-derived GUIDs ---------------------------------------------------

uint64_t Fnv1a(const std::string& text, uint64_t seed) {
  uint64_t h = seed;
  for (unsigned char c : text) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return h;
}

GUID GuidFromName(DeviceKind kind, const std::wstring& name) {
  const std::string key = std::to_string(int(kind)) + ":" + sonvera::win32::WideToUtf8(name);
  const uint64_t a = Fnv1a(key, 0xcbf29ce484222325ull);
  const uint64_t b = Fnv1a(key, 0x84222325cbf29ce4ull ^ a);
  GUID g{};
  g.Data1 = DWORD(a >> 32);
  g.Data2 = WORD(a >> 16);
  g.Data3 = WORD((a & 0x0FFF) | 0x5000);  // a name-based GUID
  for (int i = 0; i < 8; ++i) g.Data4[i] = BYTE(b >> (56 - 8 * i));
  g.Data4[0] = BYTE((g.Data4[0] & 0x3F) | 0x80);
  return g;
}

std::wstring FromUtf8(const char* text) { return sonvera::win32::Utf8ToWide(text ? text : ""); }

// ---- Monotonic pacing -----------------------------------------------------

void AddNs(timespec& t, uint64_t ns) {
  t.tv_nsec += long(ns % 1000000000ull);
  t.tv_sec += time_t(ns / 1000000000ull);
  if (t.tv_nsec >= 1000000000L) {
    t.tv_nsec -= 1000000000L;
    ++t.tv_sec;
  }
}

// A device that pulls on a thread of its own, one period per period of the
// monotonic clock.
class PacedDevice : public Device {
 protected:
  using Device::Device;
  ~PacedDevice() override { StopThread(); }
  bool StartThread() override {
    running_.store(true);
    thread_ = std::thread([this] { Run(); });
    return true;
  }
  void StopThread() override {
    running_.store(false);
    if (thread_.joinable()) thread_.join();
  }

 private:
  void Run() {
    const uint64_t periodNs = uint64_t(PeriodFrames()) * 1000000000ull / Format().rate;
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    while (running_.load(std::memory_order_acquire) && !Failed()) {
      Pump(PeriodFrames());
      AddNs(next, periodNs);
      clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
  }
  std::atomic<bool> running_{false};
  std::thread thread_;
};

class NullDevice final : public PacedDevice {
 public:
  using PacedDevice::PacedDevice;

 protected:
  bool OpenOutput(const OutputFormat&) override { return true; }
  bool Deliver(const void*, uint32_t) override { return true; }
};

// Writes the mix as a canonical 44-byte-header WAV file. The RIFF and data
// sizes are rewritten after every pass, so a program killed at any moment
// leaves a file every reader opens; the file is never let grow past what a
// 32-bit RIFF size can describe.
class FileDevice final : public PacedDevice {
 public:
  using PacedDevice::PacedDevice;
  ~FileDevice() override {
    StopThread();
    if (fd_ >= 0) ::close(fd_);
  }

 protected:
  bool OpenOutput(const OutputFormat& format) override {
    if (fd_ >= 0) {
      // Started again: go on writing the same file, in the same format only.
      return format == written_;
    }
    fd_ = ::open(Info().path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) return false;
    written_ = format;
    limit_ = Info().maxDataBytes ? std::min(Info().maxDataBytes, kMaxWavDataBytes) : kMaxWavDataBytes;
    limit_ -= limit_ % format.BlockAlign();
    static const uint8_t kStart[20] = {'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0};
    uint8_t* header = header_;
    std::memset(header, 0, sizeof header_);
    std::memcpy(header, kStart, sizeof kStart);
    auto put16 = [&](int at, uint32_t v) { header[at] = uint8_t(v), header[at + 1] = uint8_t(v >> 8); };
    auto put32 = [&](int at, uint32_t v) { put16(at, v & 0xFFFF), put16(at + 2, v >> 16); };
    put16(20, WAVE_FORMAT_PCM_TAG);
    put16(22, format.channels);
    put32(24, format.rate);
    put32(28, format.rate * format.BlockAlign());
    put16(32, format.BlockAlign());
    put16(34, format.bits);
    std::memcpy(header + 36, "data", 4);
    if (::pwrite(fd_, header, sizeof header_, 0) != ssize_t(sizeof header_)) return false;
    return true;
  }
  bool Deliver(const void* data, uint32_t frames) override {
    uint64_t bytes = uint64_t(frames) * Format().BlockAlign();
    bool full = false;
    if (dataBytes_ + bytes > limit_) {
      bytes = limit_ - dataBytes_;
      full = true;
    }
    if (bytes && ::pwrite(fd_, data, size_t(bytes), off_t(44 + dataBytes_)) != ssize_t(bytes)) return false;
    dataBytes_ += bytes;
    // Both sizes in one write of the whole header: a kill never leaves the
    // RIFF size and the data size telling different lengths.
    auto put32 = [&](int at, uint32_t v) {
      for (int i = 0; i < 4; ++i) header_[at + i] = uint8_t(v >> (8 * i));
    };
    put32(4, uint32_t(36 + dataBytes_));
    put32(40, uint32_t(dataBytes_));
    if (::pwrite(fd_, header_, sizeof header_, 0) != ssize_t(sizeof header_)) return false;
    return !full;
  }

 private:
  static constexpr uint32_t WAVE_FORMAT_PCM_TAG = 1;
  uint8_t header_[44] = {};
  int fd_ = -1;
  OutputFormat written_;
  uint64_t dataBytes_ = 0;
  uint64_t limit_ = kMaxWavDataBytes;
};

class PortAudioDevice final : public Device {
 public:
  using Device::Device;
  ~PortAudioDevice() override { CloseOutput(); }

 protected:
  bool OpenOutput(const OutputFormat& format) override {
    if (!Host().ok) return false;
    if (TestClock::Current()) return true;  // pulled by the test clock, no stream
    PaStreamParameters out{};
    out.device = Info().portAudioIndex;
    out.channelCount = format.channels;
    out.sampleFormat = format.bits == 8 ? paUInt8 : paInt16;
    const PaDeviceInfo* info = Pa().Pa_GetDeviceInfo(out.device);
    if (!info) return false;
    out.suggestedLatency = info->defaultLowOutputLatency;
    return Pa().Pa_OpenStream(&stream_, nullptr, &out, format.rate, PeriodFrames(), paNoFlag, &Callback, this) ==
           paNoError;
  }
  bool StartThread() override { return Pa().Pa_StartStream(stream_) == paNoError; }
  void StopThread() override {
    if (stream_) Pa().Pa_StopStream(stream_);
  }
  void CloseOutput() override {
    if (stream_) Pa().Pa_CloseStream(stream_);
    stream_ = nullptr;
  }
  bool Deliver(const void*, uint32_t) override { return true; }  // the test clock's passes

 private:
  static int Callback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                      PaStreamCallbackFlags, void* self) {
    static_cast<PortAudioDevice*>(self)->source_->Render(output, uint32_t(frames));
    return paContinue;
  }
  PaStream* stream_ = nullptr;
};

}  // namespace

void PrepareHostEnvironment() { setenv("JACK_NO_START_SERVER", "1", 0); }

// ---- Device list ------------------------------------------------------------

DeviceInfo NullDeviceInfo() {
  DeviceInfo d;
  d.kind = DeviceKind::Null;
  d.name = L"Null Output";
  d.module = L"null";
  d.guid = GuidFromName(d.kind, d.name);
  return d;
}

DeviceInfo FileDeviceInfo(const std::string& path) {
  DeviceInfo d;
  d.kind = DeviceKind::File;
  d.name = L"WAV File Output";
  d.module = FromUtf8(path.c_str());
  d.path = path;
  d.guid = GuidFromName(d.kind, d.name);
  return d;
}

namespace {
// SONVERA_AUDIO / SONVERA_AUDIO_IN: "null" or "file:PATH".
bool DeviceSetting(const char* variable, std::string* filePath, bool* null) {
  const char* value = std::getenv(variable);
  *null = false;
  if (!value) return false;
  const std::string v = value;
  if (v == "null") return *null = true;
  if (v.rfind("file:", 0) == 0 && v.size() > 5) {
    *filePath = v.substr(5);
    return true;
  }
  return false;
}

bool AudioSetting(std::string* filePath, bool* null) { return DeviceSetting("SONVERA_AUDIO", filePath, null); }

// PortAudio's outputs or inputs in its order; an input's GUID comes from
// "in:" and its name. `defaultIndex` gets the place of PortAudio's default
// in the list (-1: none).
std::vector<DeviceInfo> PortAudioDevices(bool input, int* defaultIndex) {
  std::vector<DeviceInfo> list;
  *defaultIndex = -1;
  if (!Host().ok) return list;
  const int count = Pa().Pa_GetDeviceCount();
  const int def = input ? Pa().Pa_GetDefaultInputDevice() : Pa().Pa_GetDefaultOutputDevice();
  for (int i = 0; i < count; ++i) {
    const PaDeviceInfo* info = Pa().Pa_GetDeviceInfo(i);
    if (!info || (input ? info->maxInputChannels : info->maxOutputChannels) <= 0) continue;
    DeviceInfo d;
    d.kind = DeviceKind::PortAudio;
    d.name = FromUtf8(info->name);
    const PaHostApiInfo* api = Pa().Pa_GetHostApiInfo(info->hostApi);
    d.module = FromUtf8(api ? api->name : "");
    d.portAudioIndex = i;
    d.guid = GuidFromName(d.kind, input ? L"in:" + d.name : d.name);
    if (input) d.channels = info->maxInputChannels;
    if (i == def) *defaultIndex = int(list.size());
    list.push_back(d);
  }
  return list;
}
}  // namespace

std::vector<DeviceInfo> EnumerateOutputDevices() {
  int portAudioDefault = -1;
  std::vector<DeviceInfo> list = PortAudioDevices(false, &portAudioDefault);
  list.push_back(NullDeviceInfo());
  std::string path;
  bool null = false;
  if (AudioSetting(&path, &null) && !null) list.push_back(FileDeviceInfo(path));
  // A second file device, for a second play unit (SONVERA_AUDIO2=file:PATH).
  if (const char* second = std::getenv("SONVERA_AUDIO2"); second != nullptr && std::strncmp(second, "file:", 5) == 0 &&
                                                          second[5] != 0) {
    DeviceInfo d = FileDeviceInfo(second + 5);
    d.name = L"WAV File Output 2";
    d.guid = GuidFromName(d.kind, d.name);
    list.push_back(d);
  }
  return list;
}

DeviceInfo SilentInputInfo() {
  DeviceInfo d;
  d.kind = DeviceKind::Null;
  d.name = L"Silent Input";
  d.module = L"null";
  d.guid = GuidFromName(d.kind, L"in:" + d.name);
  return d;
}

DeviceInfo FileInputInfo(const std::string& path) {
  DeviceInfo d;
  d.kind = DeviceKind::File;
  d.name = L"WAV File Input";
  d.module = FromUtf8(path.c_str());
  d.path = path;
  d.guid = GuidFromName(d.kind, L"in:" + d.name);
  return d;
}

std::vector<DeviceInfo> EnumerateInputDevices(int* defaultIndex) {
  int portAudioDefault = -1;
  std::vector<DeviceInfo> list = PortAudioDevices(true, &portAudioDefault);
  const int silent = int(list.size());
  list.push_back(SilentInputInfo());
  std::string path;
  bool null = false;
  const bool set = DeviceSetting("SONVERA_AUDIO_IN", &path, &null);
  if (set && !null) list.push_back(FileInputInfo(path));
  if (defaultIndex) {
    if (set)
      *defaultIndex = null ? silent : silent + 1;
    else
      *defaultIndex = portAudioDefault >= 0 ? portAudioDefault : silent;
  }
  return list;
}

DeviceInfo DefaultInputDevice() {
  int index = -1;
  const auto list = EnumerateInputDevices(&index);
  return list[size_t(index)];
}

bool FindInputDevice(const GUID& guid, DeviceInfo* out) {
  for (const DeviceInfo& d : EnumerateInputDevices()) {
    if (d.guid == guid) {
      *out = d;
      return true;
    }
  }
  return false;
}

DeviceInfo DefaultOutputDevice() {
  std::string path;
  bool null = false;
  if (AudioSetting(&path, &null)) return null ? NullDeviceInfo() : FileDeviceInfo(path);
  if (Host().ok) {
    const int index = Pa().Pa_GetDefaultOutputDevice();
    for (const DeviceInfo& d : EnumerateOutputDevices())
      if (d.kind == DeviceKind::PortAudio && d.portAudioIndex == index) return d;
  }
  return NullDeviceInfo();
}

bool FindOutputDevice(const GUID& guid, DeviceInfo* out) {
  for (const DeviceInfo& d : EnumerateOutputDevices()) {
    if (d.guid == guid) {
      *out = d;
      return true;
    }
  }
  return false;
}

// ---- Device -----------------------------------------------------------------

std::unique_ptr<Device> Device::Open(const DeviceInfo& info) {
  switch (info.kind) {
    case DeviceKind::PortAudio:
      return std::unique_ptr<Device>(new PortAudioDevice(info));
    case DeviceKind::File:
      return std::unique_ptr<Device>(new FileDevice(info));
    case DeviceKind::Null:
      break;
  }
  return std::unique_ptr<Device>(new NullDevice(info));
}

Device::~Device() {
  // A derived device stopped its own thread already.
  if (clocked_) {
    if (TestClock* clock = TestClock::Current()) clock->Detach(this);
  }
}

bool Device::Start(const OutputFormat& format, RenderSource* source) {
  if (started_ || !source || Failed()) return false;
  if ((format.channels != 1 && format.channels != 2) || (format.bits != 8 && format.bits != 16) ||
      format.rate < 100 || format.rate > 200000)
    return false;
  format_ = format;
  source_ = source;
  periodFrames_ = std::max<uint32_t>(format.rate / 100, 1);  // 10 ms passes
  scratch_.assign(size_t(periodFrames_) * format.BlockAlign(), 0);
  if (!OpenOutput(format)) return false;
  if (TestClock* clock = TestClock::Current()) {
    clocked_ = true;
    clock->Attach(this);
  } else if (!StartThread()) {
    CloseOutput();
    return false;
  }
  started_ = true;
  return true;
}

void Device::Stop() {
  if (!started_) return;
  if (clocked_) {
    if (TestClock* clock = TestClock::Current()) clock->Detach(this);
    clocked_ = false;
  } else {
    StopThread();
  }
  CloseOutput();
  started_ = false;
}

void Device::MarkFailed() { failed_.store(true, std::memory_order_release); }

void Device::Pump(uint32_t frames) {
  while (frames > 0 && !Failed()) {
    const uint32_t n = std::min(frames, periodFrames_);
    source_->Render(scratch_.data(), n);
    if (!Deliver(scratch_.data(), n)) MarkFailed();
    frames -= n;
  }
}

// ---- Test clock -------------------------------------------------------------

namespace {
std::mutex g_clockLock;  // guards g_clock and every clock's device list
TestClock* g_clock = nullptr;
}  // namespace

struct TestClock::Impl {
  std::vector<Device*> devices;
};

TestClock::TestClock() : impl_(new Impl) {
  std::lock_guard<std::mutex> lock(g_clockLock);
  g_clock = this;
}

TestClock::~TestClock() {
  std::lock_guard<std::mutex> lock(g_clockLock);
  for (Device* d : impl_->devices) d->clocked_ = false;
  if (g_clock == this) g_clock = nullptr;
}

TestClock* TestClock::Current() {
  std::lock_guard<std::mutex> lock(g_clockLock);
  return g_clock;
}

void TestClock::Attach(Device* device) {
  std::lock_guard<std::mutex> lock(g_clockLock);
  impl_->devices.push_back(device);
}

void TestClock::Detach(Device* device) {
  std::lock_guard<std::mutex> lock(g_clockLock);
  auto& v = impl_->devices;
  v.erase(std::remove(v.begin(), v.end(), device), v.end());
}

void TestClock::Advance(uint32_t frames) {
  std::vector<Device*> devices;
  {
    std::lock_guard<std::mutex> lock(g_clockLock);
    devices = impl_->devices;
  }
  for (Device* d : devices) d->Pump(frames);
}


// ---- Capture devices --------------------------------------------------------

namespace {

// What a delivering device pulls: the looped PCM of the file input, or
// silence.
class InputSource final : public RenderSource {
 public:
  void Reset(std::vector<uint8_t> pcm, uint32_t blockAlign, uint8_t silence) {
    pcm_ = std::move(pcm);
    block_ = blockAlign;
    silence_ = silence;
    pos_ = 0;
  }
  void Render(void* out, uint32_t frames) override {
    uint8_t* dst = static_cast<uint8_t*>(out);
    size_t bytes = size_t(frames) * block_;
    if (pcm_.empty()) {
      std::memset(dst, silence_, bytes);
      return;
    }
    while (bytes > 0) {
      const size_t n = std::min(bytes, pcm_.size() - pos_);
      std::memcpy(dst, pcm_.data() + pos_, n);
      dst += n;
      bytes -= n;
      pos_ = (pos_ + n) % pcm_.size();
    }
  }

 private:
  std::vector<uint8_t> pcm_;
  size_t pos_ = 0;
  uint32_t block_ = 4;
  uint8_t silence_ = 0;
};

// The silent and the file input: paced like the null device, handing each
// pass to the sink.
class PacedInput final : public PacedDevice {
 public:
  PacedInput(const DeviceInfo& info, CaptureSink* sink) : PacedDevice(info), sink_(sink) {}
  ~PacedInput() override { StopThread(); }

 protected:
  bool OpenOutput(const OutputFormat&) override { return true; }
  bool Deliver(const void* data, uint32_t frames) override {
    sink_->Captured(data, frames);
    return true;
  }

 private:
  CaptureSink* sink_;
};

class PortAudioInput final : public Device {
 public:
  PortAudioInput(const DeviceInfo& info, CaptureSink* sink) : Device(info), sink_(sink) {}
  ~PortAudioInput() override {
    StopThread();
    CloseOutput();
  }

 protected:
  bool OpenOutput(const OutputFormat& format) override {
    if (!Host().ok) return false;
    if (TestClock::Current()) return true;  // the test clock's passes deliver silence
    PaStreamParameters in{};
    in.device = Info().portAudioIndex;
    in.channelCount = format.channels;
    in.sampleFormat = format.bits == 8 ? paUInt8 : paInt16;
    const PaDeviceInfo* info = Pa().Pa_GetDeviceInfo(in.device);
    if (!info) return false;
    in.suggestedLatency = info->defaultLowInputLatency;
    return Pa().Pa_OpenStream(&stream_, &in, nullptr, format.rate, PeriodFrames(), paNoFlag, &Callback, this) ==
           paNoError;
  }
  bool StartThread() override { return Pa().Pa_StartStream(stream_) == paNoError; }
  void StopThread() override {
    if (stream_) Pa().Pa_StopStream(stream_);
  }
  void CloseOutput() override {
    if (stream_) Pa().Pa_CloseStream(stream_);
    stream_ = nullptr;
  }
  bool Deliver(const void* data, uint32_t frames) override {
    sink_->Captured(data, frames);
    return true;
  }

 private:
  static int Callback(const void* input, void*, unsigned long frames, const PaStreamCallbackTimeInfo*,
                      PaStreamCallbackFlags, void* self) {
    auto* me = static_cast<PortAudioInput*>(self);
    // A pass without input (an overflow) is delivered as silence of the
    // same length, so the capture position keeps time.
    uint32_t left = uint32_t(frames);
    if (input) {
      me->sink_->Captured(input, left);
      return paContinue;
    }
    const uint8_t silence = me->Format().bits == 8 ? 0x80 : 0;
    std::memset(me->scratch_.data(), silence, me->scratch_.size());
    while (left > 0) {
      const uint32_t n = std::min(left, me->PeriodFrames());
      me->sink_->Captured(me->scratch_.data(), n);
      left -= n;
    }
    return paContinue;
  }
  CaptureSink* sink_;
  PaStream* stream_ = nullptr;
};

// Forwards to the sink given at Start; the device is made before it.
struct SinkRelay final : CaptureSink {
  std::atomic<CaptureSink*> target{nullptr};
  void Captured(const void* data, uint32_t frames) override {
    if (CaptureSink* t = target.load(std::memory_order_acquire)) t->Captured(data, frames);
  }
};

}  // namespace

bool ReadWavAs(const std::string& path, const OutputFormat& format, std::vector<uint8_t>* pcm) {
  pcm->clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // Read no more than the longest loop taken, and some room for the header.
  const size_t cap = size_t(detail::kMaxInputFileBytes) + 1024 * 1024;
  std::vector<uint8_t> file;
  uint8_t buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    file.insert(file.end(), buf, buf + n);
    if (file.size() >= cap) break;
  }
  ::close(fd);
  return detail::WavToPcm(file.data(), file.size(), format, pcm);
}

struct InputDevice::Impl {
  DeviceInfo info;
  SinkRelay relay;
  InputSource source;
  std::unique_ptr<Device> device;
};

InputDevice::InputDevice(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::unique_ptr<InputDevice> InputDevice::Open(const DeviceInfo& info) {
  auto impl = std::make_unique<Impl>();
  impl->info = info;
  if (info.kind == DeviceKind::PortAudio)
    impl->device.reset(new PortAudioInput(info, &impl->relay));
  else
    impl->device.reset(new PacedInput(info, &impl->relay));
  return std::unique_ptr<InputDevice>(new InputDevice(std::move(impl)));
}

InputDevice::~InputDevice() {
  if (impl_) Stop();
}

bool InputDevice::Start(const OutputFormat& format, CaptureSink* sink) {
  if (!sink || impl_->device->Started()) return false;
  if ((format.channels != 1 && format.channels != 2) || (format.bits != 8 && format.bits != 16)) return false;
  std::vector<uint8_t> pcm;
  if (impl_->info.kind == DeviceKind::File && !ReadWavAs(impl_->info.path, format, &pcm)) return false;
  impl_->source.Reset(std::move(pcm), format.BlockAlign(), format.bits == 8 ? 0x80 : 0);
  impl_->relay.target.store(sink, std::memory_order_release);
  if (!impl_->device->Start(format, &impl_->source)) {
    impl_->relay.target.store(nullptr, std::memory_order_release);
    return false;
  }
  return true;
}

void InputDevice::Stop() {
  impl_->device->Stop();
  impl_->relay.target.store(nullptr, std::memory_order_release);
}

bool InputDevice::Started() const { return impl_->device->Started(); }
uint32_t InputDevice::PeriodFrames() const { return impl_->device->PeriodFrames(); }
const DeviceInfo& InputDevice::Info() const { return impl_->info; }

}  // namespace sonvera::audio
