// The station model: format and type texts, bit rates, reliability, links
// that read and write through to their station, folder paths, the
// "RadioDef" / "RadioDefFolder" elements (written documents judged with
// xmllint), store and link folders read and written, the finders, the
// search and the limited folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "appgui/SerializerDocument.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "webradio/stations/RadioDefFolder.h"

namespace {

std::string HostFile(const std::string& name) {
  const std::string folder = sonvera::testing::TestRoot() + "/stationmodel";
  ::mkdir(folder.c_str(), 0700);
  return folder + "/" + name;
}
std::wstring WinFile(const std::string& name) { return sonvera::win32::HostToMappedPath(HostFile(name)); }

std::string XPath(const std::string& host, const std::string& expression) {
  const auto run = sonvera::testing::RunTool({"xmllint", "--nonet", "--xpath", expression, host});
  return run.out.substr(0, run.out.find_last_not_of('\n') + 1);
}

CRadioDef* Station(const wchar_t* title, const char* url, int bitrate = 0, int format = CRadioDef::eKindMP3) {
  auto* s = new CRadioDef();
  s->guid = NewRadioGuid();
  s->name = title;
  s->address = url;
  s->bitRate = bitrate;
  s->kind = format;
  return s;
}

std::vector<std::wstring> Titles(CRadioDefFolder& folder) {
  std::vector<std::wstring> titles;
  for (CRadioDef* e : folder.GetChildren()) titles.push_back(e->GetTitle());
  return titles;
}

// Loads a document's text and gives the first element of that name below
// the root.
struct Parsed {
  CSerializerDocument document;
  CSerializer::Node Element(const wchar_t* name) { return CSerializer::FindChild(document.root, name); }
};
std::unique_ptr<Parsed> Parse(const std::wstring& xml) {
  auto parsed = std::make_unique<Parsed>();
  EXPECT_TRUE(parsed->document.LoadXml(xml.c_str()));
  return parsed;
}

}  // namespace

TEST(StationModelTest, FormatAndTypeTextsConvertAsTheListsStoreThem) {
  const struct {
    const wchar_t* text;
    int format;
    const wchar_t* written;
  } formats[] = {{L"mp3 128k", 1, L"MP3"}, {L"Ogg", 2, L"OGG"}, {L"FOLDERX", 3, L"Folder"}, {L"AAC", 0, L"WM"},
                 {L"", 0, L"WM"},          {L"WM", 0, L"WM"},   {L"MP", 0, L"WM"},        {L"Fold", 0, L"WM"}};
  for (const auto& c : formats) {
    EXPECT_EQ(FormatFromText(c.text), c.format) << c.text;
    EXPECT_EQ(FormatToText(FormatFromText(c.text)), c.written) << c.text;
  }
  EXPECT_EQ(FormatToText(7), L"WM");
  EXPECT_EQ(FormatToText(-1), L"WM");
  const struct {
    const wchar_t* text;
    int type;
  } types[] = {{L"ondemand", 0}, {L"OnDemandX", 0}, {L"Live", 1}, {L"", 1}, {L"x", 1}, {L"OnDeman", 1}};
  for (const auto& c : types) EXPECT_EQ(TypeFromText(c.text), c.type) << c.text;
  EXPECT_EQ(TypeToText(1), L"Live");
  EXPECT_EQ(TypeToText(5), L"Live");
  EXPECT_EQ(TypeToText(0), L"OnDemand");
}

// Every entry of the station lists is an item with an identity: a station,
// a link and a folder each tell their kind and the element they are stored
// as; the identity is set and read through the item, copied with a
// station, and a link's extra bytes are its station's.
TEST(StationModelTest, StationsLinksAndFoldersAreItemsOfTheirKindWithAnIdentity) {
  CRadioDef station;
  station.kind = CRadioDef::eKindMP3;
  const GUID id = NewRadioGuid();
  CRadioItem& item = station;
  item.SetGuid(id);
  EXPECT_TRUE(SameRadioGuid(station.guid, id));
  EXPECT_TRUE(SameRadioGuid(CRadioDef(station).GetGuid(), id)) << "a copy keeps the identity";
  EXPECT_STREQ(item.GetElementName(), L"RadioDef");
  EXPECT_FALSE(item.IsFolder());
  EXPECT_FALSE(item.IsLink());
  CVirtRadioDef link(&station);
  const CRadioItem& linkItem = link;
  EXPECT_STREQ(linkItem.GetElementName(), L"RadioDef");
  EXPECT_TRUE(linkItem.IsLink());
  EXPECT_FALSE(SameRadioGuid(link.GetGuid(), id)) << "a link has an identity of its own";
  station.extraData[3] = 0x5A;
  EXPECT_EQ(link.GetExtraData()[3], 0x5A);
  link.GetExtraData()[4] = 0x11;
  EXPECT_EQ(station.extraData[4], 0x11);
  CRadioDefFolder folder;
  const CRadioItem& folderItem = folder;
  EXPECT_STREQ(folderItem.GetElementName(), L"RadioDefFolder");
  EXPECT_TRUE(folderItem.IsFolder());
  EXPECT_FALSE(folderItem.IsLink());
  // Stored under those names.
  CSerializerDocument document;
  ASSERT_TRUE(document.CreateDocument());
  EXPECT_EQ(SaveDef(station, *document.document, document.root, true).GetNodeName(), L"RadioDef");
  EXPECT_EQ(SaveDef(folder, *document.document, document.root, true).GetNodeName(), L"RadioDefFolder");
}

TEST(StationModelTest, BitRatesAboveAThousandAreBitsPerSecond) {
  EXPECT_EQ(CRadioDef::NormalizeBitrate(128000), CRadioDef::NormalizeBitrate(128));
  EXPECT_NE(CRadioDef::NormalizeBitrate(1000), CRadioDef::NormalizeBitrate(1));
  EXPECT_EQ(CRadioDef::NormalizeBitrate(1000), 1000);
  EXPECT_EQ(CRadioDef::NormalizeBitrate(1001), 1);
}

TEST(StationModelTest, ReliabilityIsTheShareOfGoodConnections) {
  const struct {
    int usage, plays, success, before, result, after;
  } cases[] = {
      {0, 4, 3, 7, 75, 75},   // no attempts counted: the plays divide
      {2, 0, 5, 7, 100, 100}, // capped
      {0, 0, 5, 7, 0, 7},     // nothing to divide by: unchanged
      {3, 9, 1, 0, 33, 33},   // truncated
      {4, 0, -2, 50, 0, 0},   // never below 0
  };
  for (const auto& c : cases) {
    CRadioDef station;
    station.SetUsageCounter(c.usage);
    station.SetStationUsage(c.plays);
    station.SetSuccessRevc(c.success);
    station.SetReliability(c.before);
    EXPECT_EQ(station.UpdateReliability(), c.result) << c.usage << "/" << c.plays;
    EXPECT_EQ(station.GetReliability(), c.after) << c.usage << "/" << c.plays;
  }
}

TEST(StationModelTest, ALinkReadsAndWritesThroughToItsStation) {
  std::unique_ptr<CRadioDef> station(Station(L"Jazz FM", "http://jazz.example/s", 128));
  station->genre = L"Jazz";
  CVirtRadioDef link(station.get());
  EXPECT_TRUE(link.IsLink());
  EXPECT_EQ(link.GetTarget(), station.get());
  EXPECT_TRUE(SameRadioGuid(link.GetLinkGuid(), station->guid));
  EXPECT_FALSE(SameRadioGuid(link.guid, station->guid));
  EXPECT_EQ(station->GetLinkCount(), 1);
  EXPECT_EQ(link.GetTitle(), L"Jazz FM");
  EXPECT_EQ(link.GetGenre(), L"Jazz");
  link.SetTitle(L"Jazz FM 2");
  link.SetStationUsage(4);
  link.GetExtraData()[3] = 9;
  EXPECT_EQ(station->name, L"Jazz FM 2");
  EXPECT_EQ(station->stationUsage, 4);
  EXPECT_EQ(station->extraData[3], 9);
  EXPECT_EQ(link.name, L"Jazz FM 2");  // the link keeps its own copy
  // Unbound, the link answers with its own values.
  link.SetLink(nullptr);
  EXPECT_EQ(station->GetLinkCount(), 0);
  EXPECT_TRUE(SameRadioGuid(link.GetLinkGuid(), station->guid));  // kept
  station->name = L"changed";
  EXPECT_EQ(link.GetTitle(), L"Jazz FM 2");
  // Links count once; a link that is not there is not removed.
  CVirtRadioDef other(nullptr);
  EXPECT_EQ(station->AddLink(&other), 1);
  EXPECT_EQ(station->AddLink(&other), 1);
  EXPECT_EQ(station->RemoveLink(&link), 1);
  EXPECT_EQ(station->RemoveLink(&other), 0);
  // Folders and links keep no links.
  CRadioDefFolder folder;
  EXPECT_EQ(folder.AddLink(&other), 0);
  EXPECT_EQ(link.AddLink(&other), 0);
}

TEST(StationModelTest, AStationGoingAwayUnbindsItsLinksAndALinkGoingAwayLeavesItsStation) {
  auto* station = Station(L"A", "http://a.example/");
  CVirtRadioDef kept(station);
  {
    CVirtRadioDef gone(station);
    EXPECT_EQ(station->GetLinkCount(), 2);
  }
  EXPECT_EQ(station->GetLinkCount(), 1);
  delete station;
  EXPECT_EQ(kept.GetTarget(), nullptr);
  EXPECT_EQ(kept.GetTitle(), L"");  // its own, never set
}

TEST(StationModelTest, CopiesKeepIdentifierAndParentAndHaveNoLinks) {
  CRadioDefFolder folder;
  CRadioDef* station = Station(L"A", "http://a.example/");
  folder.AddTail(station);
  CVirtRadioDef link(station);
  const CRadioDef copy(*station);
  EXPECT_TRUE(SameRadioGuid(copy.guid, station->guid));
  EXPECT_EQ(copy.GetParent(), &folder);
  EXPECT_EQ(copy.GetLinkCount(), 0);
  std::unique_ptr<CRadioDef> clone(station->Clone());
  EXPECT_TRUE(SameRadioGuid(clone->guid, station->guid));
  EXPECT_EQ(clone->GetLinkCount(), 0);
  // Taking another station's values keeps the links bound to this one.
  CRadioDef other;
  other.name = L"B";
  *station = other;
  EXPECT_EQ(station->GetLinkCount(), 1);
  EXPECT_EQ(link.GetTitle(), L"B");
  // A link's clone is bound to the same station with the same identifier.
  std::unique_ptr<CRadioDef> linkClone(link.Clone());
  ASSERT_TRUE(linkClone->IsLink());
  EXPECT_EQ(linkClone->LinkTarget(), station);
  EXPECT_TRUE(SameRadioGuid(linkClone->guid, link.guid));
  EXPECT_EQ(station->GetLinkCount(), 2);
}

TEST(StationModelTest, PathsNameTheFoldersFromTheRootAndQuoteSlashes) {
  CRadioDefFolder root;
  root.name = L"Stationen";
  auto* genres = new CRadioDefFolder();
  genres->name = L"Genres";
  root.AddTail(genres);
  CRadioDef* jazz = Station(L"Jazz FM", "http://j/");
  genres->AddTail(jazz);
  CRadioDef* slash = Station(L"TR/ON", "http://t/");
  root.AddTail(slash);
  EXPECT_EQ(GetPath(*jazz), L"/Stationen/Genres/Jazz FM");
  EXPECT_EQ(GetPath(*slash), L"/Stationen/\"TR/ON\"");
  EXPECT_EQ(GetRootFolder(*jazz), &root);
  CRadioDef alone;
  EXPECT_EQ(GetRootFolder(alone), nullptr);
  // A path that GetPath made names the root itself, which the root's
  // entries do not hold; paths below the root are found.
  EXPECT_EQ(genres->FindByPath(GetPath(*jazz)), nullptr);
  EXPECT_EQ(genres->FindByPath(L"/Genres/jazz fm"), jazz);
  EXPECT_EQ(genres->FindByPath(L"Jazz FM"), jazz);
  EXPECT_EQ(genres->FindByPath(L"../Genres/./Jazz FM"), jazz);
  EXPECT_EQ(genres->FindByPath(L"Jazz FM/more"), jazz);  // a station ends the walk
  EXPECT_EQ(root.FindByPath(L"Genres"), genres);
  EXPECT_EQ(root.FindByPath(L"Nope"), nullptr);
  EXPECT_EQ(root.FindByPath(L""), nullptr);
  EXPECT_EQ(root.FindByPath(L".."), nullptr);
}

TEST(StationModelTest, AStationsElementHoldsEveryStoredValueAndReadsBack) {
  CRadioDefFolder store;
  CRadioDef* station = Station(L"Rock & Roll <1>", "http://rock.example/s?x=1", 128000);
  station->asxUrl = L"http://rock.example/a.asx";
  station->myTitle = L"Mein Rock";
  station->author = L"A";
  station->abstractText = L"B";
  station->copyright = L"C";
  station->keywords = L"K";
  station->promotionUrl = L"http://p/";
  station->albumCoverUrl = L"http://cover.example/c.jpg";
  station->webPage = L"https://rock.example";
  station->genre = L"Rock";
  station->kind = CRadioDef::eKindOGG;
  station->type = 0;
  station->level = -3;
  station->userModified = true;
  station->inactive = true;
  station->id2 = L"id2";
  station->urlId = L"u1";
  station->dateCreate = L"2006-01-01";
  station->dateUpdate = L"2006-02-02";
  station->hasIdTags = true;
  station->reliability = 90;
  station->usageCounter = 10;
  station->successRevc = 9;
  station->userCreated = true;
  station->pinFlag = 150;
  station->stationUsage = 8;
  station->isNewStation = true;
  station->index = 5;
  station->tag = 6;
  store.AddTail(station);
  CVirtRadioDef link(station);  // the store writes stations a link refers to
  CSerializerDocument document;
  ASSERT_TRUE(document.CreateDocument());
  SaveDef(store, *document.document, document.root, false);
  ASSERT_TRUE(document.Save(WinFile("station.xml").c_str(), false));
  const std::string file = HostFile("station.xml");
  EXPECT_EQ(XPath(file, "count(/document/RadioDefFolder/RadioDef)"), "1");
  EXPECT_EQ(XPath(file, "string(/document/RadioDefFolder/@Format)"), "Folder");
  EXPECT_EQ(XPath(file, "string(/document/RadioDefFolder/@IsLinkNode)"), "0");
  EXPECT_EQ(XPath(file, "count(/document/RadioDefFolder/RadioDef/@*)"), "31");
  const struct {
    const char* attribute;
    const char* value;
  } stored[] = {{"URL", "http://rock.example/s?x=1"}, {"Title", "Rock & Roll <1>"}, {"Format", "OGG"},
                {"Type", "OnDemand"},                 {"Bitrate", "128000"},         {"Level", "-3"},
                {"AlbumCoverURL", "http://cover.example/c.jpg"},
                {"UserModified", "1"},                {"DeadStation", "1"},          {"PinFlag", "150"},
                {"IsNewStation", "1"},                {"StationUsage", "8"}};
  for (const auto& s : stored)
    EXPECT_EQ(XPath(file, std::string("string(/document/RadioDefFolder/RadioDef/@") + s.attribute + ")"), s.value)
        << s.attribute;
  const std::wstring id = RadioGuidText(station->guid);
  EXPECT_EQ(XPath(file, "string(/document/RadioDefFolder/RadioDef/@UUID)"), std::string(id.begin(), id.end()));

  CSerializerDocument read;
  ASSERT_TRUE(read.Load(WinFile("station.xml").c_str(), false));
  CRadioDefFolder back;
  ASSERT_TRUE(LoadDef(back, CSerializer::FindChild(read.root, L"RadioDefFolder"), false));
  ASSERT_EQ(back.GetCount(), 1u);
  const CRadioDef& r = *back.GetChildren()[0];
  EXPECT_TRUE(SameRadioGuid(r.guid, station->guid));
  EXPECT_EQ(r.GetParent(), &back);
  EXPECT_EQ(r.address, station->address);
  EXPECT_EQ(r.name, station->name);
  EXPECT_EQ(r.asxUrl, station->asxUrl);
  EXPECT_EQ(r.albumCoverUrl, station->albumCoverUrl);
  EXPECT_EQ(r.kind, CRadioDef::eKindOGG);
  EXPECT_EQ(r.type, 0);
  EXPECT_EQ(r.bitRate, 128000);
  EXPECT_EQ(r.level, -3);
  EXPECT_TRUE(r.userModified && r.inactive && r.hasIdTags && r.userCreated && r.isNewStation);
  EXPECT_EQ(r.dateUpdate, station->dateUpdate);
  EXPECT_EQ(r.reliability, 90);
  EXPECT_EQ(r.usageCounter, 10);
  EXPECT_EQ(r.successRevc, 9);
  EXPECT_EQ(r.pinFlag, 150);
  EXPECT_EQ(r.stationUsage, 8);
  // What lives in memory only is not stored.
  EXPECT_EQ(r.index, -1);
  EXPECT_EQ(r.tag, 0);
}

TEST(StationModelTest, MissingAttributesKeepValuesButFormatAndTypeHaveTheirDefaults) {
  auto parsed = Parse(
      L"<document><RadioDef UUID=\"zz-not-a-uuid\" Title=\"T\" Bitrate=\"abc\"/>"
      L"<RadioDef UUID=\"0a000000-0000-0000-0000-000000000001\" Format=\"Folder\"/></document>");
  CRadioDef station;
  station.guid = NewRadioGuid();
  const GUID before = station.guid;
  station.kind = CRadioDef::eKindOGG;
  station.type = 0;
  station.genre = L"kept";
  station.bitRate = 64;
  ASSERT_TRUE(LoadDef(station, parsed->Element(L"RadioDef"), false));
  EXPECT_TRUE(SameRadioGuid(station.guid, before));  // invalid identifier: kept
  EXPECT_EQ(station.name, L"T");
  EXPECT_EQ(station.genre, L"kept");
  EXPECT_EQ(station.kind, CRadioDef::eKindWM);  // missing Format
  EXPECT_EQ(station.type, 1);                   // missing Type
  EXPECT_EQ(station.bitRate, 0);                // no digits
  // A plain station stored with Format "Folder" is a folder by its format.
  CRadioDef second;
  CSerializer::Node node = parsed->Element(L"RadioDef").GetNextSibling();
  ASSERT_TRUE(LoadDef(second, node, false));
  EXPECT_TRUE(second.IsFolder());
  EXPECT_FALSE(second.IsLink());
}

TEST(StationModelTest, LinksAreWrittenByIdentifiersOrAsTheirStation) {
  std::unique_ptr<CRadioDef> station(Station(L"A", "http://a.example/"));
  CVirtRadioDef bound(station.get());
  CVirtRadioDef unbound(nullptr);
  CSerializerDocument document;
  ASSERT_TRUE(document.CreateDocument());
  const CSerializer::Node linkOnly = SaveDef(bound, *document.document, document.root, true);
  const CSerializer::Node full = SaveDef(bound, *document.document, document.root, false);
  const CSerializer::Node none = SaveDef(unbound, *document.document, document.root, false);
  EXPECT_TRUE(none.IsNull());
  ASSERT_FALSE(linkOnly.IsNull());
  ASSERT_FALSE(full.IsNull());
  ASSERT_TRUE(document.Save(WinFile("links.xml").c_str(), false));
  const std::string file = HostFile("links.xml");
  auto text = [](const GUID& g) {
    const std::wstring w = RadioGuidText(g);
    return std::string(w.begin(), w.end());
  };
  EXPECT_EQ(XPath(file, "count(/document/RadioDef)"), "2");
  EXPECT_EQ(XPath(file, "count(/document/RadioDef[1]/@*)"), "2");
  EXPECT_EQ(XPath(file, "string(/document/RadioDef[1]/@UUID)"), text(bound.guid));
  EXPECT_EQ(XPath(file, "string(/document/RadioDef[1]/@LinkGuid)"), text(station->guid));
  EXPECT_EQ(XPath(file, "string(/document/RadioDef[2]/@UUID)"), text(station->guid));
  EXPECT_EQ(XPath(file, "string(/document/RadioDef[2]/@URL)"), "http://a.example/");
}

TEST(StationModelTest, FoldersReadTheirKindOfContent) {
  // The store holds A, B, C; the link folder's file names B, a station the
  // store lacks, A, then a folder with a link to C, in that order.
  CRadioDefFolder store;
  CRadioDef* a = Station(L"A", "http://a/");
  CRadioDef* b = Station(L"B", "http://b/");
  CRadioDef* c = Station(L"C", "http://c/");
  for (CRadioDef* s : {a, b, c}) store.AddTail(s);
  auto id = [](CRadioDef* s) { return RadioGuidText(s->guid); };
  const std::wstring xml =
      L"<document><RadioDefFolder Title=\"Dirs\" IconIndex=\"4\" IsLinkNode=\"0\">"
      L"<RadioDef UUID=\"0b000000-0000-0000-0000-000000000001\" LinkGuid=\"" + id(b) + L"\"/>"
      L"<RadioDef UUID=\"0b000000-0000-0000-0000-000000000002\" LinkGuid=\"0c000000-0000-0000-0000-000000000009\"/>"
      L"<RadioDef UUID=\"0b000000-0000-0000-0000-000000000003\" LinkGuid=\"" + id(a) + L"\"/>"
      L"<RadioDefFolder Title=\"Sub\"><RadioDef UUID=\"0b000000-0000-0000-0000-000000000004\" LinkGuid=\"" + id(c) +
      L"\"/></RadioDefFolder></RadioDefFolder></document>";
  auto parsed = Parse(xml);
  CRadioDefFolder links(&store);
  ASSERT_TRUE(LoadDef(links, parsed->Element(L"RadioDefFolder"), false));
  // Folders first, then the links whose station the store holds, in order.
  EXPECT_EQ(Titles(links), (std::vector<std::wstring>{L"Sub", L"B", L"A"}));
  EXPECT_EQ(links.GetIconIndex(), 4);
  EXPECT_TRUE(links.IsLinkFolder());  // "IsLinkNode" does not change the kind
  EXPECT_EQ(links.GetTitle(), L"Dirs");
  EXPECT_EQ(b->GetLinkCount(), 1);
  auto* sub = links.FindChildFolder(L"sub");
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(Titles(*sub), (std::vector<std::wstring>{L"C"}));
  // A store folder ignores nested folders and reads stations.
  auto storeXml = Parse(
      L"<document><RadioDefFolder><RadioDefFolder Title=\"nested\"><RadioDef Title=\"deep\"/></RadioDefFolder>"
      L"<RadioDef UUID=\"0d000000-0000-0000-0000-000000000001\" Title=\"S1\" Format=\"MP3\"/>"
      L"<RadioDef Title=\"S2\"/></RadioDefFolder></document>");
  CRadioDefFolder read;
  ASSERT_TRUE(LoadDef(read, storeXml->Element(L"RadioDefFolder"), false));
  EXPECT_EQ(Titles(read), (std::vector<std::wstring>{L"S1", L"S2"}));
  GUID s1{};
  ASSERT_TRUE(CSerializer::GetAttributeGuid(
      CSerializer::FindChild(storeXml->Element(L"RadioDefFolder"), L"RadioDef"), L"UUID", s1));
  EXPECT_EQ(read.FindByGuid(s1, false)->GetTitle(), L"S1");
  // The second station had no identifier: it has a fresh one, indexed.
  CRadioDef* s2 = read.GetChildren()[1];
  EXPECT_FALSE(IsNilRadioGuid(s2->guid));
  EXPECT_EQ(read.FindByGuid(s2->guid, false), s2);
}

TEST(StationModelTest, AStoreFolderWritesOnlyTheStationsALinkRefersTo) {
  CRadioDefFolder store;
  CRadioDef* a = Station(L"A", "http://a/");
  CRadioDef* b = Station(L"B", "http://b/");
  CRadioDef* c = Station(L"C", "http://c/");
  for (CRadioDef* s : {a, b, c}) store.AddTail(s);
  CRadioDefFolder links(&store);
  links.AddTail(new CVirtRadioDef(b));
  CSerializerDocument document;
  ASSERT_TRUE(document.CreateDocument());
  SaveDef(store, *document.document, document.root, false);
  SaveDef(links, *document.document, document.root, true);
  ASSERT_TRUE(document.Save(WinFile("store.xml").c_str(), false));
  const std::string file = HostFile("store.xml");
  EXPECT_EQ(XPath(file, "count(/document/RadioDefFolder[1]/RadioDef)"), "1");
  EXPECT_EQ(XPath(file, "string(/document/RadioDefFolder[1]/RadioDef/@Title)"), "B");
  EXPECT_EQ(XPath(file, "string(/document/RadioDefFolder[2]/@IsLinkNode)"), "1");
  EXPECT_EQ(XPath(file, "count(/document/RadioDefFolder[2]/RadioDef/@*)"), "2");
}

TEST(StationModelTest, TheFindersOfAFolder) {
  CRadioDefFolder store;
  CRadioDef* rock = Station(L"Rock FM", "http://Radio.Example:8000/Rock", 128);
  CRadioDef* zero = Station(L"Rock FM", "http://radio.example/zero", 0);
  CRadioDef* broken = Station(L"Broken", "no address at all", 0);
  for (CRadioDef* s : {rock, zero, broken}) store.AddTail(s);
  EXPECT_EQ(store.FindByTitle(L"rock fm", 128000, false), rock);
  EXPECT_EQ(store.FindByTitle(L"ROCK FM", 0, false), zero);
  EXPECT_EQ(store.FindByTitle(L"Rock FM", 64, false), nullptr);
  EXPECT_EQ(store.FindByUrl(L"http://radio.example:8000/rock", 0, false), rock);
  EXPECT_EQ(store.FindByUrl(L"http://radio.example:8000/rock", 128000, false), rock);
  EXPECT_EQ(store.FindByUrl(L"http://radio.example:8000/rock", 64, false), nullptr);
  EXPECT_EQ(store.FindByUrl(L"http://radio.example/rock", 0, false), nullptr);     // another port
  EXPECT_EQ(store.FindByUrl(L"https://radio.example:8000/rock", 0, false), nullptr);  // another scheme
  EXPECT_EQ(store.FindByUrl(L"no address at all", 0, false), nullptr);
  EXPECT_EQ(store.FindByGuid(GUID{}, false), nullptr);
  // A store folder forgets an identifier it is told to remove, even when
  // the entry is not in its list.
  store.Remove(zero);
  EXPECT_EQ(store.FindByGuid(zero->guid, false), nullptr);
  EXPECT_EQ(zero->GetParent(), nullptr);
  delete zero;
  CRadioDefFolder other;
  CRadioDef* outside = Station(L"O", "http://o/");
  other.AddTail(outside);
  store.AddTail(outside, false);
  store.Remove(outside);
  EXPECT_EQ(store.FindByGuid(outside->guid, false), nullptr);
  EXPECT_EQ(other.FindByGuid(outside->guid, false), outside);

  // Link folders: by the station's identifier in the folder itself, in
  // sub-folders only by the links' own identifiers.
  CRadioDefFolder links(&store);
  auto* top = new CVirtRadioDef(rock);
  links.AddTail(top);
  auto* sub = new CRadioDefFolder(&store);
  sub->name = L"Sub";
  links.AddTail(sub);
  auto* deep = new CVirtRadioDef(broken);
  sub->AddTail(deep);
  EXPECT_EQ(links.FindByGuid(rock->guid, false, true), top);
  EXPECT_EQ(links.FindByGuid(rock->guid, false, false), nullptr);
  EXPECT_EQ(links.FindByGuid(broken->guid, true, true), nullptr);
  EXPECT_EQ(links.FindByGuid(deep->guid, true, true), deep);
  EXPECT_EQ(links.FindByGuid(deep->guid, false, false), nullptr);
  EXPECT_EQ(links.FindByTitle(L"broken", 0, true), deep);
  EXPECT_EQ(links.FindByTitle(L"broken", 0, false), nullptr);
  EXPECT_EQ(links.FindByUrl(L"http://radio.example:8000/rock", 0, true), top);
}

TEST(StationModelTest, SearchMatchesWildcardsOverWholeTexts) {
  CRadioDefFolder store;
  CRadioDef* rock = Station(L"Rock FM", "http://rock/", 128);
  rock->genre = L"Rock";
  CRadioDef* ogg = Station(L"Vorbis Rock", "http://ogg/", 128000, CRadioDef::eKindOGG);
  ogg->hasIdTags = true;
  CRadioDef* wm = Station(L"Classic", "http://wm/", 64, CRadioDef::eKindWM);
  for (CRadioDef* s : {rock, ogg, wm}) store.AddTail(s);
  auto* sub = new CRadioDefFolder();
  sub->name = L"Rock Sub";
  store.AddTail(sub);
  CRadioDef* deep = Station(L"rock deep", "http://deep/", 0);
  sub->AddTail(deep);
  const struct {
    const wchar_t* title;
    int format, bitrate;
    bool tags, ignoreCase;
    std::vector<std::wstring> found;
  } cases[] = {
      {L"", 2, 0, false, false, {L"Vorbis Rock"}},
      {L"", -1, 0, false, false, {L"Rock FM", L"Vorbis Rock", L"Classic", L"Rock Sub", L"rock deep"}},
      {L"", 3, 0, false, false, {L"Rock Sub"}},
      {L"rock*", -1, 0, false, false, {L"rock deep"}},
      {L"rock*", -1, 0, false, true, {L"Rock FM", L"Rock Sub", L"rock deep"}},
      {L"*Rock", -1, 0, false, false, {L"Vorbis Rock"}},
      {L"R?ck FM", -1, 0, false, false, {L"Rock FM"}},
      {L"Rock", -1, 0, false, false, {}},
      {L"", -1, 128, false, false, {L"Rock FM", L"Vorbis Rock"}},
      {L"", -1, 0, true, false, {L"Vorbis Rock"}},
  };
  for (const auto& c : cases) {
    CRadioDef filter;
    filter.name = c.title;
    filter.kind = c.format;
    filter.bitRate = c.bitrate;
    filter.hasIdTags = c.tags;
    CRadioDefFolder result;
    store.Search(&filter, &result, c.ignoreCase);
    EXPECT_EQ(Titles(result), c.found) << std::string(c.title, c.title + wcslen(c.title)) << " " << c.format;
    // The result neither owns nor re-parents what it found.
    for (CRadioDef* e : result.GetChildren()) EXPECT_NE(e->GetParent(), &result);
  }
  CRadioDef genre;
  genre.kind = -1;
  genre.genre = L"ro*";
  CRadioDefFolder result;
  store.Search(&genre, &result, true);
  EXPECT_EQ(Titles(result), (std::vector<std::wstring>{L"Rock FM"}));
  store.Search(nullptr, &result, true);
  EXPECT_EQ(result.GetCount(), 1u);
  EXPECT_TRUE(RadioWildcardMatch(L"*a*b*c", L"xxaxxbxxc", false));
  EXPECT_FALSE(RadioWildcardMatch(L"*a*b*c", L"xxaxxbxxcx", false));
  EXPECT_TRUE(RadioWildcardMatch(L"", L"", false));
  EXPECT_FALSE(RadioWildcardMatch(L"", L"a", false));
}

TEST(StationModelTest, ALimitedFolderKeepsTheNewestAndMovesARepeatToTheEnd) {
  CRadioDefFolder store;
  std::vector<CRadioDef*> s;
  for (const wchar_t* t : {L"1", L"2", L"3", L"4"}) {
    s.push_back(Station(t, "http://x/"));
    store.AddTail(s.back());
  }
  CLimitedStationsFolder recent(&store, 3);
  for (CRadioDef* station : s) recent.AddTail(new CVirtRadioDef(station));
  EXPECT_EQ(Titles(recent), (std::vector<std::wstring>{L"2", L"3", L"4"}));
  EXPECT_EQ(s[0]->GetLinkCount(), 0);  // the dropped link was destroyed
  recent.AddTail(new CVirtRadioDef(s[1]));
  EXPECT_EQ(Titles(recent), (std::vector<std::wstring>{L"3", L"4", L"2"}));
  EXPECT_EQ(s[1]->GetLinkCount(), 1);
  // The two-argument add does not apply the limit.
  recent.AddTail(new CVirtRadioDef(s[0]), true);
  EXPECT_EQ(recent.GetCount(), 4u);
  // An unbound link is no station to compare.
  recent.SetLimit(10);
  recent.AddTail(new CVirtRadioDef(nullptr));
  recent.AddTail(new CVirtRadioDef(nullptr));
  EXPECT_EQ(recent.GetCount(), 6u);
  recent.AddTail(nullptr);
  EXPECT_EQ(recent.GetCount(), 6u);
}

TEST(StationModelTest, ACopiedFolderHoldsCopiesOfItsEntries) {
  CRadioDefFolder store;
  CRadioDef* a = Station(L"A", "http://a/");
  store.AddTail(a);
  CRadioDefFolder links(&store);
  links.name = L"L";
  links.SetIconIndex(2);
  auto* sub = new CRadioDefFolder(&store);
  sub->name = L"Sub";
  sub->AddTail(new CVirtRadioDef(a));
  links.AddTail(sub);
  links.AddTail(new CVirtRadioDef(a));
  CRadioDefFolder copy;
  copy.CopyFrom(links);
  EXPECT_TRUE(copy.IsLinkFolder());
  EXPECT_EQ(copy.GetOwner(), &store);
  EXPECT_EQ(copy.GetIconIndex(), 2);
  EXPECT_EQ(Titles(copy), (std::vector<std::wstring>{L"Sub", L"A"}));
  EXPECT_EQ(a->GetLinkCount(), 4);
  EXPECT_NE(copy.GetChildren()[0], sub);
  links.RemoveAll();
  EXPECT_EQ(a->GetLinkCount(), 2);
  copy.RemoveAll();
  EXPECT_EQ(a->GetLinkCount(), 0);
}
