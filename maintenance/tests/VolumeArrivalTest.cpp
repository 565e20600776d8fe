// New discs and shares offered to the library: drive letters of the test's
// drives.ini gain their volume in a mount table the test writes, the
// system's volume broadcast reaches the worker's receiver window, the
// worker asks through the database handler on this (the GUI) thread, and
// isql-fb reads what the answer left in the library.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "appgui/OvAPCManagerGUIThread.h"
#include "foundation/ThreadSynchronizer.h"
#include "maintenance/DatabaseHandler.h"
#include "maintenance/tests/PrivateServerEnvironment.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/Windows.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/user/WinUser.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/devicebroadcast/VolumeBroadcasts.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/system/Dbt.h"
#include "scanning/LibraryExtensions.h"
#include "scanning/VolumeArrival.h"

using sonvera::win32::HostToMappedPath;
namespace fs = std::filesystem;

namespace {

[[maybe_unused]] auto* const g_env =
    ::testing::AddGlobalTestEnvironment(new maintenancetest::PrivateServerEnvironment);
using maintenancetest::HaveIsql;
using maintenancetest::Isql;
using maintenancetest::Map;

HRESULT Open() { return maintenancetest::OpenLibrary("volumes"); }

struct Asked {
  std::wstring text;
  UINT key;
  DWORD thread;
};
std::vector<Asked> g_asked;
std::vector<int> g_answers;

int Answer(const wchar_t* text, UINT, UINT key, int) {
  g_asked.push_back({text, key, ::GetCurrentThreadId()});
  if (g_answers.empty()) return IDNO;
  const int answer = g_answers.front();
  g_answers.erase(g_answers.begin());
  return answer;
}

std::mutex g_lock;
std::vector<std::pair<std::wstring, CVolumeArrivalWorker::EOutcome>> g_outcomes;
std::vector<std::wstring> g_scanned;

void OnOutcome(const wchar_t* root, CVolumeArrivalWorker::EOutcome outcome) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_outcomes.emplace_back(root, outcome);
}

bool OnScan(const wchar_t* root) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_scanned.emplace_back(root);
  return true;
}

void WriteAtomically(const std::string& path, const std::string& text) {
  {
    std::ofstream out(path + ".new", std::ios::binary | std::ios::trunc);
    out << text;
  }
  fs::rename(path + ".new", path);
}

// The directory flags isql-fb reads of the root folder of the volume the
// drive holds now (-1 without a row).
long long RootFlags(const char* drive) {
  const std::wstring root = sonvera::win32::Utf8ToWide(std::string(drive) + "\\");
  DWORD serial = 0;
  if (!GetVolumeInformationW(root.c_str(), nullptr, 0, &serial, nullptr, nullptr, nullptr, 0)) return -2;
  const auto run = Isql(
      "SET LIST ON;\nSELECT d.C_DirectoryFlags AS F FROM T_Directory d JOIN T_Volume v ON v.C_VolumeID ="
      " d.C_RefVolumeID WHERE d.C_Directory = '\\' AND v.C_Drive = '" +
      std::string(drive) + "' AND v.C_VolumeSerial = " + std::to_string(static_cast<int>(serial)) + ";");
  std::istringstream in(run.out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("F ", 0) == 0) return std::stoll(line.substr(line.find_first_not_of(' ', 1)));
  return -1;
}

class VolumeArrivals : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveIsql()) GTEST_SKIP() << "isql-fb is needed";
    ASSERT_EQ(Open(), 0);
    char pattern[] = "/tmp/sonvera-arrivals-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    disc_ = dir_ + "/disc";
    share_ = dir_ + "/share";
    stick_ = dir_ + "/stick";
    table_ = dir_ + "/mountinfo";
    mounts_ = dir_ + "/mounts";
    for (const std::string& folder : {disc_, share_, stick_}) fs::create_directories(folder);
    fs::create_directories(sonvera::win32::HostConfigDir());
    WriteAtomically(sonvera::win32::HostConfigDir() + "/drives.ini",
                    "[Drives]\nM=" + disc_ + "\nN=" + share_ + "\nO=" + stick_ + "\n");
    // The network layer knows N: as a share of a mounted server.
    WriteAtomically(mounts_, "//fileserver/musik " + share_ + " cifs rw 0 0\n");
    setenv("SONVERA_MOUNTS_FILE", mounts_.c_str(), 1);
    WriteAtomically(table_, Base());

    calls_ = new COvAPCManagerGUIThread();
    calls_->AddRef();
    ASSERT_TRUE(calls_->CreateMessageWindow());
    SetGuiCallManager(calls_);
    oldQuestion_ = CDatabaseHandler::SetQuestion(&Answer);
    CVolumeArrivalWorker::SetOutcomeNotice(&OnOutcome);
    CVolumeArrivalWorker::SetScanStarter(&OnScan);
    g_asked.clear();
    g_answers.clear();
    g_outcomes.clear();
    g_scanned.clear();
    ASSERT_TRUE(CVolumeArrivalWorker::GetInstance().Start(&CDatabaseHandler::GetInstance()));
    sonvera::win32::SetMountInfoFileForTesting(table_, 20);
    ASSERT_TRUE(sonvera::win32::StartVolumeBroadcasts());
  }

  void TearDown() override {
    sonvera::win32::StopVolumeBroadcasts();
    sonvera::win32::SetMountInfoFileForTesting("");
    CVolumeArrivalWorker::GetInstance().Stop();
    CVolumeArrivalWorker::SetOutcomeNotice(nullptr);
    CVolumeArrivalWorker::SetScanStarter(nullptr);
    if (oldQuestion_ != nullptr) CDatabaseHandler::SetQuestion(oldQuestion_);
    if (calls_ != nullptr) {
      SetGuiCallManager(nullptr);
      calls_->Shutdown();
      calls_->Release();
    }
    unsetenv("SONVERA_MOUNTS_FILE");
    fs::remove(sonvera::win32::HostConfigDir() + "/drives.ini");
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  static std::string Base() { return "1 0 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"; }
  static std::string Line(int id, const std::string& target, const std::string& type) {
    return std::to_string(id) + " 1 8:" + std::to_string(16 + id) + " / " + target + " rw,nosuid - " + type +
           " /dev/sr" + std::to_string(id) + " rw\n";
  }
  void Table(const std::string& text) { WriteAtomically(table_, text); }

  // Serves this thread's calls (the broadcasts, the worker's question)
  // until `count` arrivals were dealt with, at most `ms`.
  bool WaitForOutcomes(size_t count, int ms = 20000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      {
        std::lock_guard<std::mutex> hold(g_lock);
        if (g_outcomes.size() >= count) return true;
      }
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return false;
  }
  CVolumeArrivalWorker::EOutcome OutcomeAt(size_t index) {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_outcomes.at(index).second;
  }
  std::wstring RootAt(size_t index) {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_outcomes.at(index).first;
  }

  std::string dir_, disc_, share_, stick_, table_, mounts_;
  COvAPCManagerGUIThread* calls_ = nullptr;
  CDatabaseHandler::Question oldQuestion_ = nullptr;
};

void Touch(const std::string& path) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << std::string(512, 'x');
}

// A data disc with music, put in for the first time: the question about
// the disc is asked on the GUI thread with the disc's name and drive; the
// No keeps its root out of the library, and the same disc put in again is
// not asked about.
TEST_F(VolumeArrivals, ANewDiscWithMusicIsOfferedOnceAndANoKeepsItOut) {
  Touch(disc_ + "/Album/01 Intro.mp3");
  g_answers = {IDNO};
  Table(Base() + Line(2, disc_, "iso9660"));
  ASSERT_TRUE(WaitForOutcomes(1)) << "no arrival was dealt with";
  EXPECT_EQ(RootAt(0), L"M:\\");
  EXPECT_EQ(OutcomeAt(0), CVolumeArrivalWorker::eDeclined);
  ASSERT_EQ(g_asked.size(), 1u);
  EXPECT_EQ(g_asked[0].key, 64349u);
  EXPECT_EQ(g_asked[0].thread, ::GetCurrentThreadId()) << "asked off the GUI thread";
  EXPECT_EQ(g_asked[0].text.rfind(L"Sie verwenden die CD/DVD:\n\"", 0), 0u) << g_asked[0].text;
  EXPECT_NE(g_asked[0].text.find(L"\" im Laufwerk \"M:\""), std::wstring::npos) << g_asked[0].text;
  EXPECT_EQ(RootFlags("M:") & 0x20, 0x20) << "the declined disc is not kept out";
  EXPECT_TRUE(g_scanned.empty());

  // Out and in again: met before, nothing asked.
  Table(Base());
  Table(Base() + Line(3, disc_, "iso9660"));
  ASSERT_TRUE(WaitForOutcomes(2));
  EXPECT_EQ(OutcomeAt(1), CVolumeArrivalWorker::eKnown);
  EXPECT_EQ(g_asked.size(), 1u);
}

// A share seen for the first time: the network question names the share
// under its UNC name; the Yes keeps it in and its root goes to the scan.
TEST_F(VolumeArrivals, ANewShareWithMusicIsOfferedAndAYesScansIt) {
  Touch(share_ + "/Jazz/Take Five.flac");
  g_answers = {IDYES};
  Table(Base() + Line(4, share_, "cifs"));
  ASSERT_TRUE(WaitForOutcomes(1));
  EXPECT_EQ(RootAt(0), L"N:\\");
  EXPECT_EQ(OutcomeAt(0), CVolumeArrivalWorker::eTaken);
  ASSERT_EQ(g_asked.size(), 1u);
  EXPECT_EQ(g_asked[0].text.rfind(L"Sie verwenden die Netzwerkverbindung: \\\\fileserver\\musik zum ersten Mal", 0),
            0u)
      << g_asked[0].text;
  std::lock_guard<std::mutex> hold(g_lock);
  ASSERT_EQ(g_scanned.size(), 1u);
  EXPECT_EQ(g_scanned[0], L"N:\\");
}

// Nothing is asked for a disc without music (audio CD tracks and texts
// only), nor for a removable stick, however much music it holds.
TEST_F(VolumeArrivals, DiscsWithoutMusicAndSticksAreNotOffered) {
  Touch(disc_ + "/Track01.cda");
  Touch(disc_ + "/Docs/readme.txt");
  Touch(stick_ + "/Songs/song.mp3");
  g_answers = {IDYES, IDYES};
  Table(Base() + Line(5, disc_, "iso9660") + Line(6, stick_, "vfat"));
  ASSERT_TRUE(WaitForOutcomes(2));
  std::vector<std::pair<std::wstring, CVolumeArrivalWorker::EOutcome>> outcomes;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    outcomes = g_outcomes;
  }
  std::sort(outcomes.begin(), outcomes.end());
  EXPECT_EQ(outcomes[0], std::make_pair(std::wstring(L"M:\\"), CVolumeArrivalWorker::eNoMusic));
  EXPECT_EQ(outcomes[1], std::make_pair(std::wstring(L"O:\\"), CVolumeArrivalWorker::eNotOffered));
  EXPECT_TRUE(g_asked.empty());
  EXPECT_EQ(RootFlags("M:"), -1);
}

// A question nobody could answer (no GUI thread takes calls) leaves the
// disc unmet, so that it is offered when it comes again.
TEST_F(VolumeArrivals, ADiscWhoseQuestionWasNotAnsweredIsOfferedNextTime) {
  Touch(disc_ + "/Live/Encore.ogg");
  SetGuiCallManager(nullptr);
  Table(Base() + Line(7, disc_, "udf"));
  ASSERT_TRUE(WaitForOutcomes(1));
  EXPECT_EQ(OutcomeAt(0), CVolumeArrivalWorker::eNotAnswered);
  EXPECT_TRUE(g_asked.empty());
  SetGuiCallManager(calls_);
  g_answers = {IDYES};
  Table(Base());
  Table(Base() + Line(8, disc_, "udf"));
  ASSERT_TRUE(WaitForOutcomes(2));
  EXPECT_EQ(OutcomeAt(1), CVolumeArrivalWorker::eTaken);
  ASSERT_EQ(g_asked.size(), 1u);
  EXPECT_EQ(g_asked[0].key, 64349u);
  EXPECT_TRUE(g_scanned.empty()) << "a disc is not scanned into the library";
}

}  // namespace
