// The similarity technology over the analysis server, end to end: a library
// of eight sox-made WAV files of three kinds (steady tones, noise, beats) in
// the private Firebird server; the generator's technology analyses them and
// marks them analysed in the library; queries from one of a kind find its
// kind first; the main window's generate road (message 1411) writes a
// playlist that python reads back. Also the server's thread: one shared
// instance for two threads, scoped access that serialises them, the
// exclusive mode that discards the session, removals queued while another
// thread works, a damaged session file refused and kept, and the shutdown.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/Raradado.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "database/DBAccess.h"
#include "database/DBDesign.h"
#include "database/Write.h"
#include "database/testing/ServerFixture.h"
#include "database/tests/SchemaTestSupport.h"
#include "mainwindow/GUIBaseTabView.h"
#include "mainwindow/JorvoGUISonvera.h"
#include "mainwindow/JorvoMain.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/Windows.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/plexton/Plexton.h"
#include "config/SettingsPlayer.h"
#include "platform/dsound/AudioDevice.h"
#include "playback/AudioBuffer.h"
#include "playback/DSDeviceManager.h"
#include "playback/EngineStreams.h"
#include "playback/PlayEngine.h"
#include "app/PlaylistFilesConnection.h"
#include "playback/PlaylistFolder.h"
#include "playlists/KavrelAudioChamber.h"
#include "playlists/KavrelMigration.h"
#include "playlists/KavrelPlayedAudio.h"
#include "playlists/KavrelParameters.h"
#include "playlists/KavrelPlexton.h"
#include "playlists/PLGenEngine.h"
#include "playlists/PLGenLibrary.h"
#include "playlists/PLGenMainWindow.h"
#include "playlists/PLGenPlexton.h"
#include "skin/controls/SkinnedControls.h"

using namespace ovdba;
using sonvera::testing::RunTool;
namespace fs = std::filesystem;

namespace {

[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

std::string HostPath(const std::string& name) {
  static const std::string folder = [] {
    std::string f = sonvera::testing::TestRoot() + "/kavrel-" + std::to_string(getpid());
    fs::create_directories(f);
    return f;
  }();
  return folder + "/" + name;
}
std::wstring WinPath(const std::string& name) { return sonvera::win32::HostToMappedPath(HostPath(name)); }

class IniManager : public OvConfigurationManager {
 public:
  const OvOSAL::OvPath& GetUserProgramIni() override {
    static OvOSAL::OvPath path(WinPath("user.ini").c_str());
    return path;
  }
};
class IniFactory : public OvConfigurationManagerFactory {
 public:
  OvConfigurationManager* GetConfigurationManager() override {
    static IniManager* manager = new IniManager;
    return manager;
  }
};

CRaradaDoApp& App() {
  static CRaradaDoApp* app = [] {
    if (CRaradaDoApp* existing = CRaradaDoApp::Get()) return existing;
    static IniFactory factory;
    OvConfigurationManager::SetFactory(&factory);
    auto* made = new CRaradaDoApp;
    made->m_nThreadID = ::GetCurrentThreadId();
    return made;
  }();
  return *app;
}

void Pump() {
  MSG m;
  while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
}

// The library's songs: name, kind and sox's synth words (12 seconds, 16-bit
// stereo WAV at 44100 Hz).
struct Song {
  const char* name;
  const char* kind;
  std::vector<std::string> synth;
};
const std::vector<Song>& Songs() {
  static const std::vector<Song> songs = {
      {"tone-a", "tone", {"sine", "440", "vol", "0.5"}},
      {"noise-a", "noise", {"whitenoise", "vol", "0.5"}},
      {"beat-a", "beat", {"whitenoise", "vol", "0.9", "tremolo", "4", "100"}},
      {"tone-b", "tone", {"sine", "523", "vol", "0.4"}},
      {"noise-b", "noise", {"whitenoise", "vol", "0.3"}},
      {"tone-c", "tone", {"sine", "660", "vol", "0.6"}},
      {"beat-b", "beat", {"whitenoise", "vol", "0.8", "tremolo", "3", "100"}},
      {"noise-c", "noise", {"whitenoise", "vol", "0.7"}},
  };
  return songs;
}
std::string SongFile(int i) { return HostPath(std::string(Songs()[static_cast<size_t>(i)].name) + ".wav"); }
// The serial number of the volume a host file lies on, as a scan writes it
// into the library: a title of another serial has its volume missing.
DWORD SerialOfVolume(const std::string& hostPath) {
  const std::wstring mapped = sonvera::win32::HostToMappedPath(hostPath);
  DWORD serial = 0;
  EXPECT_TRUE(GetVolumeInformationW(mapped.substr(0, 3).c_str(), nullptr, 0, &serial, nullptr, nullptr, nullptr, 0))
      << sonvera::win32::WideToUtf8(mapped);
  return serial;
}

// A counted parameter set held for one scope.
struct Parameters {
  Parameters() : p(new CKavrelParameters2) { p->AddRef(); }
  ~Parameters() { p->Release(); }
  Parameters(const Parameters&) = delete;
  Parameters& operator=(const Parameters&) = delete;
  CKavrelParameters2* operator->() const { return p; }
  CKavrelParameters2& operator*() const { return *p; }
  CKavrelParameters2* p;
};

std::vector<UINT> g_shown;
int g_answer = IDYES;
int Collect(UINT id, const wchar_t*, UINT) {
  g_shown.push_back(id);
  return id == 59827 ? g_answer : IDNO;  // also "no" to searching the drives for more titles
}

void WriteSettings(const std::map<std::wstring, std::wstring>& values) {
  std::map<std::wstring, std::wstring> all = {
      {L"InternFlags", L"0"},        {L"MinTitleLen", L"0"},      {L"MaxTitleLen", L"0"},
      {L"DynamicMoodOptions", L"0"}, {L"ProgressionRule", L"0"},  {L"LirumMoods", L"0,0,0,0"},
      {L"LirumMoodRandom", L"0"},    {L"Size", L"25"},
  };
  for (const auto& [key, value] : values) all[key] = value;
  COVIniFile ini = OvConfigurationManager::GetInstance()->OpenUserProgramIni();
  for (const auto& [key, value] : all) ASSERT_TRUE(ini.WriteString(L"PlaylistGenerator", key.c_str(), value.c_str()));
  ini.Save();
}

std::vector<char> Bytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string SessionHostPath() {
  OvOSAL::OvString path;
  CKavrelPlextonImpl::GetSessionFilePath(path);
  std::string host;
  sonvera::win32::MapToHostPath(static_cast<const wchar_t*>(path), sonvera::win32::MapPurpose::Create, host);
  return host;
}

class KavrelPlextonTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    App();
    for (int i = 0; i < static_cast<int>(Songs().size()); ++i) {
      std::vector<std::string> argv{"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", SongFile(i), "synth", "12"};
      const auto& synth = Songs()[static_cast<size_t>(i)].synth;
      argv.insert(argv.end(), synth.begin(), synth.end());
      const auto made = RunTool(argv);
      ASSERT_EQ(made.exitCode, 0) << made.err;
      // ffprobe confirms what the library is told.
      const auto probe = RunTool({"ffprobe", "-v", "error", "-show_entries", "stream=sample_rate,channels,duration",
                                  "-of", "default=nw=1", SongFile(i)});
      ASSERT_EQ(probe.exitCode, 0) << probe.err;
      EXPECT_NE(probe.out.find("sample_rate=44100"), std::string::npos) << probe.out;
      EXPECT_NE(probe.out.find("duration=12.0"), std::string::npos) << probe.out;
    }
    InstallDBDesign();
    s_db = sonvera::dbtest::NewDatabase("kavrel");
    CDBDesign design;
    design.VerifyDBObjects(s_db);
    s_access = new CDBAccess(nullptr);
    s_access->AddRef();
    s_access->SetDatabase(sonvera::dbtest::OtherAttachment(s_db));
    CPLGenLibrary::SetDefaultConnection(s_access);
    IOVDBWrite* raw = nullptr;
    ASSERT_EQ(CWrite::Create(*s_access, &raw), 0);
    TOVDBPtr<IOVDBWrite> write;
    write.Attach(raw);
    const LONGLONG written = 128835000000000000LL;
    for (int i = 0; i < static_cast<int>(Songs().size()); ++i) {
      write->SetPath(sonvera::win32::HostToMappedPath(SongFile(i)).c_str());
      write->SetLocation(ovdbvlLocalFixedHD);
      write->SetVolumeSerial(SerialOfVolume(SongFile(i)));
      write->SetVolumeName(L"Musik");
      write->SetFilesystemName(L"NTFS");
      write->SetDirectoryType(0);
      write->SetLastWriteTime(&written);
      write->SetFilesize(4000000 + 1000 * static_cast<LONGLONG>(i));
      write->SetTitle(sonvera::win32::Utf8ToWide(Songs()[static_cast<size_t>(i)].name).c_str());
      write->SetArtist((L"K\u00fcnstler " + std::to_wstring(i)).c_str());
      write->SetStreamlen(12 * 10000000LL);
      ASSERT_EQ(write->Execute(), 0);
    }
    ASSERT_EQ(write->Commit(), 0);
    sonvera::dbtest::Execute(s_db, "UPDATE T_Extension SET C_MediatypeFlags = 1 WHERE C_Extension = 'wav'");
    for (const std::string& row :
         sonvera::dbtest::QueryColumn(s_db, "SELECT C_FileID || '|' || C_Filesize FROM T_Files")) {
      const size_t bar = row.find('|');
      s_ids[(std::stoi(row.substr(bar + 1)) - 4000000) / 1000] = std::stoi(row.substr(0, bar));
    }
    ASSERT_EQ(s_ids.size(), Songs().size());
  }
  static void TearDownTestSuite() {
    CKavrelPlextonImpl::Shutdown();
    CPLGenLibrary::SetDefaultConnection(nullptr);
    if (s_access != nullptr) s_access->Release();
    s_access = nullptr;
    s_db = IBPP::Database();
  }
  void SetUp() override {
    App();
    g_shown.clear();
    g_answer = IDYES;
    SetPlextonMessageBox(Collect);
    library = std::make_unique<CPLGenLibrary>(s_access);
  }
  void TearDown() override { SetPlextonMessageBox(nullptr); }

  static CFileInfo* Record(int song) {
    auto* record = new CFileInfo();
    CPLGenLibrary library(s_access);
    EXPECT_TRUE(library.LoadFileInfoById(s_ids.at(song), *record));
    return record;
  }
  static uint64_t Tuid(int song) { return static_cast<uint64_t>(s_ids.at(song)) + 1; }
  static int SongOf(uint64_t tuid) {
    for (const auto& [song, id] : s_ids)
      if (static_cast<uint64_t>(id) + 1 == tuid) return song;
    return -1;
  }
  static std::string KindOf(uint64_t tuid) {
    const int song = SongOf(tuid);
    return song < 0 ? "?" : Songs()[static_cast<size_t>(song)].kind;
  }
  // Analyses every song through the generator's technology.
  void AnalyseAll() {
    CPLGenPlextonSimilarity similarity(library.get());
    CFileInfoArray all, analysed;
    for (int i = 0; i < static_cast<int>(Songs().size()); ++i) all.Add(Record(i));
    const int result = similarity.AnalyseFileList(all, analysed, 13);
    ASSERT_GE(result, 0);
    ASSERT_EQ(analysed.GetCount(), static_cast<int>(Songs().size()));
  }
  // No session open or on the disk and no file marked analysed: what a
  // first start finds. The instance stays alive when it was.
  static void FreshSession() {
    { CKavrelPlextonLock discard(CKavrelPlextonImpl::kModeExclusive); }
    {
      CKavrelPlextonLock exclusive(CKavrelPlextonImpl::kModeExclusive);
      fs::remove(SessionHostPath());
    }
    sonvera::dbtest::Execute(s_db, "UPDATE T_StreamInfo SET C_StreamFlags = BIN_AND(C_StreamFlags, -4)");
  }
  // A fresh session that holds the eight songs, each marked analysed.
  void EightSongsAnalysed() {
    FreshSession();
    AnalyseAll();
    ASSERT_EQ(HalfTracks(), 4);
  }
  // No instance at all, as in a process that never asked for one.
  static void NoInstance() {
    CKavrelPlextonImpl::Shutdown();
    CKavrelPlextonImpl::AllowRestartAfterShutdown();
  }
  static LONG HalfTracks() {
    CKavrelPlextonLock guard;
    EXPECT_NE(guard.Get(), nullptr);
    return guard.Get() != nullptr ? guard->GetHalfTrackCount() : -1;
  }
  static int AnalysedInLibrary() {
    return static_cast<int>(
        sonvera::dbtest::QueryColumn(s_db, "SELECT C_RefFileID FROM T_StreamInfo WHERE BIN_AND(C_StreamFlags, 1) = 1")
            .size());
  }

  std::unique_ptr<CPLGenLibrary> library;
  static IBPP::Database s_db;
  static CDBAccess* s_access;
  static std::map<int, int> s_ids;
};

IBPP::Database KavrelPlextonTest::s_db;
CDBAccess* KavrelPlextonTest::s_access = nullptr;
std::map<int, int> KavrelPlextonTest::s_ids;

struct WindowCase {
  DWORD scanLength;
  double seconds;
  double start;   // expected, seconds
  double length;  // expected, seconds
};

TEST(KavrelAudioChamberWindow, TheWindowFollowsTheScanLength) {
  const WindowCase cases[] = {
      {90000, 240, 55, 90},    // a 4-minute song: from second 55 for 90 seconds
      {90000, 140, 45, 90},    // the 90 seconds that end 5 seconds before the end
      {90000, 60, 0, 60},      // whole
      {0, 30, 5, 20},          // automatic: from second 5, 10 seconds shorter
      {0, 18, 0, 13},          // loses its last 5 seconds
      {0, 12, 0, 12},          // whole
      {0, 1000, 5, 890},       // cut to 900 seconds, then from second 5
  };
  for (const WindowCase& c : cases) {
    ULONGLONG start = 0;
    ULONGLONG length = static_cast<ULONGLONG>(c.seconds * 44100);
    CKavrelAudioChamber::ComputeWindow(c.scanLength, 44100, start, length);
    EXPECT_EQ(start, static_cast<ULONGLONG>(c.start * 44100)) << c.scanLength << " " << c.seconds;
    EXPECT_EQ(length, static_cast<ULONGLONG>(c.length * 44100)) << c.scanLength << " " << c.seconds;
  }
  // A start inside a second moves to a whole second: back when the window
  // moved past it, else forward.
  ULONGLONG start = 1000, length = 600 * 44100;
  CKavrelAudioChamber::ComputeWindow(0, 44100, start, length);
  EXPECT_EQ(start, 5u * 44100);
  start = 1000;
  length = 12 * 44100;
  CKavrelAudioChamber::ComputeWindow(0, 44100, start, length);
  EXPECT_EQ(start, 44100u);
  EXPECT_EQ(length, 12u * 44100);
}

// The first open of a process: a session file left behind holds a track the
// library does not know, and the library marks a file analysed that the
// session lacks.
TEST_F(KavrelPlextonTest, TheFirstOpenReconcilesTheSessionWithTheLibrary) {
  NoInstance();
  FreshSession();
  ASSERT_FALSE(CKavrelPlextonImpl::IsAlive());
  OvOSAL::OvString sessionPath;
  CKavrelPlextonImpl::GetSessionFilePath(sessionPath);
  {
    IClassFactory* factory = nullptr;
    ASSERT_EQ(PlextonDllGetClassObject(CLSID_PlextonRoot, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    IPlextonRoot* root = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IPlextonRoot, reinterpret_cast<void**>(&root)), S_OK);
    factory->Release();
    BSTR path = SysAllocString(static_cast<const wchar_t*>(sessionPath));
    IPlextonSession* session = nullptr;
    ASSERT_EQ(root->CreateSession(path, nullptr, 0, &session), S_OK);
    SysFreeString(path);
    IPlextonAnalyzer* analyzer = nullptr;
    ASSERT_EQ(root->CreateAnalyzer(44100, 2, &analyzer), S_OK);
    std::vector<int16_t> tone(12 * 44100 * 2, 0);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>((i / 2) % 100 < 50 ? 8000 : -8000);
    ASSERT_EQ(analyzer->AddSamples(tone.data(), static_cast<LONG>(tone.size() / 2)), S_OK);
    IPlextonProfile* profile = nullptr;
    ASSERT_EQ(analyzer->GetProfile(&profile), S_OK);
    profile->SetTrackId(0x7FFF0000u, 0);
    profile->Release();
    ULONGLONG stored = 0;
    ASSERT_EQ(session->AddTrack(analyzer, &stored), S_OK);
    analyzer->Release();
    session->Release();
    root->Release();
  }
  ASSERT_TRUE(library->MarkAnalysed(s_ids.at(7)));
  ASSERT_EQ(AnalysedInLibrary(), 1);
  // The first open: the stranger leaves the session, song 7 its mark.
  EXPECT_EQ(HalfTracks(), 0);
  CKavrelPlextonLock guard;
  ASSERT_NE(guard.Get(), nullptr);
  EXPECT_TRUE(guard->IsChanged());
  EXPECT_EQ(guard->CollectAnalysedFiles(nullptr), 0);
  EXPECT_EQ(AnalysedInLibrary(), 0);
}

TEST_F(KavrelPlextonTest, TwoThreadsShareOneInstanceAndTakeTurns) {
  std::atomic<int> inside{0};
  std::atomic<int> most{0};
  std::atomic<int> turns{0};
  CKavrelPlextonImpl* seen[2] = {nullptr, nullptr};
  auto worker = [&](int n) {
    for (int round = 0; round < 20; ++round) {
      CKavrelPlextonLock guard;
      if (guard.Get() == nullptr) return;
      seen[n] = guard.Get();
      const int now = ++inside;
      most = std::max(most.load(), now);
      std::this_thread::yield();
      guard->GetHalfTrackCount();
      --inside;
      ++turns;
    }
  };
  std::thread a(worker, 0), b(worker, 1);
  a.join();
  b.join();
  EXPECT_EQ(turns.load(), 40);
  ASSERT_NE(seen[0], nullptr);
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(most.load(), 1);  // the guard holds the instance lock
  EXPECT_TRUE(CKavrelPlextonImpl::IsAlive());
  EXPECT_TRUE(fs::exists(SessionHostPath()));
  // Acquire hands out counted references to the same instance.
  CKavrelPlextonImpl* one = nullptr;
  ASSERT_TRUE(CKavrelPlextonImpl::Acquire(&one, CKavrelPlextonImpl::kModeNormal));
  EXPECT_EQ(one, seen[0]);
  EXPECT_FALSE(CKavrelPlextonImpl::Acquire(&one, CKavrelPlextonImpl::kModeNormal));  // out already set
  one->Release();
}

TEST_F(KavrelPlextonTest, AnalysedFilesAreStoredAndMarkedAndFindTheirKind) {
  FreshSession();
  AnalyseAll();
  EXPECT_EQ(std::count(g_shown.begin(), g_shown.end(), 59827u), 1);  // asked once for all
  EXPECT_EQ(HalfTracks(), 4);                                       // half of eight
  EXPECT_EQ(AnalysedInLibrary(), 8);
  // Every record now comes back analysed, without another question.
  CPLGenPlextonSimilarity similarity(library.get());
  EXPECT_EQ(similarity.GetMaxResults(), 8) << "no query answers more than the session's tracks";
  CFileInfoArray again, analysed;
  again.Add(Record(0));
  g_shown.clear();
  EXPECT_EQ(similarity.AnalyseFileList(again, analysed, 13), 1);
  EXPECT_TRUE(g_shown.empty());
  EXPECT_EQ(analysed.GetCount(), 1);

  for (int seed = 0; seed < static_cast<int>(Songs().size()); ++seed) {
    Parameters parameters;
    parameters->SetCount(3);
    CKavrelAnswers answers;
    CFileInfo* record = Record(seed);
    record->AddRef();
    ASSERT_TRUE(similarity.FindSimilar(*record, *parameters, answers)) << seed;
    record->Release();
    ASSERT_EQ(answers.GetCount(), 3) << seed;
    EXPECT_EQ(answers.GetAt(0)->GetTuid(), Tuid(seed));
    EXPECT_EQ(answers.GetAt(0)->GetSimilarity(), 1.0f);
    const std::string kind = Songs()[static_cast<size_t>(seed)].kind;
    // The rest of the seed's kind comes before any other kind.
    const int ofKind = kind == "beat" ? 2 : 3;
    for (int i = 1; i < ofKind; ++i)
      EXPECT_EQ(KindOf(answers.GetAt(i)->GetTuid()), kind) << Songs()[static_cast<size_t>(seed)].name << " #" << i;
    for (int i = 1; i < answers.GetCount(); ++i)
      EXPECT_LE(answers.GetAt(i)->GetSimilarity(), answers.GetAt(i - 1)->GetSimilarity());
  }
  // A threshold drops the weaker answers.
  Parameters strict;
  strict->SetCount(8);
  strict->SetThreshold(0.999f);
  CKavrelAnswers answers;
  CFileInfo* record = Record(0);
  record->AddRef();
  ASSERT_TRUE(similarity.FindSimilar(*record, *strict, answers));
  record->Release();
  EXPECT_EQ(answers.GetCount(), 1);
  // Moods: the quiet mood puts a steady tone first, excitement a beat.
  Parameters quiet;
  quiet->SetCount(1);
  ASSERT_TRUE(quiet->SetParameter(24, 100));
  CKavrelAnswers calm;
  ASSERT_TRUE(similarity.FindByParameters(*quiet, calm));
  ASSERT_EQ(calm.GetCount(), 1);
  EXPECT_EQ(KindOf(calm.GetAt(0)->GetTuid()), "tone");
  Parameters excited;
  excited->SetCount(-1);  // as many as the session holds
  ASSERT_TRUE(excited->SetParameter(23, 100));
  CKavrelAnswers lively;
  ASSERT_TRUE(similarity.FindByParameters(*excited, lively));
  ASSERT_EQ(lively.GetCount(), 8);
  EXPECT_EQ(KindOf(lively.GetAt(0)->GetTuid()), "beat");
  // No mood at all: nothing is asked of the server.
  Parameters none;
  CKavrelAnswers nothing;
  EXPECT_FALSE(similarity.FindByParameters(*none, nothing));
  EXPECT_EQ(nothing.GetCount(), 0);
}

TEST_F(KavrelPlextonTest, AFileAnalysedAgainKeepsItsTrack) {
  EightSongsAnalysed();
  CFileInfo* record = Record(3);
  record->AddRef();
  ULONGLONG tuid = 0;
  EXPECT_GE(CKavrelAudioChamber::AnalyseFile(*record, tuid), 0);
  EXPECT_EQ(tuid, Tuid(3));
  record->Release();
  EXPECT_EQ(HalfTracks(), 4);
  EXPECT_EQ(CKavrelAudioChamber::GetLiveInstances(), 0);
}

// Keeps every candidate but the beats, and doubles the similarity of the
// others (the owner's weight scales the answer, which stays at most 1).
class DropBeats : public IKavrelSearchOwner {
 public:
  explicit DropBeats(std::function<std::string(uint64_t)> kind) : m_kind(std::move(kind)) {}
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  bool OnSearchCandidate(ULONG low, ULONG high, float* weight) override {
    ++asked;
    EXPECT_EQ(*weight, 1.0f);
    *weight = 2.0f;
    return m_kind(static_cast<uint64_t>(low) | static_cast<uint64_t>(high) << 32) != "beat";
  }
  ULONG refs = 1;
  int asked = 0;

 private:
  std::function<std::string(uint64_t)> m_kind;
};

TEST_F(KavrelPlextonTest, FiltersRestrictionsThresholdsAndExports) {
  EightSongsAnalysed();  // the queries find analysed songs only
  CKavrelPlextonLock guard;
  ASSERT_NE(guard.Get(), nullptr);
  CFileInfo* seed = Record(1);  // a noise
  seed->AddRef();
  auto query = [&](float threshold, CKavrelRestriction* restriction, IPlextonCallback* filter) {
    Parameters parameters;
    parameters->SetCount(8);
    parameters->SetThreshold(threshold);
    TKavrelRespondList results;
    guard->FindSimilar(seed, *parameters, results, restriction, 0, filter);
    std::vector<std::pair<uint64_t, float>> out;
    for (CKavrelRespond2* r : results) {
      out.emplace_back(r->GetTuid(), r->GetSimilarity());
      EXPECT_EQ(r->GetFile(), seed);  // a file query's answers name its file
      r->Release();
    }
    return out;
  };
  const auto all = query(0.0f, nullptr, nullptr);
  ASSERT_EQ(all.size(), 8u);
  // An answer exactly at the threshold stays; the weaker ones go.
  const auto strict = query(all[3].second, nullptr, nullptr);
  ASSERT_GE(strict.size(), 4u);
  EXPECT_EQ(strict[3], all[3]);
  for (const auto& [tuid, similarity] : strict) EXPECT_GE(similarity, all[3].second);
  // A restriction of fewer than ten tracks is ignored.
  IPlextonTrackList* few = nullptr;
  ASSERT_EQ(guard->GetRoot()->CreateTrackList(&few), S_OK);
  few->Add(static_cast<ULONG>(Tuid(0)), 0);
  few->Add(static_cast<ULONG>(Tuid(1)), 0);
  CKavrelRestriction restriction;
  restriction.m_pTrackList = few;
  EXPECT_EQ(query(0.0f, &restriction, nullptr), all);
  few->Release();
  // The owner's filter: no beats, similarities doubled but held at 1.
  DropBeats owner([](uint64_t tuid) { return KindOf(tuid); });
  IPlextonCallback* callback = nullptr;
  ASSERT_TRUE(guard->CreateSearchCallback(&owner, &callback));
  EXPECT_FALSE(guard->CreateSearchCallback(&owner, &callback));  // out already set
  const auto filtered = query(0.0f, nullptr, callback);
  EXPECT_EQ(owner.asked, 8);
  ASSERT_EQ(filtered.size(), 6u);
  for (const auto& [tuid, similarity] : filtered) {
    EXPECT_NE(KindOf(tuid), "beat");
    EXPECT_LE(similarity, 1.0f);
    EXPECT_GT(similarity, 0.0f);
  }
  // After the query the session is unfiltered again.
  EXPECT_EQ(query(0.0f, nullptr, nullptr), all);
  callback->Release();
  EXPECT_EQ(owner.refs, 1u);
  seed->Release();

  // A file the library does not know as analysed gives nothing.
  CFileInfo unknown;
  unknown.SetFileID(987654);
  Parameters parameters;
  TKavrelRespondList none;
  EXPECT_FALSE(guard->FindSimilar(&unknown, *parameters, none, nullptr, 0, nullptr));
  EXPECT_TRUE(none.empty());

  // The analysed files the library knows.
  std::vector<DWORD> ids;
  EXPECT_EQ(guard->CollectAnalysedFiles(&ids), 8);
  std::vector<DWORD> expected;
  for (const auto& [song, id] : s_ids) expected.push_back(static_cast<DWORD>(id));
  std::sort(ids.begin(), ids.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ids, expected);
  DWORD fileId = 0;
  EXPECT_FALSE(CKavrelPlextonImpl::IsTrackAnalysedInLibrary(0, fileId));
  ASSERT_TRUE(CKavrelPlextonImpl::IsTrackAnalysedInLibrary(Tuid(2), fileId));
  EXPECT_EQ(fileId, static_cast<DWORD>(s_ids.at(2)));

  // Exports go to the first free number; refused tracks leave an empty one.
  const ULONGLONG unknownTuids[] = {0x7FFFFFF0ull, 0x7FFFFFF1ull};
  OvOSAL::OvString first, second;
  ASSERT_TRUE(guard->ExportProfiles(unknownTuids, 2, first, nullptr));
  const ULONGLONG known[] = {Tuid(0), Tuid(4), 0x7FFFFFF0ull};
  ASSERT_TRUE(guard->ExportProfiles(known, 3, second, nullptr));
  EXPECT_FALSE(guard->ExportProfiles(known, 0, second, nullptr));
  std::string firstHost, secondHost;
  ASSERT_TRUE(sonvera::win32::MapToHostPath(static_cast<const wchar_t*>(first), sonvera::win32::MapPurpose::Existing,
                                            firstHost));
  ASSERT_TRUE(sonvera::win32::MapToHostPath(static_cast<const wchar_t*>(second),
                                            sonvera::win32::MapPurpose::Existing, secondHost));
  EXPECT_NE(firstHost, secondHost);
  EXPECT_EQ(fs::path(firstHost).parent_path(), fs::path(secondHost).parent_path());
  const std::string firstName = fs::path(firstHost).filename().string();
  const std::string secondName = fs::path(secondHost).filename().string();
  EXPECT_EQ(firstName.substr(0, 4), "PUs_");
  EXPECT_EQ(std::stoi(secondName.substr(4)), std::stoi(firstName.substr(4)) + 1);
  // Header, no record, checksum; then one of 8 + 15 x 4 bytes per track.
  EXPECT_EQ(fs::file_size(firstHost), 32u);
  EXPECT_EQ(fs::file_size(secondHost), 32u + 2u * 68u);
  fs::remove(firstHost);
  fs::remove(secondHost);
}

TEST_F(KavrelPlextonTest, TheMainWindowsSeedGivesAPlaylistOfItsKind) {
  // The generator finds only analysed songs; the test does not count on an
  // earlier one having analysed them.
  EightSongsAnalysed();
  g_shown.clear();
  CPLGenPlextonSimilarity similarity(library.get());
  RegisterSkinnedControlsWithDesigner();
  SetPLGenMainWindowLibrary(library.get());
  SetPLGenMessageBox(Collect);
  InstallPlaylistGenerator();
  SetPlaylistFolder(OvOSAL::OvPath(WinPath("Playlisten").c_str()));
  CJorvoMain::GetInstance()->ConnectPlaylistFiles(InstallPlaylistFiles(nullptr));
  auto window = std::make_unique<CJorvoGUI_Sonvera>();
  ASSERT_TRUE(window->Create(CJorvoGUI_Sonvera::IDD, nullptr));
  Pump();
  SetPLGenSimilarity(&similarity);
  WriteSettings({{L"Size", L"3"}});
  for (int seed : {5, 7}) {
    auto* record = Record(seed);
    record->AddRef();
    ASSERT_TRUE(::PostMessageW(window->GetSafeHwnd(), CRaradaDoDlg::kMsgPlaylistFromSeed,
                               reinterpret_cast<WPARAM>(record), static_cast<LPARAM>(-1)));
    Pump();
  }
  EXPECT_FALSE(std::count(g_shown.begin(), g_shown.end(), 64622u));
  const std::string tone = sonvera::win32::WideToUtf8(L"K\u00fcnstler 5-tone-c.ovpl");
  const std::string noise = sonvera::win32::WideToUtf8(L"K\u00fcnstler 7-noise-c.ovpl");
  for (const auto& [file, kind] : std::vector<std::pair<std::string, std::string>>{{tone, "tone"}, {noise, "noise"}}) {
    const std::string path = HostPath("Playlisten/" + file);
    ASSERT_TRUE(fs::exists(path)) << file;
    const auto lint = RunTool({"xmllint", "--noout", path});
    EXPECT_EQ(lint.exitCode, 0) << lint.err;
    const auto read = RunTool({"/usr/bin/python3", "-c",
                               "import sys,xml.etree.ElementTree as E\n"
                               "r=E.parse(sys.argv[1]).getroot()\n"
                               "for t in r.iter():\n"
                               "  if t.tag.split('}')[-1]=='location': print(t.text.split('\\\\')[-1])\n",
                               path});
    ASSERT_EQ(read.exitCode, 0) << read.err;
    // Three files, the seed first, all of the seed's kind.
    std::vector<std::string> names;
    size_t at = 0;
    while (at < read.out.size()) {
      const size_t end = read.out.find('\n', at);
      names.push_back(read.out.substr(at, end - at));
      at = end == std::string::npos ? read.out.size() : end + 1;
    }
    ASSERT_EQ(names.size(), 3u) << read.out;
    EXPECT_EQ(names[0], kind == "tone" ? "tone-c.wav" : "noise-c.wav");
    for (const std::string& name : names) EXPECT_EQ(name.substr(0, kind.size()), kind) << read.out;
  }
  SetPLGenSimilarity(nullptr);
  window->DestroyWindow();
  window.reset();
  Pump();
  if (CJorvoMain::IsCreated()) CJorvoMain::GetInstance()->ConnectPlaylistFiles(nullptr);
  RemovePlaylistFiles();
  RemovePlaylistGenerator();
  SetPLGenMainWindowLibrary(nullptr);
  SetPLGenMessageBox(nullptr);
}

TEST_F(KavrelPlextonTest, ARemovalQueuedWhileAnotherThreadWorksIsDoneAfterwards) {
  EightSongsAnalysed();
  const LONG before = HalfTracks();
  ASSERT_GT(before, 0);
  std::atomic<bool> holding{false}, release{false};
  std::thread worker([&] {
    CKavrelPlextonLock guard;
    holding = guard.Get() != nullptr;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  for (int i = 0; i < 10000 && !holding; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(holding);
  // Returns at once though the instance is busy; the track waits.
  const auto started = std::chrono::steady_clock::now();
  CKavrelPlextonImpl::QueueTrackRemoval(Tuid(6));
  CKavrelPlextonImpl::QueueTrackRemoval(Tuid(6));  // the second removal fails and is dropped too
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  release = true;
  worker.join();
  // The next locked operation removes it: eight tracks become seven.
  EXPECT_EQ(HalfTracks(), 3);
  CKavrelPlextonLock guard;
  ASSERT_NE(guard.Get(), nullptr);
  EXPECT_TRUE(guard->IsChanged());
}

// A file sox makes, entered into the library without analysis; its file id.
// A made file `name`.wav of `seconds` entered into the library, not
// analysed; with a tempo above 0 the library holds that tempo for it.
int AddUnanalysedFile(CDBAccess* access, const std::string& name, int seconds, float tempo = 0.0f) {
  const std::string host = HostPath(name + ".wav");
  IOVDBWrite* raw = nullptr;
  EXPECT_EQ(CWrite::Create(*access, &raw), 0);
  TOVDBPtr<IOVDBWrite> write;
  write.Attach(raw);
  const LONGLONG written = 128835000000000000LL;
  write->SetPath(sonvera::win32::HostToMappedPath(host).c_str());
  write->SetLocation(ovdbvlLocalFixedHD);
  write->SetVolumeSerial(SerialOfVolume(host));
  write->SetVolumeName(L"Musik");
  write->SetFilesystemName(L"NTFS");
  write->SetDirectoryType(0);
  write->SetLastWriteTime(&written);
  write->SetFilesize(9000000 + seconds);
  write->SetTitle(sonvera::win32::Utf8ToWide(name).c_str());
  write->SetStreamlen(seconds * 10000000LL);
  if (tempo > 0.0f) write->SetTempo(&tempo);
  EXPECT_EQ(write->Execute(), 0);
  int id = 0;
  EXPECT_EQ(write->GetFileID(id), 0);
  EXPECT_EQ(write->Commit(), 0);
  return id;
}

int AddUnanalysed(IBPP::Database db, CDBAccess* access, const std::string& name, int seconds,
                  const std::vector<std::string>& synth) {
  const std::string host = HostPath(name + ".wav");
  std::vector<std::string> argv{"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", host, "synth", std::to_string(seconds)};
  argv.insert(argv.end(), synth.begin(), synth.end());
  EXPECT_EQ(RunTool(argv).exitCode, 0);
  (void)db;
  return AddUnanalysedFile(access, name, seconds);
}

// A click track of sox at 44100 Hz: a 10 ms beep of 1 kHz every 60 / bpm
// seconds (whole samples) for `seconds`; the rate stands before "-n" so
// that the effects run at the file's rate and a pad in samples is one of
// the file's.
std::string MakeClicks(const std::string& file, double bpm, int seconds) {
  const long period = std::lround(44100.0 * 60.0 / bpm);
  const long beats = seconds * 44100L / period;
  const auto run = RunTool({"sox", "-r", "44100", "-c", "2", "-n", "-b", "16", file, "synth", "441s", "sine", "1000",
                            "vol", "0.8", "pad", "0", std::to_string(period - 441) + "s", "repeat",
                            std::to_string(beats - 1)});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return file;
}

// The library's tempo of a file as isql-fb reads it, in hundredths of a
// beat per minute; "NULL" when it holds none.
std::string LibraryTempo(IBPP::Database db, int fileId) {
  const std::string sql =
      "SET HEADING OFF;\nSELECT '#' || COALESCE(CAST(CAST(C_Tempo * 100 AS INTEGER) AS VARCHAR(20)), 'NULL') || '#' "
      "FROM T_StreamInfo WHERE C_RefFileID = " +
      std::to_string(fileId) + ";\n";
  const std::string out = ovdba::schematest::RunIsql(db->DatabaseName(), sql);
  const size_t open = out.find('#');
  const size_t close = open == std::string::npos ? open : out.find('#', open + 1);
  return close == std::string::npos ? "?" + out : out.substr(open + 1, close - open - 1);
}

TEST_F(KavrelPlextonTest, TheAnalysisStoresTheWindowsTempoInTheLibrary) {
  // 50 seconds at 140 beats per minute, then 100 seconds at 100: the
  // window of the default scan length (from second 55 for 90 seconds) has
  // only the second part.
  const std::string first = MakeClicks(HostPath("tempo-first.wav"), 140, 50);
  const std::string second = MakeClicks(HostPath("tempo-second.wav"), 100, 100);
  const auto joined = RunTool({"sox", first, second, HostPath("tempo-changing.wav")});
  ASSERT_EQ(joined.exitCode, 0) << joined.err;
  const auto probe = RunTool({"soxi", "-D", HostPath("tempo-changing.wav")});
  ASSERT_EQ(probe.exitCode, 0) << probe.err;
  EXPECT_NEAR(std::stod(probe.out), 150.0, 1.0);  // whole beats of each part
  const int changing = AddUnanalysedFile(s_access, "tempo-changing", 150);
  // Twelve seconds at 90, analysed whole; the same with a tempo the
  // library holds already (from its tags), which stays.
  MakeClicks(HostPath("tempo-short.wav"), 90, 12);
  fs::copy_file(HostPath("tempo-short.wav"), HostPath("tempo-tagged.wav"), fs::copy_options::overwrite_existing);
  const int brief = AddUnanalysedFile(s_access, "tempo-short", 12);
  const int tagged = AddUnanalysedFile(s_access, "tempo-tagged", 12, 123.5f);
  // A steady tone has no beat: no tempo is stored.
  const int tone = AddUnanalysed(s_db, s_access, "tempo-tone", 12, {"sine", "330", "vol", "0.5"});
  EXPECT_EQ(LibraryTempo(s_db, changing), "NULL");
  EXPECT_EQ(LibraryTempo(s_db, tagged), "12350");
  for (int id : {changing, brief, tagged, tone}) ASSERT_TRUE(AnalyseLibraryFile(id)) << id;
  const auto near = [](const std::string& hundredths, double bpm) {
    EXPECT_NE(hundredths, "NULL");
    if (hundredths == "NULL" || hundredths.empty() || hundredths[0] == '?') return;
    EXPECT_NEAR(std::stod(hundredths) / 100.0, bpm, 0.5) << hundredths;
  };
  near(LibraryTempo(s_db, changing), 100.0);
  near(LibraryTempo(s_db, brief), 90.0);
  EXPECT_EQ(LibraryTempo(s_db, tagged), "12350");
  EXPECT_EQ(LibraryTempo(s_db, tone), "NULL");
  // The library gives it back (the library list shows it in its tempo column).
  float bpm = 0.0f;
  ASSERT_TRUE(library->ReadTempo(brief, bpm));
  EXPECT_NEAR(bpm, 90.0f, 0.5f);
  EXPECT_FALSE(library->ReadTempo(tone, bpm));
}

TEST_F(KavrelPlextonTest, StartSongsNotAnalysedYetAreAnalysedWhenTheUserAgrees) {
  EightSongsAnalysed();
  const int tone = AddUnanalysed(s_db, s_access, "late-tone", 12, {"sine", "494", "vol", "0.5"});
  const int brief = AddUnanalysed(s_db, s_access, "brief-tone", 9, {"sine", "494", "vol", "0.5"});
  ASSERT_GT(tone, 0);
  ASSERT_GT(brief, 0);
  const int analysedBefore = AnalysedInLibrary();
  const LONG halfBefore = HalfTracks();
  CPLGenPlextonSimilarity similarity(library.get());
  auto records = [&] {
    auto list = std::make_unique<CFileInfoArray>();
    for (int id : {tone, brief}) {
      auto* record = new CFileInfo();
      EXPECT_TRUE(library->LoadFileInfoById(id, *record));
      list->Add(record);
    }
    list->Add(Record(0));  // analysed already: handed back as it is
    return list;
  };
  struct Answer {
    int given;
    int result;
  };
  for (const Answer& a : {Answer{IDNO, -3}, Answer{IDCANCEL, -2}}) {
    g_answer = a.given;
    g_shown.clear();
    auto list = records();
    CFileInfoArray analysed;
    EXPECT_EQ(similarity.AnalyseFileList(*list, analysed, 13), a.result);
    EXPECT_EQ(g_shown, std::vector<UINT>{59827});
    EXPECT_EQ(AnalysedInLibrary(), analysedBefore);
    EXPECT_EQ(HalfTracks(), halfBefore);
  }
  g_answer = IDYES;
  auto list = records();
  CFileInfoArray analysed;
  ASSERT_EQ(similarity.AnalyseFileList(*list, analysed, 13), 0);
  // The song of nine seconds is too short to analyse.
  ASSERT_EQ(analysed.GetCount(), 2);
  std::vector<int> ids{analysed.GetAt(0)->GetFileID(), analysed.GetAt(1)->GetFileID()};
  std::sort(ids.begin(), ids.end());
  std::vector<int> wanted{s_ids.at(0), tone};
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(ids, wanted);
  EXPECT_EQ(AnalysedInLibrary(), analysedBefore + 1);
  const auto flagged =
      sonvera::dbtest::QueryColumn(s_db, "SELECT C_RefFileID FROM T_StreamInfo WHERE BIN_AND(C_StreamFlags, 1) = 1 "
                                         "AND C_RefFileID = " + std::to_string(tone));
  EXPECT_EQ(flagged.size(), 1u);
  // The new tone is the session's now, and its neighbours are tones.
  CFileInfo* record = new CFileInfo();
  ASSERT_TRUE(library->LoadFileInfoById(tone, *record));
  record->AddRef();
  Parameters parameters;
  parameters->SetCount(3);
  CKavrelAnswers answers;
  ASSERT_TRUE(similarity.FindSimilar(*record, *parameters, answers));
  record->Release();
  ASSERT_EQ(answers.GetCount(), 3);
  EXPECT_EQ(answers.GetAt(0)->GetTuid(), static_cast<uint64_t>(tone) + 1);
  EXPECT_EQ(KindOf(answers.GetAt(1)->GetTuid()), "tone");
  EXPECT_EQ(KindOf(answers.GetAt(2)->GetTuid()), "tone");
}

TEST_F(KavrelPlextonTest, TheScanEnginesItemsAnalyseLibraryFiles) {
  EightSongsAnalysed();
  const int beat = AddUnanalysed(s_db, s_access, "scan-beat", 12, {"whitenoise", "vol", "0.9", "tremolo", "5", "100"});
  const int brief = AddUnanalysed(s_db, s_access, "scan-brief", 9, {"whitenoise"});
  const int before = AnalysedInLibrary();
  auto tracks = [] {
    CKavrelPlextonLock guard;
    EXPECT_NE(guard.Get(), nullptr);
    return guard.Get() != nullptr ? guard->CollectAnalysedFiles(nullptr) : -1;
  };
  const int stored = tracks();
  ASSERT_GT(stored, 0);
  EXPECT_FALSE(AnalyseLibraryFile(brief));  // too short
  EXPECT_FALSE(AnalyseLibraryFile(987654));  // no such file
  EXPECT_EQ(AnalysedInLibrary(), before);
  ASSERT_TRUE(AnalyseLibraryFile(beat));
  EXPECT_EQ(AnalysedInLibrary(), before + 1);
  EXPECT_EQ(tracks(), stored + 1);
  // Its nearest neighbour is the other beat.
  CPLGenPlextonSimilarity similarity(library.get());
  CFileInfo* record = new CFileInfo();
  ASSERT_TRUE(library->LoadFileInfoById(beat, *record));
  record->AddRef();
  Parameters parameters;
  parameters->SetCount(2);
  CKavrelAnswers answers;
  ASSERT_TRUE(similarity.FindSimilar(*record, *parameters, answers));
  record->Release();
  ASSERT_EQ(answers.GetCount(), 2);
  EXPECT_EQ(answers.GetAt(0)->GetTuid(), static_cast<uint64_t>(beat) + 1);
  EXPECT_EQ(KindOf(answers.GetAt(1)->GetTuid()), "beat");
  // Analysed again: the same track, no second one.
  ASSERT_TRUE(AnalyseLibraryFile(beat));
  EXPECT_EQ(tracks(), stored + 1);
  EXPECT_EQ(AnalysedInLibrary(), before + 1);
}

// The cache file as python's struct module reads it: one line per row,
// the TUID and the ten values (exactly, as Python floats); the last line
// is the trailer's first eight bytes.
std::vector<std::string> CacheRows(const std::string& file) {
  const auto read = RunTool({"/usr/bin/python3", "-c",
                             "import sys,struct\n"
                             "b=open(sys.argv[1],'rb').read()\n"
                             "assert len(b)%48==0, len(b)\n"
                             "for i in range(len(b)//48):\n"
                             "  r=b[i*48:i*48+48]\n"
                             "  print(' '.join([str(struct.unpack('<Q',r[:8])[0])]+[repr(v) for v in struct.unpack('<10f',r[8:])]))\n",
                             file});
  EXPECT_EQ(read.exitCode, 0) << read.err;
  std::vector<std::string> rows;
  size_t start = 0;
  while (start < read.out.size()) {
    const size_t end = read.out.find('\n', start);
    rows.push_back(read.out.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return rows;
}

// Changes a cache file with python: `code` works on the bytearray `b`.
void EditCache(const std::string& from, const std::string& to, const std::string& code) {
  const auto run = RunTool({"/usr/bin/python3", "-c",
                            "import sys,struct\n"
                            "b=bytearray(open(sys.argv[1],'rb').read())\n" +
                                code +
                                "\nopen(sys.argv[2],'wb').write(bytes(b))\n",
                            from, to});
  ASSERT_EQ(run.exitCode, 0) << run.err;
}

TEST_F(KavrelPlextonTest, TheAxisValuesAreCachedSavedBesideTheSessionAndReadBackWhileTheyFit) {
  EightSongsAnalysed();
  // The cache lives beside a session file that was there when the session
  // opened: the instance ends with its session saved and opens it again.
  NoInstance();
  ASSERT_TRUE(fs::exists(SessionHostPath()));
  CKavrelPlextonLock guard;
  ASSERT_NE(guard.Get(), nullptr);
  // The axis table: ids ascending, visual from 2090 on, the names.
  std::vector<int> all, visual;
  for (int id = CKavrelPlextonImpl::NextKavrelAxis(-1, false); id >= 0; id = CKavrelPlextonImpl::NextKavrelAxis(id, false))
    all.push_back(id);
  for (int id = CKavrelPlextonImpl::NextKavrelAxis(-1, true); id >= 0; id = CKavrelPlextonImpl::NextKavrelAxis(id, true))
    visual.push_back(id);
  EXPECT_EQ(all, (std::vector<int>{1010, 1011, 2090, 2270, 2280, 2700, 2730, 2740, 2750, 2760}));
  EXPECT_EQ(visual, (std::vector<int>{2090, 2270, 2280, 2700, 2730, 2740, 2750, 2760}));
  EXPECT_EQ(CKavrelPlextonImpl::NextKavrelAxis(1010, true), -1);  // the next one is not visual
  EXPECT_EQ(CKavrelPlextonImpl::NextKavrelAxis(2761, false), -1);
  EXPECT_EQ(CKavrelPlextonImpl::GetAxisIndex(2760), 9);
  EXPECT_EQ(CKavrelPlextonImpl::GetAxisIndex(2000), -1);
  OvOSAL::OvString name, low, high;
  EXPECT_TRUE(CKavrelPlextonImpl::GetKavrelAxisName(2730, name));
  EXPECT_EQ(name, OvOSAL::OvString(L"Traurig-fr\u00f6hlich"));
  EXPECT_TRUE(CKavrelPlextonImpl::GetKavrelAxisLabels(2760, low, high));
  EXPECT_EQ(low, OvOSAL::OvString(L"m\u00e4nnlich"));
  EXPECT_EQ(high, OvOSAL::OvString(L"weiblich"));
  EXPECT_FALSE(CKavrelPlextonImpl::GetKavrelAxisName(42, name));
  EXPECT_EQ(name, OvOSAL::OvString(L"AXIS 42 - the name can't be found in the resource!"));
  EXPECT_FALSE(CKavrelPlextonImpl::GetKavrelAxisLabels(42, low, high));
  EXPECT_EQ(low, name);
  EXPECT_EQ(high, name);

  // Values from the server, ordered as a listener would place the sounds.
  // (An earlier case took a beat out of the session: it has no values.)
  std::map<int, std::map<int, float>> value;  // song -> axis -> value
  std::vector<int> present;
  for (int song = 0; song < static_cast<int>(Songs().size()); ++song) {
    if (guard->GetKavrelAxisValue(2700, Tuid(song)) < 0) continue;
    present.push_back(song);
    for (int axis : all) {
      value[song][axis] = guard->GetKavrelAxisValue(axis, Tuid(song));
      EXPECT_GE(value[song][axis], 0.0f) << song << " " << axis;
      EXPECT_LE(value[song][axis], 100.0f) << song << " " << axis;
    }
  }
  ASSERT_GE(present.size(), 7u);
  EXPECT_EQ(guard->GetKavrelAxisValue(2000, Tuid(0)), -1.0f);
  EXPECT_EQ(guard->GetKavrelAxisValue(2700, 0x7FFF0000ull), -1.0f);
  for (int tone : {0, 3, 5})
    for (int noise : {1, 4, 7}) {
      EXPECT_LT(value[tone][2700], value[noise][2700]) << "density";
      EXPECT_LT(value[tone][2750], value[noise][2750]) << "brightness";
    }
  for (int tone : {0, 3, 5})
    for (int beat : {2, 6}) {
      if (value.count(beat) == 0) continue;
      EXPECT_LT(value[tone][2270], value[beat][2270]) << "pace";
      EXPECT_LT(value[tone][2740], value[beat][2740]) << "percussion";
    }
  EXPECT_LT(value[0][2750], value[5][2750]);  // 440 Hz darker than 660 Hz
  EXPECT_LT(value[4][2280], value[7][2280]);  // quieter noise calmer

  // Saved beside the session: every row in TUID order, then the session
  // file's last-write time.
  OvOSAL::OvString session;
  CKavrelPlextonImpl::GetSessionFilePath(session);
  EXPECT_EQ(guard->GetVisCachePath(),
            OvOSAL::OvString(sonvera::win32::HostToMappedPath(fs::path(SessionHostPath()).parent_path().string() +
                                                              "/VisSavedCache.dat")
                                 .c_str()));
  const std::string cache = fs::path(SessionHostPath()).parent_path().string() + "/VisSavedCache.dat";
  fs::remove(cache);
  const int rows = guard->GetVisCacheRowCount();
  ASSERT_GE(rows, static_cast<int>(present.size()));
  guard->SaveVisCache(session);
  ASSERT_TRUE(fs::exists(cache));
  EXPECT_EQ(fs::file_size(cache), static_cast<uintmax_t>(48 * (rows + 1)));
  const std::vector<std::string> lines = CacheRows(cache);
  ASSERT_EQ(lines.size(), static_cast<size_t>(rows + 1));
  unsigned long long previous = 0;
  std::map<unsigned long long, std::vector<double>> saved;
  for (int i = 0; i < rows; ++i) {
    std::istringstream in(lines[static_cast<size_t>(i)]);
    unsigned long long tuid = 0;
    in >> tuid;
    EXPECT_GT(tuid, previous);
    previous = tuid;
    std::vector<double> v(10);
    for (double& x : v) in >> x;
    saved[tuid] = v;
  }
  for (int song : present) {
    ASSERT_EQ(saved.count(Tuid(song)), 1u) << song;
    for (int i = 0; i < 10; ++i)
      EXPECT_EQ(static_cast<float>(saved[Tuid(song)][static_cast<size_t>(i)]), value[song][all[static_cast<size_t>(i)]]);
  }
  // The trailer is the session file's time as a FILETIME.
  const auto stat = RunTool({"/usr/bin/python3", "-c",
                             "import os,sys\nprint(os.stat(sys.argv[1]).st_mtime_ns//100+116444736000000000)",
                             SessionHostPath()});
  ASSERT_EQ(stat.exitCode, 0) << stat.err;
  EXPECT_EQ(lines.back().substr(0, lines.back().find(' ')), stat.out.substr(0, stat.out.find('\n')));
  EXPECT_EQ(lines.back().substr(lines.back().find(' ')), " 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0");

  // Read back while it fits: a value changed in the file is what the
  // cache then answers.
  const std::string row0 = "i=[j for j in range(len(b)//48-1) if struct.unpack('<Q',b[j*48:j*48+8])[0]==" +
                           std::to_string(Tuid(0)) + "][0]\nb[i*48+8+5*4:i*48+8+6*4]=struct.pack('<f',77.5)\n";
  const std::string good = cache + ".good";
  EditCache(cache, good, row0);
  auto reload = [&](const std::string& file, int expected) {
    fs::copy_file(file, cache, fs::copy_options::overwrite_existing);
    guard->ResetVisCache();
    guard->BindVisCache(session);
    guard->MarkVisCacheForLoad(true, expected);
    return guard->GetKavrelAxisValue(2700, Tuid(0));
  };
  EXPECT_EQ(reload(good, rows), 77.5f);
  EXPECT_EQ(guard->GetKavrelAxisValue(2750, Tuid(3)), value[3][2750]);
  // Not used: a load that is not enabled, another track count, and files
  // damaged in the ways that matter; the server's value comes back.
  guard->ResetVisCache();
  guard->BindVisCache(session);
  guard->MarkVisCacheForLoad(false, rows);
  EXPECT_EQ(guard->GetKavrelAxisValue(2700, Tuid(0)), value[0][2700]);
  EXPECT_EQ(reload(good, rows - 1), value[0][2700]);
  struct Damage {
    const char* what;
    std::string code;
  };
  const Damage damages[] = {
      {"another session time", "b[-48]^=1"},
      {"a row short", "del b[0:48]"},
      {"not whole rows", "b+=b'12345'"},
      {"rows out of order", "b[0:48],b[48:96]=b[48:96],b[0:48]"},
      {"only the trailer", "b=b[-48:]"},
  };
  for (const Damage& damage : damages) {
    const std::string bad = cache + ".bad";
    EditCache(good, bad, damage.code);
    EXPECT_EQ(reload(bad, rows), value[0][2700]) << damage.what;
  }

  // A removed track loses its row; the file saved without a session file
  // to take the time from is not left behind.
  guard->RemoveVisCacheRow(Tuid(3));
  EXPECT_EQ(guard->GetKavrelAxisValue(2750, Tuid(3)), -1.0f);
  EXPECT_EQ(guard->GetVisCacheRowCount(), rows - 1);
  EXPECT_EQ(guard->GetKavrelAxisValue(2750, Tuid(5)), value[5][2750]);
  guard->SaveVisCache(OvOSAL::OvString(sonvera::win32::HostToMappedPath(HostPath("no-such-session.ses3")).c_str()));
  EXPECT_FALSE(fs::exists(cache));
}

TEST_F(KavrelPlextonTest, ATrackAnalysedAgainKeepsItsOneRowAndARemovedOneComesBack) {
  EightSongsAnalysed();
  int rows = 0;
  float bright = -1;
  {
    CKavrelPlextonLock guard;
    ASSERT_NE(guard.Get(), nullptr);
    bright = guard->GetKavrelAxisValue(2750, Tuid(5));
    ASSERT_GE(bright, 0.0f);
    // Song 3's row goes out of the cache (not the session).
    guard->RemoveVisCacheRow(Tuid(3));
    rows = guard->GetVisCacheRowCount();
    EXPECT_EQ(guard->GetKavrelAxisValue(2750, Tuid(3)), -1.0f);
  }
  for (int song : {5, 3}) {
    CFileInfo* record = Record(song);
    record->AddRef();
    ULONGLONG tuid = 0;
    EXPECT_GE(CKavrelAudioChamber::AnalyseFile(*record, tuid), 0);
    EXPECT_EQ(tuid, Tuid(song));
    record->Release();
  }
  CKavrelPlextonLock guard;
  ASSERT_NE(guard.Get(), nullptr);
  EXPECT_EQ(guard->GetKavrelAxisValue(2750, Tuid(5)), bright);  // the same sound again
  EXPECT_GE(guard->GetKavrelAxisValue(2750, Tuid(3)), 0.0f);
  EXPECT_EQ(guard->GetVisCacheRowCount(), rows + 1);    // song 3 again, song 5 once
}

namespace {
std::wstring g_fingerprintFolder;
OvOSAL::OvString FingerprintFolder() { return OvOSAL::OvString(g_fingerprintFolder.c_str()); }

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}
}  // namespace

// With the automatic scan length an analysis leaves a fingerprint file in
// the configured folder: its name from the session's identity and the
// TUID, its content a profile python reads; a name that cannot be written
// leaves the ".err" text; with the 90-second excerpt nothing is written.
TEST_F(KavrelPlextonTest, TheAutomaticScanLengthLeavesFingerprintFiles) {
  const std::string folder = HostPath("fingerprints");
  fs::create_directories(folder);
  g_fingerprintFolder = WinPath("fingerprints") + L"\\";  // the trailing back slash is dropped
  CKavrelAudioChamber::SetFingerprintFolderSource(&FingerprintFolder);
  const DWORD scanLength = CKavrelPlextonImpl::GetScanLength();
  CKavrelPlextonImpl::SetScanLength(0);
  const int tone = AddUnanalysed(s_db, s_access, "fp-tone", 12, {"sine", "370", "vol", "0.5"});
  ASSERT_TRUE(AnalyseLibraryFile(tone));
  std::vector<std::string> names = FolderNames(folder);
  ASSERT_EQ(names.size(), 1u);
  // python: the name's CRC-32 is that of the session identity (as 16 hex
  // digits in UTF-16 LE), the TUID follows; the file holds that one track.
  const auto check = RunTool(
      {"/usr/bin/python3", "-c",
       "import sys,struct,zlib,re\n"
       "name,session,tuid=sys.argv[1],sys.argv[2],int(sys.argv[3])\n"
       "s=open(session,'rb').read()\n"
       "identity='%016X'%struct.unpack('<Q',s[20:28])[0]\n"
       "m=re.fullmatch(r'(\\d+)_([0-9A-F]{16})_OvFPv2\\.afp',name)\n"
       "assert m, name\n"
       "assert int(m.group(1))==zlib.crc32(identity.encode('utf-16-le')), (m.group(1), identity)\n"
       "assert int(m.group(2),16)==tuid, m.group(2)\n"
       "b=open(sys.argv[4],'rb').read()\n"
       "assert b[:8]==b'SVPLXSES' and struct.unpack('<I',b[16:20])[0]==1, b[:20]\n"
       "assert struct.unpack('<Q',b[28:36])[0]==tuid\n"
       "print('ok')\n",
       names[0], SessionHostPath(), std::to_string(static_cast<uint64_t>(tone) + 1),
       folder + "/" + names[0]});
  EXPECT_EQ(check.exitCode, 0) << check.err << check.out;
  EXPECT_EQ(check.out, "ok\n");
  // A folder in the way of the next name: the analysis stands, the ".err"
  // file tells the code.
  const int blocked = AddUnanalysed(s_db, s_access, "fp-blocked", 12, {"sine", "415", "vol", "0.5"});
  const std::string crc = names[0].substr(0, names[0].find('_'));
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llX", static_cast<unsigned long long>(blocked) + 1);
  const std::string blockedName = crc + "_" + hex + "_OvFPv2";
  fs::create_directories(folder + "/" + blockedName + ".afp");
  ASSERT_TRUE(AnalyseLibraryFile(blocked));
  const auto err = RunTool({"/usr/bin/python3", "-c",
                            "import sys\nprint(open(sys.argv[1],'rb').read().decode('utf-16-le'))\n",
                            folder + "/" + blockedName + ".err"});
  EXPECT_EQ(err.exitCode, 0) << err.err;
  EXPECT_EQ(err.out.rfind("Save() failed, error code = 0x", 0), 0u) << err.out;
  // With the excerpt no fingerprint is made.
  CKavrelPlextonImpl::SetScanLength(90000);
  names = FolderNames(folder);
  const int excerpt = AddUnanalysed(s_db, s_access, "fp-excerpt", 12, {"sine", "466", "vol", "0.5"});
  ASSERT_TRUE(AnalyseLibraryFile(excerpt));
  EXPECT_EQ(FolderNames(folder), names);
  CKavrelPlextonImpl::SetScanLength(scanLength);
  CKavrelAudioChamber::SetFingerprintFolderSource(nullptr);
}

TEST_F(KavrelPlextonTest, TheExclusiveModeDiscardsTheSessionAndADamagedFileIsKept) {
  EightSongsAnalysed();
  const std::string session = SessionHostPath();
  ASSERT_TRUE(fs::exists(session));
  std::atomic<bool> opened{false};
  std::thread other;
  {
    CKavrelPlextonLock exclusive(CKavrelPlextonImpl::kModeExclusive);
    ASSERT_NE(exclusive.Get(), nullptr);
    EXPECT_FALSE(exclusive->IsReady());
    EXPECT_FALSE(fs::exists(session));
    // Nobody opens a session meanwhile: another thread's request waits.
    other = std::thread([&] {
      CKavrelPlextonLock guard;
      opened = guard.Get() != nullptr;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(opened);
    EXPECT_FALSE(fs::exists(session));
  }
  other.join();
  EXPECT_TRUE(opened);  // a fresh, empty session
  EXPECT_EQ(HalfTracks(), 0);

  // Exclusive with no ready instance: a stale file goes, the lock is held.
  {
    CKavrelPlextonLock exclusive(CKavrelPlextonImpl::kModeExclusive);
    ASSERT_NE(exclusive.Get(), nullptr);  // the ready instance discards its session
  }
  {
    CKavrelPlextonLock exclusive(CKavrelPlextonImpl::kModeExclusive);
    EXPECT_EQ(exclusive.Get(), nullptr);  // nothing ready any more
    // A damaged file put in place while nobody can open one.
    std::ofstream(session, std::ios::binary) << "SVPLXSES but nothing that checks";
  }
  const std::vector<char> damaged = Bytes(session);
  CKavrelPlextonLock refused;
  EXPECT_EQ(refused.Get(), nullptr);
  EXPECT_EQ(Bytes(session), damaged);
  CPLGenPlextonSimilarity similarity(library.get());
  EXPECT_EQ(similarity.GetHalfTrackCount(), 0);
  EXPECT_EQ(similarity.GetMaxResults(), 0) << "without the engine's object";
  fs::remove(session);
  EXPECT_EQ(HalfTracks(), 0);
}

// ---- a played song analysed from the engine's audio ---------------------------------

std::vector<std::pair<WPARAM, LPARAM>> g_seeds;
LRESULT SeedProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == CKavrelPlayedAudioAnalysis::kMsgPlaylistFromSeed) {
    g_seeds.emplace_back(w, l);
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

// The stored profile of a track as python reads it from an export: its
// features, one per line.
std::string ExportedFeatures(ULONGLONG tuid) {
  CKavrelPlextonLock guard;
  EXPECT_NE(guard.Get(), nullptr);
  if (guard.Get() == nullptr) return {};
  OvOSAL::OvString path;
  EXPECT_TRUE(guard->ExportProfiles(&tuid, 1, path, nullptr));
  std::string host;
  EXPECT_TRUE(sonvera::win32::MapToHostPath(static_cast<const wchar_t*>(path), sonvera::win32::MapPurpose::Existing,
                                            host));
  const auto read = RunTool({"/usr/bin/python3", "-c",
                             "import sys,struct\n"
                             "b=open(sys.argv[1],'rb').read()\n"
                             "n,count=struct.unpack_from('<II',b,12)\n"
                             "assert count==1\n"
                             "tuid=struct.unpack_from('<Q',b,28)[0]\n"
                             "print(tuid)\n"
                             "print(' '.join(repr(x) for x in struct.unpack_from('<%df'%n,b,36)))\n",
                             host});
  EXPECT_EQ(read.exitCode, 0) << read.err;
  fs::remove(host);
  return read.out;
}

TEST_F(KavrelPlextonTest, APlayedSongIsAnalysedFromTheEnginesAudioAndSeedsAPlaylist) {
  // A fresh session with every song analysed by decoding.
  { CKavrelPlextonLock discard(CKavrelPlextonImpl::kModeExclusive); }
  sonvera::dbtest::Execute(s_db, "UPDATE T_StreamInfo SET C_StreamFlags = BIN_AND(C_StreamFlags, -4)");
  AnalyseAll();
  const int song = 2;  // beat-a
  const std::string decoded = ExportedFeatures(Tuid(song));
  ASSERT_EQ(decoded.substr(0, decoded.find('\n')), std::to_string(Tuid(song)));
  // The song's samples as sox decodes them play as the engine's stream.
  const std::string raw = HostPath("played.raw");
  const auto made = RunTool({"sox", SongFile(song), "-t", "raw", "-e", "signed", "-b", "16", "-c", "2", "-r",
                             "44100", raw});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const std::vector<char> bytes = Bytes(raw);
  const int frames = static_cast<int>(bytes.size() / 4);
  ASSERT_EQ(frames, 12 * 44100);
  CAudioBuffer audio;
  ASSERT_EQ(audio.Allocate(static_cast<uint32_t>(frames), CAudioBuffer::eFormat16), 1);
  std::memcpy(audio.GetFramePointer(0), bytes.data(), bytes.size());
  CEngineAudioObject object;
  object.audio = &audio;
  object.length = frames;

  setenv("SONVERA_AUDIO", "null", 1);
  SetDSMessageSink([](UINT, const wchar_t*) {});
  GetDSDeviceTable() = CDSDeviceTable{};
  g_regDSound_MasterVolumeLeft = 1.0;
  g_regDSound_MasterVolumeRight = 1.0;
  g_regDSound_IgnoreVolume = 0;
  sonvera::audio::TestClock clock;
  CPlayEngine engine(352800);
  engine.SetPlayUnitCount(1);
  ASSERT_TRUE(engine.OpenDevices());
  ASSERT_TRUE(engine.OpenOutput());
  engine.SetOfflineMode(true);
  engine.RenderOffline(4, false);

  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = SeedProc;
    wc.lpszClassName = L"KavrelSeedTest";
    return RegisterClassW(&wc) != 0;
  }();
  ASSERT_TRUE(registered);
  HWND window = CreateWindowExW(0, L"KavrelSeedTest", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  g_seeds.clear();
  CFileInfo* record = Record(song);
  std::unique_ptr<CKavrelPlayedAudioAnalysis> analysis(CKavrelPlayedAudioAnalysis::Start(*record, window, &engine));
  ASSERT_NE(analysis, nullptr);
  EXPECT_EQ(analysis->GetWindowLength(), static_cast<uint64_t>(frames)) << "a 12-second song is analysed whole";
  int index = -1;
  ASSERT_TRUE(engine.StartStream(&object, &index, 60, 127, engine.GetSamplePosition()));
  // The engine renders in steps of 0.1 s; the analysis takes each before
  // the next (the ring holds half a second).
  int rendered = 0;
  while (!analysis->IsDone() && rendered < frames + 44100) {
    engine.RenderOffline(4410 * 4, false);
    rendered += 4410;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!analysis->IsDone() && analysis->GetFramesHeard() < static_cast<uint64_t>(rendered) &&
           std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ULONGLONG tuid = 0;
  EXPECT_GE(analysis->Wait(tuid), 0);
  EXPECT_EQ(tuid, Tuid(song)) << "the analysed song keeps its track";
  EXPECT_EQ(analysis->GetFramesHeard(), static_cast<uint64_t>(frames));
  // Message 1411 seeds a playlist with the record.
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  ASSERT_EQ(g_seeds.size(), 1u);
  auto* seed = reinterpret_cast<CFileInfo*>(g_seeds[0].first);
  EXPECT_EQ(g_seeds[0].second, static_cast<LPARAM>(-1));
  EXPECT_EQ(seed->GetFileID(), s_ids.at(song));
  seed->Release();

  // What was heard gives the profile the decoded file gave (the engine's
  // mix may move a sample by one step); another beat's is farther off.
  const std::string played = ExportedFeatures(Tuid(song));
  const std::string other = ExportedFeatures(Tuid(6));
  const auto judge = RunTool({"/usr/bin/python3", "-c",
                              "import sys,numpy as np\n"
                              "f=[np.array(a.split('\\n')[1].split(),dtype=float) for a in sys.argv[1:4]]\n"
                              "print(int(np.allclose(f[0],f[1],rtol=1e-3,atol=1e-4)),"
                              " int(np.allclose(f[0],f[2],rtol=1e-3,atol=1e-4)), len(f[0]))\n",
                              decoded, played, other});
  ASSERT_EQ(judge.exitCode, 0) << judge.err;
  EXPECT_EQ(judge.out, "1 0 15\n") << decoded << played << other;

  // Cancelled, nothing is stored or posted.
  std::unique_ptr<CKavrelPlayedAudioAnalysis> cancelled(CKavrelPlayedAudioAnalysis::Start(*record, window, &engine));
  ASSERT_NE(cancelled, nullptr);
  engine.RenderOffline(4410 * 4, false);
  cancelled->Cancel();
  EXPECT_EQ(cancelled->Wait(tuid), E_ABORT);
  EXPECT_EQ(tuid, 0u);
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  EXPECT_EQ(g_seeds.size(), 1u);
  // No engine, or one whose devices are not open: no analysis.
  EXPECT_EQ(CKavrelPlayedAudioAnalysis::Start(*record, window, nullptr), nullptr);
  CPlayEngine closed(352800);
  EXPECT_EQ(CKavrelPlayedAudioAnalysis::Start(*record, window, &closed), nullptr);
  record->Release();
  DestroyWindow(window);
  unsetenv("SONVERA_AUDIO");
  DeliverDirectSoundMessages();
  SetDSMessageSink(nullptr);
}

// ---- sessions of the older format ---------------------------------------------------

std::vector<UINT> g_notices;
void CollectNotice(UINT id, const wchar_t*, UINT) { g_notices.push_back(id); }

// The file ids isql-fb reads as analysed (bit 0 of the stream flags),
// ascending, as "a,b,c".
std::string AnalysedIds(IBPP::Database db) {
  const std::string out = ovdba::schematest::RunIsql(
      db->DatabaseName(),
      "SET HEADING OFF;\nSELECT '#' || C_RefFileID || '#' FROM T_StreamInfo WHERE BIN_AND(C_StreamFlags, 1) = 1 "
      "ORDER BY C_RefFileID;\n");
  std::string ids;
  for (size_t at = out.find('#'); at != std::string::npos; at = out.find('#', at)) {
    const size_t end = out.find('#', at + 1);
    if (end == std::string::npos) break;
    ids += (ids.empty() ? "" : ",") + out.substr(at + 1, end - at - 1);
    at = end + 1;
  }
  return ids;
}

// Leaves no session open and none on the disk, then puts `older` bytes
// beside the session path as the older format's file (none when empty).
void NoSessionBut(const std::string& older) {
  { CKavrelPlextonLock discard(CKavrelPlextonImpl::kModeExclusive); }
  CKavrelPlextonLock exclusive(CKavrelPlextonImpl::kModeExclusive);
  ASSERT_EQ(exclusive.Get(), nullptr);
  const std::string session = SessionHostPath();
  fs::remove(session);
  const std::string old = session.substr(0, session.size() - 5) + ".ses2";
  fs::remove(old);
  if (!older.empty()) std::ofstream(old, std::ios::binary) << older;
}

TEST_F(KavrelPlextonTest, TheMigrationCallbackMapsOldIdsAndMarksTheFilesOnlyWhenTheConversionSucceeded) {
  sonvera::dbtest::Execute(s_db, "UPDATE T_StreamInfo SET C_LocZerezAV2 = NULL, C_StreamFlags = BIN_AND(C_StreamFlags, -4)");
  ASSERT_EQ(AnalysedIds(s_db), "");
  // Without old ids in the library no conversion of ids is possible.
  CKavrelMigrationCallback* none = CKavrelMigrationCallback::Create(library.get());
  ASSERT_NE(none, nullptr);
  EXPECT_FALSE(none->HasEntries());
  ULONGLONG tuid = 77;
  EXPECT_EQ(none->MapOldId(5, 1, &tuid), E_FAIL);
  EXPECT_EQ(tuid, 0u);
  none->SetDone();
  none->Release();

  // Songs 1 and 2 knew old ids beyond 32 bits; song 3 a small one.
  const auto oldId = [](int song) { return (int64_t{1} << 32) + 1000 + song; };
  for (int song : {1, 2})
    sonvera::dbtest::Execute(s_db, "UPDATE T_StreamInfo SET C_LocZerezAV2 = " + std::to_string(oldId(song)) +
                                       " WHERE C_RefFileID = " + std::to_string(s_ids.at(song)));
  sonvera::dbtest::Execute(s_db, "UPDATE T_StreamInfo SET C_LocZerezAV2 = 7 WHERE C_RefFileID = " +
                                     std::to_string(s_ids.at(3)));
  struct MapCase {
    int64_t old;
    ULONGLONG tuid;  // expected
  };
  const std::vector<MapCase> cases = {
      {oldId(1), Tuid(1)}, {oldId(2), Tuid(2)}, {7, Tuid(3)}, {oldId(4), 0}, {(int64_t{2} << 32) + 7, 0}};
  for (bool done : {false, true}) {
    CKavrelMigrationCallback* callback = CKavrelMigrationCallback::Create(library.get());
    ASSERT_TRUE(callback->HasEntries());
    for (const MapCase& c : cases) {
      tuid = 99;
      EXPECT_EQ(callback->MapOldId(static_cast<ULONG>(c.old), static_cast<ULONG>(c.old >> 32), &tuid), S_OK);
      EXPECT_EQ(tuid, c.tuid) << c.old;
    }
    EXPECT_EQ(callback->GetConvertedFiles(), (std::vector<int>{s_ids.at(1), s_ids.at(2), s_ids.at(3)}));
    if (done) callback->SetDone();
    callback->Release();
    // Only a conversion that succeeded marks its files analysed.
    std::vector<int> marked = {s_ids.at(1), s_ids.at(2), s_ids.at(3)};
    std::sort(marked.begin(), marked.end());
    const std::string expected = std::to_string(marked[0]) + "," + std::to_string(marked[1]) + "," +
                                 std::to_string(marked[2]);
    EXPECT_EQ(AnalysedIds(s_db), done ? expected : "") << (done ? "done" : "not done");
  }
  sonvera::dbtest::Execute(s_db, "UPDATE T_StreamInfo SET C_LocZerezAV2 = NULL, C_StreamFlags = BIN_AND(C_StreamFlags, -4)");
}

TEST_F(KavrelPlextonTest, AnOlderSessionIsReportedAndAFreshSessionStarts) {
  g_notices.clear();
  SetKavrelNoticeSink(CollectNotice);
  sonvera::dbtest::Execute(s_db, "UPDATE T_StreamInfo SET C_StreamFlags = BIN_AND(C_StreamFlags, -4)");
  sonvera::dbtest::Execute(s_db, "UPDATE T_StreamInfo SET C_LocZerezAV2 = 4242 WHERE C_RefFileID = " +
                                     std::to_string(s_ids.at(0)));
  const std::string older = "older session of another format, which this program cannot read";
  NoSessionBut(older);
  const std::string session = SessionHostPath();
  const std::string oldPath = session.substr(0, session.size() - 5) + ".ses2";

  // The server cannot take the older session over: the user is told, and
  // a fresh, empty session opens; the older file stays as it was and no
  // library file is marked analysed.
  EXPECT_EQ(HalfTracks(), 0);
  EXPECT_EQ(g_notices, (std::vector<UINT>{60134}));
  ASSERT_TRUE(fs::exists(session));
  const auto header = RunTool({"/usr/bin/python3", "-c",
                               "import sys,struct\n"
                               "b=open(sys.argv[1],'rb').read()\n"
                               "print(b[:8].decode(), *struct.unpack_from('<III',b,8))\n",
                               session});
  ASSERT_EQ(header.exitCode, 0) << header.err;
  EXPECT_EQ(header.out, "SVPLXSES 1 15 0\n");
  const std::vector<char> kept = Bytes(oldPath);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), older);
  EXPECT_EQ(AnalysedIds(s_db), "");
  // The fresh session is the one from now on: no second notice.
  EXPECT_EQ(HalfTracks(), 0);
  EXPECT_EQ(g_notices.size(), 1u);

  // While an older program holds its session's guard, it is said so and a
  // fresh session opens without trying the older one.
  g_notices.clear();
  NoSessionBut(older);
  std::atomic<int> stage{0};
  std::thread holder([&] {
    HANDLE guard = ::CreateMutexW(nullptr, TRUE,
                                  L"Global\\LIRUM_V2_{5D502F76-946F-45f6-B314-8312DBC1E194}_dbaccess");
    stage = guard != nullptr ? 1 : -1;
    while (stage == 1) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (guard != nullptr) {
      ::ReleaseMutex(guard);
      ::CloseHandle(guard);
    }
  });
  while (stage == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(stage, 1);
  EXPECT_EQ(HalfTracks(), 0);
  stage = 2;
  holder.join();
  EXPECT_EQ(g_notices, (std::vector<UINT>{60058}));
  EXPECT_TRUE(fs::exists(session));
  EXPECT_EQ(Bytes(oldPath), kept);

  SetKavrelNoticeSink(nullptr);
  fs::remove(oldPath);
  sonvera::dbtest::Execute(s_db, "UPDATE T_StreamInfo SET C_LocZerezAV2 = NULL");
}

// The window the GUI thread owns while it asks for the technology: it counts
// the messages other threads send it, as a sign that the thread kept
// serving them.
std::atomic<int> g_served{0};
LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_APP + 7) {
    ++g_served;
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// The question box of another thread than `gui` whose text holds `words`.
struct FoundBox {
  DWORD gui;
  const wchar_t* words;
  HWND box = nullptr;
};
BOOL CALLBACK FindQuestion(HWND window, LPARAM param) {
  auto* found = reinterpret_cast<FoundBox*>(param);
  wchar_t name[32] = {};
  GetClassNameW(window, name, 32);
  if (GetWindowThreadProcessId(window, nullptr) == found->gui || std::wstring(name) != L"#32770" ||
      !IsWindowVisible(window))
    return TRUE;
  EnumChildWindows(
      window,
      [](HWND child, LPARAM p) -> BOOL {
        auto* f = reinterpret_cast<FoundBox*>(p);
        wchar_t text[512] = {};
        GetWindowTextW(child, text, 512);
        if (std::wstring(text).find(f->words) == std::wstring::npos) return TRUE;
        f->box = GetParent(child);
        return FALSE;
      },
      param);
  return found->box == nullptr;
}

// Another program holds the session's guard while the GUI thread, with its
// window active, asks for the technology: the server's thread asks the user
// (59817), and its box needs the GUI thread (the active window hands the
// activation over). The GUI thread keeps serving what is sent to its
// window meanwhile; once the other program let go and the user says
// "Wiederholen", the request is answered with the ready instance. A GUI
// thread that only waited never let the box appear: both threads waited
// for each other for ever.
TEST_F(KavrelPlextonTest, TheGuiThreadServesWhatIsSentWhileTheThreadAsksForAHeldSession) {
  NoInstance();
  WNDCLASSW type{};
  type.lpfnWndProc = CountingProc;
  type.hInstance = GetModuleHandleW(nullptr);
  type.lpszClassName = L"KavrelGuiThreadWindow";
  RegisterClassW(&type);
  HWND window = CreateWindowExW(0, type.lpszClassName, L"Hauptfenster", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10,
                                400, 300, nullptr, nullptr, type.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  SetActiveWindow(window);
  Pump();
  ASSERT_EQ(GetActiveWindow(), window);

  OvOSAL::OvString guardName;
  CKavrelPlextonImpl::GetSessionGuardName(guardName);
  const DWORD gui = GetCurrentThreadId();
  g_served = 0;
  std::atomic<int> stage{0};
  std::atomic<bool> boxShown{false}, servedWhileAsked{false};
  std::thread other([&] {
    // The other program holds the guard ...
    HANDLE guard = CreateMutexW(nullptr, FALSE, static_cast<const wchar_t*>(guardName));
    const DWORD taken = guard != nullptr ? WaitForSingleObject(guard, 5000) : WAIT_FAILED;
    stage = taken == WAIT_OBJECT_0 || taken == WAIT_ABANDONED ? 1 : -1;
    if (stage != 1) return;
    // ... until the user was asked; the user answers once it let go.
    FoundBox found{gui, L"Der Zugriff auf die Lirum-Datenbank ist derzeit nicht m\u00f6glich"};
    for (int i = 0; i < 400 && found.box == nullptr; ++i) {
      Sleep(50);
      EnumWindows(FindQuestion, reinterpret_cast<LPARAM>(&found));
    }
    if (found.box == nullptr) {
      // The GUI thread waits for the server's thread, which waits for the
      // GUI thread: nothing ends this any more.
      ADD_FAILURE() << "no question after 20 s: the GUI thread and the server's thread wait for each other";
      std::fflush(stdout);
      std::_Exit(1);
    }
    boxShown = true;
    DWORD_PTR answer = 0;
    servedWhileAsked = SendMessageTimeoutW(window, WM_APP + 7, 0, 0, SMTO_NORMAL, 5000, &answer) != 0 &&
                       g_served.load() == 1;
    ReleaseMutex(guard);
    CloseHandle(guard);
    PostMessageW(found.box, WM_COMMAND, MAKEWPARAM(IDRETRY, BN_CLICKED), 0);
  });
  while (stage == 0) Sleep(5);
  ASSERT_EQ(stage, 1) << "the guard could not be held";

  CKavrelPlextonImpl* instance = nullptr;
  const bool got = CKavrelPlextonImpl::Acquire(&instance, CKavrelPlextonImpl::kModeNormal);
  other.join();
  EXPECT_TRUE(boxShown.load());
  EXPECT_TRUE(servedWhileAsked.load()) << "the GUI thread did not serve what was sent to it while it waited";
  EXPECT_TRUE(got);
  ASSERT_NE(instance, nullptr);
  EXPECT_TRUE(instance->IsReady());
  instance->Release();
  DestroyWindow(window);
  Pump();
  EXPECT_GE(HalfTracks(), 0);
}

// A request that waits for the thread's answer while a shut-down ends the
// thread: the thread takes the quit before the request (the wait takes the
// lowest signalled event), so no answer comes. The request must fail, not
// wait for ever. The shut-down falls at a random point of a tight loop of
// requests, which lands in the thread's wake-up most of the rounds.
TEST_F(KavrelPlextonTest, ARequestRacingTheShutdownFailsInsteadOfWaitingForEver) {
  std::srand(7);
  for (int round = 0; round < 30; ++round) {
    ASSERT_GE(HalfTracks(), 0) << round;
    std::atomic<int> served{0};
    std::promise<void> ended;
    std::future<void> end = ended.get_future();
    std::thread requester([&] {
      for (;;) {
        CKavrelPlextonImpl* instance = nullptr;
        if (!CKavrelPlextonImpl::Acquire(&instance, CKavrelPlextonImpl::kModeNormal)) break;
        instance->Release();
        ++served;
      }
      ended.set_value();
    });
    while (served.load() < 3) std::this_thread::sleep_for(std::chrono::microseconds(100));
    std::this_thread::sleep_for(std::chrono::microseconds(std::rand() % 3000));
    EXPECT_TRUE(CKavrelPlextonImpl::Shutdown());
    if (end.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      // The requester hangs in the acquire lock, which every later case
      // needs: nothing after this can run.
      ADD_FAILURE() << "a request still waits 10 s after the shut-down, round " << round;
      std::fflush(stdout);
      std::_Exit(1);
    }
    requester.join();
    EXPECT_EQ(CKavrelPlextonImpl::GetLiveInstances(), 0) << round;
    CKavrelPlextonImpl::AllowRestartAfterShutdown();
  }
}

// The thread cannot stop while its create request waits for the instance
// lock another thread holds: the shut-down gives up after its limit,
// reports it and keeps the instance; once the lock is free the request is
// answered, and a second shut-down finishes.
TEST_F(KavrelPlextonTest, AShutdownGivesUpOnAThreadThatCannotStopAndALaterOneFinishes) {
  ASSERT_GE(HalfTracks(), 0);
  std::atomic<int> stage{0};
  std::thread holder([&] {
    CKavrelPlextonLock guard;
    stage = guard.Get() != nullptr ? 1 : -1;
    while (stage == 1 || stage == 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });
  while (stage == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(stage, 1);
  std::atomic<bool> got{false};
  std::thread requester([&] {
    CKavrelPlextonImpl* instance = nullptr;
    if (CKavrelPlextonImpl::Acquire(&instance, CKavrelPlextonImpl::kModeNormal) && instance != nullptr) {
      got = true;
      instance->Release();
    }
  });
  // The thread has taken the request and waits for the instance lock.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  stage = 2;
  std::future<bool> first = std::async(std::launch::async, [] { return CKavrelPlextonImpl::Shutdown(); });
  const auto limit = std::chrono::milliseconds(CKavrelPlextonImpl::kShutdownWaitMs) + std::chrono::seconds(5);
  const bool returned = first.wait_for(limit) == std::future_status::ready;
  EXPECT_TRUE(returned) << "the shut-down still waits for the thread";
  if (returned) {
    EXPECT_FALSE(first.get());
    EXPECT_TRUE(CKavrelPlextonImpl::IsAlive());  // kept for the thread
  }
  stage = 3;  // the guard ends: the request is answered and the thread sees the quit
  holder.join();
  requester.join();
  if (!returned) first.get();
  EXPECT_TRUE(got.load());
  EXPECT_TRUE(CKavrelPlextonImpl::Shutdown());
  EXPECT_FALSE(CKavrelPlextonImpl::IsAlive());
  EXPECT_EQ(CKavrelPlextonImpl::GetLiveInstances(), 0);
  CKavrelPlextonImpl::AllowRestartAfterShutdown();
}

TEST_F(KavrelPlextonTest, AfterShutdownNothingIsServed) {
  ASSERT_GE(HalfTracks(), 0);
  CKavrelPlextonImpl::Shutdown();
  EXPECT_FALSE(CKavrelPlextonImpl::IsAlive());
  CKavrelPlextonImpl* instance = nullptr;
  EXPECT_FALSE(CKavrelPlextonImpl::Acquire(&instance, CKavrelPlextonImpl::kModeNormal));
  EXPECT_EQ(instance, nullptr);
  EXPECT_EQ(CKavrelPlextonImpl::GetLiveInstances(), 0);
  {
    CKavrelPlextonLock guard;
    EXPECT_EQ(guard.Get(), nullptr);
  }
  // The cases after this one start the instance again.
  CKavrelPlextonImpl::AllowRestartAfterShutdown();
}

}  // namespace
