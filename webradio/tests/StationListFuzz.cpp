// A bounded mutation run over the station-list reader under AddressSanitizer
// and UBSan: station lists (nested folders, stations, the song scan's
// genres, the favourites) as plain XML and enciphered as the station
// service sends them are damaged at random and read as a downloaded list
// is: deciphered when it is no plain XML, then parsed. Whatever was read,
// the favourites folder is at the root, every identifier is there once,
// and every entry's folder path ends.
//   webradio_stationlist_fuzz [--iterations N] [--seconds S] [--seed X]

#include <set>
#include <string>
#include <vector>

#include "foundation/Crypt.h"
#include "platform/testing/FuzzLoop.h"
#include "webradio/StationManager.h"

namespace {

const char* const kList = R"(<?xml version="1.0" encoding="UTF-8"?>
<document versionMajor="2" versionMinor="5">
  <Folder guid="{10000000-0000-0000-0000-000000000001}" name="Rock">
    <Folder guid="{10000000-0000-0000-0000-000000000002}" name="Siebziger">
      <Station guid="{20000000-0000-0000-0000-000000000004}" name="Radio 1975" address="http://r/75" kind="1" bitrate="128"/>
    </Folder>
    <Station guid="{20000000-0000-0000-0000-000000000001}" name="Rock &amp; mehr" address="http://rock/s" kind="1" web="https://rock" inactive="1"/>
  </Folder>
  <Folder guid="{5D3C0F5E-6A1B-4C7D-9E21-46AF0B7E1001}" name="Favoriten">
    <Station guid="{20000000-0000-0000-0000-000000000009}" name="Mein" address="http://m" kind="2" link="{20000000-0000-0000-0000-000000000001}"/>
  </Folder>
  <Brimset><Folder guid="{30000000-0000-0000-0000-000000000001}" name="Hard Rock"><Station guid="{30000000-0000-0000-0000-000000000002}" name="Laut" address="http://l" kind="1"/></Folder></Brimset>
</document>)";

std::vector<unsigned char> Enciphered(const std::string& text) {
  std::vector<BYTE> data(text.begin(), text.end());
  data.push_back(0);
  CCryptoEngine engine;
  OvOSAL::OvString error;
  if (!engine.Encrypt(data, error)) return {};
  return std::vector<unsigned char>(data.begin(), data.end());
}

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "station list fuzz: %s\n", what);
  std::abort();
}

void Check(CStationManager& manager) {
  const std::wstring favourites = CStationManager::GuidToText(CStationManager::FavouritesFolder());
  bool haveFavourites = false;
  for (const CRadioDef& entry : manager.GetEntries(GUID{}))
    haveFavourites = haveFavourites || (entry.kind == CRadioDef::eKindFolder && CStationManager::GuidToText(entry.guid) == favourites);
  if (!haveFavourites) Fail("the favourites folder is not at the root");
  std::set<std::wstring> seen;
  std::vector<GUID> pending{GUID{}, CStationManager::SongScanFolder()};
  size_t walked = 0;
  while (!pending.empty()) {
    const GUID folder = pending.back();
    pending.pop_back();
    for (const CRadioDef& entry : manager.GetEntries(folder)) {
      if (++walked > 100000) Fail("the folders do not end");
      if (!seen.insert(CStationManager::GuidToText(entry.guid)).second) Fail("an identifier is there twice");
      if (entry.kind == CRadioDef::eKindFolder) {
        if (manager.GetFolderPath(entry.guid).size() > seen.size() + 1) Fail("a folder path is longer than the tree");
        pending.push_back(entry.guid);
      }
    }
  }
}

int Target(const unsigned char* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  CStationManager& manager = *CStationManager::GetInstance();
  if (!CStationManager::PlainStationListText(text)) return 0;
  if (manager.LoadStationListXml(text, false)) Check(manager);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<sonvera::testing::FuzzInput> corpus;
  const std::string list = kList;
  corpus.emplace_back(list.begin(), list.end());
  corpus.push_back(Enciphered(list));
  corpus.push_back(Enciphered("<document><Station guid=\"{20000000-0000-0000-0000-000000000004}\" name=\"S\xFC\"/>"));
  const std::string bom = "\xEF\xBB\xBF  \r\n" + list;
  corpus.emplace_back(bom.begin(), bom.end());
  const std::vector<const char*> pieces = {"<Folder ", "<Station ", "</Folder>", "/>", "<Brimset>", "</Brimset>",
                                           " guid=\"{20000000-0000-0000-0000-000000000004}\"",
                                           " guid=\"{5D3C0F5E-6A1B-4C7D-9E21-46AF0B7E1001}\"",
                                           " guid=\"{5D3C0F5E-6A1B-4C7D-9E21-46AF0B7E1002}\"", " kind=\"3\"",
                                           " bitrate=\"99999999999\"", " link=\"{}\"", "&amp;", "&#0;", "\xC3\x28",
                                           "<!DOCTYPE d [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>", "&e;"};
  const int result = sonvera::testing::RunFuzzLoop(argc, argv, corpus, pieces, &Target);
  CStationManager::DestroyInstance();
  return result;
}
