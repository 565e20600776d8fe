#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "media/BurnFilesArray.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/HashFileInfo.h"
#include "media/PlaylistSource.h"
#include "media/detail/OrvelFM.h"
#include "media/detail/UserInterfaceCallback.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"

using OvOSAL::OvPath;
using OvOSAL::OvString;
namespace fs = std::filesystem;

namespace {

// A folder of its own below the test root for each test; its mapped path.
std::wstring MakeTree(const std::string& name, const std::vector<std::string>& files) {
  fs::path root = fs::path(sonvera::testing::TestRoot()) / name;
  fs::remove_all(root);
  fs::create_directories(root);
  for (const std::string& f : files) {
    fs::path p = root / f;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
  }
  return sonvera::win32::HostToMappedPath(root.string()) + L"\\";
}

CFileInfo* Record(const wchar_t* path, DWORD driveType = 3, DWORD serial = 1, const wchar_t* unc = nullptr) {
  CFileInfo* r = new CFileInfo();
  r->SetPathText(path);
  r->SetDriveType(driveType);
  r->SetSerialNumber(serial);
  if (unc) r->SetUncPath(unc);
  return r;
}

struct Progress : CUserInterfaceCallback {
  int stopAfter = -1;  // GoOn answers false from the n-th question on
  int questions = 0;
  std::vector<int> positions;
  std::vector<std::wstring> texts;
  void ShowText(const wchar_t* t) override { texts.emplace_back(t); }
  void SetPosition(int p) override { positions.push_back(p); }
  bool GoOn() override { return stopAfter < 0 || ++questions < stopAfter; }
};

std::vector<std::wstring> Names(const CFileInfoArray& a) {
  std::vector<std::wstring> names;
  for (int i = 0; i < a.GetCount(); ++i) names.emplace_back(static_cast<const wchar_t*>(a.GetAt(i)->GetName()));
  return names;
}

}  // namespace

TEST(FileInfoArray, AddHoldsReferencesAndRefusesNull) {
  CFileInfo* r = Record(L"C:\\a.mp3");
  r->AddRef();
  {
    CFileInfoArray list;
    EXPECT_EQ(list.Add(nullptr), 0);
    EXPECT_EQ(list.Add(r), 1);
    EXPECT_EQ(r->GetRefCount(), 2);
    CFileInfoArray shared;
    shared.Append(list);
    EXPECT_EQ(r->GetRefCount(), 3);
    EXPECT_EQ(shared.GetAt(0), r);
  }
  EXPECT_EQ(r->GetRefCount(), 1);
  r->Release();
}

TEST(FileInfoArray, BadIndexes) {
  CFileInfoArray list;
  list.Add(Record(L"C:\\a.mp3"));
  EXPECT_THROW(list.GetAt(1), std::out_of_range);
  EXPECT_THROW(list.GetAt(-1), std::out_of_range);
  EXPECT_THROW(list.GetPathAt(5), std::out_of_range);
  try {
    list.GetAt(3);
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "invalid vector<T> subscript");
  }
  list.RemoveAt(-1);
  list.RemoveAt(1);
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_STREQ(list.GetPathAt(0).ToString(), L"C:\\a.mp3");
}

TEST(FileInfoArray, AppendCopiesMakesDistinctRecords) {
  CFileInfoArray source;
  source.Add(Record(L"C:\\a.mp3"));
  source.SetName(L"List");
  source.SetPath(OvPath(L"C:\\"));
  CFileInfoArray copy(source);
  ASSERT_EQ(copy.GetCount(), 1);
  EXPECT_NE(copy.GetAt(0), source.GetAt(0));
  copy.GetAt(0)->SetTitle(L"changed");
  EXPECT_FALSE(source.GetAt(0)->HasTitle());
  EXPECT_STREQ(copy.GetName(), L"List");
  EXPECT_STREQ(copy.GetPath().ToString(), L"C:\\");
}

TEST(FileInfoArray, ContainsQueries) {
  CFileInfoArray list;
  EXPECT_FALSE(list.ContainsFolder());
  EXPECT_FALSE(list.ContainsMediaClass(0));
  CFileInfo* r = Record(L"C:\\a.mp3");
  r->SetFileType(4);
  list.Add(r);
  EXPECT_TRUE(list.ContainsType(4));
  EXPECT_TRUE(list.ContainsMediaClass(1));
  EXPECT_FALSE(list.ContainsMediaClass(2));
  EXPECT_FALSE(list.ContainsFolder());
}

TEST(HashFileInfo, HashOfText) {
  EXPECT_EQ(CCIHashString::ComputeHash(L"ab"), 0x4241u);
  EXPECT_EQ(CCIHashString::ComputeHash(L"AB"), 0x4241u);
  EXPECT_EQ(CCIHashString::ComputeHash(nullptr), 0u);
  EXPECT_EQ(CCIHashString::ComputeHash(L"abcde"), 0x41u + (0x42u << 8) + (0x43u << 16) + (0x44u << 24) + 0x45u);
  CFileInfo* r = Record(L"ab", 3, 0x100);
  CHashFileInfo key(r);
  EXPECT_EQ(key.GetHash(), 0x4241u ^ 0x100u);
  EXPECT_EQ(r->GetRefCount(), 1);
}

TEST(HashFileInfo, KeyEquality) {
  CHashString a(L"x"), b(L"x"), c(L"X"), none;
  EXPECT_TRUE(a.Equals(b));
  EXPECT_FALSE(a.Equals(c));
  EXPECT_FALSE(a.Equals(none));
  EXPECT_TRUE(none.Equals(CHashString()));
  EXPECT_TRUE(CCIHashString(L"x").EqualsNoCase(CCIHashString(L"X")));
}

TEST(HashFileInfo, SameFileRules) {
  struct Case {
    const wchar_t* pathA;
    DWORD typeA;
    DWORD serialA;
    const wchar_t* uncA;
    const wchar_t* pathB;
    DWORD serialB;
    const wchar_t* uncB;
    bool same;
  } cases[] = {
      {L"C:\\Music\\A.mp3", 3, 7, nullptr, L"c:\\music\\a.MP3", 7, nullptr, true},
      {L"C:\\Music\\A.mp3", 2, 7, nullptr, L"C:\\Music\\A.mp3", 8, nullptr, false},
      {L"C:\\Music\\A.mp3", 5, 7, nullptr, L"C:\\Music\\A.mp3", 7, nullptr, true},
      {L"N:\\a.mp3", 4, 1, L"\\\\srv\\Share", L"N:\\a.mp3", 2, L"\\\\SRV\\share", true},
      {L"N:\\a.mp3", 4, 1, L"\\\\srv\\one", L"N:\\a.mp3", 1, L"\\\\srv\\two", false},
      {L"C:\\a.mp3", 0, 1, nullptr, L"C:\\A.MP3", 2, nullptr, true},
      {L"C:\\a.mp3", 3, 1, nullptr, L"C:\\b.mp3", 1, nullptr, false},
  };
  for (const Case& c : cases) {
    CHashFileInfo a(Record(c.pathA, c.typeA, c.serialA, c.uncA));
    CHashFileInfo b(Record(c.pathB, c.typeA, c.serialB, c.uncB));
    EXPECT_EQ(a.IsSameFile(b), c.same) << c.typeA << " " << c.serialB;
  }
  CHashFileInfo null1(nullptr), null2(nullptr), some(Record(L"C:\\a"));
  EXPECT_TRUE(null1.IsSameFile(null2));
  EXPECT_FALSE(null1.IsSameFile(some));
}

TEST(FileInfoArray, RemoveDuplicates) {
  CFileInfoArray list;
  CFileInfoArray empty;
  EXPECT_EQ(empty.RemoveDuplicates(nullptr), 1);
  list.Add(Record(L"C:\\A.mp3"));
  list.Add(Record(L"C:\\B.mp3"));
  list.Add(Record(L"c:\\a.MP3"));
  list.Add(Record(L"C:\\C.mp3"));
  Progress progress;
  EXPECT_EQ(list.RemoveDuplicates(&progress), 1);
  EXPECT_EQ(Names(list), (std::vector<std::wstring>{L"A.mp3", L"B.mp3", L"C.mp3"}));
  ASSERT_EQ(progress.positions.size(), 1u);  // the 1st of every 50
  EXPECT_EQ(progress.positions[0], 75);
}

TEST(FileInfoArray, RemoveDuplicatesCancels) {
  CFileInfoArray list;
  for (int i = 0; i < 120; ++i) {
    std::wstring p = L"C:\\f" + std::to_wstring(i % 60) + L".mp3";
    list.Add(Record(p.c_str()));
  }
  Progress progress;
  progress.stopAfter = 2;  // cancel at the 51st element
  EXPECT_EQ(list.RemoveDuplicates(&progress), 0);
  EXPECT_EQ(list.GetCount(), 120);  // nothing removed yet: the first 60 are distinct
}

TEST(FileInfoArray, AddFolderAndExpandFolders) {
  std::wstring root = MakeTree("expand", {"one.mp3", "two.ogg", "notes.doc", "sub/three.wav"});
  CFileInfoArray flat;
  EXPECT_EQ(flat.AddFolder(OvPath(root.c_str()), 0, nullptr), 1);
  int folders = 0, files = 0;
  for (int i = 0; i < flat.GetCount(); ++i) (flat.GetAt(i)->IsFolder() ? folders : files)++;
  EXPECT_EQ(folders, 1);
  EXPECT_EQ(files, 2);

  CFileInfoArray list;
  CFileInfo* folder = new CFileInfo();
  folder->SetFileType(25);
  folder->SetPathText(root.c_str());
  list.Add(folder);
  Progress progress;
  EXPECT_EQ(list.ExpandFolders(&progress), 3);
  EXPECT_FALSE(list.ContainsFolder());
  std::vector<std::wstring> names = Names(list);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::wstring>{L"one.mp3", L"three.wav", L"two.ogg"}));
  EXPECT_EQ(list.GetAt(0)->GetRefCount(), 1);
  EXPECT_FALSE(progress.texts.empty());
}

TEST(FileInfoArray, AddFolderDoesNotFollowLinkCycles) {
  std::wstring root = MakeTree("cycle", {"a.mp3"});
  fs::path host = fs::path(sonvera::testing::TestRoot()) / "cycle";
  fs::create_directory_symlink(host, host / "loop");
  CFileInfoArray list;
  EXPECT_EQ(list.AddFolder(OvPath(root.c_str()), 1, nullptr), 1);
  EXPECT_EQ(list.GetCount(), 1);
}

TEST(FileInfoArray, AddFolderCancelAndMissingFolder) {
  std::wstring root = MakeTree("cancel", {"a.mp3", "b.mp3", "c.mp3"});
  CFileInfoArray list;
  Progress progress;
  progress.stopAfter = 1;
  EXPECT_EQ(list.AddFolder(OvPath(root.c_str()), 1, &progress), 0);
  CFileInfoArray none;
  EXPECT_EQ(none.AddFolder(OvPath(L"Z:\\no\\such\\folder\\"), 1, nullptr), 1);
  EXPECT_EQ(none.GetCount(), 0);
}

namespace {

struct FakePlaylist : ISetupPlaylist {
  std::vector<CFileInfo*> entries;
  int refs = 1;
  bool* released;
  explicit FakePlaylist(bool* r) : released(r) {}
  void AddRef() override { ++refs; }
  void Release() override {
    if (--refs == 0) {
      *released = true;
      for (CFileInfo* e : entries) e->Release();
      delete this;
    }
  }
  int GetEntryCount() override { return static_cast<int>(entries.size()); }
  CFileInfo* GetEntryFileInfo(int i) override { return entries[static_cast<size_t>(i)]; }
  OvPath GetPath() override { return OvPath(L"C:\\Lists\\p1.m3u"); }
  OvString GetName() override { return OvString(L"p1"); }
};

struct FakeLoader : IPlaylistLoader {
  bool released = false;
  ISetupPlaylist* LoadFromItem(const CFileInfo& record) override {
    if (record.GetName().CompareNoCase(L"P1.m3u") != 0) return nullptr;
    auto* p = new FakePlaylist(&released);
    for (const wchar_t* path : {L"C:\\X.mp3", L"C:\\Y.mp3"}) {
      CFileInfo* e = Record(path);
      e->AddRef();
      p->entries.push_back(e);
    }
    return p;
  }
};

}  // namespace

TEST(FileInfoArray, ExpandPlaylists) {
  FakeLoader loader;
  SetPlaylistLoader(&loader);
  CFileInfoArray list;
  CFileInfo* p1 = Record(L"C:\\Lists\\P1.m3u");
  p1->SetFileType(8);
  list.Add(p1);
  list.Add(Record(L"C:\\F.mp3"));
  CFileInfo* broken = Record(L"C:\\Lists\\gone.m3u");
  broken->SetFileType(8);
  list.Add(broken);
  EXPECT_EQ(list.ExpandPlaylists(), 3);
  EXPECT_EQ(Names(list), (std::vector<std::wstring>{L"F.mp3", L"X.mp3", L"Y.mp3"}));
  EXPECT_TRUE(loader.released);
  EXPECT_STREQ(list.GetName(), L"p1");
  EXPECT_STREQ(list.GetPath().ToString(), L"C:\\Lists\\");
  SetPlaylistLoader(nullptr);
  CFileInfoArray noLoader;
  CFileInfo* p = Record(L"C:\\Lists\\P1.m3u");
  p->SetFileType(8);
  EXPECT_EQ(noLoader.AddPlaylistFile(p), 0);
  delete p;
}

TEST(FileInfoArray, ExtractRegionsWithoutCutterKeepsRecords) {
  CFileInfoArray list;
  CFileInfo* region = Record(L"Z:\\nowhere\\song.mp3\\Region 001");
  region->SetKindFlags(CFileInfo::eKindRegion);
  region->SetFileType(4);
  list.Add(region);
  Progress progress;
  EXPECT_TRUE(list.ExtractRegions(OvPath(L"Z:\\out"), &progress));
  EXPECT_TRUE(list.GetAt(0)->IsRegion());
  OvPath output;
  ASSERT_TRUE(media_detail::COrvelFM::GetInstance().GetRegionOutputPath(*region, OvPath(L"Z:\\out\\"), output));
  EXPECT_STREQ(output.ToString(), L"Z:\\out\\Region 001.mp3");
}

TEST(BurnFilesArray, EntriesAndNames) {
  CFileInfoArray list;
  list.Add(Record(L"C:\\a.mp3"));
  list.Add(Record(L"C:\\b.mp3"));
  list.Add(Record(L"C:\\c.mp3"));
  CBurnFilesArray burn(list);
  EXPECT_EQ(burn.GetCount(), 3);
  EXPECT_EQ(list.GetAt(1)->GetRefCount(), 2);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(burn.GetTargetName(i).IsEmpty());
  burn.SetTargetName(L"Track 2", 1);
  EXPECT_STREQ(static_cast<const wchar_t*>(burn.GetTargetName(1)), L"Track 2");
  burn.SetTargetName(nullptr, 1);
  EXPECT_TRUE(burn.GetTargetName(1).IsEmpty());
  CFileInfo out;
  EXPECT_EQ(burn.GetFileInfo(&out, 2), 1);
  EXPECT_STREQ(out.GetPath().ToString(), L"C:\\c.mp3");
  EXPECT_THROW(burn.GetFileInfo(&out, 3), std::out_of_range);
  EXPECT_THROW(burn.SetTargetName(L"x", -1), std::out_of_range);
}
