/*
 * Exercises lists of file entries that count their contents by kind, drop missing files, remove or
 * expand folders and copy themselves out. One kind of list holds CFileInfo records, the other
 * holds view items and asks them for records only when needed. Most tests build a list from
 * records, query it, change it and query again, which shows that counts follow the change. Lists,
 * records and items are reference counted, and a test gives up its own reference at the end.
 * Progress dialogs go through a global host, which a test installs and must clear before its local
 * fake goes away.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "media/FileInfo.h"
#include "media/FilesAccumulation.h"
#include "media/ProgressDialogHost.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"

using OvOSAL::OvPath;
using OvOSAL::OvString;
namespace fs = std::filesystem;

namespace {

// Puts a real one-byte file under the test root and returns its mapped path, for tests in which an
// entry has to pass the availability check.
std::wstring MakeFile(const std::string& name) {
  fs::path p = fs::path(sonvera::testing::TestRoot()) / "acc" / name;
  fs::create_directories(p.parent_path());
  std::ofstream(p) << "x";
  return sonvera::win32::HostToMappedPath(p.string());
}

// Returns a new record that nobody has referenced yet; the list it is added to takes it over. The
// type is set once more after the path, so the record ends with the requested type even if setting
// the path alters it.
CFileInfo* Record(const wchar_t* path, UINT type) {
  CFileInfo* r = new CFileInfo();
  if (type == 25) r->SetFileType(25);
  r->SetPathText(path);
  r->SetFileType(type);
  return r;
}

// A fresh accumulation over records; the caller holds one reference.
CFileInfoArrayEx* Over(const std::vector<CFileInfo*>& records) {
  auto* acc = new CFileInfoArrayEx();
  acc->AddRef();
  for (CFileInfo* r : records) acc->GetArray().Add(r);
  return acc;
}

// The cancel answer is fixed when the host creates the dialog, so a cancelled copy finds out at
// its first query.
struct FakeDialog : IProgressDlg {
  int positions = 0;
  bool cancelled = false;
  void SetPos(int) override { ++positions; }
  void PumpMessages() override {}
  bool IsCancelled() override { return cancelled; }
  void SetTextId(UINT) override {}
};

// Stands in for the application's dialog host and records what it was asked for. It creates a
// dialog only when the caller has none yet, and deletes it in DestroyProgressDlg, so the caller
// must hand back what it was given.
struct FakeHost : IProgressDialogHost {
  int shown = 0, destroyed = 0;
  UINT templateId = 0, textId = 0;
  bool cancelAfterShow = false;
  bool ShowProgressDlgIn(IProgressDlg** dialog, UINT t, UINT text, DWORD, HWND) override {
    // Counts calls rather than dialogs: a second call with a live dialog would raise it too.
    ++shown;
    templateId = t;
    textId = text;
    if (!*dialog) {
      auto* d = new FakeDialog();
      d->cancelled = cancelAfterShow;
      *dialog = d;
    }
    return true;
  }
  void DestroyProgressDlg(IProgressDlg* dialog) override {
    ++destroyed;
    delete dialog;
  }
};

// Any non-null value will do as an owner window: the fake host ignores it and no window has to
// exist.
HWND const kOwner = reinterpret_cast<HWND>(0x1234);

}  // namespace

// Counting is lazy and resumes where it stopped. HasAudio finds a.mp3 at index 0 and leaves the
// counted index at 1; HasVideo goes on to b.avi and leaves it at 2; a full audio count needs the
// rest and ends at 3.
TEST(FilesAccumulation, PresenceQueriesStopAtFirstMatch) {
  CFileInfoArrayEx* acc = Over({Record(L"C:\\a.mp3", 4), Record(L"C:\\b.avi", 6), Record(L"C:\\c.mp3", 4)});
  EXPECT_TRUE(acc->HasAudio());
  EXPECT_EQ(acc->GetCountedIndex(), 1);
  EXPECT_TRUE(acc->HasVideo());
  EXPECT_EQ(acc->GetCountedIndex(), 2);
  EXPECT_EQ(acc->GetAudioCount(), 2);
  EXPECT_EQ(acc->GetCountedIndex(), 3);
  // All three entries are counted by now, so the negative answer comes from a complete scan.
  EXPECT_FALSE(acc->HasFolders());
  acc->Release();
}

// Nine records, each chosen to hit several counters. Files are 7 because only the two type 25
// records are left out, while type 33 still counts as a file. Audio is 4: the region, the stream,
// the virtual file and the CD track.
TEST(FilesAccumulation, CountersByKind) {
  CFileInfo* parent = Record(L"C:\\", 25);
  parent->SetName(L"[..]");
  CFileInfo* flagged = Record(L"C:\\f", 25);
  flagged->SetFolderFlagA(true);
  CFileInfo* region = Record(L"C:\\s.wav\\Region 001", 3);
  region->SetKindFlags(CFileInfo::eKindRegion);
  // This record alone has state 5, which is why the state counter gives 3 of the 4 audio entries.
  region->SetAnalysisState(5);
  CFileInfo* stream = Record(L"http://radio/x", 35);
  CFileInfo* virt = Record(L"C:\\v.mp3", 4);
  virt->SetStatusFlags(CFileInfo::eStatusVirtual);
  virt->SetLibraryText(L"user");
  CFileInfoArrayEx* acc = Over({parent, flagged, region, stream, virt, Record(L"C:\\t.cda", 2),
                                Record(L"C:\\p.jpg", 27), Record(L"C:\\l.m3u", 8), Record(L"C:\\d", 33)});
  // Pairs each counter with its yes-or-no query, so that both are held to the same expected
  // number.
  struct Case {
    const char* name;
    int (IFilesAccumulation::*count)();
    bool (IFilesAccumulation::*has)();
    int expected;
  } cases[] = {
      {"files", &IFilesAccumulation::GetFileCount, &IFilesAccumulation::HasFiles, 7},
      {"parent", &IFilesAccumulation::GetParentEntry, &IFilesAccumulation::HasParentEntry, 1},
      {"folders", &IFilesAccumulation::GetFolderCount, &IFilesAccumulation::HasFolders, 2},
      {"audio", &IFilesAccumulation::GetAudioCount, &IFilesAccumulation::HasAudio, 4},
      {"video", &IFilesAccumulation::GetVideoCount, &IFilesAccumulation::HasVideo, 0},
      {"pictures", &IFilesAccumulation::GetPictureCount, &IFilesAccumulation::HasPictures, 1},
      {"virtual", &IFilesAccumulation::GetVirtualCount, &IFilesAccumulation::HasVirtual, 1},
      {"plain", &IFilesAccumulation::GetPlainAudioCount, &IFilesAccumulation::HasPlainAudio, 2},
      {"state", &IFilesAccumulation::GetNonState5AudioCount, &IFilesAccumulation::HasNonState5Audio, 3},
      {"type33", &IFilesAccumulation::GetType33Count, &IFilesAccumulation::HasType33, 1},
      {"cd", &IFilesAccumulation::GetCDTrackCount, &IFilesAccumulation::HasCDTracks, 1},
      {"streams", &IFilesAccumulation::GetAudioStreamCount, &IFilesAccumulation::HasAudioStreams, 1},
      {"regions", &IFilesAccumulation::GetAudioRegionCount, &IFilesAccumulation::HasAudioRegions, 1},
      {"playlists", &IFilesAccumulation::GetPlaylistCount, &IFilesAccumulation::HasPlaylists, 1},
      {"libtext", &IFilesAccumulation::GetLibraryTextCount, &IFilesAccumulation::HasLibraryText, 1},
      {"noflagA", &IFilesAccumulation::GetFolderWithoutFlagACount, &IFilesAccumulation::HasFolderWithoutFlagA, 1},
  };
  for (const Case& c : cases) {
    // Every row starts afresh. The query may stop at the first match, and the count that follows
    // must finish the scan without counting that match twice.
    acc->Reset();
    EXPECT_EQ((acc->*c.has)(), c.expected != 0) << c.name;
    EXPECT_EQ((acc->*c.count)(), c.expected) << c.name;
  }
  acc->Release();
}

TEST(FilesAccumulation, OutOfRangeAndEmpty) {
  CFileInfoArrayEx* acc = Over({});
  EXPECT_TRUE(acc->IsEmpty());
  EXPECT_FALSE(acc->CheckAvailability(true, nullptr));
  OvPath path(L"C:\\keep");
  // Index 0 is already out of range in an empty list; the output is cleared instead of keeping its
  // old text.
  acc->GetPath(path, 0);
  EXPECT_TRUE(path.IsEmpty());
  OvString item = L"keep";
  acc->GetItemPath(item, -1);
  EXPECT_TRUE(item.IsEmpty());
  CFileInfo* held = new CFileInfo();
  // A new record starts at zero references. One of these two belongs to the test, the other stands
  // for the out parameter below, which is released when the lookup fails.
  held->AddRef();
  held->AddRef();
  CFileInfo* record = held;
  EXPECT_FALSE(acc->GetFileInfo(3, record));
  EXPECT_EQ(record, nullptr);
  EXPECT_EQ(held->GetRefCount(), 1);  // what the out parameter held was released
  held->Release();
  acc->Release();
}

TEST(FilesAccumulation, CheckAvailabilityRemovesMissing) {
  std::wstring present = MakeFile("present.mp3");
  CFileInfoArrayEx* acc = Over({Record(L"Z:\\missing\\one.mp3", 4), Record(L"Z:\\missing\\two.mp3", 4),
                                Record(present.c_str(), 4), Record(L"http://radio/x", 35)});
  // Counting before the check matters: it fills the counters, so a stale 4 would show up after the
  // removal.
  EXPECT_EQ(acc->GetAudioCount(), 4);
  FakeHost host;
  SetProgressDialogHost(&host);
  EXPECT_TRUE(acc->CheckAvailability(true, kOwner));
  // The existing file and the stream stay. The stream's address names no file on disk, yet it is
  // not treated as missing.
  EXPECT_EQ(acc->GetCount(), 2);
  EXPECT_EQ(acc->GetAudioCount(), 2);  // counted again after the change
  EXPECT_EQ(host.shown, 0);            // a quick check shows no dialog
  CFileInfo* record = nullptr;
  // With both missing entries gone, the existing file has moved from index 2 to 0. The lookup
  // hands out a reference, which the test releases.
  ASSERT_TRUE(acc->GetFileInfo(0, record));
  EXPECT_STREQ(record->GetPath().ToString(), present.c_str());
  record->Release();
  CFileInfoArrayEx* missing = Over({Record(L"Z:\\missing\\one.mp3", 4)});
  // The only entry is missing, so nothing is left and the result is false.
  EXPECT_FALSE(missing->CheckAvailability(true, nullptr));
  CFileInfoArrayEx* kept = Over({Record(L"Z:\\missing\\one.mp3", 4)});
  // With false as first argument the missing entry is kept and the result is true.
  EXPECT_TRUE(kept->CheckAvailability(false, nullptr));
  EXPECT_EQ(kept->GetCount(), 1);
  // The host is a local object, so the global pointer must be cleared before the test returns.
  SetProgressDialogHost(nullptr);
  missing->Release();
  kept->Release();
  acc->Release();
}

TEST(FilesAccumulation, CopyToShowsDialogFromFiftyOneEntries) {
  FakeHost host;
  SetProgressDialogHost(&host);
  std::vector<CFileInfo*> fifty, many;
  for (int i = 0; i < 50; ++i) fifty.push_back(Record(L"C:\\a.mp3", 4));
  for (int i = 0; i < 60; ++i) many.push_back(Record(L"C:\\a.mp3", 4));
  CFileInfoArrayEx* small = Over(fifty);
  CFileInfoArray target;
  // The base's copy is what list views use; call it through the base.
  EXPECT_TRUE(small->CFilesAccumulationImpl::CopyTo(target, kOwner));
  // Fifty entries are copied without a dialog; the sixty below bring one up and take it down
  // again.
  EXPECT_EQ(target.GetCount(), 50);
  EXPECT_EQ(host.shown, 0);
  CFileInfoArrayEx* big = Over(many);
  CFileInfoArray target2;
  EXPECT_TRUE(big->CFilesAccumulationImpl::CopyTo(target2, kOwner));
  EXPECT_EQ(host.shown, 1);
  EXPECT_EQ(host.destroyed, 1);
  EXPECT_EQ(host.templateId, 3094u);
  EXPECT_EQ(host.textId, 17047u);
  // Takes effect for the next dialog the host creates, not for one that exists already.
  host.cancelAfterShow = true;
  CFileInfoArray target3;
  EXPECT_FALSE(big->CFilesAccumulationImpl::CopyTo(target3, kOwner));
  // A cancelled copy returns false but leaves the target with what was copied before the cancel
  // was noticed, here one record of sixty.
  EXPECT_EQ(target3.GetCount(), 1);
  SetProgressDialogHost(nullptr);
  CFileInfoArray shared;
  EXPECT_TRUE(big->CopyTo(shared, nullptr));
  // Two targets filled by different calls hold the same record pointer, so changing a record
  // through one list is seen in the others.
  EXPECT_EQ(shared.GetAt(0), target2.GetAt(0));  // shared, not copied
  small->Release();
  big->Release();
}

TEST(FilesAccumulation, RemoveAndExpand) {
  fs::path root = fs::path(sonvera::testing::TestRoot()) / "accexp";
  fs::create_directories(root / "sub");
  std::ofstream(root / "a.mp3") << "x";
  std::ofstream(root / "sub" / "b.wav") << "x";
  std::wstring folder = sonvera::win32::HostToMappedPath(root.string()) + L"\\";
  CFileInfoArrayEx* acc = Over({Record(folder.c_str(), 25), Record(L"C:\\x.mp3", 4), Record(L"C:\\f\\", 25)});
  // Fills the counters first, so that HasFolders below proves they were renewed by the removal.
  EXPECT_EQ(acc->GetFolderCount(), 2);
  CFileInfoArrayEx* other = Over({Record(folder.c_str(), 25), Record(L"C:\\x.mp3", 4)});
  EXPECT_EQ(acc->RemoveFolders(), 2);
  EXPECT_EQ(acc->GetCount(), 1);
  EXPECT_FALSE(acc->HasFolders());
  // The folder gives way to the files of its whole tree, a.mp3 and sub/b.wav; with x.mp3 that
  // makes three entries and no folder.
  EXPECT_EQ(other->ExpandFolders(nullptr), 3);
  EXPECT_EQ(other->GetFolderCount(), 0);
  EXPECT_EQ(other->GetFileCount(), 3);
  acc->Release();
  other->Release();
}

namespace {

// A view item that lives on the stack: Release only lowers the counter and never deletes, so a
// test can read refs after the list has let go. The item holds one reference on its record until
// its destructor.
struct FakeItem : IFileListItem {
  int refs = 0;
  CFileInfo* record;
  UINT type;
  bool isVirtual = false, region = false, libText = false;
  BYTE flags = 0;
  int fetches = 0;
  // Without a record the item still answers for its type and path, but GetFileInfo yields null.
  FakeItem(const wchar_t* path, UINT t, bool withRecord = true) : record(nullptr), type(t) {
    if (withRecord) {
      record = Record(path, t);
      record->AddRef();
    }
    m_path = path;
  }
  ~FakeItem() override {
    if (record) record->Release();
  }
  void AddRef() override { ++refs; }
  void Release() override { --refs; }
  // Each call is counted, and the caller receives a reference of its own to release.
  CFileInfo* GetFileInfo() override {
    ++fetches;
    if (record) record->AddRef();
    return record;
  }
  UINT GetFileType() override { return type; }
  void GetPath(OvPath& out) override { out = OvPath(m_path.c_str()); }
  void GetItemPath(OvString& out) override { out = m_path.c_str(); }
  bool IsFolder() override { return false; }
  bool IsParentEntry() override { return false; }
  bool IsVirtual() override { return isVirtual; }
  bool IsRegion() override { return region; }
  bool HasLibraryText() override { return libText; }
  BYTE GetItemFlags() override { return flags; }
  std::wstring m_path;
};

}  // namespace

TEST(FVFilesAccumulation, CountsFromItemsWithoutFetching) {
  std::wstring present = MakeFile("item.mp3");
  FakeItem a(present.c_str(), 4), b(L"C:\\b.mp3", 4), c(L"C:\\c.avi", 6), d(L"C:\\d.mp3", 4, false);
  // Each item differs in one trait, so the counts can be traced: of the audio items a, b and d,
  // the plain count omits the region b and the state count omits a.
  a.flags = 0x04;
  b.region = true;
  c.isVirtual = true;
  d.libText = true;
  auto* acc = new CFVFilesAccumulation();
  acc->AddRef();
  for (FakeItem* item : {&a, &b, &c, &d}) acc->Add(item);
  // Adding an item takes exactly one reference on it.
  EXPECT_EQ(a.refs, 1);
  EXPECT_EQ(acc->GetAudioCount(), 3);
  EXPECT_EQ(acc->GetAudioRegionCount(), 1);
  EXPECT_EQ(acc->GetPlainAudioCount(), 2);
  EXPECT_EQ(acc->GetNonState5AudioCount(), 2);
  EXPECT_EQ(acc->GetVideoCount(), 1);
  EXPECT_EQ(acc->GetVirtualCount(), 1);
  EXPECT_EQ(acc->GetLibraryTextCount(), 1);
  EXPECT_EQ(acc->GetFolderCount(), 0);
  // All counts so far came from the items' own type and flag answers; not one record was fetched.
  EXPECT_EQ(a.fetches + b.fetches + c.fetches + d.fetches, 0);

  CFileInfo* record = nullptr;
  EXPECT_TRUE(acc->PeekFileInfo(0, record));
  EXPECT_EQ(record, a.record);  // the item's own record, not kept
  EXPECT_TRUE(acc->GetFileInfo(0, record));
  EXPECT_NE(record, a.record);  // a kept copy
  CFileInfo* again = nullptr;
  EXPECT_TRUE(acc->GetFileInfo(0, again));
  EXPECT_EQ(again, record);
  // One fetch for the peek and one for the first GetFileInfo; the second GetFileInfo was served
  // from the kept copy.
  EXPECT_EQ(a.fetches, 2);
  again->Release();
  // Item d has no record, so the lookup fails and clears the pointer. Its path, read next, comes
  // from the item itself and is still available.
  EXPECT_FALSE(acc->GetFileInfo(3, record));
  EXPECT_EQ(record, nullptr);
  OvString itemPath;
  acc->GetItemPath(itemPath, 3);
  EXPECT_STREQ(itemPath, L"C:\\d.mp3");
  OvPath kept;
  acc->GetPath(kept, 0);
  EXPECT_STREQ(kept.ToString(), present.c_str());
  EXPECT_EQ(acc->RemoveFolders(), 0);
  EXPECT_EQ(acc->ExpandPlaylists(), 0);
  // b and c name no existing file and d yields no record: all three go.
  EXPECT_TRUE(acc->CheckAvailability(true, nullptr));
  EXPECT_EQ(acc->GetCount(), 1);
  // A removed item loses the list's reference, while the surviving one keeps exactly one.
  EXPECT_EQ(d.refs, 0);
  EXPECT_EQ(a.refs, 1);
  // Must come before the end of the scope, as the list points at items on the stack.
  acc->Release();
}
