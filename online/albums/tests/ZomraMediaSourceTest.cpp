// Dragging album media out: the CF_HDROP block read back by the platform's
// DragQueryFileW, rendering only after the drop and only once, failed
// downloads skipped or ending the loop as the error report says, the drag
// folder a sub-folder of the temporary folder.
#include "online/albums/ZomraMediaSource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/com/Ole.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/kernel/Memory.h"
#include "platform/win32/user/Clipboard.h"

namespace {

// Plays the drop target for a CZomraMediaSource whose downloads and error report are replaced by a
// fake. A test adds entries, marks the drop and asks for the data; the source then fetches each
// medium into the drag folder and hands back one memory block with the paths. The helper here
// reads that block through the platform's own call. The test frees the block and gives up the
// source through ExternalRelease.
std::vector<std::wstring> ReadDrop(HGLOBAL memory) {
  std::vector<std::wstring> paths;
  // A drop handle is the handle of the memory that holds the block, so a cast is enough.
  auto drop = reinterpret_cast<HDROP>(memory);
  // Index 0xFFFFFFFF asks for the number of files instead of a name.
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    wchar_t name[1024] = L"";
    DragQueryFileW(drop, i, name, 1024);
    paths.push_back(name);
  }
  return paths;
}

// The request as a drop target makes it: the whole content, marked by index -1, in global memory.
FORMATETC Hdrop() {
  FORMATETC format{};
  format.cfFormat = CF_HDROP;
  format.dwAspect = DVASPECT_CONTENT;
  format.lindex = -1;
  format.tymed = TYMED_HGLOBAL;
  return format;
}

// Both functions it hands out keep a pointer to the fake, so it must live longer than the source
// that calls them.
struct Fake {
  std::vector<long> asked;     // media ids asked for
  std::vector<long> failing;   // media ids that fail
  bool goOn = true;            // the error report's answer
  int reports = 0;
  CZomraMediaSource::Download Download() {
    return [this](long, long medium, const std::wstring& folder, std::wstring& path) -> long {
      // Noted before the failure check, so a download that fails counts as asked for too.
      asked.push_back(medium);
      for (long f : failing)
        if (f == medium) return E_FAIL;
      // The name comes from the medium's id, so 11 becomes Medium11.jpg and the order of the paths
      // can be checked. On failure the path stays untouched.
      path = folder + L"\\Medium" + std::to_wstring(medium) + L".jpg";
      return S_OK;
    };
  }
  CZomraMediaSource::ReportError Report() {
    return [this] {
      ++reports;
      return goOn;
    };
  }
};

}  // namespace

TEST(ZomraMediaSource, TheDropFilesBlockIsTheShellsLayout) {
  const std::vector<std::wstring> paths = {L"C:\\Temp\\DDZomraDN\\Eins.jpg", L"C:\\Temp\\DDZomraDN\\Zwei Drei.mp3"};
  const std::vector<BYTE> block = CZomraMediaSource::BuildDropFiles(paths);
  DROPFILES header{};
  ASSERT_GE(block.size(), sizeof(header));
  // Copied out because a byte buffer promises no alignment for the structure.
  std::memcpy(&header, block.data(), sizeof(header));
  // The offset of the first name, which follows directly behind the header.
  EXPECT_EQ(header.pFiles, 20u);
  EXPECT_EQ(header.fWide, TRUE);
  EXPECT_EQ(header.fNC, FALSE);
  EXPECT_EQ(header.pt.x, 0);
  EXPECT_EQ(header.pt.y, 0);
  // Each name ended once, the list once more, nothing after.
  const size_t characters = paths[0].size() + 1 + paths[1].size() + 1 + 1;
  // 26 + 1 and 31 + 1 characters for the names and 1 for the end of the list make 60, behind the
  // 20 bytes of the header.
  EXPECT_EQ(block.size(), 20 + characters * sizeof(wchar_t));
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, block.size());
  // Movable memory has no fixed address, so it is locked for the copy and unlocked before it is
  // read as a drop.
  std::memcpy(GlobalLock(memory), block.data(), block.size());
  GlobalUnlock(memory);
  EXPECT_EQ(ReadDrop(memory), paths);
  GlobalFree(memory);
}

TEST(ZomraMediaSource, RendersOnlyAfterTheDropAndOnlyOnce) {
  std::recursive_mutex lock;
  Fake fake;
  // The source is reference-counted and therefore released, not deleted. It works with the lock
  // and the fake declared above, which must outlive it.
  auto* source = new CZomraMediaSource(lock, fake.Download(), fake.Report(), nullptr);
  for (long id : {11, 12, 13}) source->AddEntry(7, id);
  FORMATETC format = Hdrop();
  HGLOBAL memory = nullptr;
  // Targets may ask for the data while the drag still hovers over them. That must cost no
  // download, and it must not use up the one rendering either.
  EXPECT_FALSE(source->OnRenderGlobalData(&format, &memory)) << "asked before the drop";
  EXPECT_TRUE(fake.asked.empty());
  source->SetDropped();
  ASSERT_TRUE(source->OnRenderGlobalData(&format, &memory));
  ASSERT_NE(memory, nullptr);
  const std::wstring folder = source->GetDragFolder();
  EXPECT_EQ(ReadDrop(memory), (std::vector<std::wstring>{folder + L"\\Medium11.jpg", folder + L"\\Medium12.jpg",
                                                         folder + L"\\Medium13.jpg"}));
  GlobalFree(memory);
  HGLOBAL again = nullptr;
  EXPECT_FALSE(source->OnRenderGlobalData(&format, &again)) << "a second request renders nothing new";
  EXPECT_EQ(again, nullptr);
  // Still three entries after the second request, so refusing it did not start the downloads
  // again.
  EXPECT_EQ(fake.asked, (std::vector<long>{11, 12, 13})) << "each medium downloaded once";
  FORMATETC text = Hdrop();
  text.cfFormat = CF_UNICODETEXT;
  EXPECT_FALSE(source->OnRenderGlobalData(&text, &again));
  source->ExternalRelease();
}

// Of the media 1, 2 and 3 the second fails. If the report says go on, 1 and 3 are offered; if it
// says stop, 3 is never fetched, but the 1 that has already arrived is still offered.
TEST(ZomraMediaSource, AFailedDownloadIsSkippedOrEndsTheLoopAsTheReportSays) {
  struct Case {
    bool goOn;
    std::vector<long> offered;
  } cases[] = {{true, {1, 3}}, {false, {1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.goOn);
    std::recursive_mutex lock;
    Fake fake;
    fake.failing = {2};
    fake.goOn = c.goOn;
    auto* source = new CZomraMediaSource(lock, fake.Download(), fake.Report(), nullptr);
    for (long id : {1, 2, 3}) source->AddEntry(7, id);
    source->SetDropped();
    FORMATETC format = Hdrop();
    HGLOBAL memory = nullptr;
    ASSERT_TRUE(source->OnRenderGlobalData(&format, &memory));
    std::vector<std::wstring> expected;
    for (long id : c.offered) expected.push_back(source->GetDragFolder() + L"\\Medium" + std::to_wstring(id) + L".jpg");
    EXPECT_EQ(ReadDrop(memory), expected);
    EXPECT_EQ(fake.reports, 1);
    GlobalFree(memory);
    source->ExternalRelease();
  }
  // Nothing arrived: nothing is offered.
  std::recursive_mutex lock;
  Fake fake;
  fake.failing = {1};
  auto* source = new CZomraMediaSource(lock, fake.Download(), fake.Report(), nullptr);
  source->AddEntry(7, 1);
  source->SetDropped();
  FORMATETC format = Hdrop();
  HGLOBAL memory = nullptr;
  // With no file at all the request is refused, so the target does not get an empty list.
  EXPECT_FALSE(source->OnRenderGlobalData(&format, &memory));
  EXPECT_EQ(memory, nullptr);
  source->ExternalRelease();
}

TEST(ZomraMediaSource, TheDragFolderIsAPrivateSubFolderOfTheTemporaryFolder) {
  wchar_t temp[MAX_PATH] = L"";
  ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
  // The system's path ends with a separator, which has to go before the sub-folder is added, or it
  // would be doubled.
  std::wstring expected = temp;
  while (!expected.empty() && (expected.back() == L'\\' || expected.back() == L'/')) expected.pop_back();
  expected += L"\\DDZomraDN";
  EXPECT_EQ(CZomraMediaSource::MakeDragFolder(), expected);
  // The folder must exist by now: MakeDragFolder creates it and does not just name it.
  const DWORD attributes = GetFileAttributesW(expected.c_str());
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
}
