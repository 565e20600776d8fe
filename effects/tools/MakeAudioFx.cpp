// Lays out the folder "AudioFX" beside the program: the default effect
// settings "setup.afx", the preset files of the effects page (starting with
// "000_Reset.afx", the engine's own defaults) written by the program's own
// settings writer from a play engine whose master chain was set to them,
// and the headphone surround's impulse files of three rooms, synthetic:
// per ear and speaker the direct sound with the head's delay and shadow and
// a decaying diffuse tail of the room's length.
//
//   make_audiofx <folder>   (a host path; made when missing)

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "effects/EffectSettingsFile.h"
#include "effects/MasterControls.h"
#include "effects/MasterEffect.h"
#include "platform/win32/files/PathMapping.h"
#include "playback/DSDeviceManager.h"
#include "playback/PlayEngine.h"

namespace {

struct Preset {
  const char* file;
  void (*apply)(CPlayEngine* engine);
};

// The presets: the engine's defaults first, then a few settings of the
// equaliser, the maximizer, the stereo enhancer, reverb and echo.
const Preset kPresets[] = {
    {"000_Reset.afx", [](CPlayEngine*) {}},
    {"Bass Boost.afx",
     [](CPlayEngine* e) {
       SetEqBandPos(e, 0, 100);
       SetEqBandPos(e, 1, 92);
       SetEqBandPos(e, 2, 80);
     }},
    {"Vocal.afx",
     [](CPlayEngine* e) {
       SetEqBandPos(e, 0, 45);
       SetEqBandPos(e, 4, 80);
       SetEqBandPos(e, 5, 88);
       SetEqBandPos(e, 6, 80);
     }},
    {"Club.afx",
     [](CPlayEngine* e) {
       SetEqBandPos(e, 0, 95);
       SetEqBandPos(e, 8, 85);
       SetControlPos(e, 1, 80);
       SetControlPos(e, 16, 50);
       SetControlPos(e, 17, 40);
     }},
    {"Loudness.afx",
     [](CPlayEngine* e) {
       SetControlPos(e, 22, 90);
       SetLimiter(e, true);
     }},
};

constexpr int kImpulseFloats = 8192;  // the surround's default impulse length
constexpr int kRooms = 3;
const char* const kEars[2] = {"L_", "R_"};
const char* const kSpeakers[6] = {"L", "R", "Ls", "Rs", "c", "LFE"};
const double kAzimuth[6] = {-30, 30, -110, 110, 0, 0};  // degrees, right positive

// One impulse: the direct sound (the far ear later by up to 0.66 ms and
// shadowed, a little duller) and the diffuse tail, 60 dB down after the
// room's time.
std::vector<float> Impulse(int room, int ear, int speaker) {
  std::vector<float> h(kImpulseFloats, 0.0f);
  const double side = std::sin(kAzimuth[speaker] * M_PI / 180.0) * (ear == 0 ? 1.0 : -1.0);  // > 0: far ear
  const int delay = 24 + static_cast<int>(std::lround(29.0 * std::max(0.0, side)));
  const double gain = 0.15 * (side > 0 ? 1.0 - 0.55 * side : 1.0);
  if (side > 0) {
    h[static_cast<size_t>(delay)] += static_cast<float>(gain * 0.6);
    h[static_cast<size_t>(delay + 1)] += static_cast<float>(gain * 0.4);
  } else {
    h[static_cast<size_t>(delay)] += static_cast<float>(gain);
  }
  const double seconds[kRooms] = {0.05, 0.1, 0.17};
  const double decay = std::log(1000.0) / (seconds[room] * 44100.0);
  std::mt19937 random(static_cast<unsigned>(1000 * room + 10 * ear + speaker));
  std::normal_distribution<double> noise(0.0, 1.0);
  for (int i = delay + 40; i < kImpulseFloats; ++i)
    h[static_cast<size_t>(i)] += static_cast<float>(0.012 * noise(random) * std::exp(-decay * (i - delay - 40)));
  return h;
}

bool Write(const std::filesystem::path& path, const std::vector<float>& floats) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(floats.data()), static_cast<std::streamsize>(floats.size() * 4));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_audiofx <folder>\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // A null device gives the engine its buffers; nothing is played.
  setenv("SONVERA_AUDIO", "null", 1);
  SetDSMessageSink([](UINT, const wchar_t*) {});
  InstallMasterEffect();
  int failures = 0;
  auto save = [&](const std::string& name, void (*apply)(CPlayEngine*)) {
    CPlayEngine engine(352800);
    if (!engine.SetPlayUnitCount(1) || !engine.OpenDevices()) {
      std::fprintf(stderr, "the play engine did not open\n");
      ++failures;
      return;
    }
    apply(&engine);
    const std::wstring path = sonvera::win32::HostToMappedPath((folder / name).string());
    if (!SaveEngineEffectsFile(&engine, path.c_str())) {
      std::fprintf(stderr, "%s was not written\n", name.c_str());
      ++failures;
    }
  };
  save("setup.afx", [](CPlayEngine*) {});
  for (const Preset& preset : kPresets) save(preset.file, preset.apply);
  RemoveMasterEffect();
  for (int room = 0; room < kRooms; ++room)
    for (int ear = 0; ear < 2; ++ear)
      for (int speaker = 0; speaker < 6; ++speaker) {
        const std::string name = "R" + std::to_string(room) + "_" + kEars[ear] + kSpeakers[speaker] + ".SPC";
        if (!Write(folder / name, Impulse(room, ear, speaker))) {
          std::fprintf(stderr, "%s was not written\n", name.c_str());
          ++failures;
        }
      }
  return failures == 0 ? 0 : 1;
}
