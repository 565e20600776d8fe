// The station search over the station manager's lists: a file of generated
// folders and stations searched by title, address, website, format, bit
// rate, genre and title information, with words, wildcards, case and
// umlauts, each giving exactly the expected entries in the lists' order.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/testing/TestEnv.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "webradio/StationManager.h"
#include "webradio/ui/WebRadioSearchDialog.h"

namespace {

std::string Guid(int kind, int number) {
  char text[64];
  std::snprintf(text, sizeof text, "{%d0000000-0000-0000-0000-%012d}", kind, number);
  return text;
}

std::string Station(int number, const std::string& name, const std::string& address, int kind,
                    const std::string& web = "") {
  std::string xml = "<Station guid=\"" + Guid(2, number) + "\" name=\"" + name + "\" address=\"" + address +
                    "\" kind=\"" + std::to_string(kind) + "\"";
  if (!web.empty()) xml += " web=\"" + web + "\"";
  return xml + "/>\n";
}

// Folders "Österreich" (with "Pop" inside) and "Generiert" with forty
// numbered stations, and a few stations at the root.
std::string GeneratedList() {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<document versionMajor=\"1\" versionMinor=\"0\">\n";
  xml += "<Folder guid=\"" + Guid(1, 1) + "\" name=\"Österreich\">\n";
  xml += "<Folder guid=\"" + Guid(1, 2) + "\" name=\"Pop\">\n";
  xml += Station(1, "Ö3 HITRADIO", "http://oe3.example/live", 1, "https://oe3.example");
  xml += "</Folder>\n";
  xml += Station(2, "Radio Ökoton", "http://oeko.example/ogg", 2);
  xml += Station(3, "SWR Jazz Welle", "http://swr.example/jazz", 1, "https://swr.example/jazz");
  xml += "</Folder>\n";
  xml += "<Folder guid=\"" + Guid(1, 3) + "\" name=\"Generiert\">\n";
  for (int n = 1; n <= 40; ++n) {
    char name[32], address[64];
    std::snprintf(name, sizeof name, "Station %03d", n);
    std::snprintf(address, sizeof address, "http://gen.example/%03d", n);
    xml += Station(100 + n, name, address, n % 3 == 0 ? 2 : 1);
  }
  xml += "</Folder>\n";
  xml += Station(4, "Jazz &amp; Blues", "http://jb.example/s", 1, "http://jb.example");
  xml += Station(5, "WM Talk", "http://wm.example/asf", 0);
  xml += Station(6, "Welle SWR", "http://w.example/s", 1);
  return xml + "</document>\n";
}

std::vector<std::wstring> Names(const std::vector<CRadioDef>& entries) {
  std::vector<std::wstring> names;
  for (const CRadioDef& entry : entries) names.push_back(entry.name);
  return names;
}

std::vector<std::wstring> Numbered(int from, int to, int step = 1) {
  std::vector<std::wstring> names;
  for (int n = from; n <= to; n += step) {
    wchar_t name[32];
    std::swprintf(name, 32, L"Station %03d", n);
    names.push_back(name);
  }
  return names;
}

class StationSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CStationManager::DestroyInstance();
    manager = CStationManager::GetInstance();
    const std::string folder = sonvera::testing::TestRoot() + "/search";
    ::mkdir(folder.c_str(), 0700);
    const std::string file = folder + "/generated.xml";
    std::ofstream(file, std::ios::binary) << GeneratedList();
    ASSERT_TRUE(manager->LoadStationList(sonvera::win32::HostToMappedPath(file)));
  }
  void TearDown() override { CStationManager::DestroyInstance(); }
  std::vector<std::wstring> Search(CWebRadioSearchPattern pattern) {
    NormaliseStationSearchPattern(pattern);
    return Names(SearchStationLists(*manager, pattern));
  }
  CStationManager* manager = nullptr;
};

TEST_F(StationSearchTest, TheFieldsFindExactlyTheirStations) {
  struct Case {
    const char* what;
    CWebRadioSearchPattern pattern;
    std::vector<std::wstring> expected;
  };
  auto title = [](const wchar_t* text) {
    CWebRadioSearchPattern p;
    p.title = text;
    return p;
  };
  CWebRadioSearchPattern oggBlanks = title(L"   ");
  oggBlanks.format = CRadioDef::eKindOGG;
  CWebRadioSearchPattern wm;
  wm.format = CRadioDef::eKindWM;
  CWebRadioSearchPattern folders;
  folders.format = CRadioDef::eKindFolder;
  CWebRadioSearchPattern address;
  address.address = L"HTTP://gen.example/00?";
  CWebRadioSearchPattern addressPart;
  addressPart.address = L"gen.example/001";
  CWebRadioSearchPattern website;
  website.website = L"SWR.example";
  CWebRadioSearchPattern genre;
  genre.genre = L"jazz";
  CWebRadioSearchPattern titleInfo;
  titleInfo.hasIdTags = true;
  CWebRadioSearchPattern numberedOgg = title(L"station 0?0");
  numberedOgg.format = CRadioDef::eKindOGG;

  std::vector<std::wstring> ogg = {L"Radio Ökoton"};
  for (const std::wstring& name : Numbered(3, 39, 3)) ogg.push_back(name);

  const std::vector<Case> cases = {
      {"a word anywhere, case aside", title(L"jazz"), {L"SWR Jazz Welle", L"Jazz & Blues"}},
      {"an upper-case umlaut from a lower-case one", title(L"ö3"), {L"Ö3 HITRADIO"}},
      {"three letters in the middle of a word", title(L"KOT"), {L"Radio Ökoton"}},
      {"umlaut folder names", title(L"österreich"), {L"Österreich"}},
      {"words in their order", title(L"swr welle"), {L"SWR Jazz Welle"}},
      {"words the other way round", title(L"welle swr"), {L"Welle SWR"}},
      {"outer stars and blanks dropped", title(L"  *hitradio*  "), {L"Ö3 HITRADIO"}},
      {"one character by ?", title(L"station 01?"), Numbered(10, 19)},
      {"each ? needs a character", title(L"station 04??"), {}},
      {"blanks only are no condition", oggBlanks, ogg},
      {"format and title together", numberedOgg, {L"Station 030"}},
      {"the WM format", wm, {L"WM Talk"}},
      {"the folder format", folders, {L"Favoriten", L"Österreich", L"Pop", L"Generiert"}},
      {"the address as a whole text", address, Numbered(1, 9)},
      {"an address part is no whole address", addressPart, {}},
      {"the website wrapped in stars", website, {L"SWR Jazz Welle"}},
      {"no station holds a genre", genre, {}},
      {"no station tells of its title information", titleInfo, {}},
      {"nothing matches", title(L"xyz"), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Search(c.pattern), c.expected) << c.what;
}

TEST_F(StationSearchTest, EmptyFieldsListEveryFolderAndStation) {
  const std::vector<std::wstring> all = Search(CWebRadioSearchPattern{});
  // Favourites, three folders, three stations in them, forty generated and
  // three at the root, depth first in the lists' order.
  ASSERT_EQ(all.size(), 1u + 3u + 3u + 40u + 3u);
  EXPECT_EQ(all[0], L"Favoriten");
  EXPECT_EQ(std::vector<std::wstring>(all.begin() + 1, all.begin() + 6),
            (std::vector<std::wstring>{L"Österreich", L"Pop", L"Ö3 HITRADIO", L"Radio Ökoton", L"SWR Jazz Welle"}));
  EXPECT_EQ(all[6], L"Generiert");
  EXPECT_EQ(std::vector<std::wstring>(all.begin() + 7, all.begin() + 47), Numbered(1, 40));
  EXPECT_EQ(std::vector<std::wstring>(all.begin() + 47, all.end()),
            (std::vector<std::wstring>{L"Jazz & Blues", L"WM Talk", L"Welle SWR"}));
}

TEST_F(StationSearchTest, ABitRateFindsKBitAndBitValues) {
  struct Rate {
    const wchar_t* name;
    int rate;
  };
  const Rate rates[] = {{L"in kBit", 128}, {L"in bit", 128000}, {L"other", 1280}, {L"lower", 64}, {L"unknown", 0}};
  int number = 900;
  for (const Rate& rate : rates) {
    CRadioDef station;
    station.guid = CStationManager::NewGuid();
    station.name = std::wstring(L"Rate ") + rate.name;
    station.address = "http://rate.example/" + std::to_string(++number);
    station.bitRate = rate.rate;
    ASSERT_TRUE(manager->AddEntry(station));
  }
  const struct {
    int rate;
    std::vector<std::wstring> expected;
  } cases[] = {
      {128, {L"Rate in kBit", L"Rate in bit"}},
      {128000, {L"Rate in kBit", L"Rate in bit"}},
      {64, {L"Rate lower"}},
      {1280, {L"Rate other"}},
  };
  for (const auto& c : cases) {
    CWebRadioSearchPattern pattern;
    pattern.title = L"rate";
    pattern.bitRate = c.rate;
    EXPECT_EQ(Search(pattern), c.expected) << c.rate;
  }
}

TEST(StationSearchText, PatternsAreNormalisedWordByWord) {
  const struct {
    const wchar_t* typed;
    const wchar_t* normalised;
  } cases[] = {
      {L"", L""},      {L"   ", L""},          {L"rock", L"*rock*"},   {L" **rock* ", L"*rock*"},
      {L"a b", L"*a*b*"}, {L"r?ck  fm", L"*r?ck**fm*"}, {L"*", L"*"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NormaliseStationSearchText(c.typed), c.normalised) << sonvera::win32::WideToUtf8(c.typed);
}

}  // namespace
