// The player playlist document: own-format and XSPF files loaded into,
// inserted into and saved from a player playlist (a small fake here), the
// re-reading of older files and the region-name rule.

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "appgui/PlaylistEntry.h"
#include "media/FileInfo.h"
#include "media/PlaylistSource.h"
#include "playlists/PlaylistJorvo.h"
#include "playlists/tests/PlaylistTestUtil.h"

using namespace pltest;
using sonvera::testing::RunTool;

namespace {

// A player playlist of entries, recording appends and insertions.
class FakePlaylist : public ISetupPlaylist {
 public:
  // What one AppendEntry call was given besides the entry, so that tests can check that flags and
  // context are passed through.
  struct Append {
    DWORD flags;
    void* context;
  };
  // One InsertRecord call. The path is copied out as text, because the record is only borrowed for
  // the duration of the call.
  struct Insert {
    int position;
    std::wstring path;
    DWORD flags;
    WPARAM a;
    LPARAM b;
  };
  // Gives back the one reference that AppendEntry took for each entry.
  ~FakePlaylist() override {
    for (CPlaylistEntry* entry : entries) entry->Release();
  }
  // Counting does nothing here: the fake lives on the test's stack and must not be deleted by a
  // Release.
  void AddRef() override {}
  void Release() override {}
  int GetEntryCount() override { return static_cast<int>(entries.size()); }
  CFileInfo* GetEntryFileInfo(int index) override { return entries.at(static_cast<size_t>(index))->GetFileInfo(false); }
  OvOSAL::OvPath GetPath() override { return OvOSAL::OvPath(); }
  OvOSAL::OvString GetName() override { return OvOSAL::OvString(name.c_str()); }
  // A fixed, recognisable number; the loading test looks for it in the m_nOwnerTag of the entries
  // made for this playlist.
  int GetOwnerTag() override { return 77; }
  // Hands out a reference of its own, which the caller has to release. An index outside the list
  // gives null, unlike GetEntryFileInfo, where at() throws.
  CPlaylistEntry* GetEntry(int index) override {
    if (index < 0 || index >= GetEntryCount()) return nullptr;
    entries[static_cast<size_t>(index)]->AddRef();
    return entries[static_cast<size_t>(index)];
  }
  // Takes its own reference. A new entry starts with a count of 0, so this is its first one and
  // the fake becomes the owner of an entry passed straight from new.
  bool AppendEntry(CPlaylistEntry* entry, DWORD flags, void* context) override {
    entry->AddRef();
    entries.push_back(entry);
    appends.push_back({flags, context});
    return true;
  }
  // Records the call and leaves the entries alone. The answer tells the caller how many entries
  // the record became, and the caller moves its next position on by that number.
  int InsertRecord(int position, const CFileInfo& record, DWORD flags, WPARAM a, LPARAM b) override {
    inserts.push_back({position, W(record.GetPath().ToString()), flags, a, b});
    return insertAnswer;
  }
  CFileInfo& Record(int index) { return *entries.at(static_cast<size_t>(index))->GetFileInfo(true); }

  std::wstring name = L"Meine Liste";
  std::vector<CPlaylistEntry*> entries;
  std::vector<Append> appends;
  std::vector<Insert> inserts;
  int insertAnswer = 1;
};

// The byte order mark FF FE, then 16 bits for each character with the low byte first: "A" becomes
// 41 00.
std::string Utf16(const std::string& utf8) {
  std::wstring wide = sonvera::win32::Utf8ToWide(utf8);
  std::string bytes = "\xFF\xFE";
  for (wchar_t c : wide) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>((c >> 8) & 0xFF));
  }
  return bytes;
}

std::string Narrow(const std::wstring& text) { return sonvera::win32::WideToUtf8(text); }

// An own-format file of the version with the tracks given as XML.
CFileInfo OvFile(const std::string& name, int version, const std::string& tracks) {
  // Only the version attribute varies; the namespace is the same for every version, so a
  // difference in loading comes from that number.
  WriteBytes(HostPath(name), Utf16("<?xml version=\"1.0\" standalone=\"yes\"?><playlist version=\"" +
                                   std::to_string(version) +
                                   "\" xmlns=\"http://www.sonvera.net/xml/playlist/3/\"><tracklist>" + tracks +
                                   "</tracklist></playlist>"));
  CFileInfo file;
  file.SetPathText(WinPath(name).c_str());
  return file;
}

// The location goes in without XML escaping, so it must not contain & or <. The extra text is
// meant to be markup and is placed after it inside the track.
std::string Track(const std::wstring& location, const std::string& extra = "") {
  return "<track><location>" + Narrow(location) + "</location>" + extra + "</track>";
}

// A file of `bytes` bytes in the test folder; its Windows path.
std::wstring MakeFile(const std::string& name, size_t bytes) {
  // HostPath creates the test folder only, so the subfolders in a name such as "jorvo/pos/a.mp3"
  // are made here.
  std::filesystem::create_directories(std::filesystem::path(HostPath(name)).parent_path());
  WriteBytes(HostPath(name), std::string(bytes, 'x'));
  return WinPath(name);
}

}  // namespace

TEST(PlaylistJorvo, OlderFilesAreReadAgainFromDiskVersion3KeepsTheFilesValues) {
  const std::wstring song = MakeFile("jorvo/song.mp3", 5);
  // Each stated value differs from what the disk would give: the file has 5 bytes, not 999. The
  // record's size therefore tells which source was used.
  const std::string stated = "<filesize>999</filesize><volume_name>Stick</volume_name><length>12345678</length>";
  for (int version : {2, 3}) {
    CFileInfo file = OvFile("jorvo/v" + std::to_string(version) + ".ovpl", version, Track(song, stated));
    FakePlaylist target;
    CPlaylistJorvo doc;
    // Only its address matters: the pointer must arrive in AppendEntry unchanged.
    int context = 0;
    ASSERT_TRUE(doc.LoadInto(target, file, CPlaylistJorvo::eFormatOv, &context, nullptr)) << version;
    ASSERT_EQ(target.GetEntryCount(), 1) << version;
    CFileInfo& record = target.Record(0);
    EXPECT_EQ(W(record.GetPath().ToString()), song);
    if (version == 2) {
      EXPECT_EQ(record.GetFileSize(), 5u);
      EXPECT_EQ(W(record.GetVolumeName()), L"") << "the disk's volume, not the file's";
    } else {
      EXPECT_EQ(record.GetFileSize(), 999u);
      EXPECT_EQ(W(record.GetVolumeName()), L"Stick");
    }
    // Cut to whole milliseconds either way (the plain manager reads no stream).
    EXPECT_EQ(record.GetStreamLength(), 12340000);
    EXPECT_EQ(target.appends[0].flags, 0x1008u);
    EXPECT_EQ(target.appends[0].context, &context);
    // The tag comes from the target's GetOwnerTag, the list position from the track's index in the
    // document.
    EXPECT_EQ(target.entries[0]->m_nOwnerTag, 77);
    EXPECT_EQ(target.entries[0]->m_nListPosition, 0);
  }
}

TEST(PlaylistJorvo, RegionNamesInsideAnExistingFileAreRegions) {
  // The rule looks at the disk: the parent of a region name has to exist and be a file, so
  // Album.wav is really created here and Folder really is a directory.
  const std::wstring album = MakeFile("jorvo/regions/Album.wav", 16);
  std::filesystem::create_directories(HostPath("jorvo/regions/Folder"));
  const std::wstring folder = WinPath("jorvo/regions/Folder");
  struct Case {
    std::wstring location;
    std::string extra;
    bool region;
  } cases[] = {
      {album + L"\\region007.wav", "", true},
      {album + L"\\REGION012.wav", "", true},
      {album + L"/region007.wav", "", true},
      {folder + L"\\regions.wav", "", false},                      // parent is a folder
      {album + L"\\region0071.wav", "", false},                    // ten characters
      {album + L"\\track0007.wav", "", false},                     // not "region"
      {WinPath("jorvo/regions/Missing.wav") + L"\\region001.wav", "", false},  // no such parent
      {album + L"\\region007.wav", "<region>false</region>", false},  // the item's own word counts
      {WinPath("jorvo/regions/x.wav"), "<region>true</region>", true},
  };
  std::string tracks;
  // One track for each case in the same order, so record i below belongs to case i.
  for (const Case& c : cases) tracks += Track(c.location, c.extra);
  // Version 3: nothing is read again, so the regions' made-up paths stay.
  CFileInfo file = OvFile("jorvo/regions.ovpl", 3, tracks);
  FakePlaylist target;
  CPlaylistJorvo doc;
  ASSERT_TRUE(doc.LoadInto(target, file, CPlaylistJorvo::eFormatOv, nullptr, nullptr));
  // Nothing is left out, although most of these paths do not exist on disk: an item needs a file
  // path, not an existing file.
  ASSERT_EQ(target.GetEntryCount(), static_cast<int>(std::size(cases)));
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(target.Record(static_cast<int>(i)).IsRegion(), cases[i].region) << Narrow(cases[i].location);
}

TEST(PlaylistJorvo, ItemsThatAreNoFilePathsAreLeftOutAndPositionsKeepTheirIndex) {
  const std::wstring a = MakeFile("jorvo/pos/a.mp3", 3);
  const std::wstring b = MakeFile("jorvo/pos/b.mp3", 3);
  // The web address in the middle is not a file path. It is skipped, yet it still uses up index 1.
  CFileInfo file = OvFile("jorvo/pos.ovpl", 3,
                          Track(a) + Track(L"http://radio.example/stream") + Track(b));
  FakePlaylist target;
  CPlaylistJorvo doc;
  ASSERT_TRUE(doc.LoadInto(target, file, CPlaylistJorvo::eFormatOv, nullptr, nullptr));
  ASSERT_EQ(target.GetEntryCount(), 2);
  EXPECT_EQ(target.entries[0]->m_nListPosition, 0);
  // The position is the index in the document, not in the target: b is the second entry but the
  // third track.
  EXPECT_EQ(target.entries[1]->m_nListPosition, 2);
  EXPECT_EQ(W(target.Record(1).GetPath().ToString()), b);
}

TEST(PlaylistJorvo, AFileThatDoesNotLoadAppendsNothing) {
  CFileInfo missing;
  missing.SetPathText(WinPath("jorvo/none.ovpl").c_str());
  FakePlaylist target;
  CPlaylistJorvo doc;
  EXPECT_FALSE(doc.LoadInto(target, missing, CPlaylistJorvo::eFormatOv, nullptr, nullptr));
  // The insertion parameters are arbitrary, since no insertion may take place.
  EXPECT_FALSE(doc.ExpandInto(target, 0, missing, CPlaylistJorvo::eFormatOv, 1, 2));
  EXPECT_EQ(target.GetEntryCount(), 0);
  EXPECT_TRUE(target.inserts.empty());
}

TEST(PlaylistJorvo, ExpandingInsertsAfterWhatTheInsertionsBeforeAdded) {
  const std::wstring a = MakeFile("jorvo/exp/a.mp3", 3);
  const std::wstring list = MakeFile("jorvo/exp/nested.m3u", 3);
  const std::wstring c = MakeFile("jorvo/exp/c.mp3", 3);
  // Four tracks, of which the web address is left out, so three insertions are expected.
  CFileInfo file = OvFile("jorvo/exp.ovpl", 3, Track(a) + Track(L"http://x.example/s") + Track(list) + Track(c));
  FakePlaylist target;
  target.insertAnswer = 2;  // as if each record expanded into two entries
  CPlaylistJorvo doc;
  ASSERT_TRUE(doc.ExpandInto(target, 5, file, CPlaylistJorvo::eFormatOv, 11, 22));
  ASSERT_EQ(target.inserts.size(), 3u);
  // Starting from 5 and moving on by the answer 2 each time gives 5, 7 and 9. The skipped address
  // between the first two moves nothing.
  EXPECT_EQ(target.inserts[0].position, 5);
  EXPECT_EQ(target.inserts[1].position, 7);
  EXPECT_EQ(target.inserts[2].position, 9);
  // A nested playlist is passed on as a record like any other; opening it is left to the target.
  EXPECT_EQ(target.inserts[1].path, list);
  for (const auto& insert : target.inserts) {
    EXPECT_EQ(insert.flags, 10u);
    // The last two arguments, 11 and 22, reach each insertion unchanged.
    EXPECT_EQ(insert.a, 11u);
    EXPECT_EQ(insert.b, 22);
  }
}

TEST(PlaylistJorvo, SavingWritesTheEntriesAndTheirTotalLength) {
  FakePlaylist source;
  // The ampersand has to be escaped in the XML; xmllint would reject the file otherwise, and the
  // title read back below shows that it is unescaped again.
  source.name = L"Abend & Nacht";
  const std::wstring paths[] = {MakeFile("jorvo/save/one.mp3", 3), MakeFile("jorvo/save/two.mp3", 3)};
  const LONGLONG lengths[] = {600000000LL, 900000000LL};  // 60 s, 90 s
  for (int i = 0; i < 2; ++i) {
    CFileInfo record;
    record.SetPathText(paths[i].c_str());
    record.SetTitle(i == 0 ? L"Eins" : L"Zwei");
    record.SetStreamLength(lengths[i]);
    // Only the second record gets an ID and the region flag, so the first one shows what is
    // written without them: an empty ID and no region.
    if (i == 1) {
      record.SetFileID(4711);
      // The flag is added to those already set, because SetKindFlags takes the whole byte.
      record.SetKindFlags(static_cast<BYTE>(record.GetKindFlags() | CFileInfo::eKindRegion));
    }
    // The entry works on its own clone of the record, so the local one may go out of scope.
    // AppendEntry takes the first reference, which the fake releases at its end.
    source.AppendEntry(new CPlaylistEntry(static_cast<const CFileInfo*>(&record), 0), 0, nullptr);
  }
  for (int format : {CPlaylistJorvo::eFormatOv, CPlaylistJorvo::eFormatXSPF}) {
    const std::string name = format == CPlaylistJorvo::eFormatOv ? "jorvo/save.ovpl" : "jorvo/save.xspf";
    CPlaylistJorvo doc;
    ASSERT_TRUE(doc.SaveFrom(source, WinPath(name).c_str(), format));
    // The sum of both entries, 60 s + 90 s = 150 s, is also set in the document that did the
    // saving.
    EXPECT_EQ(doc.GetLength(), 1500000000LL);
    auto lint = RunTool({"xmllint", "--noout", HostPath(name)});
    EXPECT_EQ(lint.exitCode, 0) << lint.err;
    // Each entry is in use while it is read, and no use stays behind.
    EXPECT_EQ(source.entries[0]->GetInUseCount(), 0);

    // Read back with the plain document class, so the checks see what the file holds and not what
    // a player playlist makes of it.
    OvPlaylist::CPlaylist back;
    ASSERT_TRUE(back.Load(WinPath(name).c_str(), format));
    // GetItem fills one shared item, so each result is checked before the next call replaces it.
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_EQ(W(back.GetTitle()), L"Abend & Nacht");
    EXPECT_EQ(W(back.GetItem(1).GetTitle()), L"Zwei");
    // Location, total length, item length, region and ID are compared for the own format only; for
    // XSPF the count and the titles are checked.
    if (format == CPlaylistJorvo::eFormatOv) {
      EXPECT_EQ(back.GetLength(), 1500000000LL);
      EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(back.GetItem(0).GetLocation())), paths[0]);
      EXPECT_EQ(back.GetItem(1).GetLength(), 900000000LL);
      EXPECT_TRUE(back.GetItem(1).GetRegion());
      EXPECT_FALSE(back.GetItem(0).GetRegion());
      EXPECT_EQ(W(back.GetItem(1).GetId()), L"4711");
      EXPECT_TRUE(back.GetItem(0).GetId().IsEmpty());
    }
  }
  // XSPF is always read again from the disk on loading.
  CFileInfo xspf;
  xspf.SetPathText(WinPath("jorvo/save.xspf").c_str());
  FakePlaylist target;
  CPlaylistJorvo reader;
  ASSERT_TRUE(reader.LoadInto(target, xspf, CPlaylistJorvo::eFormatXSPF, nullptr, nullptr));
  ASSERT_EQ(target.GetEntryCount(), 2);
  EXPECT_EQ(W(target.Record(1).GetPath().ToString()), paths[1]);
  // Three bytes is the real size on disk, while the title still comes from the playlist: reading
  // the file again does not wipe it.
  EXPECT_EQ(target.Record(1).GetFileSize(), 3u);
  EXPECT_EQ(W(target.Record(1).GetTitle()), L"Zwei");
  // python reads the document's total length from the own format.
  auto r = RunTool({"/usr/bin/python3", "-c",
                    "import sys,xml.etree.ElementTree as E\n"
                    "r=E.parse(sys.argv[1]).getroot()\n"
                    "print([c.text for c in r if c.tag.split('}')[-1]=='length'][0])\n",
                    HostPath("jorvo/save.ovpl")});
  // The script drops the namespace from each tag by taking what follows the brace, then prints the
  // text of the first length directly under the root. The line end in the expected output is from
  // print.
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "1500000000\n");
}

// The extension includes its dot, so it can be appended to a name as it is.
TEST(PlaylistJorvo, TheExtensionIsTheOwnFormats) { EXPECT_EQ(W(CPlaylistJorvo::GetExtension()), L".ovpl"); }
