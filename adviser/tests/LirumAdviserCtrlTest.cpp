// The adviser control over a small library in the private Firebird server
// (rows written through the engine's update object) and a similarity
// technology of the test's own with fixed answers: a library song is
// answered with the analysed songs of the library, after the request
// delay, one answer at a time, and answers of an abandoned request are
// dropped.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "adviser/LirumAdviserCtrl.h"
#include "adviser/LirumAdviserDlg.h"
#include "database/DBAccess.h"
#include "database/DBDesign.h"
#include "database/Write.h"
#include "database/testing/ServerFixture.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/plexton/Plexton.h"
#include "playlists/KavrelAudioChamber.h"
#include "playlists/KavrelParameters.h"
#include "playlists/PLGenEngine.h"
#include "playlists/PLGenLibrary.h"

using namespace ovdba;

namespace {

[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

constexpr int kSongs = 8;
// Songs 0 to 5 are analysed; 6 and 7 are not.
bool Analysed(int song) { return song < 6; }

// Answers per reference file id: (track id, similarity) in the engine's
// order. A query may be held until the test lets it go.
class FakeSimilarity : public IPLGenSimilarity {
 public:
  int GetHalfTrackCount() override { return kSongs / 2; }
  int GetMaxResults() override { return maxResults; }
  int maxResults = -1;
  bool FindSimilar(CFileInfo& file, CKavrelParameters2& parameters, CKavrelAnswers& answers) override {
    // The technology's answers hold the queried record while they live
    // and release it before the call returns.
    file.AddRef();
    struct CHeld {
      CFileInfo& record;
      ~CHeld() { record.Release(); }
    } held{file};
    std::unique_lock<std::mutex> hold(lock);
    queries.push_back(file.GetFileID());
    counts.push_back(parameters.GetCount());
    thresholds.push_back(parameters.GetThreshold());
    changed.notify_all();
    changed.wait(hold, [&] { return !holding.count(file.GetFileID()); });
    ++returned;
    auto found = similar.find(file.GetFileID());
    if (found == similar.end()) return false;
    for (const auto& [tuid, value] : found->second) answers.Add(tuid, value);
    return !found->second.empty();
  }
  bool FindByParameters(CKavrelParameters2&, CKavrelAnswers&) override { return false; }
  // An analysis of a played song: the answers given for it.
  bool FindSimilarToObject(CKavrelAudioChamber* object, CKavrelParameters2& parameters,
                           CKavrelAnswers& answers) override {
    std::lock_guard<std::mutex> hold(lock);
    objects.push_back(object);
    counts.push_back(parameters.GetCount());
    changed.notify_all();
    for (const auto& [tuid, value] : objectAnswers) answers.Add(tuid, value);
    return !objectAnswers.empty();
  }

  void Release(int fileId) {
    std::lock_guard<std::mutex> hold(lock);
    holding.erase(fileId);
    changed.notify_all();
  }
  bool WaitForQueries(size_t n) {
    std::unique_lock<std::mutex> hold(lock);
    return changed.wait_for(hold, std::chrono::seconds(10), [&] { return queries.size() >= n; });
  }
  std::vector<int> Queries() {
    std::lock_guard<std::mutex> hold(lock);
    return queries;
  }

  std::mutex lock;
  std::condition_variable changed;
  std::map<int, std::vector<std::pair<uint64_t, float>>> similar;
  std::map<int, bool> holding;
  std::vector<int> queries;
  std::vector<int> counts;
  std::vector<float> thresholds;
  std::atomic<int> returned{0};
  std::vector<CKavrelAudioChamber*> objects;
  std::vector<std::pair<uint64_t, float>> objectAnswers;
};

// The analysis behind a chamber of a played song; the test's chamber
// only carries it to the technology.
class IdleAnalyzer final : public IPlextonAnalyzer {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    if (out != nullptr) *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE SaveFingerprint(BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE AddSamples(const SHORT*, LONG) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetTempo(float* bpm) override {
    if (bpm != nullptr) *bpm = 0.0f;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE GetProfile(IPlextonProfile** profile) override {
    if (profile != nullptr) *profile = nullptr;
    return E_NOTIMPL;
  }
  ULONG refs = 1;
};

std::map<std::wstring, int> g_config;
int ConfigValue(const wchar_t*, const wchar_t* key, int defaultValue) {
  auto found = g_config.find(key);
  return found != g_config.end() ? found->second : defaultValue;
}

void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// Serves the window messages until the condition holds or the time is up.
template <typename Condition>
bool PumpUntil(Condition condition, int milliseconds = 10000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    Pump();
    if (condition()) return true;
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void PumpFor(int milliseconds) {
  PumpUntil([] { return false; }, milliseconds);
}

class LirumAdviserCtrlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InstallDBDesign();
    s_db = sonvera::dbtest::NewDatabase("adviser");
    CDBDesign design;
    design.VerifyDBObjects(s_db);
    s_access = new CDBAccess(nullptr);
    s_access->AddRef();
    s_access->SetDatabase(sonvera::dbtest::OtherAttachment(s_db));
    WriteSongs();
    sonvera::dbtest::Execute(s_db, "UPDATE T_Extension SET C_MediatypeFlags = 1 WHERE C_Extension = 'mp3'");
    for (const std::string& row :
         sonvera::dbtest::QueryColumn(s_db, "SELECT C_FileID || '|' || C_Filesize FROM T_Files")) {
      const size_t bar = row.find('|');
      s_ids[(std::stoi(row.substr(bar + 1)) - 4000000) / 1000] = std::stoi(row.substr(0, bar));
    }
    ASSERT_EQ(s_ids.size(), static_cast<size_t>(kSongs));
  }
  static void TearDownTestSuite() {
    if (s_access != nullptr) s_access->Release();
    s_access = nullptr;
    s_db = IBPP::Database();
  }
  static void WriteSongs() {
    IOVDBWrite* raw = nullptr;
    ASSERT_EQ(CWrite::Create(*s_access, &raw), 0);
    TOVDBPtr<IOVDBWrite> write;
    write.Attach(raw);
    const LONGLONG written = 128835000000000000LL;
    // Stream flags reach a new row with its next update: analysed songs are
    // written twice.
    for (int pass = 0; pass < 2; ++pass) {
      for (int i = 0; i < kSongs; ++i) {
        if (pass == 1 && !Analysed(i)) continue;
        const std::wstring path = L"D:\\Music\\song" + std::to_wstring(i) + L".mp3";
        const std::wstring title = L"Song " + std::to_wstring(i);
        const std::wstring artist = L"Artist " + std::to_wstring(i);
        write->SetPath(path.c_str());
        write->SetLocation(ovdbvlLocalFixedHD);
        write->SetVolumeSerial(0x5EB0A7C1u);
        write->SetVolumeName(L"Musik");
        write->SetFilesystemName(L"NTFS");
        write->SetDirectoryType(0);
        write->SetLastWriteTime(&written);
        write->SetFilesize(4000000 + 1000 * static_cast<LONGLONG>(i));
        write->SetTitle(title.c_str());
        write->SetArtist(artist.c_str());
        write->SetStreamlen(200 * 10000000LL);
        if (pass == 1) write->AddStreamFlags(1);
        ASSERT_EQ(write->Execute(), 0);
      }
    }
    ASSERT_EQ(write->Commit(), 0);
  }

  void SetUp() override {
    g_config.clear();
    CLirumAdviserCtrl::SetConfigIntSource(ConfigValue);
    SetPLGenSimilarity(&similarity);
    CPLGenLibrary::SetDefaultConnection(s_access);
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"adviser host", WS_POPUP, 0, 0, 800, 100, nullptr,
                                nullptr));
  }
  void TearDown() override {
    // Every held query ends, the control and its worker go, and no answer
    // is left behind.
    for (int i = 0; i < kSongs; ++i) similarity.Release(Id(i));
    control.reset();
    parent.DestroyWindow();
    EXPECT_TRUE(PumpUntil([] { return CLirumAdviserCtrl::CResponse::GetLiveCount() == 0; }));
    SetPLGenSimilarity(nullptr);
    CPLGenLibrary::SetDefaultConnection(nullptr);
    CLirumAdviserCtrl::SetConfigIntSource(nullptr);
  }

  // The skin's picture: a grey 24-bit bitmap of 40 x 100 (the arrows).
  static void WritePicture(const std::string& path) {
    constexpr int kWidth = 40, kHeight = 100, kStride = kWidth * 3;
    std::vector<unsigned char> bytes(54 + kStride * kHeight, 0x80);
    auto put32 = [&](size_t at, uint32_t value) {
      for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, static_cast<uint32_t>(bytes.size()));
    put32(6, 0);
    put32(10, 54);
    put32(14, 40);
    put32(18, kWidth);
    put32(22, kHeight);
    put32(26, 1 | (24u << 16));
    for (size_t at = 30; at < 54; at += 4) put32(at, 0);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
  }
  // A skin file with the request delay; the control 800 x 100 with blocks
  // of 200 pixels between arrows of 20.
  std::string Skin(int speedCallDelay) {
    WritePicture(sonvera::testing::TestRoot() + "/LirumCore.bmp");
    const std::string path = sonvera::testing::TestRoot() + "/LirumCore" + std::to_string(speedCallDelay) + ".ini";
    std::ofstream out(path);
    out << "[general]\nImage=LirumCore.bmp\nSpeedCallDelay=" << speedCallDelay << "\n"
        << "[BLOCK]\nLength=200\n[PLACEMENTS]\nLArrow_Std=0,0,20,100\nRArrow_Std=20,0,40,100\n";
    return path;
  }
  void MakeControl(int speedCallDelay) {
    control = std::make_unique<CLirumAdviserCtrl>();
    const std::wstring skin = sonvera::win32::HostToMappedPath(Skin(speedCallDelay));
    ASSERT_TRUE(control->Create(skin.c_str(), 4711, &parent, CRect(0, 0, 800, 100)));
  }
  static uint64_t Tuid(int song) { return static_cast<uint64_t>(s_ids.at(song)) + 1; }
  static int Id(int song) { return s_ids.at(song); }
  bool Query(int song, bool immediate = false) {
    const uint64_t key = Tuid(song);
    return control->QueueFileQuery(static_cast<DWORD>(key), static_cast<DWORD>(key >> 32), immediate);
  }
  // The songs of the strip.
  std::vector<int> Blocks() const { return Blocks(*control); }
  static std::vector<int> Blocks(const CLirumAdviserCtrl& strip) {
    std::vector<int> songs;
    for (const auto& block : strip.GetBlocks()) {
      int found = -1;
      for (const auto& [song, id] : s_ids)
        if (block.record != nullptr && block.record->GetFileID() == id && block.trackKey == Tuid(song)) found = song;
      songs.push_back(found);
    }
    return songs;
  }

  FakeSimilarity similarity;
  CWnd parent;
  std::unique_ptr<CLirumAdviserCtrl> control;
  static IBPP::Database s_db;
  static CDBAccess* s_access;
  static std::map<int, int> s_ids;  // song index -> file id
};

IBPP::Database LirumAdviserCtrlTest::s_db;
CDBAccess* LirumAdviserCtrlTest::s_access = nullptr;
std::map<int, int> LirumAdviserCtrlTest::s_ids;

}  // namespace

// The similar songs of the library in the engine's order with their
// similarity in percent; unknown and not analysed tracks are left out, and
// the settings decide the query's count and threshold.
TEST_F(LirumAdviserCtrlTest, ALibrarySongIsAnsweredWithTheAnalysedSimilarSongsInTheEnginesOrder) {
  g_config[L"CtrlKavrelSearchCount"] = 5;
  g_config[L"CtrlMinimalConfidential"] = 75;
  similarity.similar[Id(0)] = {{Tuid(3), 0.987f}, {Tuid(6), 0.95f}, {Tuid(1), 0.9f}, {999999, 0.85f},
                               {Tuid(5), 0.5f}};
  MakeControl(0);
  EXPECT_EQ(control->GetEmptyState(), CLirumAdviserCtrl::eNoSong);
  EXPECT_EQ(std::wstring(control->GetStateText()), L"Es wurde noch kein Titel ausgew\u00e4hlt.");
  ASSERT_TRUE(Query(0));
  EXPECT_EQ(std::wstring(control->GetStateText()), L"Liste wird erstellt...");
  ASSERT_TRUE(PumpUntil([&] { return control->GetBlocks().size() == 3; }));
  PumpFor(200);
  EXPECT_EQ(Blocks(), (std::vector<int>{3, 1, 5}));
  ASSERT_EQ(control->GetBlocks().size(), 3u);
  EXPECT_EQ(control->GetBlocks()[0].similarity, 98);
  EXPECT_EQ(control->GetBlocks()[1].similarity, 90);
  EXPECT_EQ(control->GetBlocks()[2].similarity, 50);
  EXPECT_EQ(control->GetEmptyState(), CLirumAdviserCtrl::eShowsBlocks);
  EXPECT_EQ(similarity.Queries(), (std::vector<int>{Id(0)}));
  EXPECT_EQ(similarity.counts, (std::vector<int>{5}));
  ASSERT_EQ(similarity.thresholds.size(), 1u);
  EXPECT_FLOAT_EQ(similarity.thresholds[0], 0.75f);
  // The last answer carries the last mark, so the list is complete; three
  // blocks of 200 fill the 760 visible pixels, so the right arrow is on.
  EXPECT_TRUE(control->IsListComplete());
  EXPECT_TRUE(control->IsRightArrowEnabled());
  CFileInfoArray files;
  ASSERT_TRUE(control->CollectFiles(files));
  ASSERT_EQ(files.GetCount(), 3);
  EXPECT_EQ(files.GetAt(0)->GetFileID(), Id(3));
}

// The query asks for the configured count, never more than the technology
// can answer.
TEST_F(LirumAdviserCtrlTest, TheQueryAsksForNoMoreThanTheTechnologyCanAnswer) {
  similarity.similar[Id(0)] = {{Tuid(1), 0.9f}};
  MakeControl(0);
  struct Case {
    int configured, most, asked;
  } const cases[] = {{5, 100, 5}, {5, 3, 3}, {20, -1, 20}, {7, 7, 7}};
  size_t queries = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.most);
    g_config[L"CtrlKavrelSearchCount"] = c.configured;
    similarity.maxResults = c.most;
    ASSERT_TRUE(Query(0, true));
    ASSERT_TRUE(similarity.WaitForQueries(++queries));
    std::lock_guard<std::mutex> hold(similarity.lock);
    EXPECT_EQ(similarity.counts.back(), c.asked);
  }
}

// A run of requests within the delay makes one query, for the newest song,
// and resets the strip once; without a delay every request is sent.
TEST_F(LirumAdviserCtrlTest, RequestsWithinTheDelayMakeOneQueryForTheNewestSong) {
  similarity.similar[Id(4)] = {{Tuid(2), 0.8f}};
  MakeControl(300);
  const int32_t before = control->GetGeneration();
  for (int song : {0, 1, 2, 3, 4}) ASSERT_TRUE(Query(song));
  // Nothing is asked before the delay has passed.
  PumpFor(100);
  EXPECT_TRUE(similarity.Queries().empty());
  EXPECT_EQ(control->GetEmptyState(), CLirumAdviserCtrl::eNoSong);
  ASSERT_TRUE(PumpUntil([&] { return control->GetBlocks().size() == 1; }));
  PumpFor(400);
  EXPECT_EQ(similarity.Queries(), (std::vector<int>{Id(4)}));
  EXPECT_EQ(control->GetGeneration(), before + 1);
  EXPECT_EQ(Blocks(), (std::vector<int>{2}));
}

TEST_F(LirumAdviserCtrlTest, WithoutDelayEveryRequestResetsTheStripAtOnce) {
  MakeControl(0);
  const int32_t before = control->GetGeneration();
  for (int song : {0, 1, 2}) ASSERT_TRUE(Query(song));
  EXPECT_EQ(control->GetGeneration(), before + 3);
  EXPECT_EQ(control->GetEmptyState(), CLirumAdviserCtrl::eBuilding);
}

// The answers of a query that was overtaken by a newer request are dropped
// when they arrive; the strip shows the newest song's answers only.
TEST_F(LirumAdviserCtrlTest, AnswersOfAnAbandonedRequestAreDropped) {
  similarity.similar[Id(0)] = {{Tuid(1), 0.9f}, {Tuid(2), 0.8f}};
  similarity.similar[Id(3)] = {{Tuid(4), 0.7f}};
  similarity.holding[Id(0)] = true;
  MakeControl(0);
  ASSERT_TRUE(Query(0));
  ASSERT_TRUE(similarity.WaitForQueries(1));
  ASSERT_TRUE(Query(3));
  similarity.Release(Id(0));
  ASSERT_TRUE(similarity.WaitForQueries(2));
  ASSERT_TRUE(PumpUntil([&] { return !control->GetBlocks().empty(); }));
  PumpFor(300);
  EXPECT_EQ(Blocks(), (std::vector<int>{4}));
}

// Answers without a song of the library (none similar, only unknown or not
// analysed songs, a reference the library does not hold as analysed) show
// the empty result; a song answered twice is shown once.
TEST_F(LirumAdviserCtrlTest, NoSimilarSongOfTheLibraryShowsTheEmptyResult) {
  similarity.similar[Id(0)] = {};
  similarity.similar[Id(1)] = {{Tuid(7), 0.9f}, {999999, 0.8f}};
  similarity.similar[Id(2)] = {{Tuid(3), 0.9f}, {Tuid(3), 0.8f}};
  MakeControl(0);
  struct Case {
    int song;
    size_t blocks;
  };
  for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{6, 0}, Case{2, 1}}) {
    const size_t asked = similarity.Queries().size();
    ASSERT_TRUE(Query(c.song));
    if (c.blocks == 0) {
      ASSERT_TRUE(PumpUntil([&] { return control->GetEmptyState() == CLirumAdviserCtrl::eNoResult; })) << c.song;
      EXPECT_EQ(std::wstring(control->GetStateText()),
                L"F\u00fcr diesen Titel stehen noch keine Empfehlungen zur Verf\u00fcgung.")
          << c.song;
    } else {
      ASSERT_TRUE(PumpUntil([&] { return !control->GetBlocks().empty(); })) << c.song;
    }
    PumpFor(200);
    EXPECT_EQ(control->GetBlocks().size(), c.blocks) << c.song;
    // A reference the library does not hold as analysed is not asked for.
    EXPECT_EQ(similarity.Queries().size(), asked + (Analysed(c.song) ? 1 : 0)) << c.song;
  }
}

TEST_F(LirumAdviserCtrlTest, HidingTheControlShowsThatNoSongIsChosen) {
  similarity.similar[Id(0)] = {{Tuid(1), 0.9f}};
  MakeControl(0);
  ASSERT_TRUE(Query(0));
  ASSERT_TRUE(PumpUntil([&] { return control->GetBlocks().size() == 1; }));
  control->ShowWindow(SW_HIDE);
  EXPECT_TRUE(control->GetBlocks().empty());
  EXPECT_EQ(control->GetEmptyState(), CLirumAdviserCtrl::eNoSong);
}

// A control destroyed while its worker is inside a query returns once the
// worker ended, and the worker's late answers are released, not posted.
TEST_F(LirumAdviserCtrlTest, DestroyingTheControlDuringAQueryEndsTheWorker) {
  similarity.similar[Id(0)] = {{Tuid(1), 0.9f}, {Tuid(2), 0.8f}};
  similarity.holding[Id(0)] = true;
  MakeControl(0);
  ASSERT_TRUE(Query(0));
  ASSERT_TRUE(similarity.WaitForQueries(1));
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    similarity.Release(Id(0));
  });
  const auto start = std::chrono::steady_clock::now();
  control.reset();
  const auto took = std::chrono::steady_clock::now() - start;
  const int returned = similarity.returned.load();
  release.join();
  EXPECT_LT(took, std::chrono::seconds(10));
  // The destruction waited for the worker's query to come back.
  EXPECT_EQ(returned, 1);
  EXPECT_EQ(CLirumAdviserCtrl::CResponse::GetLiveCount(), 0);
}

// Answers that are still queued for the window when the control goes are
// released with it.
TEST_F(LirumAdviserCtrlTest, AnswersQueuedForADestroyedControlAreReleased) {
  similarity.similar[Id(0)] = {{Tuid(1), 0.9f}, {Tuid(2), 0.8f}};
  MakeControl(0);
  ASSERT_TRUE(Query(0));
  ASSERT_TRUE(similarity.WaitForQueries(1));
  // Both answers are posted while nothing serves the queue.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (CLirumAdviserCtrl::CResponse::GetLiveCount() < 2 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(CLirumAdviserCtrl::CResponse::GetLiveCount(), 2);
  control.reset();
  Pump();
  EXPECT_EQ(CLirumAdviserCtrl::CResponse::GetLiveCount(), 0);
}

// The skin's picture is required: a skin file that names none, or names one
// that cannot be read, makes no control.
TEST_F(LirumAdviserCtrlTest, ASkinWithoutItsPictureMakesNoControl) {
  struct Case {
    const char* name;
    const char* general;
  };
  const Case cases[] = {
      {"no picture named", "[general]\nSpeedCallDelay=0\n"},
      {"picture missing", "[general]\nImage=Missing.bmp\n"},
  };
  Skin(0);  // writes LirumCore.bmp beside the files below
  for (const Case& c : cases) {
    const std::string path = sonvera::testing::TestRoot() + "/LirumCoreBroken.ini";
    {
      std::ofstream out(path);
      out << c.general << "[PLACEMENTS]\nLArrow_Std=0,0,20,100\n";
    }
    CLirumAdviserCtrl broken;
    const std::wstring skin = sonvera::win32::HostToMappedPath(path);
    EXPECT_FALSE(broken.Create(skin.c_str(), 4712, &parent, CRect(0, 0, 800, 100))) << c.name;
  }
}

// The panel over the library: an analysed song is queried once and named in
// the header, the same song again makes no second query, a song the
// library holds but has not analysed is kept with the message saying so,
// and a song that is not the library's resets the strip and the header.
TEST_F(LirumAdviserCtrlTest, ThePanelQueriesAnalysedLibrarySongsAndSaysWhyNotForOthers) {
  similarity.similar[Id(0)] = {{Tuid(1), 0.9f}, {Tuid(2), 0.8f}};
  CLirumAdviserDlg panel;
  const std::wstring skin = sonvera::win32::HostToMappedPath(Skin(0));
  ASSERT_TRUE(panel.Create(&parent, 1608, CRect(0, 0, 800, 124), skin.c_str()));
  EXPECT_EQ(std::wstring(panel.GetHeaderTitle()), L"keine Angabe");
  CPLGenLibrary library;
  auto record = [&](int song) {
    CFileInfo loaded;
    EXPECT_TRUE(library.LoadFileInfoById(Id(song), loaded)) << song;
    return loaded;
  };

  const CFileInfo analysed = record(0);
  EXPECT_TRUE(panel.SetFile(&analysed));
  EXPECT_EQ(std::wstring(panel.GetHeaderTitle()), L"Song 0");
  EXPECT_EQ(std::wstring(panel.GetHeaderArtist()), L"Artist 0");
  ASSERT_TRUE(PumpUntil([&] { return panel.GetControl().GetBlocks().size() == 2; }));
  EXPECT_TRUE(panel.SetFile(&analysed));
  PumpFor(300);
  EXPECT_EQ(similarity.Queries(), (std::vector<int>{Id(0)}));
  EXPECT_EQ(panel.GetControl().GetBlocks().size(), 2u);

  const CFileInfo notAnalysed = record(6);
  EXPECT_TRUE(panel.SetFile(&notAnalysed));
  PumpFor(300);
  EXPECT_EQ(similarity.Queries(), (std::vector<int>{Id(0)}));
  EXPECT_TRUE(panel.GetControl().GetBlocks().empty());
  EXPECT_EQ(std::wstring(panel.GetControl().GetStateText()),
            L"Der ausgew\u00e4hlte Titel wurde noch nicht analysiert.");
  EXPECT_EQ(std::wstring(panel.GetHeaderTitle()), L"Song 6");
  EXPECT_EQ(panel.GetReference().GetFileID(), Id(6));

  CFileInfo foreign;
  foreign.SetPathText(L"D:\\Elsewhere\\other.mp3");
  foreign.SetTitle(L"Anderswo");
  EXPECT_FALSE(panel.SetFile(&foreign));
  EXPECT_EQ(panel.GetControl().GetEmptyState(), CLirumAdviserCtrl::eNoSong);
  EXPECT_EQ(std::wstring(panel.GetHeaderTitle()), L"keine Angabe");
  EXPECT_EQ(std::wstring(panel.GetHeaderArtist()), L"keine Angabe");
  EXPECT_EQ(similarity.Queries(), (std::vector<int>{Id(0)}));
  // The list's record of song 6 still says "not analysed" once the library
  // has analysed it: the panel goes by the library and queries it.
  ASSERT_TRUE(library.MarkAnalysed(Id(6)));
  EXPECT_TRUE(panel.SetFile(&analysed));
  EXPECT_TRUE(panel.SetFile(&notAnalysed));
  ASSERT_TRUE(PumpUntil([&] { return similarity.Queries().size() == 3; }));
  EXPECT_EQ(similarity.Queries(), (std::vector<int>{Id(0), Id(0), Id(6)}));
  EXPECT_NE(std::wstring(panel.GetControl().GetStateText()),
            L"Der ausgew\u00e4hlte Titel wurde noch nicht analysiert.");
  EXPECT_TRUE(library.ClearAnalysed(Id(6)));
  panel.DestroyWindow();
}

namespace {

// The panel's listeners and its message box, as the test sees them.
struct PanelListener : ILirumAdviserDlg {
  void OnAdviserClose() override { ++closes; }
  void OnAdviserToPlaylist(const CFileInfoArray& files) override {
    std::vector<int> ids;
    for (int i = 0; i < files.GetCount(); ++i) ids.push_back(files.GetAt(i)->GetFileID());
    playlists.push_back(ids);
  }
  int closes = 0;
  std::vector<std::vector<int>> playlists;
};
std::vector<UINT> g_panelMessages;
int RecordPanelMessage(const wchar_t*, UINT id, UINT) {
  g_panelMessages.push_back(id);
  return IDOK;
}
std::vector<std::wstring> g_counted;
void CountUse(const wchar_t* name) { g_counted.emplace_back(name); }

struct Beside : ILirumInheritPoint {
  bool AllowsOwnCollection() override { return allows; }
  bool allows = true;
};

const wchar_t kNothingForThisSong[] = L"F\u00fcr diesen Titel stehen noch keine Empfehlungen zur Verf\u00fcgung.";

}  // namespace

// The other source makes no queries; back on the own collection the song
// is queried again at once. Beside a view that does not allow the own
// collection, choosing it only warns.
TEST_F(LirumAdviserCtrlTest, TheSourceModeDecidesWhetherTheOwnCollectionIsQueried) {
  similarity.similar[Id(0)] = {{Tuid(1), 0.9f}, {Tuid(2), 0.8f}};
  CLirumAdviserDlg::MessageBoxFunction oldBox = CLirumAdviserDlg::SetMessageBox(&RecordPanelMessage);
  g_panelMessages.clear();
  CLirumAdviserDlg panel;
  Beside beside;
  panel.SetInheritPoint(&beside);
  const std::wstring skin = sonvera::win32::HostToMappedPath(Skin(0));
  ASSERT_TRUE(panel.Create(&parent, 1608, CRect(0, 0, 800, 124), skin.c_str()));
  ASSERT_TRUE(panel.IsEnabled());
  CPLGenLibrary library;
  CFileInfo analysed;
  ASSERT_TRUE(library.LoadFileInfoById(Id(0), analysed));
  EXPECT_TRUE(panel.SetSourceMode(CLirumAdviserDlg::eOwnCollection)) << "the mode it has";
  EXPECT_TRUE(panel.SetFile(&analysed));
  ASSERT_TRUE(PumpUntil([&] { return panel.GetControl().GetBlocks().size() == 2; }));

  // The other source: the song is evaluated again and queries nothing.
  EXPECT_FALSE(panel.SetSourceMode(CLirumAdviserDlg::eOtherSource));
  EXPECT_EQ(panel.GetAppliedMode(), CLirumAdviserDlg::eOtherSource);
  PumpFor(300);
  EXPECT_EQ(std::wstring(panel.GetControl().GetStateText()), kNothingForThisSong);
  EXPECT_TRUE(panel.GetControl().GetBlocks().empty());
  EXPECT_EQ(similarity.Queries(), (std::vector<int>{Id(0)}));
  CFileInfo other;
  ASSERT_TRUE(library.LoadFileInfoById(Id(1), other));
  EXPECT_FALSE(panel.SetFile(&other)) << "no query from the other source";
  PumpFor(300);
  EXPECT_EQ(similarity.Queries(), (std::vector<int>{Id(0)}));
  EXPECT_EQ(std::wstring(panel.GetControl().GetStateText()), kNothingForThisSong);
  EXPECT_FALSE(panel.SetFile(&analysed)) << "song 0 the reference again, still not queried";

  // Beside a view that does not allow it, the own collection only warns.
  beside.allows = false;
  EXPECT_TRUE(panel.SetSourceMode(CLirumAdviserDlg::eOwnCollection));
  EXPECT_EQ(g_panelMessages, std::vector<UINT>{59983});
  PumpFor(300);
  EXPECT_EQ(similarity.Queries(), (std::vector<int>{Id(0)}));
  EXPECT_EQ(std::wstring(panel.GetControl().GetStateText()), kNothingForThisSong);

  // Allowed: back to the own collection queries the song at once.
  beside.allows = true;
  EXPECT_FALSE(panel.SetSourceMode(CLirumAdviserDlg::eOtherSource));
  EXPECT_TRUE(panel.SetSourceMode(CLirumAdviserDlg::eOwnCollection));
  ASSERT_TRUE(PumpUntil([&] { return similarity.Queries().size() == 2; }));
  EXPECT_EQ(similarity.Queries(), (std::vector<int>{Id(0), Id(0)}));
  EXPECT_TRUE(PumpUntil([&] { return panel.GetControl().GetBlocks().size() == 2; }));
  EXPECT_EQ(g_panelMessages, std::vector<UINT>{59983});
  panel.DestroyWindow();
  CLirumAdviserDlg::SetMessageBox(oldBox);
}

// A song that was not analysed is queried once the library has analysed
// it and the main window tells that its file changed; other files change
// nothing.
TEST_F(LirumAdviserCtrlTest, AChangedReferenceFileIsCheckedAgain) {
  similarity.similar[Id(6)] = {{Tuid(1), 0.9f}};
  CLirumAdviserDlg panel;
  const std::wstring skin = sonvera::win32::HostToMappedPath(Skin(0));
  ASSERT_TRUE(panel.Create(&parent, 1608, CRect(0, 0, 800, 124), skin.c_str()));
  CPLGenLibrary library;
  CFileInfo song6, song0;
  ASSERT_TRUE(library.LoadFileInfoById(Id(6), song6));
  ASSERT_TRUE(library.LoadFileInfoById(Id(0), song0));
  EXPECT_TRUE(panel.SetFile(&song6));
  EXPECT_EQ(std::wstring(panel.GetControl().GetStateText()), L"Der ausgew\u00e4hlte Titel wurde noch nicht analysiert.");
  ASSERT_TRUE(library.MarkAnalysed(Id(6)));
  panel.RefreshIfCurrent(song0.GetItemPath());
  PumpFor(300);
  EXPECT_TRUE(similarity.Queries().empty()) << "another file";
  OvOSAL::OvString upper = song6.GetItemPath();
  upper.MakeUpper();
  panel.RefreshIfCurrent(upper);
  ASSERT_TRUE(PumpUntil([&] { return similarity.Queries().size() == 1; }));
  EXPECT_EQ(similarity.Queries(), (std::vector<int>{Id(6)}));
  EXPECT_TRUE(PumpUntil([&] { return panel.GetControl().GetBlocks().size() == 1; }));
  EXPECT_TRUE(library.ClearAnalysed(Id(6)));
  panel.DestroyWindow();
}

// "To playlist" hands the reference song and then the strip's songs to the
// listeners and counts the use; an empty strip sends nothing. The close
// command tells the listeners to close.
TEST_F(LirumAdviserCtrlTest, ToPlaylistSendsTheReferenceSongAndTheStripsSongs) {
  similarity.similar[Id(0)] = {{Tuid(2), 0.9f}, {Tuid(1), 0.8f}};
  CLirumAdviserDlg::SetUsageCounter(&CountUse);
  g_counted.clear();
  CLirumAdviserDlg panel;
  PanelListener listener;
  panel.AddListener(&listener);
  const std::wstring skin = sonvera::win32::HostToMappedPath(Skin(0));
  ASSERT_TRUE(panel.Create(&parent, 1608, CRect(0, 0, 800, 124), skin.c_str()));
  CPLGenLibrary library;
  CFileInfo analysed;
  ASSERT_TRUE(library.LoadFileInfoById(Id(0), analysed));
  panel.SendMessage(WM_COMMAND, CLirumAdviserDlg::kToPlaylistId, 0);
  EXPECT_TRUE(listener.playlists.empty()) << "nothing in the strip";
  EXPECT_TRUE(panel.SetFile(&analysed));
  ASSERT_TRUE(PumpUntil([&] { return panel.GetControl().GetBlocks().size() == 2; }));
  panel.SendMessage(WM_COMMAND, CLirumAdviserDlg::kToPlaylistId, 0);
  ASSERT_EQ(listener.playlists.size(), 1u);
  EXPECT_EQ(listener.playlists[0], (std::vector<int>{Id(0), Id(2), Id(1)}));
  EXPECT_EQ(g_counted, std::vector<std::wstring>{L"Ctrl_Offline_Playlist"});
  EXPECT_EQ(listener.closes, 0);
  panel.SendMessage(WM_COMMAND, CLirumAdviserDlg::kCloseId, 0);
  EXPECT_EQ(listener.closes, 1);
  panel.RemoveListener(&listener);
  panel.DestroyWindow();
  CLirumAdviserDlg::SetUsageCounter(nullptr);
}

TEST(LirumAdviserCache, TheCacheFoldersLoseTheirFilesButKeepTheirSubFolders) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(sonvera::testing::TestRoot()) / "adviser-cache";
  fs::remove_all(root);
  for (const char* folder : {"Lirum_Cover", "Lirum_Audio"}) {
    fs::create_directories(root / folder / "inner");
    for (const char* name : {"a.jpg", "b.mp3", "noext"}) std::ofstream(root / folder / name) << "x";
    std::ofstream(root / folder / "inner" / "kept.jpg") << "x";
  }
  const std::wstring cover = sonvera::win32::HostToMappedPath((root / "Lirum_Cover").string());
  const std::wstring audio = sonvera::win32::HostToMappedPath((root / "Lirum_Audio").string());
  CLirumAdviserDlg::DeleteCacheFolders(cover.c_str(), audio.c_str());
  for (const char* folder : {"Lirum_Cover", "Lirum_Audio"}) {
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder))
      left.push_back(fs::relative(entry.path(), root / folder).string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"inner", "inner/kept.jpg"})) << folder;
  }
  fs::remove_all(root);
}

namespace {

int g_analysisAnswer = IDYES;
std::vector<std::wstring> g_analysisTexts;
int AnswerAnalysisQuestion(const wchar_t* text, UINT id, UINT flags) {
  g_panelMessages.push_back(id);
  g_analysisTexts.emplace_back(text != nullptr ? text : L"");
  // The questions ask yes or no; the notes only inform.
  return (flags & MB_YESNO) != 0 ? g_analysisAnswer : IDOK;
}

}  // namespace

// The analysis of the song that plays: asked, the strip shows the songs
// similar to the analysis at once and the header names the playing song;
// declined or failed, the strip says there is nothing, and the analysis
// is released either way once its query is done.
TEST_F(LirumAdviserCtrlTest, ThePlayedSongsAnalysisIsQueriedWhenTheUserWantsIt) {
  similarity.objectAnswers = {{Tuid(2), 0.91f}, {Tuid(7), 0.9f}, {Tuid(4), 0.6f}};
  CLirumAdviserDlg::MessageBoxFunction oldBox = CLirumAdviserDlg::SetMessageBox(&AnswerAnalysisQuestion);
  g_panelMessages.clear();
  g_analysisTexts.clear();
  CLirumAdviserDlg panel;
  const std::wstring skin = sonvera::win32::HostToMappedPath(Skin(400));
  ASSERT_TRUE(panel.Create(&parent, 1608, CRect(0, 0, 800, 124), skin.c_str()));
  const long chambersBefore = CKavrelAudioChamber::GetLiveInstances();
  IdleAnalyzer analyzer;
  CKavrelAudioChamber* chamber = CKavrelAudioChamber::CreateForAnalyzer(&analyzer);
  ASSERT_NE(chamber, nullptr);

  struct Case {
    int answer;
    LPARAM finished;
    bool queried;
    UINT help;
  };
  const Case cases[] = {
      {IDNO, -1, false, 59965},   // declined
      {IDYES, 0, false, 59760},   // the analysis did not finish: nothing to ask
      {IDYES, -1, true, 59965},   // wanted: queried at once, not after the delay
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.help);
    g_analysisAnswer = c.answer;
    g_panelMessages.clear();
    chamber->AddRef();  // the reference the message carries
    panel.SendMessage(CLirumAdviserDlg::kMsgAnalysisReady, reinterpret_cast<WPARAM>(chamber), c.finished);
    EXPECT_EQ(g_panelMessages, (std::vector<UINT>{c.help}));
    if (c.queried) {
      EXPECT_EQ(std::wstring(panel.GetControl().GetStateText()), L"Liste wird erstellt...")
          << "sent at once, not after the request delay";
    } else {
      EXPECT_EQ(std::wstring(panel.GetHeaderTitle()), L"keine Angabe");
      EXPECT_EQ(std::wstring(panel.GetControl().GetStateText()), kNothingForThisSong);
      EXPECT_TRUE(similarity.objects.empty());
    }
  }
  EXPECT_EQ(g_analysisTexts[1], L"Der gerade spielende Song konnte nicht identifiziert werden. (\"" +
                                    std::wstring(kNothingForThisSong) + L"\")");
  ASSERT_TRUE(PumpUntil([&] { return panel.GetControl().GetBlocks().size() == 2; }));
  PumpFor(100);
  EXPECT_EQ(Blocks(panel.GetControl()), (std::vector<int>{2, 4})) << "the song not analysed is left out";
  EXPECT_EQ(similarity.objects, (std::vector<CKavrelAudioChamber*>{chamber}));
  EXPECT_EQ(std::wstring(panel.GetHeaderTitle()), L"Der gerade spielende Song");
  EXPECT_EQ(std::wstring(panel.GetHeaderArtist()), L"");
  EXPECT_FALSE(panel.GetReference().HasFileID());

  // The test's own reference is the last one once the query is done.
  chamber->Release();
  EXPECT_TRUE(PumpUntil([&] { return CKavrelAudioChamber::GetLiveInstances() == chambersBefore; }));
  EXPECT_EQ(analyzer.refs, 1u);

  // No analysis at all: the note, and the strip says there is nothing.
  g_panelMessages.clear();
  panel.SendMessage(CLirumAdviserDlg::kMsgAnalysisReady, 0, -1);
  EXPECT_EQ(g_panelMessages, (std::vector<UINT>{59760}));
  EXPECT_TRUE(panel.GetControl().GetBlocks().empty());
  EXPECT_EQ(std::wstring(panel.GetControl().GetStateText()), kNothingForThisSong);
  panel.DestroyWindow();
  CLirumAdviserDlg::SetMessageBox(oldBox);
}

// The state of a played song's analysis: with the value set the user is
// asked whether to advise on it; either way the strip and the header say
// there is nothing yet, and a library song stays the reference until the
// user says yes.
TEST_F(LirumAdviserCtrlTest, ThePlayedSongsAnalysisStateAsksAndClearsTheStrip) {
  similarity.similar[Id(0)] = {{Tuid(1), 0.9f}};
  CLirumAdviserDlg::MessageBoxFunction oldBox = CLirumAdviserDlg::SetMessageBox(&AnswerAnalysisQuestion);
  CLirumAdviserDlg panel;
  const std::wstring skin = sonvera::win32::HostToMappedPath(Skin(0));
  ASSERT_TRUE(panel.Create(&parent, 1608, CRect(0, 0, 800, 124), skin.c_str()));
  CPLGenLibrary library;
  CFileInfo analysed;
  ASSERT_TRUE(library.LoadFileInfoById(Id(0), analysed));

  struct Case {
    int value;
    int answer;
    bool clearsReference;
    UINT help;
  };
  const Case cases[] = {{1, IDNO, false, 59965}, {0, IDYES, false, 59760}, {1, IDYES, true, 59965}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value * 10 + c.answer);
    ASSERT_TRUE(panel.SetFile(&analysed));
    ASSERT_TRUE(PumpUntil([&] { return panel.GetControl().GetBlocks().size() == 1; }));
    g_panelMessages.clear();
    g_analysisTexts.clear();
    g_analysisAnswer = c.answer;
    auto* record = new CFileInfo;
    record->AddRef();
    record->SetPathText(L"D:\\Radio\\live.mp3");
    int* values = new int[1]{c.value};
    panel.SendMessage(CLirumAdviserDlg::kMsgAnalysisState, reinterpret_cast<WPARAM>(record),
                      reinterpret_cast<LPARAM>(values));
    EXPECT_EQ(g_panelMessages, (std::vector<UINT>{c.help}));
    ASSERT_EQ(g_analysisTexts.size(), 1u);
    EXPECT_NE(g_analysisTexts[0].find(L"live.mp3"), std::wstring::npos) << "the message names the song";
    // The library song's file type is not 0: only a yes changes the panel.
    if (c.clearsReference) {
      EXPECT_FALSE(panel.GetReference().HasFileID());
      EXPECT_EQ(std::wstring(panel.GetHeaderTitle()), L"keine Angabe");
      EXPECT_TRUE(panel.GetControl().GetBlocks().empty());
      EXPECT_EQ(std::wstring(panel.GetControl().GetStateText()), kNothingForThisSong);
    } else {
      EXPECT_EQ(panel.GetReference().GetFileID(), Id(0));
      EXPECT_EQ(std::wstring(panel.GetHeaderTitle()), L"Song 0");
      EXPECT_EQ(panel.GetControl().GetBlocks().size(), 1u);
    }
  }
  // No record: the playing song is named.
  g_analysisTexts.clear();
  g_analysisAnswer = IDNO;
  panel.SendMessage(CLirumAdviserDlg::kMsgAnalysisState, 0, reinterpret_cast<LPARAM>(new int[2]{1, 7}));
  ASSERT_EQ(g_analysisTexts.size(), 1u);
  EXPECT_EQ(g_analysisTexts[0], L"F\u00fcr den Titel \"Der gerade spielende Song\" k\u00f6nnen nun die "
                                L"Empfehlungen ermittelt werden. Wollen Sie es tun?");
  // The playback check is made once, until the next analysis message.
  EXPECT_FALSE(panel.IsPlaybackChecked());
  panel.SendMessage(CLirumAdviserDlg::kMsgPlaybackCheck, 0, 0);
  EXPECT_TRUE(panel.IsPlaybackChecked()) << "nothing plays";
  panel.SendMessage(CLirumAdviserDlg::kMsgAnalysisReady, 0, 0);
  EXPECT_FALSE(panel.IsPlaybackChecked());
  panel.DestroyWindow();
  CLirumAdviserDlg::SetMessageBox(oldBox);
}
