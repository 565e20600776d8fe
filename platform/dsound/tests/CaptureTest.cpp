// DirectSound capture over the layer's capture devices: the silent input,
// the file input (a sox-made WAV file in a loop) and their cursors under the
// test clock; sox judges what a converted file input delivers.

#include "platform/dsound/DSoundCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/dsound/AudioDevice.h"
#include "platform/dsound/tests/SoundTestSupport.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"

using soundtest::Pcm;
using soundtest::ReadFile;
using soundtest::StatValue;
using sonvera::testing::RunTool;

namespace {

constexpr DWORD kRate = 44100;
constexpr DWORD kBlock = 4;
// 441 frames of 4 bytes make 1764 bytes, the step in which many of the cursor checks below count.
constexpr DWORD kPass = 441 * kBlock;  // one 10 ms delivery

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

// The running test's name is part of the path, so tests that use the same short name don't
// overwrite each other's files. Call it only from inside a test, since current_test_info() is null
// outside one.
std::string Path(const std::string& name) {
  return sonvera::testing::TestRoot() + "/capture-" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" + name;
}

// Sets the input device for one scope. The default device is picked by this variable, so a test
// creates the guard before its Capture. The destructor leaves the variable unset, whatever it held
// earlier.
struct EnvGuard {
  explicit EnvGuard(const char* value) {
    if (value)
      setenv("SONVERA_AUDIO_IN", value, 1);
    else
      unsetenv("SONVERA_AUDIO_IN");
  }
  ~EnvGuard() { unsetenv("SONVERA_AUDIO_IN"); }
};

// A capture object on the default device, its one buffer, and the bytes a
// Lock of the whole ring gives.
class Capture {
 public:
  // EXPECT is used because ASSERT returns from the function and can't stand in a constructor; a
  // test therefore checks buffer itself before using it. If the first call gives no object, buffer
  // stays null. descSize lets a test pass another form of the description.
  explicit Capture(DWORD bytes, DWORD descSize = DSCBUFFERDESC_SIZE32, WAVEFORMATEX format = Pcm()) : format_(format) {
    EXPECT_EQ(DirectSoundCaptureCreate(nullptr, &capture, nullptr), DS_OK);
    if (!capture) return;
    DSCBUFFERDESC desc{};
    desc.dwSize = descSize;
    desc.dwBufferBytes = bytes;
    // Points at the member, not the parameter, so the format lives as long as this object.
    desc.lpwfxFormat = &format_;
    EXPECT_EQ(capture->CreateCaptureBuffer(&desc, &buffer, nullptr), DS_OK);
  }
  // The buffer is released before the object that made it; either may be null when creation
  // failed.
  ~Capture() {
    if (buffer) buffer->Release();
    if (capture) capture->Release();
  }
  std::string Ring() {
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    // With DSCBLOCK_ENTIREBUFFER the byte count of 0 is ignored. A lock of the whole ring from
    // offset 0 doesn't wrap, so the first part holds everything; it is copied before Unlock.
    EXPECT_EQ(buffer->Lock(0, 0, &p1, &n1, &p2, &n2, DSCBLOCK_ENTIREBUFFER), DS_OK);
    std::string bytes(static_cast<const char*>(p1), n1);
    EXPECT_EQ(buffer->Unlock(p1, n1, p2, n2), DS_OK);
    return bytes;
  }
  // The read cursor marks the end of the data that has arrived; the capture cursor that Cursor()
  // gives runs ahead of it while capturing.
  DWORD Read() {
    DWORD capture = 0, read = 0;
    EXPECT_EQ(buffer->GetCurrentPosition(&capture, &read), DS_OK);
    return read;
  }
  DWORD Cursor() {
    DWORD capture = 0, read = 0;
    EXPECT_EQ(buffer->GetCurrentPosition(&capture, &read), DS_OK);
    return capture;
  }
  DWORD Status() {
    // Starts at a value no test expects, so a GetStatus that writes nothing shows up.
    DWORD s = 0xFFFF;
    EXPECT_EQ(buffer->GetStatus(&s), DS_OK);
    return s;
  }
  IDirectSoundCapture* capture = nullptr;
  IDirectSoundCaptureBuffer* buffer = nullptr;

 private:
  WAVEFORMATEX format_;
};

// The PCM bytes of a WAV file as sox reads them (raw, same format).
std::string RawOf(const std::string& wav) {
  const std::string raw = wav + ".raw";
  const auto r = RunTool({"sox", wav, "-t", "raw", raw});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return ReadFile(raw);
}

}  // namespace

TEST(CaptureDevices, TheSettingPicksTheDefaultAndGuidsStayTheSame) {
  struct Case {
    const char* setting;
    bool fileListed;
    const wchar_t* defaultName;  // null: PortAudio's default or the silent input
  } cases[] = {
      {nullptr, false, nullptr},
      {"null", false, L"Silent Input"},
      {"file:/tmp/in.wav", true, L"WAV File Input"},
      {"file:", false, nullptr},
  };
  for (const Case& c : cases) {
    EnvGuard env(c.setting);
    // -1 is no valid index, so a listing that sets no default fails the next check.
    int def = -1;
    const auto list = sonvera::audio::EnumerateInputDevices(&def);
    ASSERT_GE(def, 0) << (c.setting ? c.setting : "unset");
    size_t silent = 0, files = 0;
    for (const auto& d : list) {
      // Adding the comparison's result counts the matches: the silent input must appear exactly
      // once whatever the setting.
      silent += d.name == L"Silent Input";
      files += d.name == L"WAV File Input";
    }
    EXPECT_EQ(silent, 1u);
    EXPECT_EQ(files, c.fileListed ? 1u : 0u) << (c.setting ? c.setting : "unset");
    if (c.defaultName) {
      EXPECT_EQ(list[size_t(def)].name, c.defaultName);
    } else if (list[size_t(def)].kind != sonvera::audio::DeviceKind::PortAudio) {
      // Without a named default the result depends on the machine: a PortAudio input if there is
      // one, otherwise the silent input.
      EXPECT_EQ(list[size_t(def)].name, L"Silent Input");
    }
    // GUIDs come from the names: the same on every listing, and never the
    // same as an output device's.
    const auto again = sonvera::audio::EnumerateInputDevices();
    ASSERT_EQ(again.size(), list.size());
    for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(again[i].guid, list[i].guid);
    for (const auto& out : sonvera::audio::EnumerateOutputDevices())
      for (const auto& in : list) EXPECT_FALSE(out.guid == in.guid);
  }
}

TEST(CaptureDevices, EnumerationStartsWithThePrimaryDriverAndStopsOnFalse) {
  EnvGuard env("file:/tmp/in.wav");
  struct Seen {
    std::vector<std::wstring> names;
    std::vector<bool> nullGuid;
    // The callback returns false once this many names were seen.
    size_t stopAfter;
  };
  // Captures nothing, so it converts to the plain function pointer the API takes; the results
  // travel through context instead.
  auto callback = [](LPGUID guid, LPCWSTR name, LPCWSTR, LPVOID context) -> BOOL {
    auto* seen = static_cast<Seen*>(context);
    seen->names.push_back(name);
    seen->nullGuid.push_back(guid == nullptr);
    return seen->names.size() < seen->stopAfter;
  };
  Seen all{{}, {}, 100};
  ASSERT_EQ(DirectSoundCaptureEnumerateW(callback, &all), DS_OK);
  // One more than the device list, for the leading entry with a null GUID that stands for the
  // default device.
  ASSERT_EQ(all.names.size(), sonvera::audio::EnumerateInputDevices().size() + 1);
  EXPECT_EQ(all.names[0], L"Standard-Audioeingang");
  EXPECT_TRUE(all.nullGuid[0]);
  EXPECT_EQ(all.names.back(), L"WAV File Input");
  // The first call already finds 1 < 1 false, so the enumeration ends after one name.
  Seen one{{}, {}, 1};
  ASSERT_EQ(DirectSoundCaptureEnumerateW(callback, &one), DS_OK);
  EXPECT_EQ(one.names.size(), 1u);
  EXPECT_EQ(DirectSoundCaptureEnumerateW(nullptr, nullptr), DSERR_INVALIDPARAM);

  // Each listed device is created by its GUID; an unknown GUID is refused.
  for (const auto& d : sonvera::audio::EnumerateInputDevices()) {
    IDirectSoundCapture* c = nullptr;
    ASSERT_EQ(DirectSoundCaptureCreate(&d.guid, &c, nullptr), DS_OK);
    DSCCAPS caps{};
    caps.dwSize = sizeof caps;
    ASSERT_EQ(c->GetCaps(&caps), DS_OK);
    EXPECT_TRUE(caps.dwFlags & DSCCAPS_EMULDRIVER);
    EXPECT_TRUE(caps.dwFormats & 0x00000800u);  // 44.1 kHz stereo 16 bits
    // A size too small for the structure must be refused, not filled in part.
    caps.dwSize = 12;
    EXPECT_EQ(c->GetCaps(&caps), DSERR_INVALIDPARAM);
    c->Release();
  }
  GUID unknown = sonvera::audio::SilentInputInfo().guid;
  // One flipped bit gives a GUID that must match no listed device.
  unknown.Data1 ^= 1;
  // The non-null start value shows that a failed create clears the pointer.
  IDirectSoundCapture* c = reinterpret_cast<IDirectSoundCapture*>(1);
  EXPECT_EQ(DirectSoundCaptureCreate(&unknown, &c, nullptr), DSERR_NODRIVER);
  EXPECT_EQ(c, nullptr);
}

// Follows the captured bytes through a first fill, a wrap, a split lock, a stop and a restart. The
// file lasts 0.25 s and the ring 1 s, so the source plays four times per turn of the ring.
TEST(DirectSoundCapture, ALoopedFileIsCapturedByteForByteRoundTheRing) {
  const std::string wav = Path("in.wav");
  // Two frequencies, one per channel, so that swapped channels would show in the byte comparison.
  const auto made = RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "0.25", "sine", "1000",
                             "sine", "1500", "vol", "0.7"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const std::string raw = RawOf(wav);
  // 0.25 s at 44100 Hz is 11025 frames, or 44100 bytes.
  ASSERT_EQ(raw.size(), 11025u * kBlock);
  EnvGuard env(("file:" + wav).c_str());
  sonvera::audio::TestClock clock;
  Capture cap(kRate * kBlock);  // one second
  ASSERT_NE(cap.buffer, nullptr);
  ASSERT_EQ(cap.buffer->Start(DSCBSTART_LOOPING), DS_OK);
  EXPECT_EQ(cap.Status(), DSCBSTATUS_CAPTURING | DSCBSTATUS_LOOPING);

  // What the ring must hold: the file over and over from its start.
  auto stream = [&](size_t from, size_t bytes) {
    std::string s;
    // The modulo replays the file: with 44100 bytes in raw, stream byte 44100 is byte 0 again.
    for (size_t i = 0; i < bytes; ++i) s.push_back(raw[(from + i) % raw.size()]);
    return s;
  };
  // Exactly 60 passes of 441 frames, so no partial pass blurs the cursor checks.
  clock.Advance(26460);  // 0.6 s
  EXPECT_EQ(cap.Read(), 26460u * kBlock);
  // While capturing, the capture cursor stands one pass ahead of the read cursor: 105840 + 1764 =
  // 107604.
  EXPECT_EQ(cap.Cursor(), 26460u * kBlock + kPass);
  std::string ring = cap.Ring();
  EXPECT_TRUE(ring.compare(0, 26460 * kBlock, stream(0, 26460 * kBlock)) == 0);

  clock.Advance(26460);  // past the end of the ring
  const DWORD size = kRate * kBlock;
  // 52920 frames are 211680 bytes; less the ring's 176400, the cursor is at 35280.
  EXPECT_EQ(cap.Read(), (2 * 26460u * kBlock) % size);
  ring = cap.Ring();
  const size_t wrapped = (2 * 26460 * kBlock) % size;
  // The new part continues the stream at byte 176400, while the rest of the ring still holds the
  // first turn's bytes from 35280 on.
  EXPECT_TRUE(ring.compare(0, wrapped, stream(size, wrapped)) == 0) << "the part written after the wrap";
  EXPECT_TRUE(ring.compare(wrapped, size - wrapped, stream(wrapped, size - wrapped)) == 0) << "the older part";

  // A lock across the end comes in two parts.
  void* p1 = nullptr;
  void* p2 = nullptr;
  DWORD n1 = 0, n2 = 0;
  // 400 bytes remain before the end, so the other 600 come from the start of the ring.
  ASSERT_EQ(cap.buffer->Lock(size - 400, 1000, &p1, &n1, &p2, &n2, 0), DS_OK);
  EXPECT_EQ(n1, 400u);
  EXPECT_EQ(n2, 600u);
  EXPECT_EQ(std::string(static_cast<char*>(p2), n2), ring.substr(0, 600));
  EXPECT_EQ(cap.buffer->Unlock(p1, n1, p2, n2), DS_OK);

  // Stopped: nothing more arrives, both cursors stand at the read cursor.
  ASSERT_EQ(cap.buffer->Stop(), DS_OK);
  EXPECT_EQ(cap.Status(), 0u);
  // Taken after Stop, as the point from which neither cursor may move.
  const DWORD at = cap.Read();
  clock.Advance(4410);
  EXPECT_EQ(cap.Read(), at);
  EXPECT_EQ(cap.Cursor(), at);
  // Started again, capture begins at the start of the ring and of the file.
  ASSERT_EQ(cap.buffer->Start(DSCBSTART_LOOPING), DS_OK);
  clock.Advance(441);
  EXPECT_EQ(cap.Read(), 441u * kBlock);
  EXPECT_TRUE(cap.Ring().compare(0, 441 * kBlock, stream(0, 441 * kBlock)) == 0);
}

TEST(DirectSoundCapture, WithoutLoopingTheBufferStopsWhenFull) {
  EnvGuard env("null");
  sonvera::audio::TestClock clock;
  Capture cap(10 * kPass + 2);  // rounded down to whole frames
  ASSERT_NE(cap.buffer, nullptr);
  DSCBCAPS caps{};
  caps.dwSize = sizeof caps;
  ASSERT_EQ(cap.buffer->GetCaps(&caps), DS_OK);
  // 17642 bytes were asked for and 17640 kept: the 2 extra bytes are half a frame.
  EXPECT_EQ(caps.dwBufferBytes, 10 * kPass);
  ASSERT_EQ(cap.buffer->Start(0), DS_OK);
  EXPECT_EQ(cap.Status(), DSCBSTATUS_CAPTURING);
  // Four of ten passes, so the buffer is still capturing. The 20 passes after that go beyond its
  // end, which stops it instead of wrapping.
  clock.Advance(441 * 4);
  EXPECT_EQ(cap.Read(), 4 * kPass);
  clock.Advance(441 * 20);
  EXPECT_EQ(cap.Status(), 0u);
  // A read position at the ring's end is reported as 0, so the status, not the cursor, tells that
  // the buffer filled.
  EXPECT_EQ(cap.Read(), 0u);  // the whole ring, at its end
  const std::string ring = cap.Ring();
  EXPECT_EQ(ring, std::string(ring.size(), '\0')) << "the silent input delivers silence";
}

TEST(DirectSoundCapture, AFileInAnotherFormatIsConvertedAndKeepsItsPitch) {
  const std::string wav = Path("in48.wav");
  const auto made =
      RunTool({"sox", "-n", "-r", "48000", "-c", "1", "-b", "16", wav, "synth", "1", "sine", "1000", "vol", "0.5"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  EnvGuard env(("file:" + wav).c_str());
  sonvera::audio::TestClock clock;
  // Also uses the shorter first form of the description, which ends before the effects fields.
  Capture cap(kRate * kBlock, sizeof(DSCBUFFERDESC1));
  ASSERT_NE(cap.buffer, nullptr);
  ASSERT_EQ(cap.buffer->Start(DSCBSTART_LOOPING), DS_OK);
  clock.Advance(kRate - 441);  // one pass short of the ring, nothing overwritten
  const std::string raw = Path("captured.raw");
  // Only what has arrived is kept: 99 passes, or 43659 frames. The last 441 frames of the ring are
  // not captured yet and would distort the measurement.
  WriteFile(raw, cap.Ring().substr(0, (kRate - 441) * kBlock));
  for (const char* channel : {"1", "2"}) {
    // remix picks one channel, so a wrong second channel can't hide behind the first. sox writes
    // the stat result to its error output.
    const auto stat = RunTool({"sox", "-t", "raw", "-r", "44100", "-e", "signed", "-b", "16", "-c", "2", raw, "-n",
                               "remix", channel, "stat"});
    ASSERT_EQ(stat.exitCode, 0) << stat.err;
    EXPECT_NEAR(StatValue(stat.err, "Rough   frequency"), 1000, 15) << stat.err;
    // A sine's RMS is its peak over the square root of 2: 0.5 / 1.414 = 0.354.
    EXPECT_NEAR(StatValue(stat.err, "RMS     amplitude"), 0.5 / std::sqrt(2.0), 0.01) << stat.err;
  }
}

TEST(DirectSoundCapture, DamagedFileInputsAreRefusedAtStart) {
  const auto made = RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", Path("good.wav"), "synth", "0.1",
                             "sine", "440"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const std::string good = ReadFile(Path("good.wav"));
  ASSERT_GT(good.size(), 100u);
  // The offsets are searched for, so the damage hits the right fields even when sox writes a
  // longer fmt chunk or extra chunks.
  const size_t fmtAt = good.find("fmt ");
  const size_t dataAt = good.find("data");
  ASSERT_NE(fmtAt, std::string::npos);
  ASSERT_NE(dataAt, std::string::npos);
  // Overwrites in place without changing the length, so fmtAt and dataAt stay right in the copy.
  auto with = [&](size_t at, const std::string& bytes) {
    std::string s = good;
    s.replace(at, bytes.size(), bytes);
    return s;
  };
  // Offsets count from a chunk's tag: +4 is its size and +8 its body, in which 12 is the block
  // align and 14 the bits per sample. Explicit string lengths keep the zero bytes. The cut-short
  // case states more data than the file holds but is taken, with the 400 bytes that are there.
  struct Case {
    const char* name;
    std::string bytes;
    bool taken;
  } cases[] = {
      {"not-riff", with(0, "RIFX"), false},
      {"fmt-beyond-file", with(fmtAt + 4, std::string("\xff\xff\xff\x0f", 4)), false},
      {"24-bit", with(fmtAt + 8 + 14, std::string("\x18\x00", 2)), false},
      {"block-align-0", with(fmtAt + 8 + 12, std::string("\x00\x00", 2)), false},
      {"not-pcm", with(fmtAt + 8, std::string("\x55\x00", 2)), false},
      {"no-data", good.substr(0, dataAt), false},
      {"empty-data", with(dataAt + 4, std::string("\x00\x00\x00\x00", 4)), false},
      {"header-only", good.substr(0, 12), false},
      {"cut-short", good.substr(0, dataAt + 8 + 400), true},
  };
  sonvera::audio::TestClock clock;
  for (const Case& c : cases) {
    const std::string path = Path(std::string(c.name) + ".wav");
    WriteFile(path, c.bytes);
    EnvGuard env(("file:" + path).c_str());
    Capture cap(kRate * kBlock);
    ASSERT_NE(cap.buffer, nullptr) << c.name;
    // The file's content is judged at Start, not when the buffer is made, so creation succeeds and
    // the damage shows only here.
    EXPECT_EQ(cap.buffer->Start(DSCBSTART_LOOPING), c.taken ? DS_OK : DSERR_GENERIC) << c.name;
    EXPECT_EQ(cap.Status() != 0, c.taken) << c.name;
    clock.Advance(441);
    // The cut file holds 100 frames, so it is played more than four times over to fill this pass
    // of 441.
    EXPECT_EQ(cap.Read(), c.taken ? kPass : 0u) << c.name;
  }
  EnvGuard env(("file:" + Path("missing.wav")).c_str());
  // A file that doesn't exist behaves like a damaged one: the buffer is made and Start fails.
  Capture cap(kRate * kBlock);
  ASSERT_NE(cap.buffer, nullptr);
  EXPECT_EQ(cap.buffer->Start(DSCBSTART_LOOPING), DSERR_GENERIC);
}

TEST(DirectSoundCapture, DescriptionsFormatsAndLocksAreChecked) {
  EnvGuard env("null");
  IDirectSoundCapture* c = nullptr;
  ASSERT_EQ(DirectSoundCaptureCreate(&DSDEVID_DefaultCapture, &c, nullptr), DS_OK);
  WAVEFORMATEX pcm = Pcm();
  WAVEFORMATEX noAlign = Pcm();
  noAlign.nBlockAlign = 0;
  WAVEFORMATEX bits24 = Pcm(2, kRate, 24);
  WAVEFORMATEX mono8 = Pcm(1, 22050, 8);
  // fx goes to dwFXCount. The first form passes 7 there and still succeeds, because its stated
  // size ends before that field; with the longer form a count of 1 is refused.
  struct Case {
    const char* name;
    DWORD size, flags, bytes, fx;
    WAVEFORMATEX* format;
    HRESULT want;
  } cases[] = {
      {"32-bit size", DSCBUFFERDESC_SIZE32, 0, 4000, 0, &pcm, DS_OK},
      {"native size", sizeof(DSCBUFFERDESC), DSCBCAPS_WAVEMAPPED, 4000, 0, &pcm, DS_OK},
      {"first form", DSCBUFFERDESC1_SIZE32, 0, 4000, 7, &pcm, DS_OK},
      {"8-bit mono", DSCBUFFERDESC_SIZE32, 0, 4000, 0, &mono8, DS_OK},
      {"unknown size", 30, 0, 4000, 0, &pcm, DSERR_INVALIDPARAM},
      {"effects asked", DSCBUFFERDESC_SIZE32, 0, 4000, 1, &pcm, DSERR_CONTROLUNAVAIL},
      {"effects flag", DSCBUFFERDESC_SIZE32, DSCBCAPS_CTRLFX, 4000, 0, &pcm, DSERR_CONTROLUNAVAIL},
      {"unknown flag", DSCBUFFERDESC_SIZE32, 0x10, 4000, 0, &pcm, DSERR_INVALIDPARAM},
      {"no format", DSCBUFFERDESC_SIZE32, 0, 4000, 0, nullptr, DSERR_INVALIDPARAM},
      {"block align 0", DSCBUFFERDESC_SIZE32, 0, 4000, 0, &noAlign, DSERR_BADFORMAT},
      {"24 bits", DSCBUFFERDESC_SIZE32, 0, 4000, 0, &bits24, DSERR_BADFORMAT},
      {"less than a frame", DSCBUFFERDESC_SIZE32, 0, 3, 0, &pcm, DSERR_INVALIDPARAM},
  };
  for (const Case& k : cases) {
    DSCBUFFERDESC desc{};
    desc.dwSize = k.size;
    desc.dwFlags = k.flags;
    desc.dwBufferBytes = k.bytes;
    desc.lpwfxFormat = k.format;
    desc.dwFXCount = k.fx;
    // Garbage on entry, so both outcomes must write it: a buffer on success, null on refusal.
    IDirectSoundCaptureBuffer* b = reinterpret_cast<IDirectSoundCaptureBuffer*>(1);
    EXPECT_EQ(c->CreateCaptureBuffer(&desc, &b, nullptr), k.want) << k.name;
    if (k.want == DS_OK) {
      ASSERT_NE(b, nullptr);
      WAVEFORMATEX back{};
      DWORD written = 0;
      // The format read back must be the case's own; the 22050 Hz, 8-bit case would expose a fixed
      // answer.
      EXPECT_EQ(b->GetFormat(&back, sizeof back, &written), DS_OK);
      EXPECT_EQ(back.nSamplesPerSec, k.format->nSamplesPerSec) << k.name;
      EXPECT_EQ(back.wBitsPerSample, k.format->wBitsPerSample) << k.name;
      b->Release();
    } else {
      EXPECT_EQ(b, nullptr) << k.name;
    }
  }

  DSCBUFFERDESC desc{};
  desc.dwSize = DSCBUFFERDESC_SIZE32;
  desc.dwBufferBytes = 4000;
  desc.lpwfxFormat = &pcm;
  IDirectSoundCaptureBuffer* b = nullptr;
  ASSERT_EQ(c->CreateCaptureBuffer(&desc, &b, nullptr), DS_OK);
  IDirectSoundCaptureBuffer* second = nullptr;
  // A capture object has one buffer at a time; b is still alive, so the second is refused.
  EXPECT_EQ(c->CreateCaptureBuffer(&desc, &second, nullptr), DSERR_ALLOCATED);
  // The aggregation check comes before the one for an existing buffer, or this would give
  // DSERR_ALLOCATED.
  EXPECT_EQ(c->CreateCaptureBuffer(&desc, &second, reinterpret_cast<IUnknown*>(c)), DSERR_NOAGGREGATION);

  void* p1 = nullptr;
  void* p2 = nullptr;
  DWORD n1 = 0, n2 = 0;
  // Valid offsets end at 3999, and a lock may be no longer than the 4000-byte ring.
  EXPECT_EQ(b->Lock(4000, 4, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->Lock(0, 4004, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->Lock(3000, 2000, &p1, &n1, nullptr, nullptr, 0), DSERR_INVALIDPARAM) << "wraps without a second part";
  ASSERT_EQ(b->Lock(0, 100, &p1, &n1, &p2, &n2, 0), DS_OK);
  char foreign[8];
  EXPECT_EQ(b->Unlock(foreign, 4, nullptr, 0), DSERR_INVALIDPARAM);
  // The start lies inside the ring, but 3990 + 100 = 4090 passes its end.
  EXPECT_EQ(b->Unlock(static_cast<char*>(p1) + 3990, 100, nullptr, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
  EXPECT_EQ(b->Start(0x8), DSERR_INVALIDPARAM);

  // The buffer keeps the capture object; once it goes, a new one can be made.
  c->AddRef();
  EXPECT_EQ(c->Release(), 2u) << "ours and the buffer's";
  // Frees the buffer and its reference on c, which clears the way for the next create.
  b->Release();
  ASSERT_EQ(c->CreateCaptureBuffer(&desc, &b, nullptr), DS_OK);
  b->Release();
  c->Release();
}

// Runs without a TestClock, so the silent input must pace itself and the test polls instead of
// advancing time.
TEST(DirectSoundCaptureRealTime, TheSilentInputDeliversInRealTime) {
  EnvGuard env("null");
  Capture cap(kRate * kBlock);
  ASSERT_NE(cap.buffer, nullptr);
  ASSERT_EQ(cap.buffer->Start(DSCBSTART_LOOPING), DS_OK);
  const auto started = std::chrono::steady_clock::now();
  // Ten passes take about 0.1 s; the 10 s limit keeps a stuck device from hanging the test.
  while (cap.Read() < 10 * kPass && std::chrono::steady_clock::now() - started < std::chrono::seconds(10))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Read before the elapsed time is taken, so a delay between the two only loosens the upper
  // bound.
  const DWORD read = cap.Read();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_GE(read, 10 * kPass);
  // Paced by the clock, not faster: at most what the elapsed time gives
  // (and one pass more).
  EXPECT_LE(read, DWORD((seconds * kRate + 441) * kBlock) + kPass);
  EXPECT_EQ(read % kBlock, 0u);
  ASSERT_EQ(cap.buffer->Stop(), DS_OK);
  EXPECT_EQ(cap.Status(), 0u);
}
