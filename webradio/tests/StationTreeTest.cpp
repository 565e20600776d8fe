// The station lists held as one model (the store and its directory tree):
// each change of the lists is judged through what every caller reads (the
// folders' entries, the favourites, the recently played) and through the
// saved list file (xmllint), and the file read back by a new manager.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "webradio/StationManager.h"
#include "webradio/stations/RadioDefFolder.h"

namespace {

const char* const kList = R"(<?xml version="1.0" encoding="UTF-8"?>
<document versionMajor="2" versionMinor="5">
  <Folder guid="{10000000-0000-0000-0000-000000000001}" name="Rock">
    <Station guid="{20000000-0000-0000-0000-000000000001}" name="Rock Antenne" address="http://rock.example/s" kind="1"/>
    <Folder guid="{10000000-0000-0000-0000-000000000002}" name="Alt">
      <Station guid="{20000000-0000-0000-0000-000000000004}" name="Radio 1975" address="http://r.example/75" kind="1"/>
    </Folder>
  </Folder>
  <Station guid="{20000000-0000-0000-0000-000000000002}" name="Klassik" address="http://k.example/ogg" kind="2"/>
  <Station guid="{20000000-0000-0000-0000-000000000003}" name="Jazz" address="http://j.example/" kind="1"/>
</document>
)";

std::string HostFile(const std::string& name) {
  const std::string folder = sonvera::testing::TestRoot() + "/stationtree";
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
const GUID kRockFolder = G(L"{10000000-0000-0000-0000-000000000001}");
const GUID kAltFolder = G(L"{10000000-0000-0000-0000-000000000002}");
const GUID kRock = G(L"{20000000-0000-0000-0000-000000000001}");
const GUID k1975 = G(L"{20000000-0000-0000-0000-000000000004}");
const GUID kKlassik = G(L"{20000000-0000-0000-0000-000000000002}");
const GUID kJazz = G(L"{20000000-0000-0000-0000-000000000003}");
const GUID kNew = G(L"{20000000-0000-0000-0000-000000000009}");

// "name address" of each entry.
std::vector<std::string> Rows(const std::vector<CRadioDef>& entries) {
  std::vector<std::string> rows;
  for (const CRadioDef& e : entries) {
    std::string name;
    for (wchar_t c : e.name) name += static_cast<char>(c < 128 ? c : '?');
    rows.push_back(e.kind == CRadioDef::eKindFolder ? "[" + name + "]" : name + " " + e.address);
  }
  return rows;
}

std::string XPath(const std::string& host, const std::string& expression) {
  const auto run = sonvera::testing::RunTool({"xmllint", "--nonet", "--xpath", expression, host});
  return run.out.substr(0, run.out.find_last_not_of('\n') + 1);
}

CRadioDef Entry(CStationManager* manager, const GUID& guid) {
  CRadioDef entry;
  EXPECT_TRUE(manager->FindEntry(guid, &entry)) << CStationManager::GuidToText(guid).size();
  return entry;
}

CRadioDef NewStation() {
  CRadioDef station;
  station.guid = kNew;
  station.name = L"Neu";
  station.address = "http://neu.example/";
  station.kind = CRadioDef::eKindMP3;
  return station;
}

const char* const kUpdate = R"(<?xml version="1.0" encoding="UTF-8"?>
<document versionMajor="2" versionMinor="6">
  <StationList><RadioDefFolder>
    <RadioDef UUID="20000000-0000-0000-0000-000000000001" Title="Rock Antenne" URL="http://rock.example/s"/>
    <RadioDef UUID="20000000-0000-0000-0000-000000000004" Title="Radio 1975" URL="http://r.example/75"/>
    <RadioDef UUID="20000000-0000-0000-0000-000000000002" Title="Klassik" URL="http://k.example/ogg"/>
    <RadioDef UUID="20000000-0000-0000-0000-000000000003" Title="Jazz Welle" URL="http://j.example/neu"/>
  </RadioDefFolder></StationList>
  <Directories><RadioDefFolder/></Directories>
</document>)";

}  // namespace

// Each case changes the lists of a manager that holds a favourite of Jazz
// and has played Jazz and Radio 1975; then every view and the saved file
// must tell the same lists.
TEST(StationTreeTest, EachChangeOfTheListsShowsAlikeInEveryViewAndInTheSavedFile) {
  const std::string favouriteOfJazz =
      "//Folder[@name='Favoriten']/Station[@link='{20000000-0000-0000-0000-000000000003}']";
  const struct Case {
    const char* what;
    std::function<bool(CStationManager*)> change;
    std::vector<std::string> root, rock, favourites, recent;
    std::vector<std::pair<std::string, std::string>> file;  // XPath, its text
  } cases[] = {
      {"nothing",
       [](CStationManager*) { return true; },
       {"[Favoriten]", "[Zuletzt geh?rte Sender]", "[Am h?ufigsten geh?rte Sender]", "[Rock]",
        "Klassik http://k.example/ogg", "Jazz http://j.example/"},
       {"[Alt]", "Rock Antenne http://rock.example/s"},
       {"Jazz http://j.example/"},
       {"Jazz http://j.example/", "Radio 1975 http://r.example/75"},
       {{"count(//Station)", "5"}, {"string(" + favouriteOfJazz + "/@name)", "Jazz"}}},
      {"a station added into a folder",
       [](CStationManager* m) {
         CRadioDef station = NewStation();
         station.parent = kRockFolder;
         return m->AddEntry(station);
       },
       {"[Favoriten]", "[Zuletzt geh?rte Sender]", "[Am h?ufigsten geh?rte Sender]", "[Rock]",
        "Klassik http://k.example/ogg", "Jazz http://j.example/"},
       {"[Alt]", "Rock Antenne http://rock.example/s", "Neu http://neu.example/"},
       {"Jazz http://j.example/"},
       {"Jazz http://j.example/", "Radio 1975 http://r.example/75"},
       {{"string(//Folder[@name='Rock']/Station[2]/@address)", "http://neu.example/"}}},
      {"a played station with a favourite moved into a folder",
       [](CStationManager* m) { return m->MoveEntry(kJazz, kAltFolder); },
       {"[Favoriten]", "[Zuletzt geh?rte Sender]", "[Am h?ufigsten geh?rte Sender]", "[Rock]",
        "Klassik http://k.example/ogg"},
       {"[Alt]", "Rock Antenne http://rock.example/s"},
       {"Jazz http://j.example/"},
       {"Jazz http://j.example/", "Radio 1975 http://r.example/75"},
       {{"string(//Folder[@name='Alt']/Station[2]/@guid)", "{20000000-0000-0000-0000-000000000003}"},
        {"count(/document/Station[@name='Jazz'])", "0"}}},
      {"a folder moved into its own sub-folder is refused",
       [](CStationManager* m) { return !m->MoveEntry(kRockFolder, kAltFolder) && !m->MoveEntry(kAltFolder, kAltFolder); },
       {"[Favoriten]", "[Zuletzt geh?rte Sender]", "[Am h?ufigsten geh?rte Sender]", "[Rock]",
        "Klassik http://k.example/ogg", "Jazz http://j.example/"},
       {"[Alt]", "Rock Antenne http://rock.example/s"},
       {"Jazz http://j.example/"},
       {"Jazz http://j.example/", "Radio 1975 http://r.example/75"},
       {{"count(//Folder[@name='Rock']/Folder[@name='Alt'])", "1"}}},
      {"a station edited through its favourite",
       [](CStationManager* m) {
         std::vector<CRadioDef> favourites = m->GetEntries(CStationManager::FavouritesFolder());
         if (favourites.size() != 1) return false;
         favourites[0].name = L"Jazz Welle";
         favourites[0].address = "http://j.example/neu";
         return m->ReplaceEntry(favourites[0]);
       },
       {"[Favoriten]", "[Zuletzt geh?rte Sender]", "[Am h?ufigsten geh?rte Sender]", "[Rock]",
        "Klassik http://k.example/ogg", "Jazz Welle http://j.example/neu"},
       {"[Alt]", "Rock Antenne http://rock.example/s"},
       {"Jazz Welle http://j.example/neu"},
       {"Jazz Welle http://j.example/neu", "Radio 1975 http://r.example/75"},
       {{"string(/document/Station[@guid='{20000000-0000-0000-0000-000000000003}']/@name)", "Jazz Welle"},
        {"string(" + favouriteOfJazz + "/@address)", "http://j.example/neu"}}},
      {"a folder renamed keeps its contents",
       [](CStationManager* m) {
         CRadioDef folder = Entry(m, kAltFolder);
         folder.name = L"Oldies";
         return m->ReplaceEntry(folder);
       },
       {"[Favoriten]", "[Zuletzt geh?rte Sender]", "[Am h?ufigsten geh?rte Sender]", "[Rock]",
        "Klassik http://k.example/ogg", "Jazz http://j.example/"},
       {"[Oldies]", "Rock Antenne http://rock.example/s"},
       {"Jazz http://j.example/"},
       {"Jazz http://j.example/", "Radio 1975 http://r.example/75"},
       {{"string(//Folder[@name='Oldies']/Station/@name)", "Radio 1975"}}},
      {"a played station with a favourite deleted",
       [](CStationManager* m) { return m->DeleteEntries({kJazz}) == 1; },
       {"[Favoriten]", "[Zuletzt geh?rte Sender]", "[Am h?ufigsten geh?rte Sender]", "[Rock]",
        "Klassik http://k.example/ogg"},
       {"[Alt]", "Rock Antenne http://rock.example/s"},
       {"Jazz http://j.example/"},
       {"Radio 1975 http://r.example/75"},
       {{"count(//Station[@guid='{20000000-0000-0000-0000-000000000003}'])", "0"},
        {"count(" + favouriteOfJazz + ")", "1"}}},
      {"a deleted station put back binds its favourite again",
       [](CStationManager* m) {
         CRadioDef jazz = Entry(m, kJazz);
         if (m->DeleteEntries({kJazz}) != 1 || !m->AddEntry(jazz)) return false;
         jazz.address = "http://j.example/neu";
         return m->ReplaceEntry(jazz);
       },
       {"[Favoriten]", "[Zuletzt geh?rte Sender]", "[Am h?ufigsten geh?rte Sender]", "[Rock]",
        "Klassik http://k.example/ogg", "Jazz http://j.example/neu"},
       {"[Alt]", "Rock Antenne http://rock.example/s"},
       {"Jazz http://j.example/neu"},
       {"Radio 1975 http://r.example/75"},
       {{"string(" + favouriteOfJazz + "/@address)", "http://j.example/neu"}}},
      {"a folder deleted with its sub-folder and stations",
       [](CStationManager* m) { return m->DeleteEntries({kRockFolder}) == 4; },
       {"[Favoriten]", "[Zuletzt geh?rte Sender]", "[Am h?ufigsten geh?rte Sender]", "Klassik http://k.example/ogg",
        "Jazz http://j.example/"},
       {},
       {"Jazz http://j.example/"},
       {"Jazz http://j.example/"},
       {{"count(//Folder[@name='Rock'])", "0"}, {"count(//Station)", "3"}}},
      {"a downloaded list merged in",
       [](CStationManager* m) {
         std::wstring result;
         return m->UpdateStationsFromXml(kUpdate, result);
       },
       {"[Favoriten]", "[Zuletzt geh?rte Sender]", "[Am h?ufigsten geh?rte Sender]", "[Rock]",
        "Klassik http://k.example/ogg", "Jazz Welle http://j.example/neu"},
       {"[Alt]", "Rock Antenne http://rock.example/s"},
       {"Jazz Welle http://j.example/neu"},
       {"Jazz Welle http://j.example/neu", "Radio 1975 http://r.example/75"},
       {{"string(" + favouriteOfJazz + "/@name)", "Jazz Welle"}, {"count(//Station)", "5"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CStationManager::DestroyInstance();
    CStationManager* manager = CStationManager::GetInstance();
    Write(HostFile("list.xml"), kList);
    ASSERT_TRUE(manager->LoadStationList(WinFile("list.xml"), false));
    CRadioDef favourite = Entry(manager, kJazz);
    favourite.link = favourite.guid;
    favourite.guid = CStationManager::NewGuid();
    favourite.parent = CStationManager::FavouritesFolder();
    ASSERT_TRUE(manager->AddEntry(favourite));
    ASSERT_TRUE(manager->AddLastVisited(Entry(manager, kJazz)));
    ASSERT_TRUE(manager->AddLastVisited(Entry(manager, k1975)));
    ASSERT_TRUE(manager->CountStationPlayed(Entry(manager, kJazz)));
    ASSERT_TRUE(manager->CountStationPlayed(Entry(manager, k1975)));
    manager->UpdateMostVisited(nullptr);

    ASSERT_TRUE(c.change(manager));
    EXPECT_EQ(Rows(manager->GetEntries(GUID{})), c.root);
    EXPECT_EQ(Rows(manager->GetEntries(kRockFolder)), c.rock);
    EXPECT_EQ(Rows(manager->GetEntries(CStationManager::FavouritesFolder())), c.favourites);
    EXPECT_EQ(Rows(manager->GetEntries(CStationManager::LastVisitedFolder())), c.recent);
    // The store holds exactly the stations the lists show as themselves.
    size_t stations = 0;
    for (CRadioDef* s : manager->GetStations()->GetChildren()) {
      CRadioDef shown;
      ASSERT_TRUE(manager->FindEntry(s->guid, &shown)) << "a stored station no folder shows";
      EXPECT_TRUE(CStationManager::IsNullGuid(shown.link));
      EXPECT_EQ(shown.address, s->address);
      ++stations;
    }
    // The favourites folder of the tree holds the rows GetEntries gives.
    ASSERT_NE(manager->GetFavorites(), nullptr);
    EXPECT_EQ(manager->GetFavorites()->GetCount(), c.favourites.size());
    EXPECT_EQ(manager->GetFavorites()->GetParent(), manager->GetDirectories());
    ASSERT_TRUE(manager->SaveStationList(WinFile("saved.xml"), false));
    EXPECT_EQ(XPath(HostFile("saved.xml"), "count(//Station[not(@link)])"), std::to_string(stations));
    for (const auto& [expression, text] : c.file) EXPECT_EQ(XPath(HostFile("saved.xml"), expression), text) << expression;
    // The file read back gives the same lists.
    CStationManager again;
    ASSERT_TRUE(again.LoadStationList(WinFile("saved.xml"), false));
    EXPECT_EQ(Rows(again.GetEntries(kRockFolder)), c.rock);
    EXPECT_EQ(Rows(again.GetEntries(CStationManager::FavouritesFolder())), c.favourites);
    EXPECT_EQ(again.GetXml(), manager->GetXml());
  }
  CStationManager::DestroyInstance();
}

// The station dialog's store: one entry replaced, its place, identity and
// counters kept; an unknown entry is refused and changes nothing.
TEST(StationTreeTest, ReplacingAnEntryKeepsItsPlaceAndWhatTheDialogDoesNotShow) {
  CStationManager manager;
  Write(HostFile("list2.xml"), kList);
  ASSERT_TRUE(manager.LoadStationList(WinFile("list2.xml"), false));
  ASSERT_TRUE(manager.CountStationPlayed(Entry(&manager, kKlassik)));
  const std::string before = manager.GetXml();
  CRadioDef unknown = NewStation();
  EXPECT_FALSE(manager.ReplaceEntry(unknown));
  EXPECT_EQ(manager.GetXml(), before);
  CRadioDef klassik = Entry(&manager, kKlassik);
  klassik.name = L"Klassik Radio";
  klassik.bitRate = 192;
  klassik.parent = kRockFolder;  // a place is not the dialog's to change
  ASSERT_TRUE(manager.ReplaceEntry(klassik));
  const CRadioDef after = Entry(&manager, kKlassik);
  EXPECT_EQ(after.name, L"Klassik Radio");
  EXPECT_EQ(after.bitRate, 192);
  EXPECT_TRUE(CStationManager::IsNullGuid(after.parent));
  EXPECT_EQ(after.usageCounter, 1);
  EXPECT_EQ(Rows(manager.GetEntries(GUID{}))[2], "Klassik Radio http://k.example/ogg");
}
