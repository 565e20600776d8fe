#include "platform/ffmpeg/FFmpeg.h"

#include <mutex>

#include "platform/dynlib/Library.h"

namespace sonvera::ffmpeg {

namespace {

#define SONVERA_FFMPEG_STRING2(x) #x
#define SONVERA_FFMPEG_STRING(x) SONVERA_FFMPEG_STRING2(x)

struct State {
  std::once_flag once;
  std::mutex mutex;  // guards `libraries` (set by tests) and `error`
  Libraries libraries = Libraries::Default();
  Api api;
  bool loaded = false;
  std::string error;
};

State& TheState() {
  static State state;
  return state;
}

}  // namespace

Libraries Libraries::Default() {
  Libraries l;
  l.names[kAvUtil] = "libavutil.so." SONVERA_FFMPEG_STRING(LIBAVUTIL_VERSION_MAJOR);
  l.names[kSwResample] = "libswresample.so." SONVERA_FFMPEG_STRING(LIBSWRESAMPLE_VERSION_MAJOR);
  l.names[kSwScale] = "libswscale.so." SONVERA_FFMPEG_STRING(LIBSWSCALE_VERSION_MAJOR);
  l.names[kAvCodec] = "libavcodec.so." SONVERA_FFMPEG_STRING(LIBAVCODEC_VERSION_MAJOR);
  l.names[kAvFormat] = "libavformat.so." SONVERA_FFMPEG_STRING(LIBAVFORMAT_VERSION_MAJOR);
  return l;
}

bool Load(const Libraries& libraries, Api& api, std::string& error) {
  void* handles[kLibraryCount] = {};
  for (int i = 0; i < kLibraryCount; ++i) {
    // What is loaded already stays: dlclose of FFmpeg's libraries is not
    // safe while their static state may be in use elsewhere.
    handles[i] = dynlib::Open(libraries.names[i], error);
    if (handles[i] == nullptr) return false;
  }
  Api table;
  bool ok = true;
  std::string missing;
#define SONVERA_FFMPEG_RESOLVE(library, name)                                                              \
  table.name = reinterpret_cast<decltype(table.name)>(                                                    \
      dynlib::Function(handles[library], libraries.names[library], #name, ok ? error : missing));         \
  ok = ok && table.name != nullptr;
  SONVERA_FFMPEG_FUNCTIONS(SONVERA_FFMPEG_RESOLVE)
#undef SONVERA_FFMPEG_RESOLVE
  if (!ok) return false;
  error.clear();
  api = table;
  return true;
}

const Api* Av() {
  State& s = TheState();
  std::call_once(s.once, [&s] {
    Libraries libraries;
    {
      std::lock_guard<std::mutex> lock(s.mutex);
      libraries = s.libraries;
    }
    std::string error;
    const bool loaded = Load(libraries, s.api, error);
    std::lock_guard<std::mutex> lock(s.mutex);
    s.loaded = loaded;
    if (!loaded) {
      s.error = error;
      dynlib::ReportMissing("FFmpeg", error, "its formats and codecs are off");
    }
  });
  return s.loaded ? &s.api : nullptr;
}

std::string LoadError() {
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.error;
}

namespace testing {

void SetLibraries(const Libraries& libraries) {
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.libraries = libraries;
}

}  // namespace testing

}  // namespace sonvera::ffmpeg
