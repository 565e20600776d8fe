// The update object's look at the disk before it writes a path it was given
// with the file's time (as the scan gives it): the file counts as present
// exactly where FindFirstFileW on the same path finds something, for plain
// names, names in another case, stand-ins of host characters, wildcards,
// trailing spaces, folders and missing files and folders; a present file's
// row carries the volume the volume calls report.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "database/Condition.h"
#include "database/DataSet.h"
#include "database/Read.h"
#include "database/Write.h"
#include "database/tests/WriteTestSupport.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/Volumes.h"

using namespace ovdba;
using namespace ovdba::writetest;

namespace {

TOVDBPtr<IOVDBWrite> NewWrite() {
  IOVDBWrite* raw = nullptr;
  EXPECT_EQ(CWrite::Create(*Library::Get().access, &raw), 0);
  TOVDBPtr<IOVDBWrite> write;
  write.Attach(raw);
  return write;
}

TOVDBPtr<IOVDBDataSet> ReadBack(int fileId) {
  auto* byId = new CColumnCnd(OvString(L" COLLATE UTF8_FILESYS_OV"));
  const LONG id = fileId;
  byId->Set(ovdbciFileID, &id, ovdbcmpEqual);
  TOVDBPtr<IOVDBCondition> condition(byId);
  TOVDBPtr<CRead> read(new CRead(Library::Get().access, condition));
  TOVDBColumnsOfInterest wanted;
  for (int c : {ovdbciFileID, ovdbciLocation, ovdbciVolumeSerial, ovdbciVolumeName, ovdbciLastWriteTime})
    wanted.set(static_cast<size_t>(c));
  EXPECT_EQ(read->AddColumnOfInterest(wanted, FALSE), 0);
  EXPECT_EQ(read->Execute(0), 0) << LastError();
  TOVDBPtr<IOVDBDataSet> row;
  EXPECT_EQ(read->Fetch(&row), 0) << "file " << fileId;
  return row;
}

// What the search the engine used to probe with finds for `path`.
bool SearchFinds(const std::wstring& path) {
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW(path.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  return true;
}

std::string Narrow(const std::wstring& text) { return sonvera::win32::WideToUtf8(text); }

}  // namespace

TEST(DbLocationProbe, AFileIsPresentWhereTheSearchFindsIt) {
  // Host items below D:\Probe (host names as they are on the disk).
  MakeFile('D', "Probe/Plain/song.mp3");
  MakeFile('D', "Probe/Plain/.hidden.mp3");
  MakeFile('D', "Probe/Plain/\xc3\x84nnie \xe2\x80\x93 Lied.mp3");
  MakeFile('D', "Probe/Odd/a:b.mp3");      // shows as a\uF03Ab.mp3
  MakeFile('D', "Probe/Odd/R.E.M.mp3.");   // trailing dot: shows as R.E.M.mp3\uF02E
  MakeFile('D', "Probe/Odd/x<y.mp3");      // shows as x\uF03Cy.mp3
  MakeFolder('D', "Probe/Odd/folder.mp3");
  MakeFolder('D', "Probe/Empty");

  struct Case {
    std::wstring path;
    bool present;
  };
  const std::vector<Case> cases = {
      {L"D:\\Probe\\Plain\\song.mp3", true},
      {L"d:\\PROBE\\plain\\SONG.MP3", true},           // another case
      {L"D:/Probe//Plain/song.mp3", true},             // other separators
      {L"D:\\Probe\\Plain\\.hidden.mp3", true},
      {L"D:\\Probe\\Plain\\\u00c4nnie \u2013 Lied.mp3", true},
      {L"D:\\Probe\\Plain\\\u00e4NNIE \u2013 lied.mp3", true},
      {L"D:\\Probe\\Plain\\s*g.mp3", true},            // a wildcard the search expands
      {L"D:\\Probe\\Plain\\so?g.mp3", true},
      {L"D:\\Probe\\Plain\\song.mp3 ", true},          // trailing space trimmed
      {L"D:\\Probe\\Plain\\song.mp", false},
      {L"D:\\Probe\\Plain\\missing.mp3", false},
      {L"D:\\Probe\\Nowhere\\song.mp3", false},        // missing folder
      {L"D:\\Probe\\Odd\\a\uf03ab.mp3", true},         // the stand-in reaches the host name
      {L"D:\\Probe\\Odd\\R.E.M.mp3\uf02e", true},
      {L"D:\\Probe\\Odd\\x\uf03cy.mp3", true},
      {L"D:\\Probe\\Odd\\x<y.mp3", false},             // raw: no name holds it
      {L"D:\\Probe\\Odd\\x\"y.mp3", false},
      {L"D:\\Probe\\Odd\\folder.mp3", true},           // a folder of that name
      {L"D:\\Probe\\Empty\\song.mp3", false},
  };
  const DWORD serialD = Library::Get().serialD;
  wchar_t volumeName[261] = {};
  ASSERT_TRUE(GetVolumeInformationW(L"D:\\", volumeName, 260, nullptr, nullptr, nullptr, nullptr, 0));

  TOVDBPtr<IOVDBWrite> write = NewWrite();
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.path));
    // The table states what the search finds, so a case that the search
    // itself no longer decides as written shows here first.
    ASSERT_EQ(SearchFinds(c.path), c.present);
    ASSERT_EQ(write->SetPath(c.path.c_str()), 0);
    const LONGLONG when = 130000000000000000LL;
    write->SetLastWriteTime(&when);
    write->SetTitle(L"probe");
    const HRESULT result = write->Execute();
    if (!c.present) {
      EXPECT_EQ(result, OVDB_E_INVALIDARG);
      EXPECT_NE(LastError().find("missing volume name"), std::string::npos) << LastError();
      write->Reset();
      continue;
    }
    ASSERT_EQ(result, 0) << LastError();
    int id = 0;
    ASSERT_EQ(write->GetFileID(id), 0);
    ASSERT_EQ(write->Commit(), 0);
    TOVDBPtr<IOVDBDataSet> row = ReadBack(id);
    ASSERT_TRUE(row);
    DWORD location = 0, serial = 0;
    EXPECT_EQ(row->GetLocation(location), 0);
    EXPECT_EQ(location, 1u);
    EXPECT_EQ(row->GetVolumeSerial(serial), 0);
    EXPECT_EQ(serial, serialD);
    CString name;
    EXPECT_EQ(row->GetVolumeName(name), 0);
    EXPECT_EQ(Narrow(static_cast<const wchar_t*>(name)), Narrow(volumeName));
    LONGLONG written = 0;
    EXPECT_EQ(row->GetLastWriteTime(written), 0);
    EXPECT_EQ(written, when);  // the given time, not the disk's
  }
}

TEST(DbLocationProbe, AVanishedFileIsMarkedWhenItsTimeIsGiven) {
  MakeFile('D', "Probe/Gone/away.mp3");
  TOVDBPtr<IOVDBWrite> write = NewWrite();
  ASSERT_EQ(write->SetPath(L"D:\\Probe\\Gone\\away.mp3"), 0);
  ASSERT_EQ(write->Execute(), 0) << LastError();
  int id = 0;
  ASSERT_EQ(write->GetFileID(id), 0);
  ASSERT_EQ(write->Commit(), 0);
  std::filesystem::remove(HostPath('D', "Probe/Gone/away.mp3"));
  ASSERT_FALSE(SearchFinds(L"D:\\Probe\\Gone\\away.mp3"));

  write->SetPath(L"D:\\Probe\\Gone\\away.mp3");
  const LONGLONG when = 130000000000000000LL;
  write->SetLastWriteTime(&when);
  write->SetDirectoryType(0);
  write->SetLocation(1);
  write->AddUsageCount(2);
  EXPECT_EQ(write->Execute(), OVDB_E_INVALIDARG);
  EXPECT_NE(LastError().find("missing volume name"), std::string::npos) << LastError();
  EXPECT_EQ(Scalar("SELECT bin_and(C_FileFlags,8) FROM T_Files WHERE C_FileID=" + std::to_string(id)), "8");
  EXPECT_EQ(Scalar("SELECT C_UsageCounter FROM T_Files WHERE C_FileID=" + std::to_string(id)), "0");
}

// A scan that has just listed and read a file says so: the update object
// then makes no look of its own. The file is taken away after it was seen,
// so that only such a look could tell: the row is written, with the drive's
// volume, where the probe would have refused it; the word holds for one
// execution only.
TEST(DbLocationProbe, AFileTheScanHasJustSeenIsNotLookedForAgain) {
  MakeFile('D', "Probe/Seen/read.mp3");
  std::filesystem::remove(HostPath('D', "Probe/Seen/read.mp3"));
  ASSERT_FALSE(SearchFinds(L"D:\\Probe\\Seen\\read.mp3"));
  const LONGLONG when = 130000000000000000LL;
  IOVDBWrite* raw = nullptr;
  ASSERT_EQ(CWrite::Create(*Library::Get().access, &raw), 0);
  TOVDBPtr<IOVDBWrite> write;
  write.Attach(raw);
  auto* own = static_cast<CWrite*>(raw);

  ASSERT_EQ(write->SetPath(L"D:\\Probe\\Seen\\read.mp3"), 0);
  write->SetLastWriteTime(&when);
  own->SetSeenOnDisk();
  ASSERT_EQ(write->Execute(), 0) << LastError();
  int id = 0;
  ASSERT_EQ(write->GetFileID(id), 0);
  ASSERT_EQ(write->Commit(), 0);
  TOVDBPtr<IOVDBDataSet> row = ReadBack(id);
  ASSERT_TRUE(row);
  DWORD location = 0, serial = 0;
  EXPECT_EQ(row->GetLocation(location), 0);
  EXPECT_EQ(location, 1u);
  EXPECT_EQ(row->GetVolumeSerial(serial), 0);
  EXPECT_EQ(serial, Library::Get().serialD);

  // The next execution, not told, looks and finds nothing.
  ASSERT_EQ(write->SetPath(L"D:\\Probe\\Seen\\other.mp3"), 0);
  write->SetLastWriteTime(&when);
  EXPECT_EQ(write->Execute(), OVDB_E_INVALIDARG);
  EXPECT_NE(LastError().find("missing volume name"), std::string::npos) << LastError();
  write->Reset();
}

TEST(DbLocationProbe, QueuedRecordsOnTwoDrivesKeepTheirOwnVolumes) {
  // One known folder on each drive, its first file written alone.
  struct Volume {
    DWORD location = 0, serial = 0;
    std::string name;
  };
  auto volumeOf = [](int id) {
    Volume v;
    TOVDBPtr<IOVDBDataSet> row = ReadBack(id);
    EXPECT_TRUE(row);
    if (!row) return v;
    EXPECT_EQ(row->GetLocation(v.location), 0);
    EXPECT_EQ(row->GetVolumeSerial(v.serial), 0);
    CString name;
    EXPECT_EQ(row->GetVolumeName(name), 0);
    v.name = Narrow(static_cast<const wchar_t*>(name));
    return v;
  };
  const char drives[] = {'D', 'E'};
  Volume alone[2];
  TOVDBPtr<IOVDBWrite> object = NewWrite();
  CWrite& write = static_cast<CWrite&>(*object);
  for (int d = 0; d < 2; ++d) {
    MakeFile(drives[d], "ProbeMix/first.mp3");
    const std::wstring path = std::wstring(1, static_cast<wchar_t>(drives[d])) + L":\\ProbeMix\\first.mp3";
    ASSERT_EQ(write.SetPath(path.c_str()), 0);
    ASSERT_EQ(write.Execute(), 0) << LastError();
    int id = 0;
    ASSERT_EQ(write.GetFileID(id), 0);
    ASSERT_EQ(write.Commit(), 0);
    alone[d] = volumeOf(id);
  }
  ASSERT_NE(alone[0].serial, alone[1].serial);

  // Records of both drives in turn, queued into one block.
  const int records = 8;
  for (int i = 0; i < records; ++i) {
    const int d = i % 2;
    const std::string name = "q" + std::to_string(i) + ".mp3";
    MakeFile(drives[d], "ProbeMix/" + name);
    const std::wstring path = std::wstring(1, static_cast<wchar_t>(drives[d])) + L":\\ProbeMix\\" +
                              sonvera::win32::Utf8ToWide(name);
    ASSERT_EQ(write.SetPath(path.c_str()), 0);
    const LONGLONG when = 130000000000000000LL + i;
    write.SetLastWriteTime(&when);
    ASSERT_EQ(write.QueueExecution(), 0);
  }
  std::vector<CWrite::CQueuedResult> results;
  ASSERT_EQ(write.ExecuteQueued(&results), 0) << LastError();
  ASSERT_EQ(write.Commit(), 0);
  ASSERT_EQ(results.size(), static_cast<size_t>(records));
  for (int i = 0; i < records; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(results[i].result, 0);
    const Volume v = volumeOf(results[i].fileID);
    EXPECT_EQ(v.location, alone[i % 2].location);
    EXPECT_EQ(v.serial, alone[i % 2].serial);
    EXPECT_EQ(v.name, alone[i % 2].name);
  }
}
