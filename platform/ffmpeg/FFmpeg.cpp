/*
 * Fills a table of FFmpeg function pointers by opening the libraries in enum order and looking up
 * each listed function in the library named beside it. Av does this once for the process and keeps
 * the outcome, while Load repeats it into the caller's table on each call. SetLibraries changes
 * only the names that Av's single run copies, so it has no effect after that.
 */
#include "platform/ffmpeg/FFmpeg.h"

#include <mutex>

#include "platform/dynlib/Library.h"

namespace sonvera::ffmpeg {

namespace {

// Two steps, because # does not expand its argument: the outer macro first turns the version macro
// into its number, such as 59, and this one quotes it.
#define SONVERA_FFMPEG_STRING2(x) #x
#define SONVERA_FFMPEG_STRING(x) SONVERA_FFMPEG_STRING2(x)

void Resolve(dynlib::Resolver& resolve, const Libraries& libraries, Api& table) {
  for (int i = 0; i < kLibraryCount; ++i) {
    // What is loaded already stays: dlclose of FFmpeg's libraries is not
    // safe while their static state may be in use elsewhere.
    if (!resolve.Open(libraries.names[i])) return;
  }
// The enum value serves as the resolver's index because the loop above opened the libraries in
// that order: kAvCodec is 3, the fourth opened.
#define SONVERA_FFMPEG_RESOLVE(library, name) resolve.From(library, table.name, #name);
  SONVERA_FFMPEG_FUNCTIONS(SONVERA_FFMPEG_RESOLVE)
#undef SONVERA_FFMPEG_RESOLVE
}

struct State {
  std::mutex mutex;  // guards `libraries` (set by tests)
  Libraries libraries = Libraries::Default();
  dynlib::Table<Api> table{"FFmpeg", "its formats and codecs are off"};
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
  return dynlib::ResolveTable(api, error, [&libraries](dynlib::Resolver& resolve, Api& table) {
    Resolve(resolve, libraries, table);
  });
}

const Api* Av() {
  State& s = TheState();
  return s.table.Get([&s](dynlib::Resolver& resolve, Api& table) {
    Libraries libraries;
    {
      // Held only for the copy, so the loading itself runs without this lock.
      std::lock_guard<std::mutex> lock(s.mutex);
      libraries = s.libraries;
    }
    Resolve(resolve, libraries, table);
  });
}

std::string LoadError() { return TheState().table.Error(); }

namespace testing {

void SetLibraries(const Libraries& libraries) {
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.libraries = libraries;
}

}  // namespace testing

}  // namespace sonvera::ffmpeg
