// The station manager: station-list files read and written (judged with
// xmllint), damaged files refused, folders and favourites, searches, and
// the station-list download on its worker: not available without a
// service, cancelled while it runs, the favourites kept by a new list; the
// live web-radio options through their file (judged with xmllint), damaged
// files keeping the defaults.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "appgui/JorvoDialog.h"
#include "appgui/SkinImages.h"
#include "platform/testing/TestEnv.h"
#include "platform/wininet/InternetOpenParams.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "webradio/StationManager.h"
#include "webradio/WebRadioExplorerListbox.h"
#include "webradio/recording/JobWebRadio.h"

namespace {

const char* const kList = R"(<?xml version="1.0" encoding="UTF-8"?>
<document versionMajor="2" versionMinor="5">
  <Folder guid="{10000000-0000-0000-0000-000000000001}" name="Rock">
    <Folder guid="{10000000-0000-0000-0000-000000000002}" name="Klassik-Rock">
      <Folder guid="{10000000-0000-0000-0000-000000000003}" name="Siebziger">
        <Station guid="{20000000-0000-0000-0000-000000000004}" name="Radio 1975" address="http://r.example/75" kind="1"/>
      </Folder>
    </Folder>
    <Station guid="{20000000-0000-0000-0000-000000000001}" name="Rock Antenne" address="http://rock.example/s" kind="1" web="https://rock.example"/>
  </Folder>
  <Station guid="{20000000-0000-0000-0000-000000000002}" name="Klassik &amp; mehr" address="http://k.example/ogg" kind="2"/>
  <Station guid="{20000000-0000-0000-0000-000000000002}" name="twice" address="http://x" kind="1"/>
  <Station name="no identity" address="http://y" kind="1"/>
  <Folder guid="{10000000-0000-0000-0000-000000000009}" name="Jazz"/>
</document>
)";

std::string HostFile(const std::string& name) {
  const std::string folder = sonvera::testing::TestRoot() + "/stations";
  ::mkdir(folder.c_str(), 0700);
  return folder + "/" + name;
}
std::wstring WinFile(const std::string& name) { return sonvera::win32::HostToMappedPath(HostFile(name)); }
void Write(const std::string& host, const std::string& text) { std::ofstream(host, std::ios::binary) << text; }

GUID G(const wchar_t* text) {
  GUID g{};
  EXPECT_TRUE(CStationManager::TextToGuid(text, &g)) << "bad test GUID";
  return g;
}

std::vector<std::wstring> Names(const std::vector<CRadioDef>& entries) {
  std::vector<std::wstring> names;
  for (const CRadioDef& e : entries) names.push_back(e.name);
  return names;
}

std::string XPath(const std::string& host, const std::string& expression) {
  const auto run = sonvera::testing::RunTool({"xmllint", "--nonet", "--xpath", expression, host});
  return run.out.substr(0, run.out.find_last_not_of('\n') + 1);
}

class Recorder : public IStationManager {
 public:
  void OnStationManagerText(const wchar_t* text) override {
    std::lock_guard<std::mutex> hold(lock);
    texts.push_back(text);
    threads.push_back(std::this_thread::get_id());
  }
  void OnStationListLoaded() override { ++loaded; }
  void OnStationListChanged() override { ++changed; }
  void OnStationListReset() override { ++resets; }
  void OnVersionInfo(int m, int s, bool a, bool async) override {
    main = m;
    sub = s;
    automatic = a;
    asynchronous = async;
  }
  std::mutex lock;
  std::vector<std::wstring> texts;
  std::vector<std::thread::id> threads;
  std::atomic<int> loaded{0}, resets{0}, changed{0};
  int main = -1, sub = -1;
  bool automatic = false;
  bool asynchronous = false;
};

class StationManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CStationManager::DestroyInstance();
    CStationManager::SetStationListSource(nullptr);
    manager = CStationManager::GetInstance();
    manager->AddListener(&recorder);
  }
  void TearDown() override {
    manager->RemoveListener(&recorder);
    CStationManager::SetStationListSource(nullptr);
    CStationManager::DestroyInstance();
  }
  void LoadSample() {
    Write(HostFile("list.xml"), kList);
    ASSERT_TRUE(manager->LoadStationList(WinFile("list.xml")));
  }
  CStationManager* manager = nullptr;
  Recorder recorder;
};

TEST_F(StationManagerTest, AFileGivesItsFoldersAndStationsWithTheFavouritesFirst) {
  LoadSample();
  int main = 0, sub = 0;
  manager->GetListVersion(main, sub);
  EXPECT_EQ(main, 2);
  EXPECT_EQ(sub, 5);
  EXPECT_EQ(recorder.loaded, 1);
  // Folders before stations; the station without identity and the second
  // one with the same GUID are left out.
  EXPECT_EQ(Names(manager->GetEntries(GUID{})),
            (std::vector<std::wstring>{L"Favoriten", L"Rock", L"Jazz", L"Klassik & mehr"}));
  const auto rock = manager->GetEntries(G(L"{10000000-0000-0000-0000-000000000001}"));
  EXPECT_EQ(Names(rock), (std::vector<std::wstring>{L"Klassik-Rock", L"Rock Antenne"}));
  ASSERT_EQ(rock.size(), 2u);
  EXPECT_EQ(rock[1].address, "http://rock.example/s");
  EXPECT_EQ(rock[1].webPage, L"https://rock.example");
  EXPECT_EQ(rock[1].kind, CRadioDef::eKindMP3);
  CRadioDef classic;
  ASSERT_TRUE(manager->FindEntry(G(L"{20000000-0000-0000-0000-000000000002}"), &classic));
  EXPECT_EQ(classic.kind, CRadioDef::eKindOGG);
  EXPECT_EQ(classic.format, L"OGG");
  EXPECT_EQ(manager->GetFolderPath(G(L"{10000000-0000-0000-0000-000000000003}")),
            (std::vector<std::wstring>{L"Rock", L"Klassik-Rock", L"Siebziger"}));
}

TEST_F(StationManagerTest, DamagedOrMissingFilesLeaveTheListsAsTheyWere) {
  LoadSample();
  const struct {
    const char* name;
    const char* text;
  } cases[] = {{"broken.xml", "<document><Folder guid=\"{10000000-0000-0000-0000-000000000001}\""},
               {"empty.xml", ""},
               {"other-root.xml", "<stations/>"}};
  for (const auto& c : cases) {
    Write(HostFile(c.name), c.text);
    EXPECT_FALSE(manager->LoadStationList(WinFile(c.name))) << c.name;
    EXPECT_EQ(manager->GetEntries(GUID{}).size(), 4u) << c.name;
  }
  EXPECT_FALSE(manager->LoadStationList(WinFile("missing.xml")));
  EXPECT_EQ(manager->GetListFilePath(), WinFile("list.xml"));
}

TEST_F(StationManagerTest, ASavedListIsWellFormedAndReadsBackTheSame) {
  LoadSample();
  CRadioDef mine;
  mine.name = L"Mein \"Sender\" <1>";
  mine.address = "https://mine.example/a?b=1&c=2";
  mine.parent = CStationManager::FavouritesFolder();
  ASSERT_TRUE(manager->AddEntry(mine));
  const std::string host = HostFile("saved.xml");
  ASSERT_TRUE(manager->SaveStationList(WinFile("saved.xml")));
  const auto lint = sonvera::testing::RunTool({"xmllint", "--noout", "--nonet", host});
  ASSERT_TRUE(lint.started) << "xmllint is missing";
  EXPECT_EQ(lint.exitCode, 0) << lint.err;
  EXPECT_EQ(XPath(host, "count(//Station)"), "4");
  EXPECT_EQ(XPath(host, "count(/document/Folder)"), "3");
  EXPECT_EQ(XPath(host, "string(/document/@versionMinor)"), "5");
  EXPECT_EQ(XPath(host, "string(//Folder[@name='Favoriten']/Station/@address)"), "https://mine.example/a?b=1&c=2");
  // Read back by a fresh manager: the same tree.
  CStationManager::DestroyInstance();
  manager = CStationManager::GetInstance();
  ASSERT_TRUE(manager->LoadStationList(WinFile("saved.xml"), false));
  const auto favourites = manager->GetEntries(CStationManager::FavouritesFolder());
  ASSERT_EQ(favourites.size(), 1u);
  EXPECT_EQ(favourites[0].name, L"Mein \"Sender\" <1>");
  EXPECT_EQ(manager->GetFolderPath(G(L"{10000000-0000-0000-0000-000000000003}")).size(), 3u);
}

// Station files (".msf") are enciphered whole: what is written is no XML
// for xmllint, reads back the same (umlauts kept in the file's ANSI code
// page), and a plain XML file named ".msf" is refused, while the same text
// named ".xml" is read; damaged and oversized files leave the lists as
// they were.
TEST_F(StationManagerTest, StationFilesAreEncipheredAndReadDeciphered) {
  LoadSample();
  CRadioDef mine;
  mine.name = L"Jazz W\u00e4lle & \"mehr\"";
  mine.address = "http://mine.example/a?b=1&c=2";
  mine.parent = CStationManager::FavouritesFolder();
  ASSERT_TRUE(manager->AddEntry(mine));
  const std::string host = HostFile("saved.msf");
  std::remove(host.c_str());
  ASSERT_TRUE(manager->SaveStationList(WinFile("saved.msf")));
  std::string bytes;
  {
    std::ifstream in(host, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_GT(bytes.size(), 200u);
  EXPECT_EQ(bytes.size() % 8, 0u) << "whole cipher blocks";
  EXPECT_EQ(bytes.find("<document"), std::string::npos);
  EXPECT_EQ(bytes.find("Jazz"), std::string::npos);
  const auto lint = sonvera::testing::RunTool({"xmllint", "--noout", "--nonet", host});
  ASSERT_TRUE(lint.started) << "xmllint is missing";
  EXPECT_NE(lint.exitCode, 0) << "the station file is plain XML";

  CStationManager::DestroyInstance();
  manager = CStationManager::GetInstance();
  ASSERT_TRUE(manager->LoadStationList(WinFile("saved.msf"), false));
  const auto favourites = manager->GetEntries(CStationManager::FavouritesFolder());
  ASSERT_EQ(favourites.size(), 1u);
  EXPECT_EQ(favourites[0].name, mine.name);
  EXPECT_EQ(favourites[0].address, mine.address);
  EXPECT_EQ(manager->GetFolderPath(G(L"{10000000-0000-0000-0000-000000000003}")).size(), 3u);
  int main = 0, sub = 0;
  manager->GetListVersion(main, sub);
  EXPECT_EQ(sub, 5);

  // Refused files change nothing.
  const std::string plain = std::string(kList);
  Write(HostFile("plain.msf"), plain);
  Write(HostFile("plain.xml"), plain);
  Write(HostFile("damaged.msf"), bytes.substr(0, bytes.size() - 3));
  Write(HostFile("empty.msf"), "");
  Write(HostFile("large.xml"), "");
  std::filesystem::resize_file(HostFile("large.xml"), CStationManager::kMaxStationFileBytes + 1);
  for (const char* name : {"plain.msf", "damaged.msf", "empty.msf", "large.xml", "missing.msf"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(manager->LoadStationList(WinFile(name), false));
    EXPECT_FALSE(manager->AddStationList(WinFile(name), CStationManager::IsStationFileName(WinFile(name))));
    ASSERT_EQ(manager->GetEntries(CStationManager::FavouritesFolder()).size(), 1u);
  }
  EXPECT_FALSE(manager->AddStationList(WinFile("plain.xml"), true)) << "a station file is expected enciphered";
  EXPECT_TRUE(manager->AddStationList(WinFile("plain.xml"), false));
  // An upper-case extension is a station file too.
  ASSERT_TRUE(manager->SaveStationList(WinFile("SAVED.MSF")));
  EXPECT_TRUE(CStationManager::IsStationFileName(L"C:\\x\\SAVED.MSF"));
  EXPECT_FALSE(CStationManager::IsStationFileName(L"C:\\x\\saved.msf.xml"));
  EXPECT_TRUE(manager->LoadStationList(WinFile("SAVED.MSF"), false));
  std::filesystem::remove(HostFile("large.xml"));
}

// The song scan's genres: a folder of their own that browsing the root
// leaves out and deleting keeps, saved as "Brimset" after the lists and
// read back from there.
TEST_F(StationManagerTest, TheSongScanGenresGoThroughTheFileInTheirOwnElement) {
  LoadSample();
  EXPECT_TRUE(manager->GetEntries(CStationManager::SongScanFolder()).empty());
  CRadioDef genre;
  genre.guid = G(L"{30000000-0000-0000-0000-000000000001}");
  genre.parent = CStationManager::SongScanFolder();
  genre.kind = CRadioDef::eKindFolder;
  genre.name = L"Hard Rock";
  ASSERT_TRUE(manager->AddEntry(genre));
  CRadioDef station;
  station.parent = genre.guid;
  station.name = L"Laut FM";
  station.address = "http://laut.example/s";
  ASSERT_TRUE(manager->AddEntry(station));
  EXPECT_EQ(Names(manager->GetEntries(GUID{})),
            (std::vector<std::wstring>{L"Favoriten", L"Rock", L"Jazz", L"Klassik & mehr"}));
  EXPECT_EQ(manager->DeleteEntries({CStationManager::SongScanFolder()}), 0);
  const std::string host = HostFile("songscan.xml");
  ASSERT_TRUE(manager->SaveStationList(WinFile("songscan.xml")));
  EXPECT_EQ(XPath(host, "count(/document/Folder)"), "3");
  EXPECT_EQ(XPath(host, "string(/document/Brimset/Folder[@name='Hard Rock']/Station/@address)"),
            "http://laut.example/s");
  CStationManager::DestroyInstance();
  manager = CStationManager::GetInstance();
  ASSERT_TRUE(manager->LoadStationList(WinFile("songscan.xml"), false));
  EXPECT_EQ(Names(manager->GetEntries(CStationManager::SongScanFolder())), std::vector<std::wstring>{L"Hard Rock"});
  EXPECT_EQ(Names(manager->GetEntries(genre.guid)), std::vector<std::wstring>{L"Laut FM"});
  EXPECT_EQ(Names(manager->GetEntries(GUID{})),
            (std::vector<std::wstring>{L"Favoriten", L"Rock", L"Jazz", L"Klassik & mehr"}));
}

TEST_F(StationManagerTest, DeletingAFolderTakesItsContentsButNeverTheFavourites) {
  LoadSample();
  const int deleted = manager->DeleteEntries({G(L"{10000000-0000-0000-0000-000000000001}"),
                                              CStationManager::FavouritesFolder()});
  EXPECT_EQ(deleted, 5);  // Rock, Klassik-Rock, Siebziger, Radio 1975, Rock Antenne
  EXPECT_FALSE(manager->FindEntry(G(L"{20000000-0000-0000-0000-000000000004}"), nullptr));
  EXPECT_EQ(Names(manager->GetEntries(GUID{})), (std::vector<std::wstring>{L"Favoriten", L"Jazz", L"Klassik & mehr"}));
}

TEST_F(StationManagerTest, StationsAreFoundInTheFavouritesFirst) {
  LoadSample();
  CRadioDef copy;
  copy.name = L"Rock Antenne";
  copy.address = "http://fav.example/rock";
  copy.parent = CStationManager::FavouritesFolder();
  ASSERT_TRUE(manager->AddEntry(copy));
  CRadioDef found;
  ASSERT_TRUE(manager->FindStation(L"Rock Antenne", GUID{}, &found));
  EXPECT_EQ(found.address, "http://fav.example/rock");
  ASSERT_TRUE(manager->FindStation(L"Rock Antenne", G(L"{20000000-0000-0000-0000-000000000001}"), &found));
  EXPECT_EQ(found.address, "http://rock.example/s");
  ASSERT_TRUE(manager->SearchStation(L"1975", &found));
  EXPECT_EQ(found.name, L"Radio 1975");
  EXPECT_FALSE(manager->SearchStation(L"Polka", &found));
  // A new entry needs an existing folder.
  CRadioDef orphan;
  orphan.name = L"lost";
  orphan.parent = G(L"{10000000-0000-0000-0000-0000000000ff}");
  EXPECT_FALSE(manager->AddEntry(orphan));
}

TEST_F(StationManagerTest, WithoutAServiceTheDownloadSaysNotAvailableFromItsWorker) {
  LoadSample();
  const auto caller = std::this_thread::get_id();
  ASSERT_TRUE(manager->UpdateStationList(false, 0));
  ASSERT_TRUE(manager->WaitForUpdate(5000));
  EXPECT_EQ(manager->GetLastUpdateMessage(), kStationListsNotAvailable);
  std::lock_guard<std::mutex> hold(recorder.lock);
  ASSERT_EQ(recorder.texts.size(), 1u);
  EXPECT_EQ(recorder.texts[0], kStationListsNotAvailable);
  EXPECT_NE(recorder.threads[0], caller);
  EXPECT_EQ(manager->GetEntries(GUID{}).size(), 4u);
}

class BlockingSource : public IStationListSource {
 public:
  bool Fetch(const std::atomic<bool>& cancel, std::string&, std::wstring&) override {
    started = true;
    while (!cancel.load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return false;
  }
  std::atomic<bool> started{false};
};

TEST_F(StationManagerTest, ARunningDownloadIsCancelledAndTheCallerNeverWaitsForIt) {
  LoadSample();
  auto source = std::make_shared<BlockingSource>();
  CStationManager::SetStationListSource(source);
  const auto begin = std::chrono::steady_clock::now();
  ASSERT_TRUE(manager->UpdateStationList(false, 0));
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(500));
  for (int i = 0; i < 1000 && !source->started; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_TRUE(source->started);
  EXPECT_TRUE(manager->IsUpdating());
  EXPECT_FALSE(manager->UpdateStationList(true, 0)) << "a second download while one runs";
  manager->CancelUpdate();
  ASSERT_TRUE(manager->WaitForUpdate(5000));
  EXPECT_EQ(manager->GetLastUpdateMessage(), kStationListUpdateCancelled);
  EXPECT_EQ(manager->GetEntries(GUID{}).size(), 4u);
  EXPECT_EQ(recorder.loaded, 1);
}

class FixedSource : public IStationListSource {
 public:
  explicit FixedSource(std::string xml) : m_xml(std::move(xml)) {}
  bool Fetch(const std::atomic<bool>&, std::string& xml, std::wstring&) override {
    xml = m_xml;
    return true;
  }
  std::string m_xml;
};

TEST_F(StationManagerTest, ADownloadedListReplacesTheGlobalOneAndKeepsTheFavourites) {
  LoadSample();
  CRadioDef mine;
  mine.name = L"Meiner";
  mine.address = "http://mine.example";
  mine.parent = CStationManager::FavouritesFolder();
  ASSERT_TRUE(manager->AddEntry(mine));
  CStationManager::SetStationListSource(std::make_shared<FixedSource>(
      R"(<document versionMajor="2" versionMinor="6"><Station guid="{30000000-0000-0000-0000-000000000001}" name="Neu" address="http://n" kind="1"/></document>)"));
  ASSERT_TRUE(manager->UpdateStationList(false, 0));
  ASSERT_TRUE(manager->WaitForUpdate(5000));
  EXPECT_EQ(manager->GetLastUpdateMessage(), kStationListUpdated);
  EXPECT_EQ(Names(manager->GetEntries(GUID{})), (std::vector<std::wstring>{L"Favoriten", L"Neu"}));
  EXPECT_EQ(Names(manager->GetEntries(CStationManager::FavouritesFolder())), (std::vector<std::wstring>{L"Meiner"}));
  EXPECT_EQ(recorder.resets, 1);
  // The new list is written to the list's file.
  EXPECT_EQ(XPath(HostFile("list.xml"), "string(/document/@versionMinor)"), "6");
  // A damaged download keeps the list.
  CStationManager::SetStationListSource(std::make_shared<FixedSource>("<document><Station"));
  ASSERT_TRUE(manager->UpdateStationList(false, 0));
  ASSERT_TRUE(manager->WaitForUpdate(5000));
  EXPECT_NE(manager->GetLastUpdateMessage(), kStationListUpdated);
  EXPECT_EQ(manager->GetEntries(GUID{}).size(), 2u);
}

TEST_F(StationManagerTest, AnUpdateOfferReachesTheListeners) {
  manager->OfferListUpdate(3, 7, true);
  EXPECT_EQ(recorder.main, 3);
  EXPECT_EQ(recorder.sub, 7);
  EXPECT_TRUE(recorder.automatic);
  EXPECT_FALSE(recorder.asynchronous);
  manager->OfferListUpdate(3, 8, false, true);
  EXPECT_EQ(recorder.sub, 8);
  EXPECT_FALSE(recorder.automatic);
  EXPECT_TRUE(recorder.asynchronous);
}

TEST_F(StationManagerTest, TheOptionsGoThroughTheirFileAndReadBackTheSame) {
  CWebRadioOptions options;
  options.RingBufferSecs = 4294967295u;
  options.RecordDir = L"C:\\Aufnahmen & \"Mitschnitte\"";
  options.TransferLimit = 7340032;
  options.IDTagCut = true;
  CWebRadioMetaInfo block;
  block.title = L"Werbung <kurz>";
  options.RecordingBlackList.Add(block);
  CWebRadioMetaInfo wish;
  wish.author = L"Anna";
  options.RecordingWhiteList.Add(wish);
  options.MaximumRate = 320;
  options.DeadStations = true;
  options.UseRecordingLists = true;
  options.UseCompleteTimeShift = true;
  options.DefaultRecFilename = L"Nacht ";
  options.AutoUpdate = false;
  options.EncodingOption = 3;
  options.MostVisitedStationsCounter = 25;
  options.LastVisitedStationsCounter = 12;
  manager->SetOptions(options);
  const std::string host = HostFile("WebRadioOptions.xml");
  ASSERT_TRUE(manager->SaveOptions(WinFile("WebRadioOptions.xml")));

  const auto lint = sonvera::testing::RunTool({"xmllint", "--noout", "--nonet", host});
  ASSERT_TRUE(lint.started) << "xmllint is missing";
  EXPECT_EQ(lint.exitCode, 0) << lint.err;
  const struct {
    const char* key;
    const char* value;
  } stored[] = {{"RingBufferSecs", "4294967295"},
                {"RecordDir", "C:\\Aufnahmen & \"Mitschnitte\""},
                {"TransferLimit", "7340032"},
                {"IDTagCut", "1"},
                {"MinimumRate", "-1"},
                {"MaximumRate", "320"},
                {"DeadStations", "1"},
                {"UseRecordingLists", "1"},
                {"UseCompleteTimeShift", "1"},
                {"DefaultRecFilename", "Nacht "},
                {"AutoUpdate", "0"},
                {"EncodingOption", "3"},
                {"MostVisitedStationsCounter", "25"},
                {"LastVisitedStationsCounter", "12"}};
  for (const auto& key : stored)
    EXPECT_EQ(XPath(host, std::string("string(/document/WebRadioOption/@") + key.key + ")"), key.value) << key.key;
  EXPECT_EQ(XPath(host, "string(/document/WebRadioOption/RecordingBlackList/WebRadioMetaInfo/@Title)"),
            "Werbung <kurz>");
  EXPECT_EQ(XPath(host, "string(/document/WebRadioOption/RecordingWhiteList/WebRadioMetaInfo/@Author)"), "Anna");

  // The process's next manager starts from the file.
  CStationManager fresh;
  EXPECT_FALSE(fresh.GetOptions().IDTagCut);
  ASSERT_TRUE(fresh.LoadOptions(WinFile("WebRadioOptions.xml")));
  const CWebRadioOptions read = fresh.GetOptions();
  EXPECT_EQ(read.RingBufferSecs, 4294967295u);
  EXPECT_EQ(read.RecordDir, options.RecordDir);
  EXPECT_EQ(read.TransferLimit, 7340032u);
  EXPECT_TRUE(read.IDTagCut);
  ASSERT_EQ(read.RecordingBlackList.GetCount(), 1u);
  EXPECT_EQ(read.RecordingBlackList.GetEntries()[0].title, L"Werbung <kurz>");
  ASSERT_EQ(read.RecordingWhiteList.GetCount(), 1u);
  EXPECT_EQ(read.RecordingWhiteList.GetEntries()[0].author, L"Anna");
  EXPECT_EQ(read.MinimumRate, -1);
  EXPECT_EQ(read.MaximumRate, 320);
  EXPECT_TRUE(read.DeadStations);
  EXPECT_TRUE(read.UseRecordingLists);
  EXPECT_TRUE(read.UseCompleteTimeShift);
  EXPECT_EQ(read.DefaultRecFilename, L"Nacht ");
  EXPECT_FALSE(read.AutoUpdate);
  EXPECT_EQ(read.EncodingOption, 3);
  EXPECT_EQ(read.MostVisitedStationsCounter, 25);
  EXPECT_EQ(read.LastVisitedStationsCounter, 12);
}

// The block and wish lists are title lists of their own element names:
// saved alone each is its own document (xmllint reads it), and neither
// takes the other's or a plain title list's document. The registration
// code and its text go together.
TEST_F(StationManagerTest, TheRecordingListsKeepTheirOwnElementsAndTheTargetFormatGoesAsAPair) {
  CWebRadioMetaInfo title;
  title.title = L"Werbung";
  CWebRecordingBlackList block;
  block.Add(title);
  CWebRecordingWhiteList wish;
  wish.Add(title);
  CWebRadioMetaInfoList plain;
  plain.Add(title);
  const std::string folder = sonvera::testing::TestRoot() + "/recording-lists";
  std::filesystem::create_directories(folder);
  const struct {
    const CWebRadioMetaInfoList* list;
    const char* root;
  } cases[] = {{&block, "RecordingBlackList"}, {&wish, "RecordingWhiteList"}, {&plain, "WebRadioMetaInfoList"}};
  for (const auto& c : cases) {
    const std::string file = folder + "/" + c.root + ".xml";
    std::ofstream(file, std::ios::binary) << c.list->SaveXml();
    EXPECT_EQ(XPath(file, "name(/*)"), c.root);
    EXPECT_EQ(XPath(file, "string(/*/WebRadioMetaInfo/@Title)"), "Werbung") << c.root;
  }
  CWebRecordingWhiteList other;
  EXPECT_FALSE(other.LoadXml(block.SaveXml())) << "a wish list read the block list's document";
  EXPECT_FALSE(other.LoadXml(plain.SaveXml()));
  EXPECT_TRUE(other.LoadXml(wish.SaveXml()));
  EXPECT_EQ(other.GetCount(), 1u);

  CWebRadioOptions options;
  int code = 0;
  std::wstring text = L"x";
  options.GetTargetFormat(&code, &text);
  EXPECT_EQ(code, 104);
  EXPECT_EQ(text, L"");
  options.SetTargetFormat(103, L"Hard Rock");
  options.GetTargetFormat(&code, &text);
  EXPECT_EQ(code, 103);
  EXPECT_EQ(text, L"Hard Rock");
}

TEST_F(StationManagerTest, DamagedOptionsFilesLeaveTheDefaults) {
  const struct {
    const char* name;
    const char* text;
  } cases[] = {{"options-broken.xml", "<document><WebRadioOption IDTagCut=\"1\" RingBufferSecs=\"5\""},
               {"options-empty.xml", ""},
               {"options-other-root.xml", "<options><WebRadioOption IDTagCut=\"1\" RingBufferSecs=\"5\"/></options>"},
               {"options-no-element.xml", "<document><Options IDTagCut=\"1\" RingBufferSecs=\"5\"/></document>"},
               {"options-missing.xml", nullptr}};
  for (const auto& c : cases) {
    if (c.text != nullptr) Write(HostFile(c.name), c.text);
    CStationManager fresh;
    EXPECT_FALSE(fresh.LoadOptions(WinFile(c.name))) << c.name;
    const CWebRadioOptions options = fresh.GetOptions();
    EXPECT_FALSE(options.IDTagCut) << c.name;
    EXPECT_EQ(options.RingBufferSecs, 60u) << c.name;
    EXPECT_EQ(options.TransferLimit, 0u) << c.name;
    EXPECT_EQ(options.MinimumRate, -1) << c.name;
    EXPECT_TRUE(options.AutoUpdate) << c.name;
    EXPECT_EQ(options.LastVisitedStationsCounter, 10) << c.name;
  }
  // Without a file new recording jobs start with the defaults: one file
  // with a mark at each title change.
  EXPECT_FALSE(CJobWebRadio::GetLiveOptions().IDTagCut);
  CRadioDef station;
  station.name = L"Loopback FM";
  station.address = "http://127.0.0.1:1/none";
  EXPECT_FALSE(CJobWebRadio(station).GetOptions().IDTagCut);
  // A file holding only some keys: the others keep their defaults.
  Write(HostFile("options-some.xml"), "<document><WebRadioOption IDTagCut=\"1\" MaximumRate=\"128\"/></document>");
  CStationManager fresh;
  ASSERT_TRUE(fresh.LoadOptions(WinFile("options-some.xml")));
  const CWebRadioOptions options = fresh.GetOptions();
  EXPECT_TRUE(options.IDTagCut);
  EXPECT_EQ(options.MaximumRate, 128);
  EXPECT_EQ(options.RingBufferSecs, 60u);
  EXPECT_EQ(options.MinimumRate, -1);
  EXPECT_TRUE(options.AutoUpdate);
}

TEST_F(StationManagerTest, ACopyOfTheOptionsKeepsItsOwnStationListState) {
  CWebRadioOptions live;
  live.UpdateStationList = L"2.5";
  live.EncodingOption = 2;
  const CWebRadioOptions copy(live);
  EXPECT_TRUE(copy.UpdateStationList.empty());
  EXPECT_EQ(copy.EncodingOption, 2);
  EXPECT_EQ(copy.TargetFormat, 104);
}

}  // namespace

namespace {

// The browser's stream formats go into the options' "RadioFormatList" in
// their order and read back without doubling; the connection choice goes
// into "ConnectionOptions.xml" (both judged by xmllint); a type out of
// range reads as the system's settings.
TEST_F(StationManagerTest, TheFormatListAndTheConnectionGoThroughTheirFiles) {
  CWebRadioOptions options = manager->GetOptions();
  options.RadioFormatList.RemoveAll();
  options.RadioFormatList.Add(2);
  options.RadioFormatList.Add(0);
  manager->SetOptions(options);
  const std::string host = HostFile("WebRadioOptions.xml");
  ASSERT_TRUE(manager->SaveOptions(WinFile("WebRadioOptions.xml")));
  EXPECT_EQ(XPath(host, "count(/document/WebRadioOption/RadioFormatList/Element)"), "2");
  EXPECT_EQ(XPath(host, "string(/document/WebRadioOption/RadioFormatList/Element[1]/@value)"), "2");
  EXPECT_EQ(XPath(host, "string(/document/WebRadioOption/RadioFormatList/Element[2]/@value)"), "0");
  // Read into options that hold a list already: the file's list replaces it.
  ASSERT_TRUE(manager->LoadOptions(WinFile("WebRadioOptions.xml")));
  EXPECT_EQ(manager->GetOptions().RadioFormatList.GetValues(), (std::vector<int>{2, 0}));
  // A copy keeps the list.
  const CWebRadioOptions copy = manager->GetOptions();
  EXPECT_EQ(copy.RadioFormatList.GetValues(), (std::vector<int>{2, 0}));

  manager->SetConnection(2, L"proxy.example:3128");
  const std::string connection = HostFile("ConnectionOptions.xml");
  ASSERT_TRUE(manager->SaveConnectionOptions(WinFile("ConnectionOptions.xml")));
  const auto lint = sonvera::testing::RunTool({"xmllint", "--noout", "--nonet", connection});
  EXPECT_EQ(lint.exitCode, 0) << lint.err;
  EXPECT_EQ(XPath(connection, "string(/document/ConnectionOptions/@ConnType)"), "2");
  EXPECT_EQ(XPath(connection, "string(/document/ConnectionOptions/@ProxyServer)"), "proxy.example:3128");
  manager->SetConnection(0, L"");
  ASSERT_TRUE(manager->LoadConnectionOptions(WinFile("ConnectionOptions.xml")));
  EXPECT_EQ(manager->GetConnectionType(), 2);
  EXPECT_EQ(manager->GetProxyServer(), L"proxy.example:3128");
  std::ofstream(connection, std::ios::binary | std::ios::trunc)
      << "<document><ConnectionOptions ConnType=\"7\" ProxyServer=\"p\"/></document>";
  ASSERT_TRUE(manager->LoadConnectionOptions(WinFile("ConnectionOptions.xml")));
  EXPECT_EQ(manager->GetConnectionType(), 0);
  std::ofstream(connection, std::ios::binary | std::ios::trunc) << "<document><ConnectionOptions";
  EXPECT_FALSE(manager->LoadConnectionOptions(WinFile("ConnectionOptions.xml")));
  manager->SetConnection(0, L"");
  options.RadioFormatList.RemoveAll();
  manager->SetOptions(options);
}

// What a stream or download session opens with: the connection choice as
// the manager holds it, the proxy trimmed and only for a proxy connection.
TEST_F(StationManagerTest, ASessionOpensWithTheConnectionTheManagerHolds) {
  CStationManager* manager = CStationManager::GetInstance();
  struct Row {
    int type;
    const wchar_t* proxy;
    DWORD access;
    const wchar_t* opened;  // null: no proxy handed over
  };
  const Row rows[] = {
      {0, L"proxy.example:3128", INTERNET_OPEN_TYPE_PRECONFIG, nullptr},
      {1, L"proxy.example:3128", INTERNET_OPEN_TYPE_DIRECT, nullptr},
      {2, L"  proxy.example:3128 \t", INTERNET_OPEN_TYPE_PROXY, L"proxy.example:3128"},
      {2, L"   ", INTERNET_OPEN_TYPE_PROXY, nullptr},
  };
  for (const Row& row : rows) {
    manager->SetConnection(row.type, row.proxy);
    CConnectionOptions connection = manager->GetConnectionOptions();
    DWORD access = 99;
    const wchar_t* proxy = L"unset";
    const wchar_t* bypass = L"unset";
    connection.GetInternetOpenParams(access, proxy, bypass);
    EXPECT_EQ(access, row.access) << row.type << " " << row.proxy;
    if (row.opened == nullptr)
      EXPECT_EQ(proxy, nullptr) << row.type << " " << row.proxy;
    else
      EXPECT_EQ(std::wstring(proxy != nullptr ? proxy : L"(null)"), row.opened);
    EXPECT_EQ(bypass, nullptr);
  }
  // The copy is the session's own: trimming it leaves the manager's text.
  manager->SetConnection(2, L" p:1 ");
  CConnectionOptions copy = manager->GetConnectionOptions();
  DWORD access = 0;
  const wchar_t* proxy = nullptr;
  const wchar_t* bypass = nullptr;
  copy.GetInternetOpenParams(access, proxy, bypass);
  EXPECT_EQ(manager->GetProxyServer(), L" p:1 ");
  manager->SetConnection(0, L"");
}

}  // namespace


// The station browser's filter as a table: each station against the
// lowest and highest rate, the format list and the inactive mark.
TEST(StationBrowserFilter, StationsPassByRateFormatAndActivity) {
  struct Case {
    const char* what;
    int kind, bitRate;
    bool inactive;
    int minimum, maximum;
    std::vector<int> formats;
    bool dead, shown;
  };
  const Case cases[] = {
      {"no filter", CRadioDef::eKindMP3, 128, false, -1, -1, {}, false, true},
      {"48000 bit/s below 64 kbit", CRadioDef::eKindMP3, 48000, false, 64, -1, {}, false, false},
      {"128 kbit above a lowest of 64", CRadioDef::eKindMP3, 128, false, 64, -1, {}, false, true},
      {"64 kbit at the lowest", CRadioDef::eKindMP3, 64, false, 64, -1, {}, false, true},
      {"160 kbit above 128", CRadioDef::eKindMP3, 160, false, -1, 128, {}, false, false},
      {"128000 bit/s at the highest", CRadioDef::eKindMP3, 128000, false, -1, 128, {}, false, true},
      {"an unknown rate below a lowest", CRadioDef::eKindMP3, 0, false, 24, -1, {}, false, false},
      {"an unknown rate under a highest", CRadioDef::eKindMP3, 0, false, -1, 128, {}, false, true},
      {"OGG not in MP3 only", CRadioDef::eKindOGG, 128, false, -1, -1, {CRadioDef::eKindMP3}, false, false},
      {"MP3 in MP3 and WM", CRadioDef::eKindMP3, 128, false, -1, -1, {0, 1}, false, true},
      {"WM in MP3 and WM", CRadioDef::eKindWM, 128, false, -1, -1, {0, 1}, false, true},
      {"inactive hidden", CRadioDef::eKindMP3, 128, true, -1, -1, {}, false, false},
      {"inactive wanted", CRadioDef::eKindMP3, 128, true, -1, -1, {}, true, true},
      {"a folder under every bound", CRadioDef::eKindFolder, 0, true, 64, 32, {1}, false, true},
  };
  for (const Case& c : cases) {
    CRadioDef station;
    station.kind = c.kind;
    station.bitRate = c.bitRate;
    station.inactive = c.inactive;
    CWebRadioOptions options;
    options.MinimumRate = c.minimum;
    options.MaximumRate = c.maximum;
    for (int format : c.formats) options.RadioFormatList.Add(format);
    options.DeadStations = c.dead;
    EXPECT_EQ(CWebRadioExplorerListbox::PassesFilter(station, options), c.shown) << c.what;
  }
}

// The rate and the inactive mark go through the station-list file; a
// rate that cannot be read is none.
TEST_F(StationManagerTest, RateAndInactiveMarkGoThroughTheFile) {
  Write(HostFile("rated.xml"), R"(<document versionMajor="1" versionMinor="1">
  <Station guid="{30000000-0000-0000-0000-000000000001}" name="A" address="http://a" kind="1" bitrate="128" inactive="1"/>
  <Station guid="{30000000-0000-0000-0000-000000000002}" name="B" address="http://b" kind="1" bitrate="-5"/>
  <Station guid="{30000000-0000-0000-0000-000000000003}" name="C" address="http://c" kind="1" bitrate="99999999999999"/>
</document>)");
  ASSERT_TRUE(manager->LoadStationList(WinFile("rated.xml")));
  CRadioDef a, b, c;
  ASSERT_TRUE(manager->FindEntry(G(L"{30000000-0000-0000-0000-000000000001}"), &a));
  ASSERT_TRUE(manager->FindEntry(G(L"{30000000-0000-0000-0000-000000000002}"), &b));
  ASSERT_TRUE(manager->FindEntry(G(L"{30000000-0000-0000-0000-000000000003}"), &c));
  EXPECT_EQ(a.bitRate, 128);
  EXPECT_TRUE(a.inactive);
  EXPECT_EQ(b.bitRate, 0);
  EXPECT_FALSE(b.inactive);
  EXPECT_EQ(c.bitRate, 0);
  const std::string host = HostFile("rated-saved.xml");
  ASSERT_TRUE(manager->SaveStationList(WinFile("rated-saved.xml")));
  EXPECT_EQ(XPath(host, "string(//Station[@name='A']/@bitrate)"), "128");
  EXPECT_EQ(XPath(host, "string(//Station[@name='A']/@inactive)"), "1");
  EXPECT_EQ(XPath(host, "count(//Station[@name='B']/@bitrate)"), "0");
  EXPECT_EQ(XPath(host, "count(//Station[@name='B']/@inactive)"), "0");
}

// A new filter in the live options tells the views to list the stations
// again; options that keep the filter do not.
TEST_F(StationManagerTest, ANewFilterTellsTheViews) {
  CWebRadioOptions options = manager->GetOptions();
  const int before = recorder.changed;
  options.RecordDir = L"C:\\elsewhere";
  manager->SetOptions(options);
  EXPECT_EQ(recorder.changed, before);
  options.RadioFormatList.Add(CRadioDef::eKindOGG);
  manager->SetOptions(options);
  EXPECT_EQ(recorder.changed, before + 1);
  options.MinimumRate = 64;
  manager->SetOptions(options);
  EXPECT_EQ(recorder.changed, before + 2);
  options.DeadStations = !options.DeadStations;
  manager->SetOptions(options);
  EXPECT_EQ(recorder.changed, before + 3);
}

// An inactive station's row is drawn in grey; an active one and a folder
// keep the list's colour.
TEST(StationBrowserFilter, AnInactiveStationsRowIsGrey) {
  CRadioDef station;
  station.name = L"Stumm";
  station.inactive = true;
  CWebRadioExplorerListboxItem inactive(station);
  COLORREF colour = 0;
  ASSERT_TRUE(inactive.GetTextColor(&colour));
  EXPECT_EQ(colour, RGB(200, 200, 200));
  station.inactive = false;
  CWebRadioExplorerListboxItem active(station);
  colour = 0x123456;
  EXPECT_FALSE(active.GetTextColor(&colour) && colour == RGB(200, 200, 200));
  CRadioDef folder;
  folder.kind = CRadioDef::eKindFolder;
  folder.inactive = true;
  CWebRadioExplorerListboxItem folderRow(folder);
  colour = 0x123456;
  EXPECT_FALSE(folderRow.GetTextColor(&colour) && colour == RGB(200, 200, 200));
}

TEST_F(StationManagerTest, WithoutTheSkinsSongScanImagesNoImageMapIsHandedOut) {
  // The skin has no "OVGUI\Webradio\Brimset.ini": the genre list draws
  // without images, and the caller's pointers stay as they were.
  COvImageMap* marker = reinterpret_cast<COvImageMap*>(&recorder);
  COvImageMap *normal = marker, *selected = marker, *normalInactive = marker, *selectedInactive = marker,
              *mouseOver = marker;
  EXPECT_FALSE(manager->GetImageMaps(&normal, &selected, &normalInactive, &selectedInactive, &mouseOver));
  for (COvImageMap* map : {normal, selected, normalInactive, selectedInactive, mouseOver}) EXPECT_EQ(map, marker);
}

namespace {
// A 24-bit bitmap of w x h pixels in one colour.
void WriteSolidBmp(const std::string& path, int w, int h) {
  const int row = (w * 3 + 3) & ~3;
  const int size = 54 + row * h;
  std::string b(static_cast<size_t>(size), '\0');
  auto put = [&](int at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
  };
  b[0] = 'B';
  b[1] = 'M';
  put(2, size, 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, w, 4);
  put(22, h, 4);
  put(26, 1, 2);
  put(28, 24, 2);
  put(34, row * h, 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) put(54 + y * row + x * 3, 0x336699, 3);
  std::ofstream(path, std::ios::binary) << b;
}
}  // namespace

TEST_F(StationManagerTest, TheSkinsSongScanImagesAreHandedOutWhenAllFiveRead) {
  const std::string skin = sonvera::testing::TestRoot() + "/imagemapskin/";
  std::filesystem::create_directories(skin + "OVGUI/Webradio");
  WriteSolidBmp(skin + "OVGUI/Webradio/Genres.bmp", 40, 20);
  std::string ini = "[Images]\n";
  for (const char* key : {"Normal", "Selected", "MouseOver", "NormalNoAct", "SelectedNoAct"})
    ini += std::string(key) + " = Genres.bmp\n";
  ini += "\n[Placements]\nMappedImgRect0 = 0, 0, 10, 10\nMappedImgName0 = Rock\n";
  std::ofstream(skin + "OVGUI/Webradio/Brimset.ini", std::ios::binary) << ini;
  const std::wstring mapped = sonvera::win32::HostToMappedPath(skin);
  SetCurrentSkinFolder(mapped.c_str());
  CStationManager::DestroyInstance();
  CStationManager* made = CStationManager::GetInstance();
  COvImageMap* maps[5] = {};
  ASSERT_TRUE(made->GetImageMaps(&maps[0], &maps[1], &maps[2], &maps[3], &maps[4]));
  for (int i = 0; i < 5; ++i) {
    ASSERT_NE(maps[i], nullptr) << i;
    for (int j = 0; j < i; ++j) EXPECT_NE(maps[i], maps[j]) << i << " " << j;
    COvImageMap::ImageRef image;
    EXPECT_TRUE(maps[i]->GetImage(L"Rock", image)) << i;
  }
  // A skin whose file lacks one key: none is handed out.
  const std::string other = sonvera::testing::TestRoot() + "/imagemapskin-short/";
  std::filesystem::create_directories(other + "OVGUI/Webradio");
  WriteSolidBmp(other + "OVGUI/Webradio/Genres.bmp", 40, 20);
  ini.replace(ini.find("SelectedNoAct = Genres.bmp\n"), 27, "");
  std::ofstream(other + "OVGUI/Webradio/Brimset.ini", std::ios::binary) << ini;
  const std::wstring otherMapped = sonvera::win32::HostToMappedPath(other);
  SetCurrentSkinFolder(otherMapped.c_str());
  CStationManager::DestroyInstance();
  made = CStationManager::GetInstance();
  COvImageMap* kept = maps[0];
  EXPECT_FALSE(made->GetImageMaps(&maps[0], &maps[1], &maps[2], &maps[3], &maps[4]));
  EXPECT_EQ(maps[0], kept);
}
