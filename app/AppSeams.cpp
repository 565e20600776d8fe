/*
 * Holds the process-wide pointers through which installed parts reach the application object. Each
 * setter swaps in the new pointer in one atomic step and hands back the one it replaced, so
 * setting and reading need no lock. Nothing here owns or deletes the objects: whoever installs one
 * must keep it alive until it is removed.
 */
#include "app/AppSeams.h"

#include <atomic>

namespace {

std::atomic<IMainWindowFactory*> g_mainWindowFactory{nullptr};
std::atomic<ISplashFactory*> g_splashFactory{nullptr};
std::atomic<IAppEngine*> g_engines[static_cast<int>(EAppEngine::Count)];

// Count equals the size of g_engines, so it is refused like a negative value: as an index it would
// lie one past the end.
bool Valid(EAppEngine which) { return static_cast<int>(which) >= 0 && which < EAppEngine::Count; }

}  // namespace

IMainWindowFactory* SetMainWindowFactory(IMainWindowFactory* factory) { return g_mainWindowFactory.exchange(factory); }
IMainWindowFactory* GetMainWindowFactory() { return g_mainWindowFactory.load(); }

ISplashFactory* SetSplashFactory(ISplashFactory* factory) { return g_splashFactory.exchange(factory); }
ISplashFactory* GetSplashFactory() { return g_splashFactory.load(); }

IAppEngine* SetAppEngine(EAppEngine which, IAppEngine* engine) {
  return Valid(which) ? g_engines[static_cast<int>(which)].exchange(engine) : nullptr;
}

IAppEngine* GetAppEngine(EAppEngine which) {
  return Valid(which) ? g_engines[static_cast<int>(which)].load() : nullptr;
}

const wchar_t* AppEngineName(EAppEngine which) {
  switch (which) {
    case EAppEngine::FileSystemManager: return L"The file-system manager";
    case EAppEngine::VideoThread: return L"The video engine";
    case EAppEngine::DeviceHost: return L"The portable-device host";
    case EAppEngine::PlayEngine: return L"The play engine";
    case EAppEngine::JobQueue: return L"The job queue";
    case EAppEngine::Count: break;
  }
  return L"?";
}

