// The station manager's recently and most played stations, its folder
// files ("LVS.msf", "Favorites.msf": enciphered, read back by a new
// manager, damaged and oversized ones refused within a time bound) and the
// import of full station lists (judged through the saved list by xmllint).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "appgui/SerializerDocument.h"
#include "config/ConfigurationManager.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "webradio/StationManager.h"
#include "webradio/WebradioServices.h"
#include "webradio/stations/RadioDefFolder.h"

namespace {

const char* const kList = R"(<?xml version="1.0" encoding="UTF-8"?>
<document versionMajor="2" versionMinor="5">
  <Folder guid="{10000000-0000-0000-0000-000000000001}" name="Rock">
    <Station guid="{20000000-0000-0000-0000-000000000001}" name="Rock Antenne" address="http://rock.example/s" kind="1"/>
    <Station guid="{20000000-0000-0000-0000-000000000004}" name="Radio 1975" address="http://r.example/75" kind="1"/>
  </Folder>
  <Station guid="{20000000-0000-0000-0000-000000000002}" name="Klassik" address="http://k.example/ogg" kind="2"/>
  <Station guid="{20000000-0000-0000-0000-000000000003}" name="Jazz" address="http://j.example/" kind="1"/>
</document>
)";

std::string HostFile(const std::string& name) {
  const std::string folder = sonvera::testing::TestRoot() + "/stationfolders";
  ::mkdir(folder.c_str(), 0700);
  return folder + "/" + name;
}
std::wstring WinFile(const std::string& name) { return sonvera::win32::HostToMappedPath(HostFile(name)); }
void Write(const std::string& host, const std::string& text) { std::ofstream(host, std::ios::binary) << text; }
std::string Read(const std::string& host) {
  std::ifstream in(host, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

GUID G(const wchar_t* text) {
  GUID g{};
  EXPECT_TRUE(CStationManager::TextToGuid(text, &g)) << "bad test GUID";
  return g;
}
const GUID kRock = G(L"{20000000-0000-0000-0000-000000000001}");
const GUID k1975 = G(L"{20000000-0000-0000-0000-000000000004}");
const GUID kKlassik = G(L"{20000000-0000-0000-0000-000000000002}");
const GUID kJazz = G(L"{20000000-0000-0000-0000-000000000003}");

std::vector<std::wstring> Names(const std::vector<CRadioDef>& entries) {
  std::vector<std::wstring> names;
  for (const CRadioDef& e : entries) names.push_back(e.name);
  return names;
}

std::string XPath(const std::string& host, const std::string& expression) {
  const auto run = sonvera::testing::RunTool({"xmllint", "--nonet", "--xpath", expression, host});
  return run.out.substr(0, run.out.find_last_not_of('\n') + 1);
}

class StationFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CStationManager::DestroyInstance();
    manager = CStationManager::GetInstance();
    Load();
  }
  void TearDown() override { CStationManager::DestroyInstance(); }
  void Load(const std::string& xml = kList) {
    Write(HostFile("list.xml"), xml);
    ASSERT_TRUE(manager->LoadStationList(WinFile("list.xml"), false));
  }
  void Restart() {
    CStationManager::DestroyInstance();
    manager = CStationManager::GetInstance();
    Load();
  }
  CRadioDef Entry(const GUID& guid) {
    CRadioDef entry;
    EXPECT_TRUE(manager->FindEntry(guid, &entry));
    return entry;
  }
  void Limit(int count) {
    CWebRadioOptions options = manager->GetOptions();
    options.LastVisitedStationsCounter = count;
    manager->SetOptions(options);
  }
  std::vector<std::wstring> Recent() { return Names(manager->GetEntries(CStationManager::LastVisitedFolder())); }
  CStationManager* manager = nullptr;
};

}  // namespace

TEST_F(StationFoldersTest, PlayedStationsAreTheRecentlyPlayedFolderWithinItsLimit) {
  // Nothing played: the root shows no recently played folder.
  EXPECT_EQ(Names(manager->GetEntries(GUID{})), (std::vector<std::wstring>{L"Favoriten", L"Rock", L"Klassik", L"Jazz"}));
  Limit(2);
  ASSERT_TRUE(manager->AddLastVisited(Entry(kRock)));
  EXPECT_EQ(Names(manager->GetEntries(GUID{})),
            (std::vector<std::wstring>{L"Favoriten", L"Zuletzt geh\u00f6rte Sender", L"Rock", L"Klassik", L"Jazz"}));
  const std::vector<CRadioDef> rows = manager->GetEntries(CStationManager::LastVisitedFolder());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].name, L"Rock Antenne");
  EXPECT_EQ(rows[0].address, "http://rock.example/s");
  EXPECT_TRUE(CStationManager::GuidToText(rows[0].link) == CStationManager::GuidToText(kRock));
  EXPECT_TRUE(CStationManager::GuidToText(rows[0].parent) ==
              CStationManager::GuidToText(CStationManager::LastVisitedFolder()));
  // The row and its folder are entries the list box can find and enter.
  CRadioDef found;
  ASSERT_TRUE(manager->FindEntry(rows[0].guid, &found));
  EXPECT_EQ(found.name, L"Rock Antenne");
  ASSERT_TRUE(manager->FindEntry(CStationManager::LastVisitedFolder(), &found));
  EXPECT_EQ(found.kind, CRadioDef::eKindFolder);
  EXPECT_EQ(manager->GetFolderPath(CStationManager::LastVisitedFolder()),
            (std::vector<std::wstring>{L"Zuletzt geh\u00f6rte Sender"}));

  ASSERT_TRUE(manager->AddLastVisited(Entry(k1975)));
  // A station there already keeps its place.
  ASSERT_TRUE(manager->AddLastVisited(Entry(kRock)));
  EXPECT_EQ(Recent(), (std::vector<std::wstring>{L"Rock Antenne", L"Radio 1975"}));
  // A third beyond the limit of two drops the oldest.
  ASSERT_TRUE(manager->AddLastVisited(Entry(kKlassik)));
  EXPECT_EQ(Recent(), (std::vector<std::wstring>{L"Radio 1975", L"Klassik"}));
  // Found by address when the definition carries no identity of the lists
  // (a row of the folder itself plays its station).
  CRadioDef byAddress;
  byAddress.address = "http://J.example/";
  ASSERT_TRUE(manager->AddLastVisited(byAddress));
  EXPECT_EQ(Recent(), (std::vector<std::wstring>{L"Klassik", L"Jazz"}));
  ASSERT_TRUE(manager->AddLastVisited(manager->GetEntries(CStationManager::LastVisitedFolder())[0]));
  EXPECT_EQ(Recent(), (std::vector<std::wstring>{L"Klassik", L"Jazz"}));
  // A station the lists do not hold is not recorded.
  CRadioDef stranger;
  stranger.guid = CStationManager::NewGuid();
  stranger.address = "http://elsewhere.example/";
  EXPECT_FALSE(manager->AddLastVisited(stranger));
  EXPECT_EQ(Recent().size(), 2u);
}

TEST_F(StationFoldersTest, TheRecentlyPlayedStationsComeBackFromTheirEncipheredFile) {
  for (const GUID& g : {kRock, kKlassik, kJazz}) ASSERT_TRUE(manager->AddLastVisited(Entry(g)));
  const std::string host = HostFile("LVS.msf");
  std::remove(host.c_str());
  ASSERT_TRUE(manager->SaveLastVisited(WinFile("LVS.msf")));
  const std::string bytes = Read(host);
  ASSERT_GT(bytes.size(), 100u);
  EXPECT_EQ(bytes.find("RadioDef"), std::string::npos) << "the folder file is enciphered";
  const auto lint = sonvera::testing::RunTool({"xmllint", "--noout", "--nonet", host});
  ASSERT_TRUE(lint.started) << "xmllint is missing";
  EXPECT_NE(lint.exitCode, 0);

  Restart();
  EXPECT_TRUE(Recent().empty());
  ASSERT_TRUE(manager->LoadLastVisited(WinFile("LVS.msf")));
  EXPECT_EQ(Recent(), (std::vector<std::wstring>{L"Rock Antenne", L"Klassik", L"Jazz"}));
  // With a smaller limit the file's last ones stay.
  Restart();
  Limit(2);
  ASSERT_TRUE(manager->LoadLastVisited(WinFile("LVS.msf")));
  EXPECT_EQ(Recent(), (std::vector<std::wstring>{L"Klassik", L"Jazz"}));
  // A station the lists lost is dropped when the file is read, and a list
  // read again drops the links to the stations it no longer holds while
  // the others stay bound.
  std::string without = kList;
  const std::string klassik =
      "  <Station guid=\"{20000000-0000-0000-0000-000000000002}\" name=\"Klassik\" address=\"http://k.example/ogg\" "
      "kind=\"2\"/>\n";
  ASSERT_NE(without.find(klassik), std::string::npos);
  without.erase(without.find(klassik), klassik.size());
  Restart();
  Load(without);
  ASSERT_TRUE(manager->LoadLastVisited(WinFile("LVS.msf")));
  EXPECT_EQ(Recent(), (std::vector<std::wstring>{L"Rock Antenne", L"Jazz"}));
  Load();
  ASSERT_TRUE(manager->LoadLastVisited(WinFile("LVS.msf")));
  EXPECT_EQ(Recent().size(), 3u);
  std::string renamed = without;
  renamed.replace(renamed.find("name=\"Jazz\""), 11, "name=\"Jazz 2\"");
  Load(renamed);
  EXPECT_EQ(Recent(), (std::vector<std::wstring>{L"Rock Antenne", L"Jazz 2"}));
  // Deleting a row takes it out of the folder; its station stays.
  const std::vector<CRadioDef> rows = manager->GetEntries(CStationManager::LastVisitedFolder());
  EXPECT_EQ(manager->DeleteEntries({rows[0].guid}), 1);
  EXPECT_EQ(Recent(), (std::vector<std::wstring>{L"Jazz 2"}));
  EXPECT_TRUE(manager->FindEntry(kRock, nullptr));
  // The folder itself cannot be deleted, nor take new entries.
  EXPECT_EQ(manager->DeleteEntries({CStationManager::LastVisitedFolder()}), 0);
  CRadioDef folder;
  folder.kind = CRadioDef::eKindFolder;
  folder.name = L"X";
  folder.parent = CStationManager::LastVisitedFolder();
  EXPECT_FALSE(manager->AddEntry(folder));
}

TEST_F(StationFoldersTest, DamagedOrOversizedFolderFilesAreRefusedAndChangeNothing) {
  ASSERT_TRUE(manager->AddLastVisited(Entry(kJazz)));
  ASSERT_TRUE(manager->SaveLastVisited(WinFile("good.msf")));
  const std::string good = Read(HostFile("good.msf"));
  ASSERT_TRUE(manager->AddLastVisited(Entry(kRock)));
  Write(HostFile("plain.msf"),
        "<document><RadioDefFolder><RadioDef UUID=\"0b000000-0000-0000-0000-000000000001\" "
        "LinkGuid=\"20000000-0000-0000-0000-000000000002\"/></RadioDefFolder></document>");
  Write(HostFile("cut.msf"), good.substr(0, good.size() / 2));
  Write(HostFile("noise.msf"), std::string(4096, '\x5a'));
  Write(HostFile("empty.msf"), "");
  // An oversized file (sparse: its size alone must refuse it).
  {
    std::ofstream big(HostFile("big.msf"), std::ios::binary);
    big << good;
  }
  ASSERT_EQ(::truncate(HostFile("big.msf").c_str(), (33ll << 20)), 0);
  // An enciphered station document without a folder element.
  std::remove(HostFile("stations-only.msf").c_str());
  ASSERT_TRUE(manager->SaveStationList(WinFile("stations-only.msf"), false));
  for (const char* name : {"missing.msf", "plain.msf", "cut.msf", "noise.msf", "empty.msf", "big.msf",
                           "stations-only.msf"}) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(manager->LoadLastVisited(WinFile(name))) << name;
    EXPECT_FALSE(manager->LoadFavorites(WinFile(name))) << name;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << name;
    EXPECT_EQ(Recent(), (std::vector<std::wstring>{L"Jazz", L"Rock Antenne"})) << name;
    EXPECT_TRUE(manager->GetEntries(CStationManager::FavouritesFolder()).empty()) << name;
  }
}

TEST_F(StationFoldersTest, TheFavouritesComeBackFromTheirFileOnce) {
  // As the list box adds them: a link to the station.
  CRadioDef favourite = Entry(kKlassik);
  favourite.link = favourite.guid;
  favourite.guid = CStationManager::NewGuid();
  favourite.parent = CStationManager::FavouritesFolder();
  ASSERT_TRUE(manager->AddEntry(favourite));
  CRadioDef sub;
  sub.guid = CStationManager::NewGuid();
  sub.kind = CRadioDef::eKindFolder;
  sub.name = L"Abends";
  sub.parent = CStationManager::FavouritesFolder();
  ASSERT_TRUE(manager->AddEntry(sub));
  CRadioDef inner = Entry(kJazz);
  inner.link = inner.guid;
  inner.guid = CStationManager::NewGuid();
  inner.parent = sub.guid;
  ASSERT_TRUE(manager->AddEntry(inner));
  // A favourite made from a recently played row refers to its station.
  ASSERT_TRUE(manager->AddLastVisited(Entry(kRock)));
  CRadioDef fromRecent = manager->GetEntries(CStationManager::LastVisitedFolder())[0];
  fromRecent.link = fromRecent.guid;
  fromRecent.guid = CStationManager::NewGuid();
  fromRecent.parent = CStationManager::FavouritesFolder();
  ASSERT_TRUE(manager->AddEntry(fromRecent));
  ASSERT_TRUE(manager->SaveFavorites(WinFile("Favorites.msf")));
  EXPECT_EQ(Read(HostFile("Favorites.msf")).find("Favoriten"), std::string::npos);

  Restart();
  EXPECT_TRUE(manager->GetEntries(CStationManager::FavouritesFolder()).empty());
  ASSERT_TRUE(manager->LoadFavorites(WinFile("Favorites.msf")));
  ASSERT_TRUE(manager->LoadFavorites(WinFile("Favorites.msf")));  // nothing twice
  const std::vector<CRadioDef> rows = manager->GetEntries(CStationManager::FavouritesFolder());
  EXPECT_EQ(Names(rows), (std::vector<std::wstring>{L"Abends", L"Klassik", L"Rock Antenne"}));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(CStationManager::GuidToText(rows[1].link), CStationManager::GuidToText(kKlassik));
  EXPECT_EQ(CStationManager::GuidToText(rows[1].guid), CStationManager::GuidToText(favourite.guid));
  EXPECT_EQ(CStationManager::GuidToText(rows[2].link), CStationManager::GuidToText(kRock));
  EXPECT_EQ(rows[1].address, "http://k.example/ogg");
  EXPECT_EQ(Names(manager->GetEntries(rows[0].guid)), (std::vector<std::wstring>{L"Jazz"}));
}

TEST_F(StationFoldersTest, AStationListFileIsImportedIntoTheLists) {
  // A new station placed by the directories into "rock" (the lists' "Rock",
  // case aside), Rock Antenne's address under another identifier with a
  // new name, Radio 1975 by its identifier into a new folder, and a new
  // station the directories do not place.
  const std::string imported = R"(<?xml version="1.0" encoding="UTF-8"?>
<document versionMajor="3" versionMinor="1">
  <StationList><RadioDefFolder Title="Stations">
    <RadioDef UUID="30000000-0000-0000-0000-000000000001" Title="Neu Rock" URL="http://new.example/rock" Format="MP3" Bitrate="128" Genre="Rock" AlbumCoverURL="http://c.example/a.jpg"/>
    <RadioDef UUID="30000000-0000-0000-0000-000000000002" Title="Rock Antenne HD" URL="HTTP://ROCK.example/s" Format="MP3"/>
    <RadioDef UUID="20000000-0000-0000-0000-000000000004" Title="Radio 1975" URL="http://r.example/75" Format="OGG"/>
    <RadioDef UUID="30000000-0000-0000-0000-000000000003" Title="Unplaced" URL="http://u.example/" Format="WM"/>
  </RadioDefFolder></StationList>
  <Directories><RadioDefFolder Title="Root">
    <RadioDefFolder Title="rock">
      <RadioDef UUID="40000000-0000-0000-0000-000000000001" LinkGuid="30000000-0000-0000-0000-000000000001"/>
      <RadioDef UUID="40000000-0000-0000-0000-000000000002" LinkGuid="30000000-0000-0000-0000-000000000002"/>
    </RadioDefFolder>
    <RadioDefFolder Title="Siebziger">
      <RadioDef UUID="40000000-0000-0000-0000-000000000003" LinkGuid="20000000-0000-0000-0000-000000000004"/>
    </RadioDefFolder>
  </RadioDefFolder></Directories>
</document>
)";
  Write(HostFile("import.xml"), imported);
  Write(HostFile("import.msf"), imported);
  // A plain file named as a station file is expected enciphered.
  EXPECT_FALSE(manager->ImportStationFile(WinFile("import.msf"), true));
  EXPECT_FALSE(manager->AddStationList(WinFile("import.msf"), true));
  ASSERT_TRUE(manager->AddStationList(WinFile("import.xml"), false));
  auto check = [&] {
    EXPECT_EQ(Names(manager->GetEntries(GUID{})),
              (std::vector<std::wstring>{L"Favoriten", L"Rock", L"Siebziger", L"Klassik", L"Jazz", L"Unplaced"}));
    EXPECT_EQ(Names(manager->GetEntries(G(L"{10000000-0000-0000-0000-000000000001}"))),
              (std::vector<std::wstring>{L"Rock Antenne HD", L"Radio 1975", L"Neu Rock"}));
    const CRadioDef rock = Entry(kRock);  // its identifier and place kept
    EXPECT_EQ(rock.name, L"Rock Antenne HD");
    const CRadioDef moved = Entry(k1975);
    EXPECT_EQ(moved.kind, CRadioDef::eKindOGG);
    CRadioDef siebziger;
    for (const CRadioDef& e : manager->GetEntries(GUID{}))
      if (e.name == L"Siebziger") siebziger = e;
    const std::vector<CRadioDef> inSiebziger = manager->GetEntries(siebziger.guid);
    ASSERT_EQ(inSiebziger.size(), 1u);
    EXPECT_EQ(inSiebziger[0].name, L"Radio 1975");
    EXPECT_EQ(CStationManager::GuidToText(inSiebziger[0].link), CStationManager::GuidToText(k1975));
    const CRadioDef neu = Entry(G(L"{30000000-0000-0000-0000-000000000001}"));
    EXPECT_EQ(neu.genre, L"Rock");
    EXPECT_EQ(neu.albumCoverUrl, L"http://c.example/a.jpg");
    EXPECT_EQ(neu.bitRate, 128);
  };
  check();
  int main = 0, sub = 0;
  manager->GetListVersion(main, sub);
  EXPECT_EQ(main, 3);
  EXPECT_EQ(sub, 1);
  // A second import adds nothing.
  ASSERT_TRUE(manager->ImportStationFile(WinFile("import.xml"), false));
  check();
  std::remove(HostFile("after.xml").c_str());
  ASSERT_TRUE(manager->SaveStationList(WinFile("after.xml"), false));
  EXPECT_EQ(XPath(HostFile("after.xml"), "count(//Station[not(@link)])"), "6");
  EXPECT_EQ(XPath(HostFile("after.xml"), "count(//Station[@link])"), "1");
  EXPECT_EQ(XPath(HostFile("after.xml"), "count(//Folder[@name='Siebziger'])"), "1");

  // Without directories every new station goes to the top level; a file
  // without stations is refused.
  const std::string flat = R"(<document><StationList><RadioDefFolder>
    <RadioDef UUID="50000000-0000-0000-0000-000000000001" Title="Flach" URL="http://f.example/"/>
  </RadioDefFolder></StationList></document>)";
  Write(HostFile("flat.xml"), flat);
  ASSERT_TRUE(manager->ImportStationFile(WinFile("flat.xml"), false));
  EXPECT_EQ(Names(manager->GetEntries(GUID{})).back(), L"Flach");
  Write(HostFile("nothing.xml"), "<document><StationList><RadioDefFolder/></StationList></document>");
  EXPECT_FALSE(manager->ImportStationFile(WinFile("nothing.xml"), false));
}

TEST_F(StationFoldersTest, TheMostPlayedStationsAreRankedByTheirPlays) {
  // Plays 5, 0, 9, 5 in list order.
  std::string counted = kList;
  const struct {
    const char* name;
    int plays;
  } plays[] = {{"Rock Antenne", 5}, {"Radio 1975", 0}, {"Klassik", 9}, {"Jazz", 5}};
  CRadioDefFolder* store = manager->GetStations();
  ASSERT_EQ(store->GetCount(), 4u);
  for (CRadioDef* s : store->GetChildren())
    for (const auto& p : plays)
      if (s->name == std::wstring(p.name, p.name + strlen(p.name))) s->stationUsage = p.plays;
  manager->UpdateMostVisited(nullptr);
  EXPECT_EQ(Names(manager->GetEntries(CStationManager::MostVisitedFolder())),
            (std::vector<std::wstring>{L"Klassik", L"Jazz", L"Rock Antenne"}));
  EXPECT_EQ(Names(manager->GetEntries(GUID{}))[1], L"Am h\u00e4ufigsten geh\u00f6rte Sender");
  // A station it holds already changes nothing.
  for (CRadioDef* s : store->GetChildren()) s->stationUsage = s->name == L"Radio 1975" ? 20 : 0;
  const CRadioDef klassik = Entry(kKlassik);
  manager->UpdateMostVisited(&klassik);
  EXPECT_EQ(manager->GetEntries(CStationManager::MostVisitedFolder()).size(), 3u);
  manager->UpdateMostVisited(nullptr);
  EXPECT_EQ(Names(manager->GetEntries(CStationManager::MostVisitedFolder())),
            (std::vector<std::wstring>{L"Radio 1975"}));
  EXPECT_TRUE(manager->ContainsStation(&klassik, manager->GetStations()));
  EXPECT_FALSE(manager->ContainsStation(&klassik, manager->GetMostVisited()));
  EXPECT_FALSE(manager->ContainsStation(nullptr, manager->GetStations()));
}

TEST_F(StationFoldersTest, ADownloadedStationListIsMergedIntoTheLists) {
  // A station the user changed (as a file brought it), favourites of
  // Klassik and Jazz, Jazz recently played.
  Write(HostFile("own.xml"), R"(<document><StationList><RadioDefFolder>
    <RadioDef UUID="60000000-0000-0000-0000-000000000001" Title="Eigen" URL="http://own.example/" UserModified="1"/>
  </RadioDefFolder></StationList></document>)");
  ASSERT_TRUE(manager->ImportStationFile(WinFile("own.xml"), false));
  for (const GUID& g : {kKlassik, kJazz}) {
    CRadioDef favourite = Entry(g);
    favourite.link = favourite.guid;
    favourite.guid = CStationManager::NewGuid();
    favourite.parent = CStationManager::FavouritesFolder();
    ASSERT_TRUE(manager->AddEntry(favourite));
  }
  ASSERT_TRUE(manager->AddLastVisited(Entry(kJazz)));
  const std::string update = R"(<?xml version="1.0" encoding="UTF-8"?>
<document versionMajor="2" versionMinor="7">
  <StationList><RadioDefFolder>
    <RadioDef UUID="20000000-0000-0000-0000-000000000001" Title="Rock Antenne neu" URL="http://rock.example/s2" PinFlag="5" UserModified="1"/>
    <RadioDef UUID="20000000-0000-0000-0000-000000000003" Title="Jazz neu" URL="http://j.example/" Genre="Jazz"/>
    <RadioDef UUID="60000000-0000-0000-0000-000000000001" Title="Eigen vom Dienst" URL="http://own.example/"/>
    <RadioDef UUID="70000000-0000-0000-0000-000000000001" Title="Neu" URL="http://neu.example/"/>
  </RadioDefFolder></StationList>
  <Directories><RadioDefFolder>
    <RadioDefFolder Title="Neues"><RadioDef UUID="80000000-0000-0000-0000-000000000001" LinkGuid="70000000-0000-0000-0000-000000000001"/></RadioDefFolder>
  </RadioDefFolder></Directories>
</document>)";
  {
    CSerializerDocument document;
    ASSERT_TRUE(document.LoadXml(std::wstring(update.begin(), update.end()).c_str()));
    ASSERT_TRUE(document.Save(WinFile("update.msf").c_str(), true));
  }
  Write(HostFile("plain-update.msf"), update);
  std::wstring result;
  EXPECT_FALSE(manager->UpdateStations(WinFile("plain-update.msf"), result));
  EXPECT_FALSE(manager->UpdateStations(WinFile("missing.msf"), result));
  EXPECT_EQ(Names(manager->GetEntries(GUID{})),
            (std::vector<std::wstring>{L"Favoriten", L"Zuletzt geh\u00f6rte Sender", L"Rock", L"Klassik", L"Jazz",
                                       L"Eigen"}));

  ASSERT_TRUE(manager->UpdateStations(WinFile("update.msf"), result));
  EXPECT_EQ(result, L"Liste aufger\u00e4umt\nStationen aktualisiert/hinzugef\u00fcgt");
  // Radio 1975 and Klassik are gone with Klassik's favourite; the user's
  // station keeps its values; the new one is where the directories put it.
  EXPECT_EQ(Names(manager->GetEntries(GUID{})),
            (std::vector<std::wstring>{L"Favoriten", L"Zuletzt geh\u00f6rte Sender", L"Rock", L"Neues", L"Jazz neu",
                                       L"Eigen"}));
  EXPECT_EQ(Names(manager->GetEntries(G(L"{10000000-0000-0000-0000-000000000001}"))),
            (std::vector<std::wstring>{L"Rock Antenne neu"}));
  EXPECT_FALSE(manager->FindEntry(k1975, nullptr));
  EXPECT_FALSE(manager->FindEntry(kKlassik, nullptr));
  EXPECT_EQ(Names(manager->GetEntries(CStationManager::FavouritesFolder())), (std::vector<std::wstring>{L"Jazz neu"}));
  EXPECT_EQ(Recent(), (std::vector<std::wstring>{L"Jazz neu"}));
  const CRadioDef rock = Entry(kRock);
  EXPECT_EQ(rock.address, "http://rock.example/s2");
  EXPECT_EQ(rock.pinFlag, 0);          // the local value stays
  EXPECT_FALSE(rock.userModified);     // the service's list is never the user's
  EXPECT_FALSE(rock.isNewStation);
  EXPECT_EQ(Entry(kJazz).genre, L"Jazz");
  EXPECT_EQ(Entry(G(L"{60000000-0000-0000-0000-000000000001}")).name, L"Eigen");
  const CRadioDef neu = Entry(G(L"{70000000-0000-0000-0000-000000000001}"));
  EXPECT_TRUE(neu.isNewStation);
  int main = 0, sub = 0;
  manager->GetListVersion(main, sub);
  EXPECT_EQ(sub, 7);

  // A list without stations changes nothing.
  {
    CSerializerDocument document;
    ASSERT_TRUE(document.LoadXml(L"<document><StationList><RadioDefFolder/></StationList></document>"));
    ASSERT_TRUE(document.Save(WinFile("empty-update.msf").c_str(), true));
  }
  ASSERT_TRUE(manager->UpdateStations(WinFile("empty-update.msf"), result));
  EXPECT_EQ(result, L"Keine neuen Senderinformationen vorhanden.");
  EXPECT_EQ(Names(manager->GetEntries(GUID{})).size(), 6u);
}

TEST_F(StationFoldersTest, PlayedStationsCountAndTheCountsGoThroughTheListFile) {
  EXPECT_TRUE(manager->GetEntries(CStationManager::MostVisitedFolder()).empty());
  for (const GUID& g : {kJazz, kRock, kJazz}) {
    const CRadioDef station = Entry(g);
    ASSERT_TRUE(manager->CountStationPlayed(station));
    ASSERT_TRUE(manager->AddLastVisited(station));
  }
  CRadioDef stranger;
  stranger.guid = CStationManager::NewGuid();
  EXPECT_FALSE(manager->CountStationPlayed(stranger));
  EXPECT_EQ(Names(manager->GetEntries(CStationManager::MostVisitedFolder())),
            (std::vector<std::wstring>{L"Jazz", L"Rock Antenne"}));
  EXPECT_EQ(Names(manager->GetEntries(GUID{})),
            (std::vector<std::wstring>{L"Favoriten", L"Zuletzt geh\u00f6rte Sender",
                                       L"Am h\u00e4ufigsten geh\u00f6rte Sender", L"Rock", L"Klassik", L"Jazz"}));
  const CRadioDef jazz = Entry(kJazz);
  EXPECT_EQ(jazz.stationUsage, 2);
  EXPECT_EQ(jazz.usageCounter, 2);
  EXPECT_EQ(jazz.successRevc, 2);
  EXPECT_EQ(jazz.reliability, 100);
  std::remove(HostFile("counted.xml").c_str());
  ASSERT_TRUE(manager->SaveStationList(WinFile("counted.xml"), false));
  const std::string file = HostFile("counted.xml");
  EXPECT_EQ(XPath(file, "string(//Station[@name='Jazz']/@StationUsage)"), "2");
  EXPECT_EQ(XPath(file, "string(//Station[@name='Rock Antenne']/@UsageCounter)"), "1");
  EXPECT_EQ(XPath(file, "count(//Station[@name='Klassik']/@StationUsage)"), "0");  // never played
  // Read again, the most played stations follow the counts.
  CStationManager::DestroyInstance();
  manager = CStationManager::GetInstance();
  ASSERT_TRUE(manager->LoadStationList(WinFile("counted.xml"), false));
  EXPECT_EQ(Entry(kJazz).stationUsage, 2);
  manager->UpdateMostVisited(nullptr);
  EXPECT_EQ(Names(manager->GetEntries(CStationManager::MostVisitedFolder())),
            (std::vector<std::wstring>{L"Jazz", L"Rock Antenne"}));
}

namespace {
// Records the update's listener calls in order.
class UpdateEvents : public IStationManager {
 public:
  void OnUpdateBegin() override { events.push_back(L"begin"); }
  void OnUpdateEnd() override { events.push_back(L"end"); }
  void OnUpdateStatus(const wchar_t* text, int percent) override {
    events.push_back(std::to_wstring(percent) + L" " + text);
  }
  std::vector<std::wstring> events;
};
}  // namespace

TEST_F(StationFoldersTest, EveryStationUpdateIsBracketedByBeginAndEnd) {
  UpdateEvents listener;
  manager->AddListener(&listener);
  std::wstring result;
  // A file that is not there: begin, the first status, end.
  EXPECT_FALSE(manager->UpdateStations(WinFile("no-such-update.msf"), result));
  EXPECT_EQ(listener.events, (std::vector<std::wstring>{
                                 L"begin", L"0 Dokument f\u00fcr Radiostationen wird geladen...", L"end"}));

  // A damaged download text ends the update too.
  listener.events.clear();
  EXPECT_FALSE(manager->UpdateStationsFromXml("<document><StationList>", result));
  EXPECT_EQ(listener.events, (std::vector<std::wstring>{L"begin", L"end"}));

  // A whole list: begin first, end last, after the final status.
  listener.events.clear();
  {
    CSerializerDocument document;
    ASSERT_TRUE(document.LoadXml(
        L"<document versionMajor=\"2\" versionMinor=\"9\"><StationList><RadioDefFolder>"
        L"<RadioDef UUID=\"20000000-0000-0000-0000-000000000003\" Title=\"Jazz\" URL=\"http://j.example/\"/>"
        L"</RadioDefFolder></StationList><Directories><RadioDefFolder/></Directories></document>"));
    ASSERT_TRUE(document.Save(WinFile("bracket-update.msf").c_str(), true));
  }
  ASSERT_TRUE(manager->UpdateStations(WinFile("bracket-update.msf"), result));
  ASSERT_GE(listener.events.size(), 3u);
  EXPECT_EQ(listener.events.front(), L"begin");
  EXPECT_EQ(listener.events.back(), L"end");
  EXPECT_EQ(listener.events[listener.events.size() - 2],
            L"100 Liste aufger\u00e4umt\nStationen aktualisiert/hinzugef\u00fcgt");
  EXPECT_EQ(std::count(listener.events.begin(), listener.events.end(), L"begin"), 1);
  EXPECT_EQ(std::count(listener.events.begin(), listener.events.end(), L"end"), 1);
  manager->RemoveListener(&listener);
}

TEST_F(StationFoldersTest, AStationFileIsReadAndWrittenWithTheCipherTheCallerChooses) {
  // Enciphered under a name that is no station file's, plain under one.
  ASSERT_TRUE(manager->SaveStationFile(WinFile("secret.xml"), true, false));
  ASSERT_TRUE(manager->SaveStationFile(WinFile("open.msf"), false, false));
  EXPECT_NE(Read(HostFile("open.msf")).find("<document"), std::string::npos);
  EXPECT_NE(Read(HostFile("open.msf")).find("Rock Antenne"), std::string::npos);
  EXPECT_EQ(Read(HostFile("secret.xml")).find("Rock Antenne"), std::string::npos);
  // The other cipher does not read them, and leaves the lists and the last
  // station file as they were.
  const std::wstring before = manager->GetLastStationFile();
  EXPECT_FALSE(manager->LoadStationFile(WinFile("secret.xml"), false, false));
  EXPECT_FALSE(manager->LoadStationFile(WinFile("open.msf"), true, false));
  EXPECT_EQ(manager->GetLastStationFile(), before);
  Load(R"(<document><Station guid="{20000000-0000-0000-0000-000000000009}" name="Anders" address="http://a.example/" kind="1"/></document>)");
  ASSERT_TRUE(manager->LoadStationFile(WinFile("secret.xml"), true, false));
  EXPECT_EQ(manager->GetLastStationFile(), WinFile("secret.xml"));
  EXPECT_EQ(Entry(kRock).name, L"Rock Antenne");
  EXPECT_FALSE(manager->FindEntry(G(L"{20000000-0000-0000-0000-000000000009}"), nullptr));
  ASSERT_TRUE(manager->LoadStationFile(WinFile("open.msf"), false, false));
  EXPECT_EQ(manager->GetLastStationFile(), WinFile("open.msf"));
  EXPECT_EQ(Entry(kJazz).name, L"Jazz");
}

namespace {
// The user's configuration files are the test's "user-" files.
class FolderConfiguration : public OvConfigurationManager {
 public:
  OvOSAL::OvPath GetUserFilePath(const wchar_t* name, int preparation) override {
    (void)preparation;
    return OvOSAL::OvPath(WinFile("user-" + sonvera::win32::WideToUtf8(name)).c_str());
  }
};
class FolderConfigurationFactory : public OvConfigurationManagerFactory {
 public:
  OvConfigurationManager* GetConfigurationManager() override {
    static FolderConfiguration* configuration = new FolderConfiguration;
    return configuration;
  }
};
}  // namespace

TEST_F(StationFoldersTest, AFolderFileOfTheUsersFolderComesBackIntoItsFolder) {
  static FolderConfigurationFactory factory;
  OvConfigurationManager::SetFactory(&factory);
  for (const char* name : {"user-Recent.msf", "user-LVS.msf", "user-Favorites.msf", "user-WebRadioOptions.xml"})
    std::remove(HostFile(name).c_str());
  for (const GUID& g : {kRock, kJazz}) ASSERT_TRUE(manager->AddLastVisited(Entry(g)));
  CLimitedStationsFolder* recent = manager->GetLastVisited();
  const std::wstring title = recent->name;
  const int pin = recent->pinFlag;
  ASSERT_TRUE(manager->SaveFolderFile(*recent, L"Recent.msf"));
  const std::string bytes = Read(HostFile("user-Recent.msf"));
  ASSERT_GT(bytes.size(), 50u);
  EXPECT_EQ(bytes.find("RadioDef"), std::string::npos) << "the folder file is enciphered";

  // Back into the folder, its identity kept; links to stations the store
  // lost are dropped.
  std::string without = kList;
  const std::string rock =
      "    <Station guid=\"{20000000-0000-0000-0000-000000000001}\" name=\"Rock Antenne\" "
      "address=\"http://rock.example/s\" kind=\"1\"/>\n";
  ASSERT_NE(without.find(rock), std::string::npos);
  Restart();
  ASSERT_TRUE(Recent().empty());
  ASSERT_TRUE(manager->LoadFolderFile(*manager->GetLastVisited(), L"Recent.msf"));
  EXPECT_EQ(Recent(), (std::vector<std::wstring>{L"Rock Antenne", L"Jazz"}));
  EXPECT_EQ(manager->GetLastVisited()->name, title);
  EXPECT_EQ(manager->GetLastVisited()->pinFlag, pin);
  without.erase(without.find(rock), rock.size());
  Restart();
  Load(without);
  ASSERT_TRUE(manager->LoadFolderFile(*manager->GetLastVisited(), L"Recent.msf"));
  EXPECT_EQ(Recent(), (std::vector<std::wstring>{L"Jazz"}));

  // A missing or damaged file, or a name that is no bare file name, leaves
  // the folder empty.
  Write(HostFile("user-Damaged.msf"), bytes.substr(0, bytes.size() / 2));
  for (const wchar_t* name : {L"Missing.msf", L"Damaged.msf", L"../Recent.msf", L"sub/Recent.msf", L""}) {
    ASSERT_TRUE(manager->AddLastVisited(Entry(kKlassik)));
    ASSERT_FALSE(Recent().empty());
    EXPECT_FALSE(manager->LoadFolderFile(*manager->GetLastVisited(), name)) << name;
    EXPECT_TRUE(Recent().empty()) << name;
  }
  EXPECT_FALSE(manager->SaveFolderFile(*manager->GetLastVisited(), L"../Escaped.msf"));
  EXPECT_FALSE(manager->SaveFolderFile(*manager->GetLastVisited(), L"..\\Escaped.msf"));
  OvConfigurationManager::SetFactory(nullptr);
}

namespace {
std::vector<std::pair<std::wstring, UINT>> g_loadMessages;
int RecordLoadMessage(const wchar_t* text, UINT flags) {
  g_loadMessages.emplace_back(text != nullptr ? text : L"", flags);
  return IDOK;
}
}  // namespace

// The first reading of everything: a list that is there but cannot be read
// is told once as a warning, leaves version 2.0 and empty lists, and the
// exit then overwrites neither it nor the folder files; a missing list is
// the empty start without a word; a good one brings the recently played
// stations back from their file.
TEST_F(StationFoldersTest, TheFirstReadingTellsAListThatCannotBeReadAndKeepsItsFiles) {
  static FolderConfigurationFactory factory;
  OvConfigurationManager::SetFactory(&factory);
  SetWebradioMessageHandler(&RecordLoadMessage);
  for (const char* name : {"user-LVS.msf", "user-Favorites.msf", "user-WebRadioOptions.xml"})
    std::remove(HostFile(name).c_str());
  ASSERT_TRUE(manager->AddLastVisited(Entry(kJazz)));
  ASSERT_TRUE(manager->SaveFolderFile(*manager->GetLastVisited(), L"LVS.msf"));
  const std::string played = Read(HostFile("user-LVS.msf"));
  ASSERT_GT(played.size(), 50u);
  Write(HostFile("start.xml"), kList);
  Write(HostFile("broken.xml"), "<document><Folder guid=\"{10000000-0000-0000-0000-000000000001}\"");
  const struct {
    const char* file;
    bool read;
    size_t messages;
    int major;  // checked for the list that cannot be read
    std::vector<std::wstring> recent;
  } cases[] = {
      {"broken.xml", false, 1, 2, {}},
      {"start.xml", true, 0, 0, {L"Jazz"}},
      {"absent.xml", true, 0, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    g_loadMessages.clear();
    CStationManager::DestroyInstance();
    manager = CStationManager::GetInstance();
    EXPECT_EQ(manager->LoadAll(WinFile(c.file)), c.read);
    ASSERT_EQ(g_loadMessages.size(), c.messages);
    if (c.messages > 0) {
      EXPECT_EQ(g_loadMessages[0].first, CStationManager::kStationListBroken);
      EXPECT_NE(g_loadMessages[0].second & MB_ICONWARNING, 0u);
    }
    int major = -1, minor = -1;
    manager->GetListVersion(major, minor);
    if (!c.read) {
      EXPECT_EQ(major, c.major);
      EXPECT_EQ(minor, 0);
      EXPECT_EQ(manager->GetEntries(CStationManager::FavouritesFolder()).size(), 0u);
    }
    EXPECT_EQ(Recent(), c.recent);
    EXPECT_EQ(manager->GetListFilePath(), WinFile(c.file));
    // The exit's saving.
    manager->SaveAll();
    if (!c.read) {
      EXPECT_EQ(Read(HostFile(c.file)), "<document><Folder guid=\"{10000000-0000-0000-0000-000000000001}\"")
          << "the list that could not be read is kept";
      EXPECT_EQ(Read(HostFile("user-LVS.msf")), played) << "the recently played file is kept";
    }
  }
  SetWebradioMessageHandler(nullptr);
  CStationManager::DestroyInstance();
  manager = CStationManager::GetInstance();
  OvConfigurationManager::SetFactory(nullptr);
}
