// An album copied onto a folder player through the device thread and the
// mass-storage plug-in (the folder made, then one copy action for its
// files), beside cp -r copying the same album; best of --repeat runs each,
// and the ratio of the two.
//
// Run: build/bin/bench_portablecopy [--files N] [--megabytes-per-file N] [--repeat N]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchTools.h"
#include "media/GuiThreadCalls.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/files/PathMapping.h"
#include "portable/actions/DeviceActions.h"
#include "portable/devices/ThreadedPortableManager.h"

namespace fs = std::filesystem;

namespace {

// The bench's thread is the GUI thread: the device notices wait for it.
class PumpedGuiCalls : public IGuiThreadCalls {
 public:
  // Remembers the constructing thread as the GUI thread, so the object has to be created on the
  // thread that later pumps.
  PumpedGuiCalls() : m_gui(std::this_thread::get_id()) {}
  bool IsGuiThread() override { return std::this_thread::get_id() == m_gui; }
  // Only queues the call, from whichever thread; it runs when PumpUntil takes it out, in the order
  // posted.
  bool Post(std::function<void()> call) override {
    std::lock_guard<std::mutex> hold(m_lock);
    m_calls.push_back(std::move(call));
    return true;
  }
  // Runs the call at once on the GUI thread. From another thread it returns false without running
  // or queuing it, so the caller never blocks on a GUI thread that is itself waiting; the timeout
  // is ignored.
  bool Send(std::function<void()> call, DWORD) override {
    if (!IsGuiThread()) return false;
    call();
    return true;
  }
  // Runs queued calls on the calling thread until done() holds or the time is up. done() is tested
  // before the deadline, so a condition already met gives true even when the time has run out.
  bool PumpUntil(const std::function<bool()>& done, int ms) {
    const auto deadline = bench::Clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
      if (bench::Clock::now() > deadline) return false;
      // The call is moved out under the lock but run after its release, because a call that posts
      // another would otherwise lock the same non-recursive mutex twice.
      std::function<void()> call;
      {
        std::lock_guard<std::mutex> hold(m_lock);
        if (!m_calls.empty()) {
          call = std::move(m_calls.front());
          m_calls.pop_front();
        }
      }
      if (call)
        call();
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

 private:
  std::thread::id m_gui;
  std::mutex m_lock;
  std::deque<std::function<void()>> m_calls;
};

}  // namespace

int main(int argc, char** argv) {
  const int files = bench::IntOption(argc, argv, "--files", 14);
  const int megabytes = bench::IntOption(argc, argv, "--megabytes-per-file", 8);
  const int repeat = bench::IntOption(argc, argv, "--repeat", 3);
  const std::string folder = bench::MakeTempFolder("sonvera-portablecopy");
  if (folder.empty()) return 1;
  // The plug-in's setting file goes into the bench's own folder, never
  // into the user's.
  setenv("HOME", folder.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
  const fs::path album = fs::path(folder) / "album";
  fs::create_directories(album);
  // The fixed seed gives the same file contents on every start of the bench.
  std::mt19937 random(11);
  std::vector<std::wstring> sources;
  // Shifting by 20 turns MiB into bytes, 8 becoming 8388608; the cast comes first so that sizes
  // from 2048 MiB up don't overflow an int.
  std::string body(static_cast<size_t>(megabytes) << 20, '\0');
  for (int i = 0; i < files; ++i) {
    for (char& c : body) c = static_cast<char>(random());
    const fs::path file = album / ("Track " + std::to_string(i + 1) + ".mp3");
    std::ofstream(file, std::ios::binary) << body;
    sources.push_back(sonvera::win32::HostToMappedPath(file.string()));
  }
  const fs::path player = fs::path(folder) / "player";
  fs::create_directories(player);
  fs::create_directories(sonvera::win32::HostConfigDir());
  // Names the player folder as a device for the plug-in, so it has to be on disk before the scan
  // below.
  std::ofstream(fs::path(sonvera::win32::HostConfigDir()) / "IOvPU_MassStorage.ini")
      << "[Folders]\nBenchplayer=" << player.string() << "\n";

  PumpedGuiCalls gui;
  SetGuiThreadCalls(&gui);
  double ours = -1;
  {
    // The inner block destroys the manager while gui is still installed; the GUI calls are
    // unhooked only after it.
    portable::CThreadedPortableManager manager;
    manager.SetPluginFolder(sonvera::win32::HostToMappedPath(PORTABLE_PROGRAM_DIR));
    // Declared after the manager, so this reference is released before the manager is destroyed.
    portable::CRCPtr<portable::IPortable> device;
    // Each check lists the devices afresh for up to 10 seconds and accepts exactly one; none or
    // several keep it waiting.
    if (!manager.ScanForDevices() || !gui.PumpUntil([&] {
          std::vector<portable::CRCPtr<portable::IPortable>> devices;
          manager.GetDeviceEnum(devices);
          if (devices.size() == 1) device = devices[0];
          return static_cast<bool>(device);
        }, 10000)) {
      std::fprintf(stderr, "the folder player was not found\n");
      return 1;
    }
    for (int run = 0; run < repeat; ++run) {
      // Done before the clock starts, so each run creates the folder and its files anew and the
      // deletion isn't timed.
      fs::remove_all(player / "album");
      const auto start = bench::Clock::now();
      portable::CRCPtr<portable::CPDACreateDirectory> make(new portable::CPDACreateDirectory(L"\\", L"album"));
      portable::CRCPtr<portable::CPDAFileTransferer> copy(new portable::CPDAFileTransferer(sources, L"\\album"));
      // The folder action is queued ahead of the copy because the copy's target, \album, is what
      // it creates.
      device->QueueAction(make.Get());
      device->QueueAction(copy.Get());
      // Blocks for up to ten minutes without pumping, so notices posted meanwhile stay in the
      // queue and their handling isn't part of the measured time.
      const bool done = copy->WaitDone(600000);
      const double took = bench::Seconds(bench::Clock::now() - start);
      gui.PumpUntil([] { return false; }, 0);
      // A finished action isn't enough: a run that copied fewer files than the album holds would
      // give a time that is too short.
      if (!done || copy->GetCopiedCount() != files) {
        std::fprintf(stderr, "the copy failed\n");
        return 1;
      }
      if (ours < 0 || took < ours) ours = took;
    }
  }
  SetGuiThreadCalls(nullptr);
  double cp = -1;
  for (int run = 0; run < repeat; ++run) {
    // With the target still there, cp -r would put the album inside it as cp-album/album instead
    // of creating it.
    fs::remove_all(fs::path(folder) / "cp-album");
    const double took = bench::RunTimed({"cp", "-r", album.string(), folder + "/cp-album"});
    if (took <= 0) {
      std::fprintf(stderr, "cp failed\n");
      return 1;
    }
    if (cp < 0 || took < cp) cp = took;
  }
  fs::remove_all(folder);
  // In MiB, 14 files of 8 giving 112. A ratio above 1 means the device copy took longer than cp.
  const double total = static_cast<double>(files) * megabytes;
  std::printf("album of %d files, %d MiB each, onto a folder player: device copy %.3f s (%.0f MiB/s), cp -r %.3f s "
              "(%.0f MiB/s), ratio %.2f\n",
              files, megabytes, ours, total / ours, cp, total / cp, ours / cp);
  return 0;
}
