// A bounded mutation run over the station model's readers under
// AddressSanitizer and UBSan: full station lists ("StationList" with its
// store folder, "Directories" with link folders) and folder files as the
// station manager reads them, damaged at random. Each store folder read is
// bound by a link folder read on it and a limited folder of three; then
// every link is bound to a station of the store that lists it, the limited
// folder holds at most three, the finders and the search end, and what is
// written reads back with as many entries.
//   webradio_stationfolder_fuzz [--iterations N] [--seconds S] [--seed X]

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "appgui/SerializerDocument.h"
#include "platform/testing/FuzzLoop.h"
#include "platform/win32/base/Text.h"
#include "webradio/stations/RadioDefFolder.h"

namespace {

const char* const kList = R"(<?xml version="1.0" encoding="UTF-8"?>
<document versionMajor="3" versionMinor="1">
  <StationList><RadioDefFolder Title="Stations" IconIndex="1">
    <RadioDef UUID="30000000-0000-0000-0000-000000000001" Title="Neu Rock" URL="http://new.example:8000/rock" Format="MP3" Bitrate="128000" Type="OnDemand"/>
    <RadioDef UUID="30000000-0000-0000-0000-000000000002" Title="A/B" URL="http://a.example/" Format="OGG" StationUsage="4"/>
    <RadioDef UUID="20000000-0000-0000-0000-000000000004" Title="Radio 1975" URL="mms://r.example/75" Format="Folder"/>
  </RadioDefFolder></StationList>
  <Directories><RadioDefFolder Title="Root">
    <RadioDefFolder Title="rock"><RadioDefFolder Title="tief">
      <RadioDef UUID="40000000-0000-0000-0000-000000000001" LinkGuid="30000000-0000-0000-0000-000000000001"/>
    </RadioDefFolder>
      <RadioDef UUID="40000000-0000-0000-0000-000000000002" LinkGuid="30000000-0000-0000-0000-000000000002"/>
    </RadioDefFolder>
    <RadioDef UUID="40000000-0000-0000-0000-000000000003" LinkGuid="20000000-0000-0000-0000-000000000004"/>
    <RadioDef UUID="40000000-0000-0000-0000-000000000004" LinkGuid="30000000-0000-0000-0000-000000000002"/>
  </RadioDefFolder></Directories>
</document>)";

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "station folder fuzz: %s\n", what);
  std::abort();
}

// Walks a link folder: every link is bound to a station that lists it and
// lives in the store; the depth ends.
size_t CheckLinks(CRadioDefFolder& folder, CRadioDefFolder& store, int depth) {
  if (depth > 1000) Fail("the folders do not end");
  size_t count = 0;
  for (CRadioDef* entry : folder.GetChildren()) {
    ++count;
    if (entry->GetParent() != &folder) Fail("an entry read is not owned by its folder");
    if (auto* sub = dynamic_cast<CRadioDefFolder*>(entry)) {
      count += CheckLinks(*sub, store, depth + 1);
      continue;
    }
    auto* link = dynamic_cast<CVirtRadioDef*>(entry);
    if (link == nullptr) Fail("a link folder holds a station");
    CRadioDef* target = link->GetTarget();
    if (target == nullptr) Fail("a link read is not bound");
    if (store.FindByGuid(target->guid, false) != target) Fail("a link's station is not in the store");
    bool listed = false;
    for (CRadioDef* l : target->GetLinks()) listed = listed || l == link;
    if (!listed) Fail("a station does not list its link");
    (void)GetPath(*link);
  }
  return count;
}

int Target(const unsigned char* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CSerializerDocument document;
  if (!document.LoadXml(sonvera::win32::Utf8ToWide(text).c_str())) return 0;
  try {
    CRadioDefFolder store(nullptr);
    const CSerializer::Node list =
        CSerializer::FindChild(CSerializer::FindChild(document.root, L"StationList"), L"RadioDefFolder");
    if (CSerializer::IsElement(list)) store.LoadFolderDef(list);
    CRadioDefFolder tree(&store);
    const CSerializer::Node directories =
        CSerializer::FindChild(CSerializer::FindChild(document.root, L"Directories"), L"RadioDefFolder");
    if (CSerializer::IsElement(directories)) tree.LoadFolderDef(directories);
    CLimitedStationsFolder recent(&store, 3);
    if (CSerializer::IsElement(directories)) recent.LoadFolderDef(directories);
    const size_t entries = CheckLinks(tree, store, 0);
    // Links to every station, twice: the limited folder keeps three.
    for (int round = 0; round < 2; ++round)
      for (CRadioDef* station : store.GetChildren()) recent.AddTail(new CVirtRadioDef(station));
    if (store.GetCount() > 0 && recent.GetCount() > 3) Fail("the limited folder holds more than its limit");
    CheckLinks(tree, store, 0);
    for (CRadioDef* station : store.GetChildren()) {
      (void)tree.FindByUrl(sonvera::win32::Utf8ToWide(station->address), station->bitRate, true);
      (void)tree.FindByTitle(station->name, station->bitRate, true);
      (void)tree.FindByPath(GetPath(*station));
      (void)tree.FindByPath(station->name + L"/../" + station->name);
      station->UpdateReliability();
    }
    CRadioDef filter;
    filter.kind = -1;
    filter.name = L"*a*?*";
    CRadioDefFolder found;
    tree.Search(&filter, &found, true);
    // Written and read again: the tree keeps its entries.
    CSerializerDocument written;
    if (!written.CreateDocument()) Fail("no document");
    SaveDef(store, *written.document, written.root, false);
    SaveDef(tree, *written.document, written.root, true);
    CSerializerDocument again;
    if (!again.LoadXml(sonvera::win32::Utf8ToWide(written.GetXml()).c_str())) Fail("what was written does not parse");
    CRadioDefFolder store2(nullptr);
    CSerializer::Node first = CSerializer::FindChild(again.root, L"RadioDefFolder");
    store2.LoadFolderDef(first);
    CRadioDefFolder tree2(&store2);
    tree2.LoadFolderDef(first.GetNextSibling());
    if (CheckLinks(tree2, store2, 0) != entries) Fail("the tree written lost or gained entries");
  } catch (const CSerializerComError&) {
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<sonvera::testing::FuzzInput> corpus;
  const std::string list = kList;
  corpus.emplace_back(list.begin(), list.end());
  const std::vector<const char*> pieces = {"<RadioDefFolder>", "</RadioDefFolder>", "<RadioDef ", "/>",
                                           " UUID=\"30000000-0000-0000-0000-000000000001\"",
                                           " LinkGuid=\"30000000-0000-0000-0000-000000000002\"",
                                           " UUID=\"00000000-0000-0000-0000-000000000000\"", " Format=\"Folder\"",
                                           " Bitrate=\"99999999999\"", " Bitrate=\"-1\"", " Title=\"..\"",
                                           " Title=\"/\"", " URL=\"http://[::1]:99999/\"", "&amp;", "&#0;",
                                           "\xC3\x28", "<!DOCTYPE d [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>",
                                           "&e;", " StationUsage=\"-2147483648\"", " SuccessRevc=\"2147483647\""};
  return sonvera::testing::RunFuzzLoop(argc, argv, corpus, pieces, &Target);
}
