/*
 * Checks how a set of source paths is reduced to one common root, and how the rest of a path is
 * rebuilt below a destination folder. The tests build a list with List, hand it to Prepare with a
 * mode number, then read the root back or ask for a folder through Destination. Prepare has to run
 * first, because the root is worked out there and kept in the processor for the later queries.
 * Only the last test creates folders on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/OvFileSystemItem.h"
#include "media/BurnFilesArray.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/SubDirProcessor.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"

using OvOSAL::OvPath;
using OvOSAL::OvString;

namespace {

// The caller owns the returned array, so the tests put it straight into a unique_ptr. An empty
// vector gives an empty array, not null.
CFileInfoArray* List(const std::vector<const wchar_t*>& paths) {
  auto* list = new CFileInfoArray();
  for (const wchar_t* p : paths) {
    CFileInfo* r = new CFileInfo();
    r->SetPathText(p);
    list->Add(r);
  }
  return list;
}

std::wstring Destination(const CSubDirProcessor& processor, const wchar_t* dest, const wchar_t* source) {
  CFileInfo record;
  record.SetPathText(source);
  OvPath out;
  // The false asks for the path alone; CreatesFolders passes true and then finds a real directory.
  EXPECT_TRUE(processor.GetDestinationFolder(out, OvPath(dest), record, false));
  return static_cast<const wchar_t*>(out.ToString());
}

}  // namespace

TEST(SubDirProcessor, CommonRootOfTwoFolders) {
  std::unique_ptr<CFileInfoArray> list(List({L"D:\\Music\\Rock\\a.mp3", L"D:\\Music\\Pop\\b.mp3"}));
  CSubDirProcessor p;
  p.Prepare(*list, 3);
  EXPECT_STREQ(p.GetCommonRoot(), L"D:\\Music\\");
  EXPECT_EQ(Destination(p, L"E:\\Out\\", L"D:\\Music\\Rock\\a.mp3"), L"E:\\Out\\Rock\\");
  // The destination lacks its closing backslash here and still gives the same form of result as
  // the line above.
  EXPECT_EQ(Destination(p, L"E:\\Out", L"D:\\Music\\Pop\\b.mp3"), L"E:\\Out\\Pop\\");
  EXPECT_EQ(Destination(p, L"E:\\Out\\", L"D:\\Music\\classic\\c.mp3"), L"E:\\Out\\classic\\");
  // A source outside the root keeps all its folders and loses only the drive: F:\Else\Deep\x.mp3
  // gives Else\Deep\.
  EXPECT_EQ(Destination(p, L"E:\\Out\\", L"F:\\Else\\Deep\\x.mp3"), L"E:\\Out\\Else\\Deep\\");
}

TEST(SubDirProcessor, NoRootAcrossDrivesOrAtDriveRoot) {
  // The first pair differs in its drive; the second shares only D:\, which does not count as a
  // root.
  struct Case {
    std::vector<const wchar_t*> paths;
  } cases[] = {{{L"D:\\Music\\a.mp3", L"E:\\Music\\b.mp3"}}, {{L"D:\\One\\a.mp3", L"D:\\Two\\b.mp3"}}};
  for (const Case& c : cases) {
    std::unique_ptr<CFileInfoArray> list(List(c.paths));
    CSubDirProcessor p;
    p.Prepare(*list, 3);
    EXPECT_TRUE(p.GetCommonRoot().IsEmpty()) << sonvera::win32::WideToUtf8(c.paths[1]);
    // With no root, only the innermost folder is kept: D:\Music\Rock\a.mp3 goes to Rock\, not to
    // Music\Rock\.
    EXPECT_EQ(Destination(p, L"E:\\Out\\", L"D:\\Music\\Rock\\a.mp3"), L"E:\\Out\\Rock\\");
  }
}

TEST(SubDirProcessor, SingleSourceGoesIntoTheDestination) {
  std::unique_ptr<CFileInfoArray> list(List({L"D:\\Music\\Rock\\a.mp3"}));
  CSubDirProcessor p;
  p.Prepare(*list, 3);
  // One path is its own common root, file name included, so nothing is left to append to the
  // destination.
  EXPECT_STREQ(p.GetCommonRoot(), L"D:\\Music\\Rock\\a.mp3");
  EXPECT_EQ(Destination(p, L"E:\\Out\\", L"D:\\Music\\Rock\\a.mp3"), L"E:\\Out\\");
}

TEST(SubDirProcessor, ModesAndKeptRoot) {
  std::unique_ptr<CFileInfoArray> list(List({L"D:\\Music\\Rock\\a.mp3", L"D:\\Music\\Pop\\b.mp3"}));
  // Mode 5 takes the list's own path as the root, even though neither file lies below it.
  list->SetPath(OvPath(L"D:\\Lib\\"));
  CSubDirProcessor five;
  five.Prepare(*list, 5);
  EXPECT_STREQ(five.GetCommonRoot(), L"D:\\Lib\\");
  CSubDirProcessor other;
  other.Prepare(*list, 2);
  EXPECT_TRUE(other.GetCommonRoot().IsEmpty());
  CSubDirProcessor kept;
  kept.SetCommonRoot(L"X:\\Set\\");
  kept.Prepare(*list, 3);
  EXPECT_STREQ(kept.GetCommonRoot(), L"X:\\Set\\");
  CSubDirProcessor copy(kept);
  EXPECT_STREQ(copy.GetCommonRoot(), L"X:\\Set\\");
  std::unique_ptr<CFileInfoArray> empty(List({}));
  CSubDirProcessor none;
  none.Prepare(*empty, 3);
  EXPECT_TRUE(none.GetCommonRoot().IsEmpty());
}

TEST(SubDirProcessor, CreatesFolders) {
  std::string host = sonvera::testing::TestRoot() + "/subdir-out";
  std::wstring dest = sonvera::win32::HostToMappedPath(host);
  CSubDirProcessor p;
  CFileInfo record;
  record.SetPathText(L"D:\\Music\\Rock\\a.mp3");
  OvPath out;
  // Prepare is not needed for this call, which uses just the source's last folder name.
  ASSERT_TRUE(p.GetDestinationByFolderName(out, OvPath(dest.c_str()), record, true));
  EXPECT_EQ(std::wstring(out.ToString()), dest + L"\\Rock\\");
  EXPECT_TRUE(std::filesystem::is_directory(host + "/Rock"));
  // No host folder stands behind this drive, so creating the folder fails and the call reports it.
  EXPECT_FALSE(p.GetDestinationByFolderName(out, OvPath(L"Q:\\unmapped\\"), record, true));
}
