// Files sent to a portable device with "Immer konvertieren": the batch
// converter makes MP3 files of them (named by the device's rename mask when
// one is chosen), and these land on a folder player through the
// mass-storage plug-in and decode.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "app/OvPDeviceManager.h"
#include "app/PortableTransferPreparation.h"
#include "config/RegistrySettings.h"
#include "config/SettingsLibrary.h"
#include "conversion/ConversionManager.h"
#include "conversion/Encoders.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/GuiThreadCalls.h"
#include "media/detail/AudioEncoder.h"
#include "media/detail/OrvelFM.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/files/PathMapping.h"
#include "portable/actions/DeviceActions.h"
#include "portable/devices/ThreadedPortableManager.h"

namespace fs = std::filesystem;
using sonvera::testing::RunTool;

namespace {

// The fixture registers the encoders and resets the conversion settings to MP3 defaults for each
// test. The transfer test then takes WAV files made by sox through PreparePortableTransfer, hands
// the results to a folder player found by CThreadedPortableManager, and checks names, codec and
// decoding there. Meanwhile the test thread plays the GUI thread: calls posted by others wait in a
// queue until the test pumps it. The last test builds COvPDeviceManager over stored settings and
// reads them back. Settings and the installed handlers are shared by the process, so they are put
// back after use.
int Quiet(const wchar_t*, UINT) { return IDOK; }

// The thread that constructs this object counts as the GUI thread. Posted calls run only inside
// PumpUntil, in the order they came.
class PumpedGuiCalls : public IGuiThreadCalls {
 public:
  PumpedGuiCalls() : m_gui(std::this_thread::get_id()) {}
  bool IsGuiThread() override { return std::this_thread::get_id() == m_gui; }
  bool Post(std::function<void()> call) override {
    std::lock_guard<std::mutex> hold(m_lock);
    m_calls.push_back(std::move(call));
    return true;
  }
  // Runs the call at once on the GUI thread; from another thread it returns false without queueing
  // or waiting, and the timeout plays no part.
  bool Send(std::function<void()> call, DWORD) override {
    if (!IsGuiThread()) return false;
    call();
    return true;
  }
  // Runs one queued call per round and asks `done` before each, so a condition that already holds
  // succeeds without running anything. Calls still queued when it returns stay there for the next
  // pump. The deadline is checked between calls only; a long call can overrun it.
  bool PumpUntil(const std::function<bool()>& done, int ms = 10000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::function<void()> call;
      {
        // The lock covers only the removal. The call runs after it is released, so it may itself
        // Post without deadlocking on the non-recursive mutex.
        std::lock_guard<std::mutex> hold(m_lock);
        if (!m_calls.empty()) {
          call = std::move(m_calls.front());
          m_calls.pop_front();
        }
      }
      if (call)
        call();
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

 private:
  std::thread::id m_gui;
  std::mutex m_lock;
  std::deque<std::function<void()>> m_calls;
};

std::wstring Win(const fs::path& p) { return sonvera::win32::HostToMappedPath(p.string()); }

class PortableTransfer : public ::testing::Test {
 protected:
  void SetUp() override {
    conversion::RegisterEncoders();
    media_detail::COrvelFM::SetInstance(&m_fm);
    CConversionManager::SetMessageHandler(&Quiet);
    // A reference into the manager: the changes below take effect in its own settings, with no
    // step to hand them back.
    EncoderSettings& settings = conversion::GetConversionManager()->GetSettings();
    settings = EncoderSettings{};
    CAudioEncoder::InitDefaultSettings(eEncLame, &settings);
    settings.type = eEncLame;
    // A number per test gives each its own folder, "transfer-1", "transfer-2" and so on.
    m_base = fs::path(sonvera::testing::TestRoot()) / ("transfer-" + std::to_string(++s_run));
    fs::create_directories(m_base / "source");
  }
  void TearDown() override {
    // Cleared in memory and in the store, so that a mask chosen by one case does not rename files
    // in a later test.
    g_regPORTABLE_RENAME_UseRenameMask = FALSE;
    g_regPORTABLE_RENAMEMASK_RenameMask = 0;
    g_regPORTABLE_RENAME_UseRenameMask.Store();
    g_regPORTABLE_RENAMEMASK_RenameMask.Store();
    conversion::ShutdownConversion();
    CConversionManager::SetMessageHandler(nullptr);
    // The instance points at the member m_fm, which dies with the fixture, so the pointer has to
    // go first.
    media_detail::COrvelFM::SetInstance(nullptr);
    conversion::UnregisterEncoders();
  }
  // Makes one second of a 440 Hz tone in 16-bit stereo. Artist, title and track are set on the
  // record alone; sox is given no tags, so names built by a mask draw on the record.
  CFileInfo* Wav(const std::string& name, const wchar_t* artist, const wchar_t* title, SHORT track) {
    const fs::path p = m_base / "source" / name;
    EXPECT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", p.string(), "synth", "1", "sine", "440"})
                  .exitCode,
              0);
    auto* record = new CFileInfo();
    record->SetPathText(Win(p).c_str());
    record->SetFileType(CFileInfo::eTypeWav);
    record->SetArtist(artist);
    record->SetTitle(title);
    record->SetTrackNumber(track);
    return record;
  }

  // Static because gtest builds a new fixture object for each test; a plain member would start
  // again at 0.
  static inline int s_run = 0;
  media_detail::COrvelFM m_fm;
  fs::path m_base;
};

TEST_F(PortableTransfer, ConvertedFilesNamedByTheMaskLandOnTheFolderPlayerAndDecode) {
  struct Case {
    const char* what;
    bool rename;
    int mask;
    std::vector<std::string> names;  // on the player, sorted
  };
  // The first row sets mask 7 with renaming off, to show that the switch decides and not the
  // index. With mask 2, track 1 and "Erstes Lied" become "01_Erstes Lied.mp3".
  const std::vector<Case> cases = {
      {"without the mask the files keep their names", false, 7, {"eins.mp3", "zwei.mp3"}},
      {"mask \"Tracknummer - Titel\"", true, 2, {"01_Erstes Lied.mp3", "02_Zweites Lied.mp3"}},
      {"mask \"Künstler-Titel\"", true, 7, {"Anna-Erstes Lied.mp3", "Bert-Zweites Lied.mp3"}},
      {"an index beyond the masks keeps the names", true, 12, {"eins.mp3", "zwei.mp3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_regPORTABLE_RENAME_UseRenameMask = c.rename ? TRUE : FALSE;
    g_regPORTABLE_RENAMEMASK_RenameMask = c.mask;
    g_regPORTABLE_RENAME_UseRenameMask.Store();
    g_regPORTABLE_RENAMEMASK_RenameMask.Store();
    CFileInfoArray in, out;
    in.Add(Wav("eins.wav", L"Anna", L"Erstes Lied", 1));
    in.Add(Wav("zwei.wav", L"Bert", L"Zweites Lied", 2));
    ASSERT_TRUE(PreparePortableTransfer(in, out));
    ASSERT_EQ(out.GetCount(), 2);

    // The prepared files go to a folder player as the navigator sends them.
    PumpedGuiCalls gui;
    // Installed before the manager exists and removed after its block has ended, so the manager
    // has it for its whole life.
    SetGuiThreadCalls(&gui);
    // The pointer difference is the case's index: "player-0" to "player-3". A fresh folder means
    // the listing below holds this case's files only.
    const fs::path player = m_base / ("player-" + std::to_string(&c - cases.data()));
    fs::create_directories(player / "Music");
    fs::create_directories(sonvera::win32::HostConfigDir());
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // scan; it replaces the previous case's.
    std::ofstream(fs::path(sonvera::win32::HostConfigDir()) / "IOvPU_MassStorage.ini")
        << "[Folders]\nTestplayer=" << player.string() << "\n";
    {
      portable::CThreadedPortableManager manager;
      manager.SetPluginFolder(sonvera::win32::HostToMappedPath(PORTABLE_PROGRAM_DIR));
      ASSERT_TRUE(manager.ScanForDevices());
      portable::CRCPtr<portable::IPortable> device;
      // The device may appear some time after the scan returns, so the posted calls are pumped
      // until exactly one is listed.
      ASSERT_TRUE(gui.PumpUntil([&] {
        std::vector<portable::CRCPtr<portable::IPortable>> devices;
        manager.GetDeviceEnum(devices);
        if (devices.size() == 1) device = devices[0];
        return static_cast<bool>(device);
      }));
      std::vector<std::wstring> files;
      for (int i = 0; i < out.GetCount(); ++i)
        files.emplace_back(static_cast<const wchar_t*>(out.GetAt(i)->GetPath().ToString()));
      portable::CRCPtr<portable::CPDAFileTransferer> copy(new portable::CPDAFileTransferer(files, L"\\Music"));
      ASSERT_TRUE(device->QueueAction(copy.Get()));
      // This wait does not go through PumpUntil, so calls posted to `gui` meanwhile stay queued.
      EXPECT_TRUE(copy->WaitDone(20000));
      EXPECT_EQ(copy->GetCopiedCount(), 2);
    }
    SetGuiThreadCalls(nullptr);

    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(player / "Music")) names.push_back(e.path().filename().string());
    // Directory order is unspecified, while the expected names are sorted.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.names);
    for (const std::string& n : names) {
      const std::string file = (player / "Music" / n).string();
      // ffprobe prints one line per stream, so this also demands that there is just one.
      EXPECT_EQ(RunTool({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0", file}).out,
                "mp3\n")
          << n;
      auto decode = RunTool({"ffmpeg", "-v", "error", "-i", file, "-f", "null", "-"});
      EXPECT_EQ(decode.exitCode, 0) << n;
      // At level "error" ffmpeg is silent unless something goes wrong, so any text is a failure
      // even with exit code 0.
      EXPECT_EQ(decode.out + decode.err, "") << n;
    }
  }
}

TEST_F(PortableTransfer, NothingToPrepareFails) {
  CFileInfoArray in, out;
  EXPECT_FALSE(PreparePortableTransfer(in, out));
  EXPECT_EQ(out.GetCount(), 0);
}

// The device encoding settings of section "Portable": on a first run the
// default encoder at 128 kbit/s; stored values taken and written back;
// "DeviceNum" always 0.
TEST_F(PortableTransfer, TheDeviceEncodingSettingsAreLoadedAndSavedBack) {
  // Reads through a new setting object each time, so the result comes from the store; -7 stands
  // for a key not stored yet.
  auto value = [](const wchar_t* key) {
    CRegInt setting(L"Portable", key, -7, 0);
    setting.Load();
    return static_cast<int>(setting);
  };
  ASSERT_EQ(value(L"EncSet"), -7) << "the section must be new";
  {
    // The manager lives in a block of its own, so the values are read after its destructor has
    // run.
    COvPDeviceManager manager(eEncLame);
    EXPECT_EQ(manager.GetSettings().type, eEncLame);
    EXPECT_EQ(CAudioEncoder::GetBitrate(&manager.GetSettings()), 128000);
    EXPECT_EQ(manager.GetConvertType(), 1);
  }
  EXPECT_EQ(value(L"EncSet"), eEncLame);
  EXPECT_EQ(value(L"EncBitRate"), 128000);
  EXPECT_EQ(value(L"ConvertType"), 1);
  EXPECT_EQ(value(L"DeviceNum"), 0);

  struct Case {
    const char* what;
    int storedType, storedRate, type, rate;
  };
  // In the last row 12345 gives way to 192000, not to the 128000 of a first run, and the
  // replacement is what must be stored afterwards.
  const std::vector<Case> cases = {
      {"a stored type and rate", eEncOggVorbis, 192000, eEncOggVorbis, 192000},
      {"a stored MP3 rate", eEncLame, 256000, eEncLame, 256000},
      {"a rate the MP3 encoder does not offer keeps its default", eEncLame, 12345, eEncLame, 192000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CRegInt type(L"Portable", L"EncSet", 0, 0), rate(L"Portable", L"EncBitRate", 0, 0);
    type = c.storedType;
    rate = c.storedRate;
    type.Store();
    rate.Store();
    {
      COvPDeviceManager manager;
      EXPECT_EQ(manager.GetSettings().type, c.type);
      EXPECT_EQ(CAudioEncoder::GetBitrate(&manager.GetSettings()), c.rate);
    }
    EXPECT_EQ(value(L"EncSet"), c.type);
    EXPECT_EQ(value(L"EncBitRate"), c.rate);
    EXPECT_EQ(value(L"DeviceNum"), 0);
  }
}

}  // namespace
